/*
 * Checks the compact activity rules as tables: which live sources become activities and in what
 * order, how the left and right wings and the bubble beside the closed panel are picked from that
 * list, and how wide the wings are. Each row of the main table runs the same chain:
 * LiveActivities::all builds the live list, sides chooses the wings from it, secondary picks the
 * bubble for a panel showing the first live activity, and wingWidth sizes the wings with the
 * panel's text measure. Smaller tests cover when a bubble may appear, the app wing's bounds,
 * hidden and forced lists, the preferred page and the calendar's meeting window.
 */
#include "Panel/LiveActivities.h"
#include "Panel/PanelText.h"

#include "Modules/Integrations/CalendarNext.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Kind = CompactActivityKind;

// Reduces activities to their kinds so a whole list compares with one EXPECT_EQ and prints
// readably on failure.
std::vector<Kind> kinds(const std::vector<CompactActivity>& list)
{
    std::vector<Kind> result;
    for (const CompactActivity& a : list)
        result.push_back(a.kind());
    return result;
}

// An empty side or bubble stays nullopt, which is what rows write as {}.
std::optional<Kind> kindOf(const std::optional<CompactActivity>& a)
{
    return a ? std::optional(a->kind()) : std::nullopt;
}

// The default priority as a vector, the form the rows hand to LiveActivities::all.
const std::vector<CompactSource> defaultPriority{defaultCompactPriority.begin(), defaultCompactPriority.end()};

// Fixes both wing slots. Rows that pass {} keep a default config, and the "both auto" rows show
// that it puts the first live activity on both wings.
CompactConfig slots(CompactSlot left, CompactSlot right)
{
    CompactConfig config;
    config.left = left;
    config.right = right;
    return config;
}

// The same measure goes to wingWidth and into the expected app widths, so the two always agree on
// a name's width.
double appNameWidth(const QString& name)
{
    return PanelText::width(name, 12.5, QFont::DemiBold);
}

} // namespace

TEST(LiveActivities, WingsAndBubbleFollowTheLiveList)
{
    struct Row {
        const char* name;
        LiveSources sources;
        std::vector<CompactSource> priority;
        CompactConfig config;
        std::vector<Kind> live;
        std::optional<Kind> left;
        std::optional<Kind> right;
        std::optional<Kind> bubble; // with the closed panel showing the first live activity
        double wing;
    };
    // Each source set turns on only the flags it names; every other flag keeps its default.
    LiveSources cameraAndMusic;
    cameraAndMusic.cameraOn = true;
    cameraAndMusic.mediaPlaying = true;
    LiveSources timerAndMusic;
    timerAndMusic.timerActive = true;
    timerAndMusic.mediaPlaying = true;
    LiveSources audioAndCharging;
    // Audio and charging both come from the battery source, and the row using this set expects
    // only the audio kind to go live.
    audioAndCharging.audioFlash = AudioMoment{QStringLiteral("Buds"), std::nullopt};
    audioAndCharging.chargingFlash = true;
    LiveSources charging;
    charging.chargingFlash = true;
    LiveSources meetingAgentFocus;
    meetingAgentFocus.meetingSoon = true;
    meetingAgentFocus.agentsBusy = true;
    meetingAgentFocus.focusRunning = true;
    LiveSources micOnly;
    micOnly.micOn = true;
    LiveSources heldMusic;
    heldMusic.mediaHeld = true;

    // A worked row: timer and music under the default priority give the live list timer, media.
    // Both wings on auto take the first, timer, and the bubble gets media, the live kind that is
    // neither shown nor on a wing. With music fixed left and timer right, both kinds sit on the
    // wings and no bubble remains. Most rows expect a 54-wide wing; the audio and charging rows
    // expect 68 and 66.
    const std::vector<Row> rows{
        {"nothing live", {}, defaultPriority, {}, {}, {}, {}, {}, 54},
        {"camera and music, both auto", cameraAndMusic, defaultPriority, {},
         {Kind::privacy, Kind::media}, Kind::privacy, Kind::privacy, Kind::media, 54},
        {"microphone alone needs no priority entry", micOnly, {}, {}, {Kind::privacy}, Kind::privacy,
         Kind::privacy, {}, 54},
        {"timer and music, both auto", timerAndMusic, defaultPriority, {}, {Kind::timer, Kind::media},
         Kind::timer, Kind::timer, Kind::media, 54},
        {"left music, right timer: neither in the bubble", timerAndMusic, defaultPriority,
         slots(CompactSlot::of(CompactSource::music), CompactSlot::of(CompactSource::timer)),
         {Kind::timer, Kind::media}, Kind::media, Kind::timer, {}, 54},
        {"a fixed slot whose source is not live shows nothing", timerAndMusic, defaultPriority,
         slots(CompactSlot::of(CompactSource::event), CompactSlot::none()), {Kind::timer, Kind::media}, {}, {},
         Kind::media, 54},
        {"audio moment wins the battery source over charging", audioAndCharging, defaultPriority, {},
         {Kind::audio}, Kind::audio, Kind::audio, {}, 68},
        {"charging", charging, defaultPriority, {}, {Kind::charging}, Kind::charging, Kind::charging, {}, 66},
        {"priority order decides", meetingAgentFocus,
         {CompactSource::focus, CompactSource::agents, CompactSource::event}, {},
         {Kind::focus, Kind::agent, Kind::meeting}, Kind::focus, Kind::focus, Kind::agent, 54},
        {"a source missing from the priority is never live", timerAndMusic, {CompactSource::music}, {},
         {Kind::media}, Kind::media, Kind::media, {}, 54},
        // Pausing in the open music activity must not pull it from under the pointer.
        {"a paused track held open stays live", heldMusic, defaultPriority, {}, {Kind::media}, Kind::media,
         Kind::media, {}, 54},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<CompactActivity> live = LiveActivities::all(row.sources, row.priority);
        EXPECT_EQ(kinds(live), row.live);
        const WingSides sides = LiveActivities::sides(live, row.config);
        EXPECT_EQ(kindOf(sides.left), row.left);
        EXPECT_EQ(kindOf(sides.right), row.right);
        // The closed panel shows the first live activity, or idle when nothing is live. Because
        // that presentation goes to secondary, the expected bubble is a kind other than the shown
        // one.
        const Presentation shown = live.empty() ? Presentation::idle() : Presentation::compact(live.front());
        EXPECT_EQ(kindOf(LiveActivities::secondary(shown, live, sides)), row.bubble);
        EXPECT_EQ(LiveActivities::wingWidth(sides, appNameWidth), row.wing);
    }
}

TEST(LiveActivities, BubbleOnlyBesideTheClosedPanelOfABubbleKind)
{
    const std::vector<CompactActivity> live{CompactActivity::charging(), CompactActivity::timer(),
                                            CompactActivity::media()};
    // With charging on both wings, timer and media are free for the bubble. Only a compact timer
    // panel yields one, media; a compact charging panel or the timer opened as an activity yields
    // none.
    const WingSides sides{CompactActivity::charging(), CompactActivity::charging()};
    EXPECT_FALSE(LiveActivities::secondary(Presentation::compact(CompactActivity::charging()), live, sides));
    EXPECT_FALSE(LiveActivities::secondary(Presentation::activity(CompactActivity::timer()), live, sides));
    EXPECT_EQ(kindOf(LiveActivities::secondary(Presentation::compact(CompactActivity::timer()), live, sides)),
              Kind::media);
}

TEST(LiveActivities, AppWingGrowsWithTheNameWithinBounds)
{
    const auto wingFor = [](const QString& name) {
        // Only the name differs between calls, so any change in width comes from the name alone.
        const CompactActivity app = CompactActivity::app({7, std::nullopt, name, {}, true});
        return LiveActivities::wingWidth({app, app}, appNameWidth);
    };
    // The wing is the name's width plus 22, clamped to 54..120. "Qt" falls to the floor of 54, and
    // the long name reaches the ceiling of 120.
    EXPECT_EQ(wingFor(QStringLiteral("Qt")), 54);
    EXPECT_EQ(wingFor(QStringLiteral("A Remarkably Long Application Name Indeed")), 120);
    const double medium = wingFor(QStringLiteral("Terminal"));
    // A middle-length name checks the formula itself rather than one of its bounds.
    EXPECT_EQ(medium, std::clamp(appNameWidth(QStringLiteral("Terminal")) + 22, 54.0, 120.0));
}

// When forced activities are given, the rows expect only those, in argument order. The untouched
// media is dropped as well, and forced entries appear even over an empty list.
TEST(LiveActivities, HiddenAndForcedLists)
{
    const std::vector<CompactActivity> all{CompactActivity::timer(), CompactActivity::media()};
    EXPECT_EQ(kinds(LiveActivities::visible(all, {CompactActivity::media()}, std::nullopt, std::nullopt)),
              std::vector{Kind::timer});
    EXPECT_EQ(kinds(LiveActivities::visible(all, {CompactActivity::timer()}, CompactActivity::agent(),
                                            CompactActivity::meeting())),
              (std::vector{Kind::agent, Kind::meeting}));
    EXPECT_EQ(kinds(LiveActivities::visible({}, {}, CompactActivity::focus(), std::nullopt)),
              std::vector{Kind::focus});
}

// Either of the first two flags leads to the agents page. The third flag alone leads to the timer
// page; with no flag set the first tab, plan, is chosen, and with no tabs the dashboard.
TEST(LiveActivities, PreferredPage)
{
    const std::vector<CorvelPage> tabs{CorvelPage::plan, CorvelPage::timer};
    EXPECT_EQ(LiveActivities::preferredPage(true, false, true, tabs), CorvelPage::agents);
    EXPECT_EQ(LiveActivities::preferredPage(false, true, true, tabs), CorvelPage::agents);
    EXPECT_EQ(LiveActivities::preferredPage(false, false, true, tabs), CorvelPage::timer);
    EXPECT_EQ(LiveActivities::preferredPage(false, false, false, tabs), CorvelPage::plan);
    EXPECT_EQ(LiveActivities::preferredPage(false, false, false, {}), CorvelPage::dashboard);
}

// A meeting is soon from 600 s before its start, 600 inclusive and 601 not, until 300 s after it,
// 299 inclusive and 300 not. A meeting that has already ended is never soon, even inside that
// window.
TEST(CalendarNext, MeetingWindowAroundNow)
{
    using namespace std::chrono;
    // A fixed instant keeps the offsets exact and the rows independent of the real clock.
    const system_clock::time_point now = system_clock::from_time_t(1'700'000'000);
    struct Row {
        const char* name;
        double startOffset; // seconds from now
        double length;
        bool soon;
    };
    const Row rows[] = {
        {"599 s ahead", 599, 1800, true},
        {"600 s ahead", 600, 1800, true},
        {"601 s ahead", 601, 1800, false},
        {"started 299 s ago", -299, 1800, true},
        {"started 300 s ago", -300, 1800, false},
        {"started 10 s ago but already over", -10, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds a fresh calendar, so no event from an earlier row can answer for a later
        // one.
        CalendarNext calendar;
        CalendarNext::Event event;
        event.id = QStringLiteral("e1");
        // The offsets are whole seconds, so the cast to the clock's duration loses nothing.
        event.start = now + duration_cast<system_clock::duration>(duration<double>(row.startOffset));
        event.end = event.start + duration_cast<system_clock::duration>(duration<double>(row.length));
        calendar.setEvents({event});
        EXPECT_EQ(calendar.soon(now).has_value(), row.soon);
    }
}
