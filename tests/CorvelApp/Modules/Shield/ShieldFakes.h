#pragma once

#include "Modules/Shield/AppControl.h"
#include "Platform/DndSwitch.h"

#include <QCoroSignal>
#include <QStringList>

#include <optional>

namespace corvel::test {

// App control that records what it is asked, in order ("hide org.x 12").
class FakeControl final : public AppControlling {
public:
    QStringList calls;
    std::optional<ShieldApp> front;
    QSet<QString> installed;

    void hide(const ShieldApp& app) override { calls.push_back(QStringLiteral("hide ") + app.bundle); }
    bool terminate(const ShieldApp& app) override
    {
        calls.push_back(QStringLiteral("quit ") + app.bundle);
        return true;
    }
    void activate(const QString& bundle) override { calls.push_back(QStringLiteral("activate ") + bundle); }
    std::optional<ShieldApp> frontmost() const override { return front; }
    QString displayName(const QString& bundle) const override { return bundle; }
    bool isInstalled(const QString& bundle) const override { return installed.contains(bundle); }
};

// A Do Not Disturb switch whose answers the test sets; with `gated` set, a
// turn-on waits until open() is called. Records "on" and "off" in `calls`.
class FakeDnd final : public DndSwitch {
    Q_OBJECT
public:
    Kind kind = Kind::gnome;
    bool on = false; // the desktop's state
    int onCode = 0;
    int offCode = 0;
    bool gated = false;
    QStringList calls;

    QCoro::Task<Status> probe() override { co_return Status{kind, on}; }
    QCoro::Task<int> turnOn() override
    {
        calls.push_back(QStringLiteral("on"));
        if (gated)
            co_await qCoro(this, &FakeDnd::opened);
        if (onCode == 0)
            on = true;
        co_return onCode;
    }
    QCoro::Task<int> turnOff() override { co_return turnOffNow(); }
    int turnOffNow() override
    {
        calls.push_back(QStringLiteral("off"));
        if (offCode == 0)
            on = false;
        return offCode;
    }
    bool openSettings() override
    {
        calls.push_back(QStringLiteral("settings"));
        return settingsOpen;
    }
    bool settingsOpen = true;

    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

} // namespace corvel::test
