#pragma once

#include "Base/LaunchOptions.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class ActivationListener;
class AppRoot;
class QMenu;
class QSystemTrayIcon;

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

    void applicationDidFinishLaunching();

    const LaunchOptions& launchOptions() const { return m_options; }
    // Everything the app is made of, once launching has finished.
    AppRoot* root() const { return m_root.get(); }

Q_SIGNALS:
    // Another launch asked this copy to come to the front.
    void activationRequested();

private:
    void installStatusItem();

    LaunchOptions m_options;
    ActivationListener* m_activation = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_statusItem = nullptr;
    std::unique_ptr<AppRoot> m_root;
};
