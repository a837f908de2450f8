#pragma once

#include <QString>
#include <QStringList>

// One-shot requests to the desktop's own programs. Nothing is waited for
// and a program that cannot start is passed over.
class DesktopActions {
public:
    virtual ~DesktopActions() = default;
    // The desktop's settings application.
    virtual void openSettings() = 0;
    // Sending files to a nearby device (the desktop's Bluetooth file sending).
    virtual bool canSendFiles() const = 0;
    virtual void sendFiles() = 0;
    // Puts the displays to sleep now.
    virtual void sleepDisplays() = 0;
};

// Records what it was asked: demonstration runs and tests.
class DemoDesktopActions final : public DesktopActions {
public:
    void openSettings() override { calls.append(QStringLiteral("settings")); }
    bool canSendFiles() const override { return sending; }
    void sendFiles() override { calls.append(QStringLiteral("send")); }
    void sleepDisplays() override { calls.append(QStringLiteral("sleep")); }
    bool sending = true;
    QStringList calls;
};

// The programs found on the search path: the first settings application of
// the common desktops, bluetooth-sendto or blueman-sendto, and "xset dpms
// force off" on X11.
class LinuxDesktopActions final : public DesktopActions {
public:
    void openSettings() override;
    bool canSendFiles() const override;
    void sendFiles() override;
    void sleepDisplays() override;

    // The first of `programs` on the search path; empty when none is.
    static QString firstProgram(const QStringList& programs);
    static const QStringList& settingsPrograms();
    static const QStringList& sendPrograms();
};
