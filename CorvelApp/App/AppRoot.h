#pragma once

#include "Base/LaunchOptions.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <memory>

class CaptureDevices;
class CorvelModel;
class CorvelPanel;
class Defaults;
class Features;
class KitServices;
class PanelRender;
class QQmlEngine;
class SessionEvents;
class SoundKit;

// The composition root: builds every service and state of the process from
// the launch options and hands them down. It owns the user defaults, the
// sound cues, the design kit, the feature states, the panel model, the panel
// window at the notch of the primary screen and the root view in it, and
// applies the development options that pick a presentation. Without an X
// server everything is still built (the window stays off screen) and
// canShow() says so. GUI thread only.
class AppRoot : public QObject {
    Q_OBJECT
public:
    explicit AppRoot(const LaunchOptions& options, QObject* parent = nullptr);
    ~AppRoot() override;

    Defaults& defaults() { return *m_defaults; }
    SoundKit& sounds() { return *m_sounds; }
    KitServices& kit() { return *m_kit; }
    Features& features() { return *m_features; }
    CorvelModel& model() { return *m_model; }
    CorvelPanel& panel() { return *m_panel; }
    // The root view in the panel; none when it could not be made (see viewError()).
    QQuickItem* rootView() const { return m_root; }
    const QString& viewError() const { return m_viewError; }

    // The window reaches a real screen.
    bool canShow() const;

    // Brings the panel to the front (a second launch asks for it).
    void bringToFront();

Q_SIGNALS:
    // The "--render=" picture was written (or could not be); such a run ends then.
    void renderFinished(bool ok);

private:
    void applyOptions();
    void observeFeatures();
    void scheduleRefresh();
    void makeView();
    void updateShape();

    LaunchOptions m_options;
    // Declared in the order they are made; destroyed the other way round, so
    // the view goes before the model and the states it draws.
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<SoundKit> m_sounds;
    std::unique_ptr<KitServices> m_kit;
    std::unique_ptr<CaptureDevices> m_devices;
    std::unique_ptr<SessionEvents> m_sessionEvents;
    std::unique_ptr<Features> m_features;
    std::unique_ptr<CorvelModel> m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<CorvelPanel> m_panel;
    QPointer<QQuickItem> m_root;
    std::unique_ptr<PanelRender> m_render;
    QString m_viewError;
    QRegion m_shape;
    QTimer m_shapeSettle;
    bool m_refreshQueued = false;
};
