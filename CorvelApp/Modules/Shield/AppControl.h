#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// One running application as the app shield sees it. `bundle` is its
// desktop-entry id; `window` the window that came forward (0 when none).
struct ShieldApp {
    qint32 pid = 0;
    QString bundle;
    QString name;    // its readable name; the id when it has none
    bool regular = true; // a window the user switches to (normal or dialog, in task bars)
    quint32 window = 0;

    bool operator==(const ShieldApp&) const = default;
};

// The system effects of app blocking. GUI thread.
class AppControlling {
public:
    virtual ~AppControlling() = default;

    // Hides every window of the app.
    virtual void hide(const ShieldApp& app) = 0;
    // Asks the app to quit (it may ask to save first, or refuse); true when
    // the request reached at least one of its windows.
    virtual bool terminate(const ShieldApp& app) = 0;
    // Brings the app to the front, starting it when it does not run.
    virtual void activate(const QString& bundle) = 0;
    // The app in front; none when nothing, or nothing known, is.
    virtual std::optional<ShieldApp> frontmost() const = 0;
    // A readable name for the id; the id itself when nothing better is known.
    virtual QString displayName(const QString& bundle) const = 0;
    // Whether an application with this id is installed.
    virtual bool isInstalled(const QString& bundle) const = 0;
};

// Applications coming forward: activated, or launched (a new window).
class AppActivations : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void activated(const ShieldApp& app);
    void launched(const ShieldApp& app);
};

// Acts on nothing: hiding records the process, quitting answers yes, and
// nothing is ever in front. Names and installs come from `lookup`.
class DemoAppControl final : public AppControlling {
public:
    // `lookup` answers the readable name of an installed id; none for another.
    explicit DemoAppControl(std::function<std::optional<QString>(const QString&)> lookup = {})
        : m_lookup(std::move(lookup))
    {}

    QList<qint32> hidden;

    void hide(const ShieldApp& app) override { hidden.push_back(app.pid); }
    bool terminate(const ShieldApp&) override { return true; }
    void activate(const QString&) override {}
    std::optional<ShieldApp> frontmost() const override { return std::nullopt; }
    QString displayName(const QString& bundle) const override
    {
        const std::optional<QString> name = m_lookup ? m_lookup(bundle) : std::nullopt;
        return name && !name->isEmpty() ? *name : bundle;
    }
    bool isInstalled(const QString& bundle) const override { return m_lookup && m_lookup(bundle).has_value(); }

private:
    std::function<std::optional<QString>(const QString&)> m_lookup;
};

Q_DECLARE_METATYPE(ShieldApp)
