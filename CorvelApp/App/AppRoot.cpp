#include "App/AppRoot.h"

#include "App/PanelDemo.h"
#include "App/PanelRender.h"
#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Base/SoundKit.h"
#include "Modules/Features.h"
#include "Panel/CorvelModel.h"
#include "Panel/CorvelPanel.h"
#include "Panel/NotchGeometry.h"
#include "Platform/LinuxCaptureDevices.h"
#include "Platform/QtSoundPlayer.h"
#include "Platform/SessionEvents.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/Motion.h"
#include "UI/PanelViews/CorvelShape.h"

#include <CorvelCore/CorvelPaths.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quelby_KitPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelViewsPlugin)

namespace {

// The body's outline and the round bubble, pixel for pixel.
QRegion outlineRegion(const CorvelLayout& layout, const std::optional<QRectF>& bubble)
{
    const CorvelShape shape{layout.width, layout.height, layout.radius, layout.shoulder};
    const QRectF panel(0, 0, CorvelPanel::panelWidth, CorvelPanel::panelHeight);
    QRegion region(shape.path(panel).toFillPolygon().toPolygon(), Qt::WindingFill);
    if (bubble)
        region += QRegion(bubble->toAlignedRect(), QRegion::Ellipse);
    return region;
}

} // namespace

AppRoot::AppRoot(const LaunchOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    // A run that keeps no files keeps its settings in memory too.
    m_defaults.reset(m_options.keepsFiles ? new Defaults(Defaults::standardPath()) : Defaults::inMemory());

    m_sounds = std::make_unique<SoundKit>(SoundKit::standardFolder(), std::make_unique<QtSoundPlayer>());
    KitServices::Setup kit;
    kit.slowMotion = m_options.slowMotion;
    kit.forceReduce = m_options.reduceMotion;
    kit.defaults = m_defaults.get();
    m_kit = std::make_unique<KitServices>(kit);
    m_kit->setCuePlayer([sounds = m_sounds.get()](const QString& cue) {
        if (const std::optional<SoundKit::Cue> known = SoundKit::cueFromRaw(cue.toStdString()))
            sounds->play(*known);
    });

    m_devices = std::make_unique<LinuxCaptureDevices>();
    const CorvelControllerOptions& o = m_options.controller;
    m_sessionEvents = std::make_unique<LinuxSessionEvents>();
    Features::Environment states{*m_devices, corvel::CorvelPaths::supportDirectory()};
    states.keepsFiles = m_options.keepsFiles;
    states.defaults = m_defaults.get();
    states.sessionEvents = m_sessionEvents.get();
    states.gardenDemo = m_options.gardenDemo;
    states.startsAssistant = !o.pinned && !o.demo;
    if (o.account)
        states.accountMode = AccountState::Mode::demo(QString::fromStdString(*o.account));
    m_features = std::make_unique<Features>(states);

    const NotchGeometry geometry = NotchScreens::preferred(m_options.notch).value_or(NotchGeometry{});
    CorvelModel::Environment panel{*m_defaults};
    panel.sounds = m_sounds.get();
    panel.slowMotion = m_options.slowMotion;
    m_model = std::make_unique<CorvelModel>(geometry, *m_features, std::move(panel));
    applyOptions();
    observeFeatures();
    m_model->refresh();

    // The last run's focus session comes back once whoever wires the callbacks
    // has done so (a later call is a no-op); the running one is saved at quit.
    FocusSession& focus = m_features->focus();
    QTimer::singleShot(0, &focus, [&focus] { focus.restoreRunning(); });
    connect(qApp, &QCoreApplication::aboutToQuit, &focus, [&focus] { focus.persistNow(); });

    makeView();

    if (m_options.render) {
        m_render = std::make_unique<PanelRender>(m_root, *m_options.render);
        connect(m_render.get(), &PanelRender::finished, this, &AppRoot::renderFinished);
        m_render->start(m_kit->motion());
    }
}

AppRoot::~AppRoot()
{
    if (m_root)
        delete m_root.data();
}

void AppRoot::applyOptions()
{
    CorvelModel& model = *m_model;
    const CorvelControllerOptions& o = m_options.controller;
    model.alerts().setAutoDismiss(!o.pinned);

    // A closed panel asked for without anything live shows the demonstration.
    const bool compactWanted = o.initial == CorvelMode::compact && !o.compact;
    if (o.demo || compactWanted)
        PanelDemo::fill(*m_features, std::chrono::system_clock::now(), o.demoTitle);

    if (o.compact)
        model.forcedCompact = CompactActivity::plain(*o.compact);
    if (o.secondary)
        model.forcedSecondary = CompactActivity::plain(*o.secondary);

    if (o.alert)
        model.alerts().post(PanelDemo::agentAlert(*o.alert));
    if (o.demoAlert) {
        if (std::optional<CorvelAlert> alert = PanelDemo::alert(*o.demoAlert))
            model.alerts().post(std::move(*alert));
    }

    if (o.page)
        model.setPage(*o.page);
    model.setUserExpanded(o.userExpanded);
    model.setPeek(o.peek);
}

void AppRoot::observeFeatures()
{
    // Until the panel controller follows the features, the presentation is
    // kept current here: one refresh per turn of the event loop after any of
    // the changes the presentation rule and its derived values read.
    const auto refreshOn = [this](const auto* sender, auto signal) {
        connect(sender, signal, this, &AppRoot::scheduleRefresh);
    };
    Features& f = *m_features;
    refreshOn(&f.media(), &MediaState::isPlayingChanged);
    refreshOn(&f.media(), &MediaState::titleChanged);
    refreshOn(&f.media(), &MediaState::accentChanged);
    refreshOn(&f.agents(), &AgentsState::sessionsChanged);
    refreshOn(&f.agents(), &AgentsState::accentColorChanged);
    refreshOn(&f.timer(), &TimerState::isActiveChanged);
    refreshOn(&f.focus(), &FocusSession::phaseChanged);
    refreshOn(&f.privacy(), &PrivacyState::cameraOnChanged);
    refreshOn(&f.privacy(), &PrivacyState::micOnChanged);
    refreshOn(&f.calendar(), &CalendarNext::eventsChanged);
    refreshOn(&f.account(), &AccountState::errorChanged);
    refreshOn(&f.voice(), &VoiceState::phaseChanged);
    refreshOn(&f.voice(), &VoiceState::colorChanged);
    refreshOn(&f.command(), &CommandState::resultsChanged);
}

void AppRoot::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        m_model->refresh();
    });
}

void AppRoot::makeView()
{
    // Without a GPU-backed screen the scene is drawn by the software renderer.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    m_engine = std::make_unique<QQmlEngine>();
    m_kit->install(*m_engine);
    m_panel = std::make_unique<CorvelPanel>();
    m_panel->placeAt(m_model->geometry());

    QQmlComponent component(m_engine.get());
    component.setData("import Quelby.PanelViews\nCorvelRootView {}\n", QUrl(QStringLiteral("qrc:/quelby/Panel.qml")));
    // A component in error must not be instantiated (this Qt crashes on it).
    QObject* object = component.isReady()
                          ? component.createWithInitialProperties(
                                {{QStringLiteral("model"), QVariant::fromValue(m_model.get())}})
                          : nullptr;
    m_root = qobject_cast<QQuickItem*>(object);
    if (!m_root) {
        delete object;
        m_viewError = component.isError() ? component.errorString() : QStringLiteral("not a visual item");
        qCWarning(lcViews, "the panel view could not be made: %s", qPrintable(m_viewError));
    } else {
        m_root->setParentItem(m_panel->contentItem());
    }

    m_shapeSettle.setSingleShot(true);
    connect(&m_shapeSettle, &QTimer::timeout, this, [this] {
        m_shape = {};
        updateShape();
    });
    connect(m_model.get(), &CorvelModel::layoutChanged, this, &AppRoot::updateShape);
    connect(m_model.get(), &CorvelModel::bubbleChanged, this, &AppRoot::updateShape);
    updateShape();

    if (!canShow())
        qCWarning(lcPanel, "the panel cannot show on a screen. %s", qPrintable(CorvelPanel::unavailableReason()));
    // Off screen the window is still shown, to its off-screen surface, so it draws.
    bringToFront();
}

void AppRoot::updateShape()
{
    // Only the drawn area belongs to the window: nothing else is painted or
    // takes clicks. While a change animates, the shape holds the old and the
    // new picture; once it has settled it shrinks to the new one. Without a
    // compositor, transparent pixels would show black, so the settled shape
    // is then the outline itself rather than its box with the shadow.
    constexpr double effectMargin = 8;
    const CorvelLayout layout = m_model->currentLayout();
    const QRectF bubbleRect = m_model->bubble();
    const std::optional<QRectF> bubble = bubbleRect.isEmpty() ? std::nullopt : std::optional(bubbleRect);
    const QRegion box = PanelLayout::drawnRegion(layout, bubble, CorvelPanel::panelWidth, effectMargin);
    const QRegion settled = CorvelPanel::compositing() ? box : outlineRegion(layout, bubble);

    if (m_shape.isEmpty()) {
        m_shape = settled;
    } else {
        m_shape = m_shape.united(box);
        m_shapeSettle.start(m_kit->motion().ms(PanelRender::settleSeconds));
    }
    m_panel->setShape(m_shape);
}

bool AppRoot::canShow() const
{
    return CorvelPanel::canShowOnScreen();
}

void AppRoot::bringToFront()
{
    if (canShow())
        m_panel->orderFrontRegardless();
    else
        m_panel->show();
}
