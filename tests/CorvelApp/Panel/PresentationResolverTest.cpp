/*
 * Checks PresentationResolver, which turns one PresentationInput into the single Presentation the
 * panel shows. The first test feeds a table of named rows through resolve and compares each result
 * with the row's expected value. The second test pins down when a Presentation or CompactActivity
 * compares equal. The third checks seenAlert, which decides from the panel's state before and
 * after a change whether a banner counts as seen. SCOPED_TRACE tags each failure with the row's
 * name, and the tests share only the alertID constant.
 */
#include "Panel/Presentation.h"

#include <gtest/gtest.h>

namespace {

// A fixed ID, so that an alert built by the resolver and one built by a row compare equal on their
// payload.
const QUuid alertID = QUuid::fromString(QStringLiteral("{6f0f3c2a-1b2c-4d5e-8f90-123456789abc}"));

// One case for resolve: name labels failures, and input goes to the resolver, whose result must
// equal expected.
struct Row {
    const char* name;
    PresentationInput input;
    Presentation expected;
};

// Starts from a PresentationInput with page set to notes, then lets the lambda set only the fields
// its row is about; that is why every hub row expects hub(CorvelPage::notes). All other fields
// keep their defaults, so the empty lambda checks that the defaults resolve to idle.
PresentationInput input(std::function<void(PresentationInput&)> edit)
{
    PresentationInput in;
    in.page = CorvelPage::notes;
    edit(in);
    return in;
}

} // namespace

// Read top to bottom, the rows fix a precedence: palette, voice, hub, an opened activity still
// live, alert, first live activity, idle. A pending sign-in without a request changes none of
// these.
TEST(PresentationResolver, FollowsTheRuleOrder)
{
    const CompactActivity media = CompactActivity::media();
    const CompactActivity timer = CompactActivity::timer();
    const CompactActivity privacy = CompactActivity::privacy();
    // Each row differs from its neighbours in as few fields as possible, so a failure names the
    // one rule that was broken.
    const std::vector<Row> rows{
        {"nothing at all", input([](auto&) {}), Presentation::idle()},
        {"sign-in needed without a request goes on to the closed panel",
         input([&](auto& in) {
             in.needsSignIn = true;
             in.live = {timer};
         }),
         Presentation::compact(timer)},
        {"sign-in needed without a request still shows an alert",
         input([&](auto& in) {
             in.needsSignIn = true;
             in.alertHead = alertID;
         }),
         Presentation::alert(alertID)},
        {"sign-in needed never locks the palette away", input([](auto& in) {
             in.needsSignIn = true;
             in.commandOpen = true;
         }),
         Presentation::command()},
        {"sign-in needed never locks the pages away", input([](auto& in) {
             in.needsSignIn = true;
             in.intent = UserIntent::hub();
         }),
         Presentation::hub(CorvelPage::notes)},
        {"palette before voice", input([](auto& in) {
             in.commandOpen = true;
             in.voiceActive = true;
         }),
         Presentation::command()},
        {"voice before the hub", input([](auto& in) {
             in.voiceActive = true;
             in.intent = UserIntent::hub();
         }),
         Presentation::voice()},
        {"voice at work before an alert", input([](auto& in) {
             in.voiceActive = true;
             in.alertHead = alertID;
         }),
         Presentation::voice()},
        // An agent's question must not wait for a frozen disk to give the panel back.
        {"an alert before voice that only waits for the disk", input([](auto& in) {
             // When voice only waits for the disk and an alert is pending, the alert wins even
             // though the hub is also asked for.
             in.voiceActive = true;
             in.voiceWaitsForDisk = true;
             in.intent = UserIntent::hub();
             in.alertHead = alertID;
         }),
         Presentation::alert(alertID)},
        {"voice that only waits for the disk, with no alert", input([](auto& in) {
             in.voiceActive = true;
             in.voiceWaitsForDisk = true;
         }),
         Presentation::voice()},
        {"hub before an alert", input([](auto& in) {
             in.intent = UserIntent::hub();
             in.alertHead = alertID;
         }),
         Presentation::hub(CorvelPage::notes)},
        {"opened activity that is no longer live falls to the alert", input([&](auto& in) {
             // Media is not among the live activities, so the open intent is dropped and
             // resolution goes on down the order.
             in.intent = UserIntent::open(media);
             in.alertHead = alertID;
             in.live = {timer};
         }),
         Presentation::alert(alertID)},
        {"opened activity that is no longer live falls to the closed panel", input([&](auto& in) {
             in.intent = UserIntent::open(media);
             in.live = {timer};
         }),
         Presentation::compact(timer)},
        {"opened live activity", input([&](auto& in) {
             in.intent = UserIntent::open(timer);
             // Privacy comes first in live, but the intent picks timer, so the list's order
             // matters only for the closed panel.
             in.live = {privacy, timer};
         }),
         Presentation::activity(timer)},
        {"alert before live activities", input([&](auto& in) {
             in.alertHead = alertID;
             in.live = {privacy, media};
         }),
         Presentation::alert(alertID)},
        {"closed panel shows the first live activity", input([&](auto& in) { in.live = {privacy, media}; }),
         Presentation::compact(privacy)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PresentationResolver::resolve(row.input), row.expected);
    }
}

// Equality looks at the presentation's case and at the parts of its payload shown below, not at
// every field.
TEST(PresentationResolver, EqualityComparesCaseAndPayload)
{
    const RunningApp a{1, QStringLiteral("org.a"), QStringLiteral("Files"), {}, true};
    RunningApp sameButOtherBundle = a;
    sameButOtherBundle.bundleID = QStringLiteral("org.other");
    RunningApp inactive = a;
    inactive.isActive = false;
    // These apps differ only in bundleID, and still compare equal.
    EXPECT_EQ(Presentation::compact(CompactActivity::app(a)), Presentation::compact(CompactActivity::app(sameButOtherBundle)));
    // A change in isActive does make them differ.
    EXPECT_NE(Presentation::compact(CompactActivity::app(a)), Presentation::compact(CompactActivity::app(inactive)));
    // The same payload under two different cases is not equal.
    EXPECT_NE(Presentation::compact(CompactActivity::timer()), Presentation::activity(CompactActivity::timer()));
    EXPECT_NE(Presentation::hub(CorvelPage::plan), Presentation::hub(CorvelPage::apps));
    EXPECT_EQ(CompactActivity::audio({QStringLiteral("Buds"), std::nullopt}),
              CompactActivity::audio({QStringLiteral("Buds"), std::nullopt}));
    // An audio payload with a value of 80 differs from one whose value is nullopt.
    EXPECT_NE(CompactActivity::audio({QStringLiteral("Buds"), 80}),
              CompactActivity::audio({QStringLiteral("Buds"), std::nullopt}));
}

// The rows show that seenAlert returns the banner's ID only when the banner held the panel, voice
// was active, the banner was shown for at least seenAfter seconds and voice takes the panel next.
// In every other case it returns nullopt.
TEST(PresentationResolver, ABannerSeenInTheAssistantsPlaceIsOverWhenTheAssistantComesBack)
{
    // A second ID that only stands for a different, more urgent banner.
    const QUuid otherID = QUuid::fromString(QStringLiteral("{0c1d2e3f-4a5b-4c6d-8e7f-0123456789ab}"));
    const Presentation banner = Presentation::alert(alertID);
    struct SeenRow {
        const char* name;
        Presentation before;
        bool voiceWasActive;
        double shownSeconds;
        Presentation after;
        std::optional<QUuid> seen;
    };
    // Each row keeps the banner as before and changes a single condition from the first row, which
    // is the one case that counts as seen.
    const SeenRow rows[] = {
        {"the assistant comes back with its answer", banner, true, 3, Presentation::voice(), alertID},
        {"shown exactly as long as it takes to be seen", banner, true, PresentationResolver::seenAfter,
         Presentation::voice(), alertID},
        // A banner posted as the save lands has the panel for an instant only:
        // it waits for the assistant rather than being lost unread.
        {"shown only just before the answer", banner, true, PresentationResolver::seenAfter - 0.01,
         Presentation::voice(), std::nullopt},
        {"covered by the assistant the user called", banner, false, 3, Presentation::voice(), std::nullopt},
        {"covered by a more urgent banner while the assistant waits", banner, true, 3,
         Presentation::alert(otherID), std::nullopt},
        {"covered by the palette while the assistant waits", banner, true, 3, Presentation::command(),
         std::nullopt},
        {"still shown when the assistant closes", banner, true, 3, banner, std::nullopt},
        {"the assistant had the panel already", Presentation::voice(), true, 3, Presentation::voice(),
         std::nullopt},
    };
    for (const SeenRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            PresentationResolver::seenAlert(row.before, row.voiceWasActive, row.shownSeconds, row.after),
            row.seen);
    }
}
