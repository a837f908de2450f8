/*
 * Drives the panel's QML root view from a CorvelModel and checks what it draws: which presence
 * shows in each presentation, the body's size against the model's layout, the bubble splitting
 * from the body, the window shape against the painted layer, the hub's header, page band and
 * switcher, help tips, and the requests the views send back to the model. Each test sets up the
 * model first and only then calls makeView, which loads CorvelRootView into a 600 × 520 view and
 * lets the animations settle. Later model changes reach the view through its bindings and need
 * another settle before they are checked. Items are looked up by objectName, so a renamed QML item
 * breaks these lookups.
 */
#include "QuickRender.h"

#include "Base/PanelColors.h"
#include "Base/SoundKit.h"
#include "FeatureFixture.h"
#include "Panel/CorvelModel.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/MotionCurve.h"
#include "UI/Kit/Tokens/MotionRules.h"
#include "UI/Kit/Tokens/Typo.h"
#include "UI/Kit/Widgets/HelpTip.h"
#include "UI/PanelViews/CorvelBlackLayer.h"
#include "UI/PanelViews/HubSignals.h"
#include "UI/PanelViews/PanelRules.h"
#include "UI/PanelViews/PanelViews.h"
#include "UI/PanelViews/SplitBox.h"
#include "UI/PanelParts/Voice/VoiceLayout.h"

#include "Modules/Account/AccountState.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Command/CommandState.h"
#include "Modules/Mail/MailState.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Stats/StatsState.h"
#include "Base/Defaults.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/System/SystemState.h"
#include "Modules/Timer/TimerState.h"
#include "Modules/Voice/VoiceState.h"

#include "Platform/DemoCaptureDevices.h"

#include "TempDir.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

// Links the statically built QML modules in, so the import that makeView loads can be resolved.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelViewsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)

namespace {

using corvel::test::QuickView;
using Kind = CompactActivityKind;

// The notch every test uses; the PanelRules expectations below are computed from it rather than
// written out.
constexpr QSizeF notch(198, 32);

// A missing object gives −1, so a failed find shows up as a wrong number instead of a crash.
double number(QObject* o, const char* name)
{
    return o ? o->property(name).toDouble() : -1;
}

// A panel model with silent, fixed states, and the root view drawing it.
class RootViewTest : public ::testing::Test, public corvel::test::FeatureFixture {
protected:
    RootViewTest()
    {
        model = std::make_unique<CorvelModel>(
            NotchGeometry{true, notch, 756, 982},
            features,
            CorvelModel::Environment{*defaults});
        // Keeps the configuration changes made by tests from being persisted.
        model->persistsConfig = false;
        // Banners stay until the test moves on (a pinned panel).
        model->alerts().setAutoDismiss(false);
        // Computes the first presentation before any test changes the model.
        model->refresh();
    }

    void makeView()
    {
        // The root view receives the model as its model property; with a width of 600 the notch is
        // centred at x 300.
        view = std::make_unique<QuickView>(
            QStringLiteral("import Quelby.PanelViews\nCorvelRootView {}"),
            QVariantMap{{QStringLiteral("model"), QVariant::fromValue(model.get())}},
            QSize(600, 520));
        // Without a loaded root the rest of the test has nothing to look at, so it stops here.
        ASSERT_EQ(view->error(), QString());
        settle();
    }

    // Lets the (sped-up) animations finish.
    void settle() { view->settle(400); }

    QQuickItem* find(const char* name) const { return view->find(QString::fromLatin1(name)); }
    // Requiring opacity above 0.99 means an item still fading in or out counts as not shown.
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible() && item->opacity() > 0.99;
    }

    // Compares the black layer's four layout properties and the content frame's size with the
    // model's layout for its current presentation; the frame must also sit at the top, centred on
    // x 300.
    void expectBody(const char* row)
    {
        const CorvelLayout layout = model->layout(model->presentation());
        QQuickItem* black = find("blackLayer");
        ASSERT_TRUE(black) << row;
        EXPECT_NEAR(number(black, "layoutWidth"), layout.width, 0.01) << row;
        EXPECT_NEAR(number(black, "layoutHeight"), layout.height, 0.01) << row;
        EXPECT_NEAR(number(black, "layoutRadius"), layout.radius, 0.01) << row;
        EXPECT_NEAR(number(black, "layoutShoulder"), layout.shoulder, 0.01) << row;
        QQuickItem* frame = find("contentFrame");
        ASSERT_TRUE(frame) << row;
        EXPECT_NEAR(frame->width(), layout.width, 0.01) << row;
        EXPECT_NEAR(frame->height(), layout.height, 0.01) << row;
        EXPECT_NEAR(frame->x(), 300 - layout.width / 2, 0.01) << row << ": centred on the notch";
        EXPECT_DOUBLE_EQ(frame->y(), 0) << row;
    }

    // Members are destroyed in reverse order: the view goes before the model it binds to, and the
    // model before the Defaults it was built on.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<CorvelModel> model;
    std::unique_ptr<QuickView> view;
};

// An alert with only its title set, everything else at its defaults.
CorvelAlert notice(const QString& title)
{
    CorvelAlert alert;
    alert.title = title;
    return alert;
}

} // namespace

TEST_F(RootViewTest, EachPresentationShowsItsPartsAtTheLayoutSize)
{
    // Rows run in order on one model and one view, each setup starting from what the previous one
    // left: compact peek relies on the forced compact set before it, and later rows undo earlier
    // ones by turning peek off, resetting the forced secondary, dismissing the alerts and clearing
    // the expanded activity.
    struct Row {
        const char* name;
        std::function<void(CorvelModel&)> setup;
        Presentation::Kind kind;
        const char* content; // the presence shown, "" for none
        bool bubble;
    };
    const Row rows[] = {
        {"idle", [](CorvelModel&) {}, Presentation::Kind::idle, "", false},
        {"peek", [](CorvelModel& m) { m.setPeek(true); }, Presentation::Kind::idle, "", false},
        {"compact",
         [](CorvelModel& m) {
             m.setPeek(false);
             m.forcedCompact = CompactActivity::media();
             m.refresh();
         },
         Presentation::Kind::compact, "compactPresence", false},
        {"compact peek", [](CorvelModel& m) { m.setPeek(true); }, Presentation::Kind::compact,
         "compactPresence", false},
        {"bubble",
         [](CorvelModel& m) {
             m.setPeek(false);
             m.forcedSecondary = CompactActivity::agent();
             m.refresh();
         },
         Presentation::Kind::compact, "compactPresence", true},
        {"alert",
         [](CorvelModel& m) {
             m.forcedSecondary.reset();
             m.alerts().post(notice(QStringLiteral("Copied to the Tray")));
             m.refresh();
         },
         Presentation::Kind::alert, "alertPresence", false},
        {"activity",
         [](CorvelModel& m) {
             while (std::optional<CorvelAlert> head = m.alerts().head())
                 m.alerts().dismiss(head->id);
             m.setExpandedActivity(CompactActivity::media());
         },
         Presentation::Kind::activity, "activityPresence", false},
        {"hub on a page",
         [](CorvelModel& m) {
             m.setExpandedActivity(std::nullopt);
             m.setPage(CorvelPage::agents);
             m.setUserExpanded(true);
         },
         Presentation::Kind::hub, "hubPresence", false},
    };
    // For each row exactly one of these is shown, or none when the content is empty.
    const char* presences[] = {"compactPresence", "activityPresence", "alertPresence", "hubPresence"};

    makeView();
    for (const Row& row : rows) {
        row.setup(*model);
        settle();
        ASSERT_EQ(model->presentation().kind(), row.kind) << row.name;
        expectBody(row.name);
        // An empty content string matches none of the names, so for idle and peek all four must be
        // hidden.
        for (const char* presence : presences)
            EXPECT_EQ(shown(presence), std::string_view(presence) == row.content)
                << row.name << ": " << presence;
        EXPECT_EQ(shown("bubbleSlot"), row.bubble) << row.name;
        // Once settled, the bubble slot sits exactly at the frame the model gives for a 600-wide
        // view, and the layer no longer merges it with the body.
        if (row.bubble) {
            const QRectF frame = *model->bubbleFrame(600);
            QQuickItem* slot = find("bubbleSlot");
            EXPECT_NEAR(slot->x(), frame.x(), 0.01) << "the bubble ends at its own place";
            EXPECT_NEAR(slot->y(), frame.y(), 0.01);
            EXPECT_NEAR(slot->width(), frame.width(), 0.01);
            EXPECT_NEAR(slot->height(), frame.height(), 0.01);
            EXPECT_FALSE(find("blackLayer")->property("merging").toBool()) << "the split is over";
        }
        // Saves a picture named after the row with spaces turned into dashes, as
        // root-compact-peek.
        view->save(QStringLiteral("root-") +
                   QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    // These items belong to rows already past and are still found once the hub is open, so the
    // view keeps them rather than destroying them.
    EXPECT_TRUE(find("compactContent")) << "the closed content was placed and kept";
    EXPECT_TRUE(find("alertContent")) << "the banner was placed and kept";
}

TEST_F(RootViewTest, SplitMeltsTheBubbleOutOfTheBody)
{
    // Both activities are forced before makeView, so after the first settle the bubble already
    // stands apart from the body.
    model->forcedCompact = CompactActivity::media();
    model->forcedSecondary = CompactActivity::agent();
    model->refresh();
    makeView();
    auto* black = qobject_cast<CorvelBlackLayer*>(find("blackLayer"));
    auto* split = qobject_cast<SplitBox*>(view->root()->property("split").value<QObject*>());
    ASSERT_TRUE(black && split);
    const QRectF bubble = *model->bubbleFrame(600);
    EXPECT_FALSE(black->merging());
    EXPECT_EQ(black->bubblePath().boundingRect(), bubble) << "apart, the bubble is at its place";

    // The first frame of a split: the bubble tucked into the body at 0.55 of its size.
    split->start();
    ASSERT_TRUE(black->merging());
    const QRectF tucked = black->bubblePath().boundingRect();
    // The start SplitBox::mid gives at t = 0: the centre 300 plus half the body width, less 0.8 of
    // the bubble width; the 0.55 width matches symbolScale(0), and the zero opacity matches
    // bubbleContentOpacity at t = 0.
    const double start = 300 + model->layout(model->presentation()).width / 2 - 0.8 * bubble.width();
    EXPECT_NEAR(tucked.center().x(), start, 0.01);
    EXPECT_NEAR(tucked.center().y(), bubble.center().y(), 0.01);
    EXPECT_NEAR(tucked.width(), 0.55 * bubble.width(), 0.01);
    EXPECT_DOUBLE_EQ(find("bubbleContent")->opacity(), 0) << "the content waits for the second half";

    // Settling runs the split to its end, so the bubble is back at its frame and its content fully
    // shown.
    settle();
    EXPECT_FALSE(black->merging());
    EXPECT_EQ(black->bubblePath().boundingRect(), bubble);
    EXPECT_DOUBLE_EQ(find("bubbleContent")->opacity(), 1);
}

TEST_F(RootViewTest, TheWindowShapeHoldsOnlyWhatTheLayerPaintsThroughEveryChange)
{
    // Without a compositor the window takes coveredPixels() as its shape,
    // frame by frame: a pixel of it the layer leaves transparent shows black,
    // a solid pixel left out is cut from the panel.
    model->forcedCompact = CompactActivity::media();
    model->forcedSecondary = CompactActivity::agent();
    model->refresh();
    makeView();
    auto* black = qobject_cast<CorvelBlackLayer*>(find("blackLayer"));
    auto* split = qobject_cast<SplitBox*>(view->root()->property("split").value<QObject*>());
    ASSERT_TRUE(black && split);

    // checked counts every comparison, melting those made while the bubble merges, moved those
    // where the layer was scaled or shifted, and widths collects the distinct body widths; the
    // final checks require each case to have happened.
    int checked = 0, melting = 0, moved = 0;
    std::set<double> widths;
    const auto check = [&](const char* when) {
        // The layer painted where the window shows it (the bounce scales it, the shake moves it).
        const QPointF origin = black->mapToScene(QPointF(0, 0));
        const QPointF across = black->mapToScene(QPointF(1, 0)) - origin;
        const QPointF down = black->mapToScene(QPointF(0, 1)) - origin;
        // Built from where the layer's origin and its unit x and y steps land in the scene, the
        // transform carries both the scale and the shift the effects apply.
        const QTransform toWindow(across.x(), across.y(), down.x(), down.y(), origin.x(), origin.y());
        QImage image(600, 520, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setTransform(toWindow);
            // Painted through the same transform, the picture lines up with the window pixels the
            // covered region addresses.
            black->paint(&painter);
        }
        const QRegion covered = black->coveredPixels();
        int transparent = 0, cut = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                const bool in = covered.contains(QPoint(x, y));
                transparent += in && alpha == 0;
                cut += !in && alpha == 255;
            }
        }
        EXPECT_EQ(transparent, 0) << when << ", body " << black->layoutWidth() << " x "
                                  << black->layoutHeight();
        // Scaled, the picture's edge pixels round either way.
        if (toWindow.type() <= QTransform::TxTranslate) {
            EXPECT_EQ(cut, 0) << when << ", body " << black->layoutWidth() << " x " << black->layoutHeight();
        }
        ++checked;
        melting += black->merging();
        // TxNone is the identity; any scale or shift counts as moved.
        moved += toWindow.type() > QTransform::TxNone;
        widths.insert(black->layoutWidth());
    };
    // Checks after each 4 ms step for 300 ms of wall time, so how many frames are checked depends
    // on the machine's speed.
    const auto follow = [&](const char* when) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) {
            view->settle(4);
            check(when);
        }
    };

    // Through the panel's own changes, wherever the frames fall.
    follow("the bubble melting out of the body");
    model->setPeek(true);
    follow("a peek");
    model->bounce();
    follow("a bounce");
    model->shake();
    follow("a shake");
    model->setPage(CorvelPage::agents);
    model->setUserExpanded(true);
    follow("opening");
    model->setUserExpanded(false);
    model->setPeek(false);
    follow("closing");
    EXPECT_GT(checked, 0);

    // And states set outright (the bindings give way), so that each is
    // checked however fast the machine is.
    split->start();
    ASSERT_TRUE(black->merging());
    check("the bubble at the start of its melting");
    // The stage's scale turns the layer's scene transform into a scale, so the scaled branch of
    // check is reached even if no effect frame was caught.
    QQuickItem* stage = find("panelStage");
    ASSERT_TRUE(stage);
    struct Pose {
        const char* name;
        double width, height, radius, shoulder, scale;
    };
    const Pose poses[] = {
        {"between closed and open", 287.37, 141.61, 23.9, 9.33, 1},
        {"nearly closed", 191.2, 24.7, 8.1, 6.05, 1},
        {"bounced", 230, 32, 10, 8, 1.04},
        {"squeezed", 408, 290, 40, 12, 0.92},
    };
    for (const Pose& pose : poses) {
        black->setLayoutWidth(pose.width);
        black->setLayoutHeight(pose.height);
        black->setLayoutRadius(pose.radius);
        black->setLayoutShoulder(pose.shoulder);
        stage->setScale(pose.scale);
        check(pose.name);
    }
    EXPECT_GT(melting, 0) << "the melting was checked";
    EXPECT_GT(moved, 0) << "a scaled stage was checked";
    // The four poses add four widths, so more than four needs at least one other width from the
    // animated part.
    EXPECT_GT(widths.size(), 4u);
}

// An app the assistant opens: its icon joins the header while the assistant
// works, and a large badge of it pops in just under the body, settles and
// leaves; a web page (no icon) shows the globe. The window's shape holds the
// badge while it plays (see the app's own test).
TEST_F(RootViewTest, AnAppTheAssistantOpensShowsInTheHeaderAndAsABadgeUnderTheBody)
{
    // A 64 × 64 rounded square saved as a PNG in the fixture's directory gives the opened app an
    // icon file.
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 179, 64));
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    }
    const QString file = QString::fromStdString((dir.path() / "notes-icon.png").string());
    ASSERT_TRUE(icon.save(file));

    // The voice body's height comes from VoiceLayout, so the badge's place under the body follows
    // the real voice layout.
    model->setVoiceHeight([](const VoiceState& state, QSizeF notchSize, double width) {
        return VoiceLayout::height(state, notchSize, width);
    });
    VoiceState& voice = features.voice();
    voice.computerStatus(QStringLiteral("Opening Notes"), QStringLiteral("Notes"));
    model->refresh(); // the controller does this on every change of the phase
    makeView();
    ASSERT_EQ(model->presentation().kind(), Presentation::Kind::voice);
    QQuickItem* badge = find("launchBadge");
    QQuickItem* header = find("launchIcon");
    ASSERT_TRUE(badge && header);
    EXPECT_DOUBLE_EQ(number(badge, "op"), 0) << "nothing opened yet";
    EXPECT_FALSE(header->isVisible());
    // Polls in 20 ms steps for up to 3 s until the badge stops playing, then requires it to be
    // gone.
    const auto waitForTheBadgeToLeave = [&] {
        QElapsedTimer clock;
        clock.start();
        while (badge->property("playing").toBool() && clock.elapsed() < 3000)
            view->settle(20);
        EXPECT_FALSE(badge->property("playing").toBool()) << "the badge's run ends";
        EXPECT_DOUBLE_EQ(number(badge, "op"), 0) << "and it has left";
    };

    voice.computerOpenedApp(QStringLiteral("Notes"), file);
    // Opening an app starts the badge at once, before any frame is drawn.
    EXPECT_TRUE(badge->property("playing").toBool());
    view->settle(300); // popped in (after 16 ms) and settling (from 236 ms)
    EXPECT_GT(number(badge, "op"), 0.9);
    // The badge hangs 10 below the voice body's bottom, centred on the view's x 300.
    EXPECT_NEAR(badge->y(), model->layout(model->presentation()).height + 10, 0.5) << "just under the body";
    EXPECT_NEAR(badge->x() + badge->width() / 2, 300, 0.5);
    QQuickItem* badgeIcon = find("badgeIcon");
    ASSERT_TRUE(badgeIcon);
    EXPECT_TRUE(badgeIcon->isVisible());
    EXPECT_EQ(badgeIcon->property("status").toInt(), 1) << "the icon is drawn (Image.Ready)";
    EXPECT_TRUE(header->isVisible());
    EXPECT_NEAR(header->opacity(), 1, 0.01);
    EXPECT_EQ(header->property("status").toInt(), 1);
    view->save(QStringLiteral("root-voice-launch"));
    waitForTheBadgeToLeave();
    EXPECT_TRUE(header->isVisible()) << "the icon stays in the header while the assistant works";
    view->save(QStringLiteral("root-voice-launched"));

    voice.finish(QStringLiteral("Your note is saved in Notes."), true);
    view->settle(200);
    EXPECT_TRUE(header->isVisible()) << "and when it answers";

    // A web page has no icon: the header shows none, the badge the globe.
    voice.computerOpenedApp(QStringLiteral("Firefox"), QString());
    view->settle(300);
    EXPECT_FALSE(header->isVisible());
    EXPECT_GT(number(badge, "op"), 0.9);
    // With an empty icon path the badge draws the globe in place of the icon.
    EXPECT_TRUE(find("badgeGlobe")->isVisible());
    EXPECT_FALSE(badgeIcon->isVisible());
    view->save(QStringLiteral("root-voice-launch-globe"));
    waitForTheBadgeToLeave();
}

TEST_F(RootViewTest, HubShowsHeaderPageBandAndSwitcher)
{
    model->setPage(CorvelPage::plan);
    model->setUserExpanded(true);
    makeView();

    // W is the hub row width for the 198 notch; the header spans it and is as tall as the notch.
    const double W = PanelRules::rowWidth(notch);
    QQuickItem* header = find("hubHeader");
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->width(), W);
    EXPECT_DOUBLE_EQ(header->height(), notch.height());
    EXPECT_DOUBLE_EQ(find("headerLeading")->width(), PanelRules::headerSideWidth(notch));
    // The trailing side begins after the 16 margin, the leading side and the notch's width.
    EXPECT_DOUBLE_EQ(find("headerTrailing")->x(), 16 + PanelRules::headerSideWidth(notch) + notch.width())
        << "nothing under the notch";
    EXPECT_EQ(find("headerName")->property("text").toString(), QStringLiteral("Tasks"));
    EXPECT_TRUE(shown("addButton")) << "the tasks page can add";
    EXPECT_EQ(find("addButton")->property("help").toString(), QStringLiteral("Add a task"));
    // The add button asks the open page to add, through the engine's HubSignals.
    auto* hubSignals =
        view->engine().singletonInstance<HubSignals*>(qmlTypeId("Quelby.PanelViews", 1, 0, "HubSignals"));
    ASSERT_TRUE(hubSignals);
    QSignalSpy adds(hubSignals, &HubSignals::addRequested);
    QQuickItem* add = find("addButton");
    // Clicks go to the button's centre mapped into scene coordinates, so they pass through the
    // window's real input handling.
    QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                      add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
    EXPECT_EQ(adds.count(), 1);
    EXPECT_FALSE(find("waitingBadge")->isVisible()) << "nothing waits";
    EXPECT_TRUE(find("talkButton")->isVisible());
    // The mascot is the talk button: here, without a microphone, the assistant says what it needs.
    features.voice().signedIn = [] { return true; };
    QQuickItem* talk = find("talkButton");
    QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                      talk->mapToScene(QPointF(talk->width() / 2, talk->height() / 2)).toPoint());
    EXPECT_EQ(features.voice().phase(), VoiceState::Phase::error);
    EXPECT_TRUE(features.voice().problem().startsWith(QStringLiteral("Allow Microphone")));
    features.voice().close();

    QQuickItem* band = find("pageBand");
    // The band sits right under the header, 212 tall and clipped; its page is 32 narrower than the
    // row and 204 tall, placed 8 down in its slot.
    EXPECT_DOUBLE_EQ(band->y(), notch.height());
    EXPECT_DOUBLE_EQ(band->height(), 212);
    EXPECT_TRUE(band->clip());
    QQuickItem* page = find("page1");
    ASSERT_TRUE(page);
    EXPECT_DOUBLE_EQ(page->width(), W - 32);
    EXPECT_DOUBLE_EQ(page->height(), 204);
    EXPECT_DOUBLE_EQ(find("pageSlot")->y(), 8);

    QQuickItem* switcher = find("hubSwitcher");
    EXPECT_DOUBLE_EQ(switcher->width(), W - 32);
    EXPECT_DOUBLE_EQ(switcher->height(), 30);
    // The switcher sits 6 below the band: 32 + 212 + 6 = 250.
    EXPECT_DOUBLE_EQ(switcher->y(), notch.height() + 212 + 6);

    // Three alerts wait while the hub is open; a page without adding hides the button.
    for (int i = 0; i < 3; ++i)
        model->alerts().post(notice(QStringLiteral("Waiting %1").arg(i)));
    model->go(CorvelPage::timer);
    settle();
    EXPECT_TRUE(shown("waitingBadge"));
    EXPECT_EQ(find("waitingCount")->property("text").toString(), QStringLiteral("3"));
    EXPECT_FALSE(find("addButton")->isVisible());
    EXPECT_EQ(find("headerName")->property("text").toString(), QStringLiteral("Focus"));
    // page2 is the timer page; page1, the plan page it replaced, and the leaving copy must both be
    // gone.
    EXPECT_TRUE(find("page2")) << "the new page replaced the old one";
    EXPECT_FALSE(find("page1"));
    EXPECT_FALSE(find("leavingPage")) << "the old page is gone once its transition ended";
    view->save(QStringLiteral("root-hub-waiting"));
}

TEST_F(RootViewTest, SwitcherTabsFollowTheConfiguration)
{
    CorvelConfig config = model->config();
    // Three tabs of 32 each make a 96-wide row, centred in the page.
    config.tabs = {CorvelPage::notes, CorvelPage::agents, CorvelPage::dashboard};
    model->setConfig(config);
    model->setPage(CorvelPage::agents);
    model->setUserExpanded(true);
    makeView();

    QQuickItem* row = find("switcherTabs");
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->width(), 96);
    EXPECT_DOUBLE_EQ(row->x(), (PanelRules::pageWidth(notch) - 96) / 2) << "centred";
    // The number in a tab's name follows its page, not its position: notes is tab3, agents tab4
    // and dashboard tab0, placed at 0, 32 and 64 in the configured order.
    const std::pair<const char*, double> tabs[] = {{"tab3", 0}, {"tab4", 32}, {"tab0", 64}};
    for (const auto& [name, x] : tabs) {
        QQuickItem* tab = find(name);
        ASSERT_TRUE(tab) << name;
        EXPECT_DOUBLE_EQ(tab->x(), x) << name;
        EXPECT_DOUBLE_EQ(tab->width(), 32) << name;
        EXPECT_EQ(tab->property("selected").toBool(), std::string_view(name) == "tab4") << name;
    }
    EXPECT_FALSE(find("tab1")) << "a page left out of the tabs has none";
    EXPECT_DOUBLE_EQ(find("customizeButton")->x(), PanelRules::pageWidth(notch) - 28);

    // Dropping dashboard shrinks the row to 64 and removes tab0.
    config.tabs.pop_back();
    model->setConfig(config);
    settle();
    EXPECT_DOUBLE_EQ(row->width(), 64);
    EXPECT_FALSE(find("tab0"));

    // Invoking the clicked signal selects notes, which lies before agents in the tab order, so the
    // direction is −1.
    QMetaObject::invokeMethod(find("tab3"), "clicked");
    settle();
    EXPECT_EQ(model->page(), CorvelPage::notes);
    EXPECT_DOUBLE_EQ(model->pageDirection(), -1) << "notes comes before agents in the tabs";
    EXPECT_TRUE(find("tab3")->property("selected").toBool());
}

// Help texts were drawn inside the panel's window: its outline cut them
// ("Customize the c…") and they sat on the control, in Qt's pale style.
TEST_F(RootViewTest, HelpTextsShowInAWindowOfTheirOwnBelowTheControl)
{
    model->setPage(CorvelPage::agents);
    model->setUserExpanded(true);
    makeView();
    QQuickItem* button = find("customizeButton");
    ASSERT_TRUE(button);
    // The offscreen platform turns hover effects off; a desktop has them on.
    button->setProperty("hoverEnabled", true);
    // Two moves, the second within the button, so that the hover is picked up.
    QTest::mouseMove(&view->window(), button->mapToScene(QPointF(10, 10)).toPoint());
    QTest::mouseMove(&view->window(), button->mapToScene(QPointF(14, 15)).toPoint());
    HelpTipWindow& tip = KitServices::of(&view->engine()).helpTip();
    auto* attached = qobject_cast<HelpTipAttached*>(qmlAttachedPropertiesObject<HelpTip>(button, false));
    ASSERT_TRUE(attached);
    ASSERT_TRUE(attached->isVisible()) << "the hovered control wants its tip";
    // The tip appears only after a delay, so it is waited for for up to 3 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 3000)) << "the tip shows after its delay";
    EXPECT_EQ(tip.text(), QStringLiteral("Customize the corvel"));
    EXPECT_EQ(tip.owner(), button);
    EXPECT_TRUE(attached->shown());
    EXPECT_NE(static_cast<QWindow*>(&tip), static_cast<QWindow*>(&view->window()));
    EXPECT_TRUE(tip.flags().testFlag(Qt::ToolTip));
    EXPECT_TRUE(tip.flags().testFlag(Qt::WindowTransparentForInput)) << "clicks go to what is below";

    // The button's rect in global coordinates, the same space as the tip window's geometry.
    const QRectF control(button->mapToGlobal(QPointF(0, 0)), QSizeF(button->width(), button->height()));
    const QRect place = tip.geometry();
    EXPECT_FALSE(QRectF(place).intersects(control)) << "the tip does not cover its control";
    EXPECT_GE(place.top(), control.bottom());
    const QFontMetricsF metrics(Typo::font(Typo::Style::footnote));
    // The tip must be at least as wide as the text in the footnote font plus the padding on both
    // sides, allowing 1 for rounding.
    EXPECT_GE(place.width(), metrics.horizontalAdvance(tip.text()) + 2 * HelpTipRules::padX - 1)
        << "the whole text fits";

    // Away from the control the tip goes at once.
    QTest::mouseMove(&view->window(), QPoint(300, 500));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip.isVisible(); }, 1000));
    EXPECT_EQ(tip.owner(), nullptr);
    EXPECT_FALSE(attached->shown());
}

// The customize button once closed the pages although no main window could
// open, and the panel then opened again on its first page.
TEST_F(RootViewTest, CustomizeKeepsThePageUntilTheMainWindowCanOpen)
{
    model->setPage(CorvelPage::agents);
    model->setUserExpanded(true);
    makeView();
    int collapse = 0;
    QObject::connect(model.get(), &CorvelModel::collapseRequested, model.get(), [&] { ++collapse; });

    // With no mainSections handler set, no main window can open, so this click must leave the
    // pages open.
    QMetaObject::invokeMethod(find("customizeButton"), "clicked");
    settle();
    EXPECT_EQ(collapse, 0) << "no main window: the pages stay open";
    EXPECT_EQ(model->page(), CorvelPage::agents);

    QStringList sections;
    // Once a handler exists, one click both asks for the corvel section and collapses the pages,
    // with no settle needed in between.
    model->mainSections = [&](const QString& section) { sections.push_back(section); };
    QMetaObject::invokeMethod(find("customizeButton"), "clicked");
    EXPECT_EQ(sections, QStringList{QStringLiteral("corvel")});
    EXPECT_EQ(collapse, 1) << "the pages close while the main window opens";
}

// The Deep pill asks to look the blocking lists over in the main window.
TEST_F(RootViewTest, TheFocusPageAsksForTheMainWindowsFocusSection)
{
    model->setPage(CorvelPage::timer);
    model->setUserExpanded(true);
    makeView();
    QStringList sections;
    model->mainSections = [&](const QString& section) { sections.push_back(section); };
    settle();
    QQuickItem* page = find("focusPage");
    ASSERT_NE(page, nullptr);
    QObject* parts = page->property("parts").value<QObject*>();
    ASSERT_NE(parts, nullptr);
    // The call goes to the page's parts object, the same toggleDeep the Deep pill triggers.
    ASSERT_TRUE(QMetaObject::invokeMethod(parts, "toggleDeep"));
    EXPECT_EQ(sections, QStringList{QStringLiteral("focus")}) << "the lists were never looked over";
}

// The plan page draws the Tasks tab: the header's add button closes an open
// editor and puts the cursor in quick add; the mail list's Connect Google
// asks for the main window's account section.
TEST_F(RootViewTest, ThePlanPageTakesTheTasksTabAndTheAddButton)
{
    // Demo tasks give the list a first task to select.
    features.planner().loadDemo();
    model->setPage(CorvelPage::plan);
    model->setUserExpanded(true);
    makeView();
    QStringList sections;
    model->mainSections = [&](const QString& section) { sections.push_back(section); };
    settle();
    QQuickItem* page = find("planPage");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(find("pageEmpty")->isVisible()) << "the plan page draws its own page";
    QObject* nav = page->property("nav").value<QObject*>();
    ASSERT_NE(nav, nullptr);
    // Selecting by the task's id without braces opens its detail.
    nav->setProperty("selected", features.planner().tasks().front().id.toString(QUuid::WithoutBraces));
    settle();
    EXPECT_TRUE(shown("taskDetail"));
    QQuickItem* add = find("addButton");
    QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                      add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
    settle();
    EXPECT_FALSE(shown("taskDetail"));
    EXPECT_TRUE(find("quickAddInput")->hasActiveFocus());
    view->save(QStringLiteral("hub-plan-page"));

    // With mail not connected and the nav on view 3, the mail list's accountWanted asks for the
    // account section.
    features.mail().setStatus(MailState::Status::notConnected);
    nav->setProperty("view", 3);
    settle();
    ASSERT_TRUE(QMetaObject::invokeMethod(find("mailList"), "accountWanted"));
    EXPECT_EQ(sections, QStringList{QStringLiteral("account")});
}

TEST_F(RootViewTest, ViewTapsReachTheModelAsRequests)
{
    std::vector<std::optional<CorvelPage>> hub;
    std::vector<int> action;
    int tap = 0;
    int collapse = 0;
    QObject::connect(model.get(), &CorvelModel::hubRequested, model.get(),
                     [&](std::optional<CorvelPage> page) { hub.push_back(page); });
    QObject::connect(model.get(), &CorvelModel::alertActionPressed, model.get(),
                     [&](const CorvelAlert&, int index) { action.push_back(index); });
    QObject::connect(model.get(), &CorvelModel::alertTapped, model.get(), [&] { ++tap; });
    QObject::connect(model.get(), &CorvelModel::collapseRequested, model.get(), [&] { ++collapse; });
    // As the views call them.
    const auto call = [&](const char* method, QGenericArgument argument = QGenericArgument()) {
        ASSERT_TRUE(QMetaObject::invokeMethod(model.get(), method, argument)) << method;
    };

    call("tapShownAlert");
    call("pressShownAlertAction", Q_ARG(int, 0));
    EXPECT_EQ(tap, 0) << "no alert shown";
    EXPECT_TRUE(action.empty());

    CorvelAlert alert = notice(QStringLiteral("Review requested"));
    alert.actions = {AlertAction{QStringLiteral("Open"), {}}, AlertAction{QStringLiteral("Later"), {}}};
    model->alerts().post(alert);
    model->refresh(); // the controller refreshes when the queue changes
    EXPECT_EQ(model->property("kind").toInt(), int(PresentationKind::Alert)) << "the refresh shows the new head";
    EXPECT_TRUE(model->property("alertQueued").toBool());
    // Index 1 is the second of the alert's two actions and is reported; 2 lies past them and is
    // dropped.
    call("pressShownAlertAction", Q_ARG(int, 1));
    call("pressShownAlertAction", Q_ARG(int, 2));
    EXPECT_EQ(action, std::vector<int>{1}) << "a button past the alert's actions does nothing";
    call("tapShownAlert");
    EXPECT_EQ(tap, 1);

    model->forcedCompact = CompactActivity::agent();
    model->setExpandedActivity(CompactActivity::agent());
    EXPECT_EQ(model->property("activity").toInt(), int(ActivityKind::Agent));
    // openHub takes the page the activity maps to, and the model passes it on as hubRequested with
    // agents.
    call("openHub", Q_ARG(PanelPage::Value, PanelViews::activityPage(ActivityKind::Agent)));
    EXPECT_EQ(hub, (std::vector<std::optional<CorvelPage>>{CorvelPage::agents}));
    call("requestCollapse");
    EXPECT_EQ(collapse, 1);
}

TEST_F(RootViewTest, EffectsPlayOnTheModelsRequestsAtTheMotionFactor)
{
    makeView();
    // Effects are looked up as children of the root by objectName, so they need not be visual
    // items.
    const auto effect = [&](const char* name) {
        return view->root()->findChild<QObject*>(QString::fromLatin1(name));
    };
    for (const char* name : {"bounceEffect", "squeezeEffect", "shakeEffect"})
        ASSERT_TRUE(effect(name)) << name;
    EXPECT_FALSE(effect("bounceEffect")->property("running").toBool());

    // Each request starts its effect at once, before any frame.
    model->bounce();
    EXPECT_TRUE(effect("bounceEffect")->property("running").toBool());
    model->squeeze();
    EXPECT_TRUE(effect("squeezeEffect")->property("running").toBool());
    model->shake();
    EXPECT_TRUE(effect("shakeEffect")->property("running").toBool());
    // Every keyframe is scaled by the motion factor (CORVEL_SLOWMO=0.05 here):
    // the shake's half second is over long before a settle.
    settle();
    for (const char* name : {"bounceEffect", "squeezeEffect", "shakeEffect"})
        EXPECT_FALSE(effect(name)->property("running").toBool()) << name;
    EXPECT_FALSE(find("shakeOutline")->isVisible()) << "the red flash is gone";
}

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    // The item's own rect in scene coordinates, following any scale or move of its parents.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

TEST_F(RootViewTest, TaggedPiecesGlideFromTheClosedPanelIntoTheActivity)
{
    // media is the fixture's media state; the demo track gives the compact presence a leading
    // glyph.
    media.loadDemo(QStringLiteral("Weightless"));
    model->forcedCompact = CompactActivity::media();
    model->refresh();
    makeView();
    QQuickItem* compactLead = find("compactLeading");
    ASSERT_TRUE(compactLead);
    const QRectF closed = sceneRect(compactLead);
    ASSERT_GT(closed.height(), 0);

    // apply runs the change under the open kind; a single processEvents then lets the new content
    // lay itself out without running the glide to its end.
    model->apply(CorvelModel::Change::open, [&] { model->setExpandedActivity(CompactActivity::media()); });
    // The new content has laid itself out and its glide has begun.
    QCoreApplication::processEvents();
    QQuickItem* music = find("musicActivity");
    ASSERT_TRUE(music);
    QQuickItem* cover = find("musicCover");
    QQuickItem* lead = cover->parentItem(); // the activity's leading region
    const QRectF start = sceneRect(lead);
    settle();
    const QRectF rest = sceneRect(lead);
    // travel is how far the piece moves from the closed glyph to its rest; at the start it must
    // lie within a quarter of that of the closed glyph, in place and in height.
    const double travel = QLineF(rest.center(), closed.center()).length();
    ASSERT_GT(travel, 10) << "the activity's glyph rests elsewhere than the closed panel's";
    // The glide has begun where the closed panel's glyph was (the sped-up
    // spring may already have moved it a little).
    EXPECT_LT(QLineF(start.center(), closed.center()).length(), 0.25 * travel)
        << "starts where the closed panel's glyph was";
    EXPECT_LT(std::abs(start.height() - closed.height()), 0.25 * std::abs(rest.height() - closed.height()));
    // At rest its scene height equals the item's own height, so no glide scale is left on it.
    EXPECT_NEAR(rest.height(), lead->height(), 0.01) << "and comes to rest at its own place and size";
    view->save(QStringLiteral("root-glide-rest"));

    // Back to the closed panel: the glyph glides back from the activity.
    model->apply(CorvelModel::Change::collapse, [&] { model->setExpandedActivity(std::nullopt); });
    QCoreApplication::processEvents();
    const QRectF back = sceneRect(compactLead);
    // Collapsing, the compact glyph starts near where the activity's piece rested and ends back at
    // its closed x.
    EXPECT_LT(QLineF(back.center(), rest.center()).length(), 0.25 * travel);
    settle();
    EXPECT_NEAR(sceneRect(compactLead).center().x(), closed.center().x(), 0.5);
}

TEST_F(RootViewTest, AReplacedBannerLeavesWithTheExitTransition)
{
    model->alerts().post(notice(QStringLiteral("First")));
    model->refresh();
    makeView();
    // Two banner slots: the first banner is in slot 0 and slot 1 waits hidden.
    QQuickItem* slot0 = find("bannerSlot0");
    QQuickItem* slot1 = find("bannerSlot1");
    ASSERT_TRUE(slot0 && slot1);
    EXPECT_TRUE(slot0->isVisible());
    EXPECT_FALSE(slot1->isVisible());

    CorvelAlert second = notice(QStringLiteral("Second"));
    second.kind = CorvelAlert::Kind::agentInput;
    // The queue is emptied and the second alert posted before a single refresh, so the shown
    // banner goes straight from First to Second.
    while (std::optional<CorvelAlert> head = model->alerts().head())
        model->alerts().dismiss(head->id);
    model->alerts().post(second);
    model->refresh();
    ASSERT_EQ(model->shownAlert()->title, QStringLiteral("Second"));
    // The old banner is still drawn, on its way out; the new one is in at once.
    EXPECT_TRUE(slot0->isVisible());
    // While it leaves, slot 0 still holds the old banner with its title.
    EXPECT_EQ(slot0->property("banner").value<QQuickItem*>()->property("parts").value<QObject*>()->property("title"),
              QStringLiteral("First"));
    EXPECT_TRUE(slot1->isVisible());
    EXPECT_DOUBLE_EQ(slot1->opacity(), 1);
    settle();
    EXPECT_FALSE(slot0->isVisible()) << "gone once its exit played";
    EXPECT_TRUE(shown("bannerSlot1"));
}

TEST_F(RootViewTest, AnUnanimatedChangeAfterAnAnimatedOneMorphs)
{
    makeView();
    // Reads the duration of the root's current layout curve.
    const auto curveMs = [&] { return view->root()->property("layoutCurve").value<MotionCurve>().duration; };
    model->apply(CorvelModel::Change::snappy, [&] { model->setPeek(true); });
    // The expected duration is the morph curve at motion factor 0.05 without reduced motion, so
    // once the snappy change is applied the curve is back to morph.
    const int morph = MotionCurve::from(MotionRules::curve(MotionRules::Token::morph, 0.05, false)).duration;
    EXPECT_EQ(curveMs(), morph) << "the kind does not outlive its change";
}

TEST_F(RootViewTest, HeaderTalkButtonShowsTheLivingMascot)
{
    model->setUserExpanded(true);
    makeView();
    QQuickItem* mascot = find("headerMascot");
    ASSERT_TRUE(mascot);
    EXPECT_TRUE(mascot->isVisible());
    EXPECT_DOUBLE_EQ(mascot->width(), 28);
    EXPECT_DOUBLE_EQ(mascot->property("size").toDouble(), 25);
    EXPECT_TRUE(mascot->property("running").toBool());
    EXPECT_FALSE(mascot->property("tappable").toBool());
    EXPECT_EQ(mascot->property("spoken").toString(), QStringLiteral("Pemble"));
    view->save(QStringLiteral("root-hub-mascot"));

    // Closed, the header is hidden and the mascot stops.
    model->setUserExpanded(false);
    settle();
    EXPECT_FALSE(mascot->property("running").toBool());
}

TEST_F(RootViewTest, FocusPageTakesTheTimerPage)
{
    model->setPage(CorvelPage::timer);
    model->setUserExpanded(true);
    makeView();
    EXPECT_TRUE(shown("focusPage"));
    EXPECT_FALSE(find("pageEmpty")->isVisible()) << "the focus page draws its own page";
    EXPECT_TRUE(shown("plantButton")) << "nothing runs: the set-up";
    view->save(QStringLiteral("hub-focus-page"));
}
