#pragma once

#include "Base/Delays.h"
#include "Modules/Computer/ComputerTypes.h"
#include "Platform/ScreenCapture.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class HotKey;
class HotKeys;

// What the assistant hands a goal to when it needs the screen. A run makes
// sure it may see the screen and send input (or waits for that, showing the
// permission card), marks itself active so that the stop keys work, looks at
// the screen under the pointer and reports its progress, cards and end
// through `sink`. The exchange with the model service that would turn the
// picture into actions is not part of this app: a run checks the account,
// takes one screenshot, says "Thinking" and ends with the sentence that the
// account service cannot be reached. Every end goes through one place, so the
// sink always hears the card and typing taken away and exactly one end.
class ComputerAgent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the computer agent")
    Q_PROPERTY(bool running READ running NOTIFY runningChanged FINAL)
public:
    struct Sink {
        std::function<void(const QString& status, const QString& frontApp)> status = [](const QString&,
                                                                                        const QString&) {};
        std::function<void(const QString& step)> stepDone = [](const QString&) {};
        std::function<void(const std::optional<QString>& typed)> typing = [](const std::optional<QString>&) {
        };
        std::function<void(const QString& name, const QString& path)> openedApp = [](const QString&,
                                                                                     const QString&) {};
        std::function<void(const std::optional<ComputerCard>& card)> card =
            [](const std::optional<ComputerCard>&) {};
        std::function<void(const ComputerEnd& end)> finished = [](const ComputerEnd&) {};
    };
    struct Dependencies {
        std::function<bool()> signedIn;
        ScreenSource* screen = nullptr;
        PermissionChecker* permissions = nullptr;
        Delays* delays = nullptr;
        std::function<QString()> frontApp; // none: no app in front is named
    };
    struct StartOutcome {
        enum class Kind { started, busy, waiting };
        Kind kind = Kind::started;
        QList<ComputerPermission> missing; // waiting: what the run waits for
    };

    explicit ComputerAgent(Dependencies d, QObject* parent = nullptr);
    ~ComputerAgent() override;

    Sink sink;
    // Go ahead with permissions missing instead of waiting for them.
    bool answersWithoutPermissions = false;
    double permissionPoll = 1;
    int permissionPolls = 240;
    // Told true when a run becomes active and false when an active run ends.
    std::function<void(bool)> onActive = [](bool) {};

    StartOutcome start(const QString& goal, const QString& context);
    // A run ends `stopped` at its next check.
    Q_INVOKABLE void stop();
    // The user's answer to a confirm card, and to an ask card.
    Q_INVOKABLE void decide(bool yes);
    Q_INVOKABLE void answer(const QString& text);
    // Shows a confirm or ask card and hands the user's answer on, none when
    // the run ended first.
    void awaitDecision(const ConfirmCard& card, std::function<void(std::optional<bool>)> done);
    void awaitAnswer(const QString& question, std::function<void(std::optional<QString>)> done);

    bool running() const { return m_running; }
    int stepNo() const { return m_stepNo; }
    QString taskID() const { return m_taskID; }
    // The last screenshot, kept after the run until the next start.
    const std::optional<ScreenShot>& shot() const { return m_shot; }

Q_SIGNALS:
    void runningChanged();

private:
    void go(quint64 run);
    void permissionPass(quint64 run, QList<ComputerPermission> shown, int pass);
    void look(quint64 run, int failures);
    void looked(quint64 run, int failures, ScreenSource::Result result);
    // False (and the run ended) when it was stopped or the account signed out.
    bool checkAlive(quint64 run);
    void pause(quint64 run, double seconds, std::function<void()> then);
    void resolveCards();
    void finish(const ComputerEnd& end);
    QString front() const;

    Dependencies m_d;
    bool m_running = false;
    bool m_stopFlag = false;
    bool m_activated = false;
    quint64 m_run = 0; // the live run's number; an older run's late steps do nothing
    int m_stepNo = 0;
    QString m_taskID;
    std::optional<ScreenShot> m_shot;
    std::unique_ptr<Delays::Pending> m_pause;
    std::function<void()> m_resume;
    std::function<void(std::optional<bool>)> m_decide;
    std::function<void(std::optional<QString>)> m_answer;
};

// The global keys that stop an active run: plain Escape and Shift-Alt-Escape,
// held only while a run is active. A press while the agent itself sends
// synthetic input is its own and is ignored.
class StopKeys {
public:
    StopKeys(HotKeys* keys, std::function<void()> stop, std::function<bool()> posting);
    ~StopKeys();
    void setActive(bool active);
    bool active() const { return m_active; }
    bool holdsEscape() const { return m_escape != nullptr; }
    bool holdsChord() const { return m_chord != nullptr; }

    static constexpr quint32 escapeID = 3;
    static constexpr quint32 chordID = 4;

private:
    void pressed();
    HotKeys* m_keys;
    std::function<void()> m_stop;
    std::function<bool()> m_posting;
    bool m_active = false;
    std::unique_ptr<HotKey> m_escape;
    std::unique_ptr<HotKey> m_chord;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
