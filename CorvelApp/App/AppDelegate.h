#pragma once

#include "Base/CorvelControllerOptions.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class ActivationListener;
class PanelHost;
class QMenu;
class QSystemTrayIcon;

// The application's delegate: runs when launching finishes and owns what
// lives for the whole process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    static CorvelControllerOptions options(const std::vector<std::string>& arguments);

    void applicationDidFinishLaunching();

    const CorvelControllerOptions& launchOptions() const { return m_options; }
    // The panel, once launching has finished.
    PanelHost* panelHost() const { return m_panel.get(); }

Q_SIGNALS:
    // Another launch asked this copy to come to the front.
    void activationRequested();

private:
    void installStatusItem();

    CorvelControllerOptions m_options;
    ActivationListener* m_activation = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_statusItem = nullptr;
    std::unique_ptr<PanelHost> m_panel;
};
