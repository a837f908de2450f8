/*
 * Builds and wires the whole panel for one process, and holds the sample content that the
 * development options can put on it. The constructor makes the settings store, the sounds, the kit
 * services, the panel tools, the capture devices and the model, in that order, because each later
 * piece takes a reference to an earlier one. It then applies the launch options and builds the QML
 * view inside the panel window. Model changes are folded into one refresh per event-loop turn.
 * Presentation changes reshape the window through updateShape(). A "--render=" run writes a
 * picture once the view has settled.
 */
#include "App/PanelHost.h"

#include "Panel/CorvelModel.h"
#include "Panel/CorvelPanel.h"
#include "Panel/NotchGeometry.h"
#include "Base/PanelColors.h"
#include "Base/SoundKit.h"

#include "App/PanelTools.h"
#include "UI/PanelViews/CorvelShape.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Command/CommandState.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Stats/StatsState.h"
#include "Base/Defaults.h"
#include "Modules/System/SystemState.h"
#include "Modules/Timer/TimerState.h"

#include "Platform/LinuxCaptureDevices.h"

#include "Platform/QtSoundPlayer.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/Motion.h"

#include <CorvelCore/CorvelPaths.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSGRendererInterface>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Imports the statically linked QML plugins, so that the "import Quelby.Panel" in makeView()
// resolves inside the binary.
Q_IMPORT_QML_PLUGIN(Quelby_KitPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)

namespace {

// How long the view is left to settle before a "--render=" picture: the
// longest entrance (the bubble's split) at the current motion factor.
constexpr double renderSettleSeconds = 1.4;

// The body's outline and the round bubble, pixel for pixel.
QRegion outlineRegion(const CorvelLayout& layout, const std::optional<QRectF>& bubble)
{
    // The outline is laid out in the full panel rectangle, so the region shares the window's
    // coordinates with the box that updateShape() compares it to.
    const CorvelShape shape{layout.width, layout.height, layout.radius, layout.shoulder};
    const QRectF panel(0, 0, CorvelPanel::panelWidth, CorvelPanel::panelHeight);
    // Converting to an integer polygon rounds the curved path to whole pixels; winding fill keeps
    // a self-touching outline solid.
    QRegion region(shape.path(panel).toFillPolygon().toPolygon(), Qt::WindingFill);
    if (bubble)
        region += QRegion(bubble->toAlignedRect(), QRegion::Ellipse);
    return region;
}

// An action with a title and a handler that does nothing, so sample banners show buttons that have
// no effect.
AlertAction idle(const QString& title)
{
    return AlertAction{title, [] {}};
}

// Copies each argument into the matching field; the glyph, actions and dedupe key are moved in
// rather than copied.
CorvelAlert banner(CorvelAlert::Kind kind, const QString& title, const QString& subtitle, const QString& tag,
                   AlertGlyph glyph, const QColor& tint, QList<AlertAction> actions, double dwell,
                   std::optional<QString> dedupeKey)
{
    CorvelAlert alert;
    alert.kind = kind;
    alert.title = title;
    alert.subtitle = subtitle;
    alert.tag = tag;
    alert.glyph = std::move(glyph);
    alert.tint = tint;
    alert.actions = std::move(actions);
    alert.dwell = dwell;
    alert.dedupeKey = std::move(dedupeKey);
    return alert;
}

} // namespace

namespace PanelDemo {

// Only sets states that the caller owns; the song title falls back to a fixed sample when `title`
// is empty.
void fill(MediaState& media, AgentsState& agents, CalendarNext& calendar, TimerState& timer, TimePoint now,
          const std::optional<std::string>& title)
{
    using namespace std::chrono_literals;
    media.setTitle(title ? QString::fromStdString(*title) : QStringLiteral("Weightless"));
    media.setArtist(QStringLiteral("Marconi Union"));
    media.setAccent(PanelColors::pink());
    media.setPlaying(true);

    // Times are relative to `now`: the session started three minutes ago and was updated five
    // seconds ago, so any elapsed display reads those amounts.
    corvel::AgentSession session;
    session.id = "a";
    session.source = "claude";
    session.cwd = "/home/demo/ferrolin-web";
    session.status = corvel::AgentStatus::working;
    session.tool = "Edit";
    session.detail = "src/App.tsx";
    session.startedAt = now - 3min;
    session.updatedAt = now - 5s;
    agents.setSessions({session});

    CalendarNext::Event meeting;
    meeting.id = QStringLiteral("demo-sync");
    meeting.title = QStringLiteral("Design sync");
    // Starts eight minutes after `now` and ends thirty minutes after that (38 − 8).
    meeting.start = now + 8min;
    meeting.end = now + 38min;
    meeting.color = PanelColors::accent();
    meeting.calendar = QStringLiteral("Work");
    calendar.setEvents({meeting});

    // A 300-second duration with an end 300 s after `now` makes the timer read a full five minutes
    // left at that moment.
    timer.setDuration(300);
    timer.setEndDate(now + 300s);
}

// Names are compared exactly, so "Mail" or a stray space gives nullopt; "input" and "done" reuse
// agentAlert() rather than building their own banner.
std::optional<CorvelAlert> alert(const std::string& name)
{
    using Kind = CorvelAlert::Kind;
    if (name == "mail")
        return banner(Kind::liveMail, QStringLiteral("Robin Vale"),
                      QStringLiteral("Re: Launch checklist for Friday"), QStringLiteral("now"),
                      AlertGlyph::logo(QStringLiteral("gmail")), PanelColors::coral(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Add to tasks"))}, 5,
                      QStringLiteral("demo-mail"));
    if (name == "calendar")
        return banner(Kind::liveCalendar, QStringLiteral("Design sync"),
                      QStringLiteral("Fri 3:00 to 3:30 PM, from Robin"), QStringLiteral("Invite"),
                      AlertGlyph::logo(QStringLiteral("googlecalendar")), PanelColors::accent(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Join"))}, 5,
                      QStringLiteral("demo-cal"));
    if (name == "github")
        return banner(Kind::liveGitHub, QStringLiteral("Review requested"),
                      QStringLiteral("example-org/example-app: Add shield rules"), QStringLiteral("now"),
                      AlertGlyph::logo(QStringLiteral("github")), PanelColors::teal(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Add to tasks"))}, 5,
                      QStringLiteral("demo-gh"));
    if (name == "shield")
        return banner(Kind::shield, QStringLiteral("Firefox is blocked while you focus"),
                      QStringLiteral("Your tree is at 14:20. Keep going."), QStringLiteral("14:20"),
                      AlertGlyph::app(QStringLiteral("org.mozilla.firefox")), PanelColors::plum(),
                      {idle(QStringLiteral("Keep focusing")), idle(QStringLiteral("Open anyway"))}, 8,
                      QStringLiteral("demo-shield"));
    if (name == "digest")
        return banner(Kind::digest, QStringLiteral("While you focused"), QStringLiteral("3 emails, 1 invite"),
                      QStringLiteral("4"), AlertGlyph::symbol(QStringLiteral("leaf.fill")),
                      PanelColors::accent(), {idle(QStringLiteral("Show"))}, 5,
                      QStringLiteral("demo-digest"));
    // The notice has no subtitle, tag or actions, a 3-second dwell, and no dedupe key, unlike the
    // other samples.
    if (name == "notice")
        return banner(Kind::notice, QStringLiteral("Copied to the Tray"), QString(), QString(),
                      AlertGlyph::symbol(QStringLiteral("tray.full.fill")), PanelColors::accent(), {}, 3,
                      std::nullopt);
    if (name == "input")
        return agentAlert(AgentAlertKind::needsInput);
    if (name == "done")
        return agentAlert(AgentAlertKind::finished);
    return std::nullopt;
}

CorvelAlert agentAlert(AgentAlertKind kind)
{
    // Any kind other than finished produces the needs-input banner.
    const bool done = kind == AgentAlertKind::finished;
    CorvelAlert alert =
        done
            ? banner(CorvelAlert::Kind::agentDone, QStringLiteral("Claude Code finished"),
                     QStringLiteral("passkey-app \u00B7 Added the vault export screen and its tests."),
                     QString(), AlertGlyph::agent(true), PanelColors::green(), {}, 5, QStringLiteral("agent"))
            : banner(CorvelAlert::Kind::agentInput, QStringLiteral("Claude Code needs you"),
                     QStringLiteral("ferrolin-web \u00B7 Allow Claude to run npm test?"), QString(),
                     AlertGlyph::agent(false), PanelColors::orange(), {}, 5, QStringLiteral("agent"));
    // Only the needs-input banner is marked to ignore a focus hold; the finished one keeps the
    // default.
    alert.ignoresFocusHold = !done;
    return alert;
}

} // namespace PanelDemo

// Construction order matters: the kit needs m_defaults, the cue player needs m_sounds, the model's
// environment dereferences m_devices made in makeTools(), and applyOptions() and makeView() need
// the model.
PanelHost::PanelHost(const LaunchOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    // A run that keeps no files keeps its settings in memory too.
    if (m_options.keepsFiles)
        m_defaults = new Defaults(Defaults::standardPath(), this);
    else
        m_defaults = Defaults::inMemory(this);

    // m_sounds is declared before m_kit, so it is destroyed after it, and the raw pointer captured
    // by the cue player below stays valid for the kit's whole life.
    m_sounds = std::make_unique<SoundKit>(SoundKit::standardFolder(), std::make_unique<QtSoundPlayer>());
    KitServices::Setup kit;
    kit.slowMotion = m_options.slowMotion;
    kit.forceReduce = m_options.reduceMotion;
    kit.defaults = m_defaults;
    m_kit = std::make_unique<KitServices>(kit);
    m_kit->setCuePlayer([sounds = m_sounds.get()](const QString& cue) {
        // A cue string that SoundKit does not recognise is dropped without playing anything.
        if (const std::optional<SoundKit::Cue> known = SoundKit::cueFromRaw(cue.toStdString()))
            sounds->play(*known);
    });

    makeTools();
    // Without a preferred notch screen, a default-constructed geometry is used, so the model is
    // still built.
    const NotchGeometry geometry = NotchScreens::preferred(m_options.notch).value_or(NotchGeometry{});
    CorvelModel::Environment environment{*m_defaults, *m_devices, corvel::CorvelPaths::supportDirectory()};
    environment.keepsFiles = m_options.keepsFiles;
    // The assistant starts only when the run is neither pinned nor a demonstration.
    environment.startsAssistant = !m_options.controller.pinned && !m_options.controller.demo;
    environment.slowMotion = m_options.slowMotion;
    environment.sounds = m_sounds.get();
    m_model = std::make_unique<CorvelModel>(geometry,
                                            m_tools->tools(),
                                            std::move(environment));
    applyOptions();

    // Keeps the presentation current as the states change: one refresh per
    // turn of the event loop, however many changes came in.
    connect(m_model.get(), &CorvelModel::changed, this, [this] {
        // Example: three changes in one turn each hit this handler, but only the first queues a
        // refresh, so refresh() runs once on the next turn.
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            m_model->refresh();
        });
    });
    // Alert queue changes skip the coalescing and refresh at once.
    connect(&m_model->alerts(), &AlertQueue::changed, m_model.get(), &CorvelModel::refresh);
    // Refreshes once before the view exists, so the view is created against a current
    // presentation.
    m_model->refresh();

    makeView();

    // Scheduled only after makeView(), so the grab has a root item to capture.
    if (m_options.render)
        scheduleRender(*m_options.render);
}

PanelHost::~PanelHost()
{
    // Deletes the root item while the engine and panel it depends on still exist; the QPointer is
    // null if the item is already gone, and then nothing is deleted.
    if (m_root)
        delete m_root.data();
}

void PanelHost::makeTools()
{
    const std::optional<std::string>& account = m_options.controller.account;
    // A given account name puts the account in demo mode under that name; otherwise it is live.
    m_tools = std::make_unique<PanelTools>(account ? AccountState::Mode::demo(QString::fromStdString(*account))
                                                   : AccountState::Mode::live());
    // Created here because the model's environment, built right after this call, takes a reference
    // to it.
    m_devices = std::make_unique<LinuxCaptureDevices>();
}

void PanelHost::applyOptions()
{
    CorvelModel& model = *m_model;
    const CorvelControllerOptions& o = m_options.controller;
    // A pinned run keeps alerts on screen until they are dismissed.
    model.alerts().setAutoDismiss(!o.pinned);

    // A closed panel asked for without anything live shows the demonstration.
    const bool compactWanted = o.initial == CorvelMode::compact && !o.compact;
    if (o.demo || compactWanted)
        PanelDemo::fill(m_tools->media, m_tools->agents, model.calendar(), m_tools->timer, std::chrono::system_clock::now(),
                        o.demoTitle);

    if (o.compact)
        model.forcedCompact = CompactActivity::plain(*o.compact);
    if (o.secondary)
        model.forcedSecondary = CompactActivity::plain(*o.secondary);

    // Both option alerts can be posted in one run: the agent banner first, then the named sample.
    // An unknown sample name posts nothing.
    if (o.alert)
        model.alerts().post(PanelDemo::agentAlert(*o.alert));
    if (o.demoAlert) {
        if (std::optional<CorvelAlert> alert = PanelDemo::alert(*o.demoAlert))
            model.alerts().post(std::move(*alert));
    }

    // The page is set only when given, while the expanded and peek flags are always applied, even
    // with their default values.
    if (o.page)
        model.setPage(*o.page);
    model.setUserExpanded(o.userExpanded);
    model.setPeek(o.peek);
}

void PanelHost::makeView()
{
    // Without a GPU-backed screen the scene is drawn by the software renderer.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    m_engine = std::make_unique<QQmlEngine>();
    // The kit is installed into the engine before the component is compiled, so the view can use
    // what the kit provides.
    m_kit->install(*m_engine);
    m_panel = std::make_unique<CorvelPanel>();
    m_panel->placeAt(m_model->geometry());

    QQmlComponent component(m_engine.get());
    // The inline source is given a qrc URL, which becomes its base for resolving anything
    // relative.
    component.setData("import Quelby.Panel\nCorvelRootView {}\n",
                      QUrl(QStringLiteral("qrc:/quelby/Panel.qml")));
    // A component in error must not be instantiated (this Qt crashes on it).
    QObject* object = component.isReady()
                          ? component.createWithInitialProperties(
                                {{QStringLiteral("model"), QVariant::fromValue<QObject*>(m_model.get())}})
                          : nullptr;
    // The cast yields null both when nothing was created and when the object is not a visual item;
    // both cases are then reported with the component's error or a fixed message, and deleting a
    // null object does nothing.
    m_root = qobject_cast<QQuickItem*>(object);
    if (!m_root) {
        delete object;
        m_viewError = component.isError() ? component.errorString() : QStringLiteral("not a visual item");
        std::fprintf(stderr, "Quelby: the panel view could not be made: %s\n", qPrintable(m_viewError));
    } else {
        // Parenting to the content item puts the view in the panel window.
        m_root->setParentItem(m_panel->contentItem());
    }

    m_shapeSettle.setSingleShot(true);
    // When the settle time runs out, the shape is emptied, so the next updateShape() takes the
    // settled branch and shrinks the window.
    connect(&m_shapeSettle, &QTimer::timeout, this, [this] {
        m_shape = {};
        updateShape();
    });
    connect(m_model.get(), &CorvelModel::presentationChanged, this, &PanelHost::updateShape);
    updateShape();

    // The message only reports; the panel is still shown below.
    if (!canShow())
        std::fprintf(stderr, "Quelby: the panel cannot show on a screen. %s\n",
                     qPrintable(CorvelPanel::unavailableReason()));
    // Off screen the window is still shown, to its off-screen surface, so it draws.
    bringToFront();
}

void PanelHost::updateShape()
{
    // Only the drawn area belongs to the window: nothing else is painted or
    // takes clicks. While a change animates, the shape holds the old and the
    // new picture; once it has settled it shrinks to the new one. Without a
    // compositor, transparent pixels would show black, so the settled shape
    // is then the outline itself rather than its box with the shadow.
    constexpr double effectMargin = 8;
    // The drawn box includes an 8-pixel margin around the layout and bubble, which leaves room for
    // the shadow.
    const CorvelLayout layout = m_model->layout(m_model->presentation());
    const std::optional<QRectF> bubble = m_model->bubbleFrame(CorvelPanel::panelWidth);
    const QRegion box = PanelLayout::drawnRegion(layout, bubble, CorvelPanel::panelWidth, effectMargin);
    const QRegion settled = CorvelPanel::compositing() ? box : outlineRegion(layout, bubble);

    // An empty shape means first use or a settled change: take the settled region right away.
    if (m_shape.isEmpty()) {
        m_shape = settled;
    } else {
        // During a change, the old and new boxes are united, and the timer restarts with each
        // change, so the shape shrinks only after the last change's settle time.
        m_shape = m_shape.united(box);
        // Waits as long as the longest entrance, scaled by the current motion factor.
        m_shapeSettle.start(m_kit->motion().ms(renderSettleSeconds));
    }
    m_panel->setShape(m_shape);
}

bool PanelHost::canShow() const
{
    return CorvelPanel::canShowOnScreen();
}

void PanelHost::bringToFront()
{
    // On a real screen the panel is raised even if another application is active; otherwise it is
    // only shown on its off-screen surface.
    if (canShow())
        m_panel->orderFrontRegardless();
    else
        m_panel->show();
}

void PanelHost::renderTo(const QString& path)
{
    // Every outcome, success or failure, ends in exactly one renderFinished().
    const auto finish = [this, path](bool ok) {
        if (!ok)
            std::fprintf(stderr, "Quelby: could not write the panel picture to %s\n", qPrintable(path));
        Q_EMIT renderFinished(ok);
    };
    // The item's grab keeps the transparency that a grab of the window drops
    // with the software renderer.
    const QSharedPointer<QQuickItemGrabResult> grab =
        m_root ? m_root->grabToImage(QSize(CorvelPanel::panelWidth, CorvelPanel::panelHeight))
               : QSharedPointer<QQuickItemGrabResult>();
    // A missing root, or a grab that could not be started, fails at once.
    if (!grab) {
        finish(false);
        return;
    }
    // The lambda keeps its own copy of the shared grab result, which keeps it alive until ready
    // fires; an empty image or a failed save reports false.
    connect(grab.data(), &QQuickItemGrabResult::ready, this,
            [grab, path, finish] { finish(!grab->image().isNull() && grab->image().save(path, "PNG")); });
}

void PanelHost::scheduleRender(const QString& path)
{
    // Waits the settle time, scaled by motion, before grabbing.
    QTimer::singleShot(m_kit->motion().ms(renderSettleSeconds), this, [this, path] { renderTo(path); });
}
