/*
 * Checks the alert queue's rules on a clock the tests move by hand: ordering by priority and then
 * posting time, a cap of twelve entries that spares the shown alert, replacement by dedupe key,
 * expiry by ttl, and the dwell timer with its pause, resume, sticky and speed cases. Alerts enter
 * through post(), the panel side reports what it shows with setShown(), and head(), dwellDelay()
 * and remaining() read the outcome. A focus check moves some kinds into a held list that
 * releaseHeld() turns into one digest alert. The dwell speed comes from "corvel.speed" in
 * in-memory defaults that the queue reads.
 */
#include "Panel/AlertQueue.h"
#include "Base/MotionFactor.h"

#include "Base/Defaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using AlertKind = CorvelAlert::Kind;

namespace {

// A queue on a clock the test moves by hand.
class AlertQueueTest : public ::testing::Test {
protected:
    AlertQueueTest()
    {
        // The queue stamps posts and times dwells with this clock, so advance() is the only way
        // time passes.
        queue.setClock([this] { return now; });
    }

    void advance(double seconds)
    {
        // Fractional seconds are converted to the clock's own tick, so advance(0.5) moves half a
        // second.
        now += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    }

    static CorvelAlert make(AlertKind kind, const QString& title, std::optional<QString> key = std::nullopt)
    {
        CorvelAlert alert;
        alert.kind = kind;
        alert.title = title;
        alert.dedupeKey = std::move(key);
        return alert;
    }

    QStringList titles() const
    {
        QStringList list;
        for (const CorvelAlert& alert : queue.items())
            list << alert.title;
        return list;
    }

    // Declared before queue, which is built from defaults.get(); members initialise in declaration
    // order.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1'700'000'000);
    AlertQueue queue{defaults.get()};
};

} // namespace

TEST(CorvelAlertKind, PrioritiesNamesAndHold)
{
    // Higher numbers outrank lower: agentInput 90 over lowBattery 65 over notice 10.
    EXPECT_EQ(CorvelAlert::priority(AlertKind::agentInput), 90);
    EXPECT_EQ(CorvelAlert::priority(AlertKind::lowBattery), 65);
    EXPECT_EQ(CorvelAlert::priority(AlertKind::notice), 10);
    EXPECT_FALSE(CorvelAlert::isHeldKind(AlertKind::lowBattery));
    EXPECT_TRUE(CorvelAlert::isHeldKind(AlertKind::unlock));
    EXPECT_EQ(CorvelAlert::kindFromRaw("liveGitHub"), AlertKind::liveGitHub);
    EXPECT_EQ(CorvelAlert::rawValue(AlertKind::focusWithered), "focusWithered");
    // Raw names are matched case-sensitively.
    EXPECT_EQ(CorvelAlert::kindFromRaw("LiveGitHub"), std::nullopt);
}

TEST_F(AlertQueueTest, CapKeepsTheFirstTwelve)
{
    // Equal-priority notices a second apart, so the thirteenth and newest falls past the cap.
    for (int i = 1; i <= 13; ++i) {
        advance(1);
        queue.post(make(AlertKind::notice, QString::number(i)));
    }
    ASSERT_EQ(queue.items().size(), 12);
    EXPECT_EQ(queue.items().first().title, QStringLiteral("1"));
    EXPECT_EQ(queue.items().last().title, QStringLiteral("12"));
}

TEST_F(AlertQueueTest, CapNeverDropsTheShownAlert)
{
    for (int i = 1; i <= 12; ++i) {
        advance(1);
        queue.post(make(AlertKind::notice, QString::number(i)));
    }
    // The shown "12" is last in line; the higher-priority meeting then pushes out "11", the lowest
    // unshown entry, instead.
    queue.setShown(queue.items().last().id);
    advance(1);
    queue.post(make(AlertKind::meetingNow, QStringLiteral("meeting")));
    EXPECT_EQ(queue.items().size(), 12);
    EXPECT_EQ(titles().first(), QStringLiteral("meeting"));
    EXPECT_TRUE(titles().contains(QStringLiteral("12"))) << "the shown alert stays";
    EXPECT_FALSE(titles().contains(QStringLiteral("11")));
}

TEST_F(AlertQueueTest, OrdersByPriorityThenTime)
{
    queue.post(make(AlertKind::notice, QStringLiteral("notice")));
    advance(1);
    queue.post(make(AlertKind::meetingNow, QStringLiteral("meeting")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("meeting"), QStringLiteral("notice")}));

    advance(1);
    // Same kind with different keys: both stay, in posting order.
    queue.post(make(AlertKind::liveMail, QStringLiteral("mail 1"), QStringLiteral("mail")));
    advance(1);
    queue.post(make(AlertKind::liveMail, QStringLiteral("mail 2"), QStringLiteral("other")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("meeting"), QStringLiteral("mail 1"), QStringLiteral("mail 2"),
                                     QStringLiteral("notice")}));

    // Re-posting under the same key replaces the entry and stamps it anew, so it moves behind its equal.
    advance(1);
    queue.post(make(AlertKind::liveMail, QStringLiteral("mail 1 again"), QStringLiteral("mail")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("meeting"), QStringLiteral("mail 2"),
                                     QStringLiteral("mail 1 again"), QStringLiteral("notice")}));
}

TEST_F(AlertQueueTest, ReplacingTheShownAlertStopsItsDwell)
{
    // A keyed timerDone alert shown now, so its dwell runs from this moment.
    queue.post(make(AlertKind::timerDone, QStringLiteral("first"), QStringLiteral("timer")));
    queue.setShown(queue.items().first().id);
    ASSERT_TRUE(queue.dwellDelay());
    EXPECT_EQ(queue.shownSince(), now);
    QSignalSpy changed(&queue, &AlertQueue::changed);

    queue.post(make(AlertKind::timerDone, QStringLiteral("second"), QStringLiteral("timer")));
    EXPECT_EQ(queue.shownID(), std::nullopt);
    EXPECT_EQ(queue.dwellDelay(), std::nullopt);
    EXPECT_EQ(queue.shownSince(), std::nullopt) << "the replacement has not been shown yet";
    EXPECT_EQ(changed.count(), 1);

    advance(3);
    queue.setShown(queue.items().first().id);
    // remaining is in seconds, 5.0 for the default dwell, while dwellDelay gives the same as 5000
    // ms.
    EXPECT_EQ(queue.remaining(), 5.0) << "the new alert's dwell starts in full";
    EXPECT_EQ(queue.dwellDelay(), 5000ms);
    EXPECT_EQ(queue.shownSince(), now) << "shown from now, not from when the first was";
    const auto since = now;
    advance(1);
    queue.setShown(queue.items().first().id);
    EXPECT_EQ(queue.shownSince(), since) << "showing it again changes nothing";
    queue.setShown(std::nullopt);
    EXPECT_EQ(queue.shownSince(), std::nullopt);
}

TEST_F(AlertQueueTest, ExpiredAlertsAreDroppedButNeverTheShownOne)
{
    CorvelAlert shortLived = make(AlertKind::meetingNow, QStringLiteral("meeting"));
    // 60 seconds for the waiting meeting, 10 for the agent that will be shown; at 61 seconds both
    // are past their ttl.
    shortLived.ttl = 60;
    queue.post(shortLived);
    CorvelAlert shown = make(AlertKind::agentInput, QStringLiteral("agent"));
    shown.ttl = 10;
    queue.post(shown);
    queue.setShown(shown.id);

    advance(61);
    // Regression: reading the head drops a waiting alert past its lifetime, so
    // a meeting banner never surfaces after a quiet spell with no new posts.
    QSignalSpy items(&queue, &AlertQueue::itemsChanged);
    // head() itself prunes expired entries and reports it through one itemsChanged.
    const std::optional<CorvelAlert> head = queue.head();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->title, QStringLiteral("agent")) << "the shown alert never expires";
    EXPECT_EQ(titles(), QStringList{QStringLiteral("agent")});
    EXPECT_EQ(items.count(), 1);

    queue.setShown(std::nullopt);
    // Once unshown, the agent's ttl applies and head() drops it, leaving the queue empty.
    EXPECT_EQ(queue.head(), std::nullopt) << "no longer shown, it expires too";
}

TEST_F(AlertQueueTest, ExpiryOnPostAtTheBoundary)
{
    CorvelAlert alert = make(AlertKind::notice, QStringLiteral("old"));
    alert.ttl = 30;
    queue.post(alert);
    // At exactly 30 seconds the 30-second ttl has not passed; at 30.5 it has, and the next post
    // drops "old".
    advance(30);
    queue.post(make(AlertKind::notice, QStringLiteral("new")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("old"), QStringLiteral("new")})) << "exactly ttl old stays";
    advance(0.5);
    queue.post(make(AlertKind::notice, QStringLiteral("newer")));
    EXPECT_FALSE(titles().contains(QStringLiteral("old")));
}

TEST_F(AlertQueueTest, HoldsLowPriorityAlertsWhileFocusing)
{
    bool focusing = true;
    // The check reads the current flag, so flipping focusing changes the outcome of later posts
    // and releases.
    queue.setFocusCheck([&] { return focusing; });
    QSignalSpy changed(&queue, &AlertQueue::changed);

    // While focusing, liveMail and review are held and timerDone is not; ignoresFocusHold lets the
    // notice through, and the second "m" post replaces the first in the held list.
    queue.post(make(AlertKind::liveMail, QStringLiteral("mail"), QStringLiteral("m")));
    queue.post(make(AlertKind::timerDone, QStringLiteral("timer")));
    CorvelAlert urgentNotice = make(AlertKind::notice, QStringLiteral("notice"));
    urgentNotice.ignoresFocusHold = true;
    queue.post(urgentNotice);
    queue.post(make(AlertKind::liveMail, QStringLiteral("mail again"), QStringLiteral("m")));
    queue.post(make(AlertKind::review, QStringLiteral("review"), QStringLiteral("r")));

    EXPECT_EQ(titles(), (QStringList{QStringLiteral("timer"), QStringLiteral("notice")}));
    ASSERT_EQ(queue.held().size(), 2);
    EXPECT_EQ(queue.held()[0].title, QStringLiteral("mail again")) << "replaced in place";
    EXPECT_EQ(changed.count(), 2) << "only posts to the queue notify";

    // held()[0] is "mail again"; dismiss() acts only on queued alerts.
    queue.dismiss(queue.held()[0].id);
    EXPECT_EQ(queue.held().size(), 2) << "dismiss does not reach held alerts";
    EXPECT_EQ(changed.count(), 2);

    // remove() by key does reach the held review, but sends no changed signal.
    queue.remove(QStringLiteral("r"));
    EXPECT_EQ(queue.held().size(), 1);
    EXPECT_EQ(changed.count(), 2) << "removing only held alerts does not notify";
}

TEST_F(AlertQueueTest, ReleasesHeldAlertsAsOneDigest)
{
    bool focusing = true;
    queue.setFocusCheck([&] { return focusing; });
    queue.releaseHeld();
    EXPECT_TRUE(queue.items().isEmpty()) << "nothing held, nothing posted";

    queue.post(make(AlertKind::liveMail, QStringLiteral("a")));
    focusing = false;
    // Focus ends before the release, so the digest enters the queue: one held alert gives "1
    // thing", the count as tag, a 5-second dwell and a 600-second ttl.
    queue.releaseHeld();
    ASSERT_EQ(queue.items().size(), 1);
    const CorvelAlert one = queue.items().first();
    EXPECT_EQ(one.kind, AlertKind::digest);
    EXPECT_EQ(one.title, QStringLiteral("While you focused"));
    EXPECT_EQ(one.subtitle, QStringLiteral("1 thing waited for you."));
    EXPECT_EQ(one.tag, QStringLiteral("1"));
    EXPECT_EQ(one.dwell, 5);
    EXPECT_EQ(one.ttl, 600);
    EXPECT_TRUE(queue.held().isEmpty());

    focusing = true;
    for (const char* title : {"a", "b", "c"})
        queue.post(make(AlertKind::notice, QString::fromLatin1(title)));
    // With focus still on, the digest is held like the alerts it sums up; three notices give "3
    // things".
    queue.releaseHeld();
    ASSERT_EQ(queue.held().size(), 1) << "still focusing: the digest itself is held";
    EXPECT_EQ(queue.held().first().subtitle, QStringLiteral("3 things waited for you."));
    EXPECT_EQ(queue.held().first().tag, QStringLiteral("3"));
}

TEST_F(AlertQueueTest, RemoveByKeyClearsTheShownAlert)
{
    queue.post(make(AlertKind::agentInput, QStringLiteral("agent"), QStringLiteral("agent:1")));
    queue.post(make(AlertKind::notice, QStringLiteral("notice")));
    queue.setShown(queue.items().first().id);
    QSignalSpy changed(&queue, &AlertQueue::changed);
    // Removing the shown alert by its key clears the shown id and the dwell with one changed
    // signal; an unknown key sends none.
    queue.remove(QStringLiteral("agent:1"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("notice")});
    EXPECT_EQ(queue.shownID(), std::nullopt);
    EXPECT_EQ(queue.dwellDelay(), std::nullopt);
    EXPECT_EQ(changed.count(), 1);
    queue.remove(QStringLiteral("nothing"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AlertQueueTest, DwellEndDismissesTheShownAlert)
{
    CorvelAlert alert = make(AlertKind::notice, QStringLiteral("n"));
    alert.sound = SoundKit::Cue::success;
    queue.post(alert);
    QSignalSpy shown(&queue, &AlertQueue::shown);
    // The shown signal carries the alert, sound included, and fires once per newly shown id.
    queue.setShown(alert.id);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.first().first().value<CorvelAlert>().sound, SoundKit::Cue::success);

    queue.setShown(alert.id);
    EXPECT_EQ(shown.count(), 1) << "showing the same alert again changes nothing";

    QSignalSpy changed(&queue, &AlertQueue::changed);
    // The dwell's end dismisses the shown alert, which empties the queue; with nothing shown a
    // second call does nothing.
    queue.dwellElapsed();
    EXPECT_TRUE(queue.items().isEmpty());
    EXPECT_EQ(queue.shownID(), std::nullopt);
    EXPECT_EQ(changed.count(), 1);

    queue.dwellElapsed();
    EXPECT_EQ(changed.count(), 1) << "no dwell runs, nothing happens";
}

TEST_F(AlertQueueTest, StickyAndPinnedAlertsStay)
{
    CorvelAlert sticky = make(AlertKind::shield, QStringLiteral("blocked"));
    sticky.sticky = true;
    queue.post(sticky);
    queue.setShown(sticky.id);
    // A sticky alert has no remaining time and no dwell, and neither pause nor resume starts one.
    EXPECT_EQ(queue.remaining(), std::nullopt);
    EXPECT_EQ(queue.dwellDelay(), std::nullopt);
    queue.pauseTimer();
    EXPECT_TRUE(queue.paused());
    queue.resumeTimer();
    EXPECT_EQ(queue.remaining(), std::nullopt);
    EXPECT_EQ(queue.dwellDelay(), std::nullopt);

    // With auto-dismiss off the alert still has its 5 seconds, but no dwell timer is asked for.
    queue.setAutoDismiss(false);
    CorvelAlert plain = make(AlertKind::agentInput, QStringLiteral("agent"));
    queue.post(plain);
    queue.setShown(plain.id);
    EXPECT_EQ(queue.remaining(), 5.0);
    EXPECT_EQ(queue.dwellDelay(), std::nullopt) << "no dwell runs on a pinned panel";
}

TEST_F(AlertQueueTest, PauseAndResumeKeepWhatIsLeft)
{
    CorvelAlert alert = make(AlertKind::notice, QStringLiteral("n"));
    queue.post(alert);
    queue.setShown(alert.id);

    // Two of five seconds gone leaves 3; that holds through further time and a second pause, and
    // resume asks for 3000 ms.
    advance(2);
    queue.pauseTimer();
    EXPECT_DOUBLE_EQ(*queue.remaining(), 3);
    EXPECT_EQ(queue.dwellDelay(), std::nullopt);
    advance(100);
    queue.pauseTimer();
    EXPECT_DOUBLE_EQ(*queue.remaining(), 3) << "a second pause changes nothing";
    queue.resumeTimer();
    EXPECT_EQ(queue.dwellDelay(), 3000ms);

    // Hovering longer than what is left gives 1.5 s more.
    advance(10);
    queue.pauseTimer();
    // Ten seconds into a 3-second run: what is left floors at 0 rather than going negative.
    EXPECT_DOUBLE_EQ(*queue.remaining(), 0);
    queue.resumeTimer();
    EXPECT_EQ(queue.dwellDelay(), 1500ms);
}

TEST_F(AlertQueueTest, PauseCountsElapsedTimeAtTheDwellsSpeed)
{
    defaults->setNumber(QStringLiteral("corvel.speed"), 1.6);
    CorvelAlert alert = make(AlertKind::notice, QStringLiteral("n"));
    queue.post(alert);
    queue.setShown(alert.id);
    // Speed 1.6 stretches the 5-second dwell to 5 × 1.6 = 8000 ms.
    EXPECT_EQ(queue.dwellDelay(), 8000ms);
    // Regression: four wall seconds of an 8-second run are half the 5-second
    // dwell, not four of its seconds.
    advance(4);
    queue.pauseTimer();
    EXPECT_DOUBLE_EQ(*queue.remaining(), 2.5);
    // Resuming scales what is left back up: 2.5 × 1.6 gives 4000 ms.
    queue.resumeTimer();
    EXPECT_EQ(queue.dwellDelay(), 4000ms);
}

TEST_F(AlertQueueTest, SpeedSettingScalesTheDwell)
{
    struct Row {
        const char* name;
        std::optional<double> speed;
        std::chrono::milliseconds dwell;
    };
    // The speed multiplies the 5-second dwell; absent or zero counts as 1, and other values clamp
    // to 0.6 through 1.6, e.g. 0.2 gives 5 × 0.6 = 3000 ms and 1.2 gives 6000 ms.
    const Row rows[] = {
        {"absent", std::nullopt, 5000ms}, {"zero", 0.0, 5000ms}, {"1.6", 1.6, 8000ms},
        {"3.0 clamps to 1.6", 3.0, 8000ms}, {"0.2 clamps to 0.6", 0.2, 3000ms}, {"1.2", 1.2, 6000ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.speed)
            defaults->setNumber(QStringLiteral("corvel.speed"), *row.speed);
        else
            defaults->remove(QStringLiteral("corvel.speed"));
        CorvelAlert alert = make(AlertKind::notice, QStringLiteral("n"));
        queue.post(alert);
        queue.setShown(alert.id);
        EXPECT_EQ(queue.dwellDelay(), row.dwell);
        // Dismissed so each row starts from an empty queue.
        queue.dismiss(alert.id);
    }
    // The slow-motion launch option lengthens every dwell on top of the speed.
    defaults->setNumber(QStringLiteral("corvel.speed"), 1.2);
    // Slow motion 2 multiplies on top of speed 1.2: 5 × 1.2 × 2 = 12000 ms.
    queue.setSlowMotion(2);
    CorvelAlert alert = make(AlertKind::notice, QStringLiteral("n"));
    queue.post(alert);
    queue.setShown(alert.id);
    EXPECT_EQ(queue.dwellDelay(), 12000ms);
}
