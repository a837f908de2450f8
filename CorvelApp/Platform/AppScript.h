#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <deque>
#include <functional>
#include <optional>

class KeyChords;
class Workspace;

// One typed action against another application.
struct AppScriptAction {
    // A method call to the application's bus name on the session bus.
    struct Call {
        QString service;
        QString path;
        QString interface;
        QString method;
        QVariantList arguments = {};
    };
    // A key chord typed into one of the application's windows after raising it.
    struct Chord {
        QString windowClass; // the window's WM_CLASS class or instance name, letter case ignored
        std::optional<quint32> window = std::nullopt; // this window of the class, not the first
        QList<quint32> keysyms = {};
    };
    std::optional<Call> call;
    std::optional<Chord> chord;

    static AppScriptAction dbus(Call call) { return {std::move(call), std::nullopt}; }
    static AppScriptAction keys(Chord chord) { return {std::nullopt, std::move(chord)}; }
};

// The one place where the app drives other applications. Actions run one at a
// time in the order they were given, off the GUI thread's way (bus replies
// and window activations are awaited, never blocked on). An action runs only
// when its target is present: a bus call never starts a service (auto-start
// off), so a name without an owner fails; a key chord needs a window of the
// application's class. The completion gets the call's reply arguments (empty
// for a chord), or none when the action did not run or failed.
class AppScript : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QVariantList>)>;

    // `workspace` and `keys` may be none: chords then never run.
    AppScript(QDBusConnection bus, Workspace* workspace, KeyChords* keys, QObject* parent = nullptr);

    // Queues the action; the completion, when given, is called exactly once,
    // on the GUI thread, with `context` still alive (else not at all).
    void run(AppScriptAction action, QObject* context = nullptr, Done done = {});

    // How long a raised window may take to become active before a chord is
    // typed all the same (the window manager may not say).
    void setActivationPatience(int milliseconds) { m_patience = milliseconds; }
    // Actions waiting or running.
    int pending() const { return int(m_queue.size()); }

private:
    struct Job {
        AppScriptAction action;
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    void next();
    void finish(std::optional<QVariantList> result);
    void runCall(const AppScriptAction::Call& call);
    void runChord(const AppScriptAction::Chord& chord);

    QDBusConnection m_bus;
    QPointer<Workspace> m_workspace;
    QPointer<KeyChords> m_keys;
    std::deque<Job> m_queue;
    bool m_running = false;
    int m_patience = 1000;
};
