#pragma once

#include "Base/LaunchOptions.h"
#include "Panel/NotchGeometry.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class ActivationListener;
class AppRoot;
class PermissionProbe;
class QMenu;
class QSystemTrayIcon;
class X11TraySelection;

// The application's delegate: runs when launching finishes and owns what
// lives for the whole process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `options` are this run's launch options, read once by the process entry.
    explicit AppDelegate(LaunchOptions options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The panel controller's options of a list of development arguments.
    static CorvelControllerOptions options(const std::vector<std::string>& arguments);

    // The launch sequence: maintenance options (some end the process), the
    // panel, the day clock; once the rest of the app is made, the status
    // item, the main window when the launch opens it, and the geometry line.
    void applicationDidFinishLaunching();
    // The quit sequence: what must be written before the process ends.
    void applicationWillTerminate();

    // "PERM screen=... accessibility=... mic=... speech=..." of what the desktop allows.
    static QString permissionLine(const PermissionProbe& probe);
    // "CORVEL cx=... top=... w=... h=... notch=..." of the panel's notch.
    static QString geometryLine(const NotchGeometry& geometry);

    const LaunchOptions& launchOptions() const { return m_options; }
    // Everything the app is made of, once launching has finished.
    AppRoot* root() const { return m_root.get(); }

Q_SIGNALS:
    // Another launch asked this copy to come to the front.
    void activationRequested();

protected:
    // Sees the application's quit before its windows are closed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rest of the launch, once the whole app is made: the status item,
    // the windows the launch opens and the geometry line.
    void launchFinished();
    void installDayClock();
    // Whether the main window opens at launch, and the launch options that open a window.
    void openWindowsAtLaunch();
    void installStatusItem();
    // Shows the status item once the first tray of either kind is there.
    void trayAppeared(const char* kind);
    void fillMenu(QMenu& menu);

    LaunchOptions m_options;
    ActivationListener* m_activation = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_statusItem = nullptr;
    X11TraySelection* m_xembedTray = nullptr;
    std::unique_ptr<AppRoot> m_root;
};
