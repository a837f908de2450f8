#pragma once

#include "Base/LaunchOptions.h"
#include "Panel/CorvelAlert.h"

#include <QObject>
#include <QRegion>
#include <QTimer>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountState;
class AgentsState;
class AppsState;
class CalendarNext;
class CaptureDevices;
class CommandState;
class CorvelModel;
class CorvelPanel;
class Defaults;
class KitServices;
class MediaState;
struct PanelTools;
class QQmlEngine;
class SoundKit;
class StatsState;
class SystemState;
class TimerState;

// Hosts the panel for the process: the user defaults, the panel tools, the
// model, the panel window at the notch of the primary screen and the root
// view in it, and the development options that pick a presentation. Without
// an X server everything is still built (the window stays off screen) and
// canShow() says so. GUI thread only.
class PanelHost : public QObject {
    Q_OBJECT
public:
    explicit PanelHost(const LaunchOptions& options, QObject* parent = nullptr);
    ~PanelHost() override;

    CorvelModel& model() { return *m_model; }
    Defaults& defaults() { return *m_defaults; }
    KitServices& kit() { return *m_kit; }
    CorvelPanel& panel() { return *m_panel; }
    // The root view in the panel; none when it could not be made (see viewError()).
    QQuickItem* rootView() const { return m_root; }
    const QString& viewError() const { return m_viewError; }

    // The window reaches a real screen.
    bool canShow() const;

    // Brings the panel to the front (a second launch asks for it).
    void bringToFront();

    // Writes the panel window's content, transparent around the panel, to a
    // PNG file; renderFinished() tells how it went.
    void renderTo(const QString& path);

Q_SIGNALS:
    // The picture was written (or could not be); a "--render=" run ends then.
    void renderFinished(bool ok);

private:
    void makeTools();
    void applyOptions();
    void makeView();
    void updateShape();
    void scheduleRender(const QString& path);

    LaunchOptions m_options;
    Defaults* m_defaults = nullptr;
    std::unique_ptr<SoundKit> m_sounds;
    std::unique_ptr<KitServices> m_kit;
    std::unique_ptr<PanelTools> m_tools;
    std::unique_ptr<CaptureDevices> m_devices;
    std::unique_ptr<CorvelModel> m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<CorvelPanel> m_panel;
    QPointer<QQuickItem> m_root;
    QString m_viewError;
    QRegion m_shape;
    QTimer m_shapeSettle;
    bool m_refreshQueued = false;
};

// The development demonstrations the host can put on the panel.
namespace PanelDemo {

using TimePoint = std::chrono::system_clock::time_point;

// A playing song, a working coding agent, a meeting in eight minutes and a
// running five-minute timer, at `now`.
void fill(MediaState& media, AgentsState& agents, CalendarNext& calendar, TimerState& timer, TimePoint now,
          const std::optional<std::string>& title = std::nullopt);

// The sample banner of a name ("mail", "calendar", "github", "shield",
// "digest", "notice", "input", "done"); nothing for any other name.
std::optional<CorvelAlert> alert(const std::string& name);

// The coding-agent banner of a kind: waiting for input or finished.
CorvelAlert agentAlert(AgentAlertKind kind);

} // namespace PanelDemo
