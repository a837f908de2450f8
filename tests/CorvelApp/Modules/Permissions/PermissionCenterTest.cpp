/*
 * Drives PermissionCenter through a demonstration probe and an in-memory defaults store. The tests
 * cover how each permission's status follows the probe, how the automation state combines the
 * installed targets, and how allowAutomation launches, waits, asks, retries and closes a target.
 * The fixture injects a sleep function that records each requested pause and runs onSleep, then
 * returns an already-finished task, so waits take no time and their lengths can be compared.
 * Targets found allowed are remembered in defaults under automationGrantedKey, which tests seed
 * before a call and read back through rememberedAutomation.
 */
#include "Modules/Permissions/PermissionCenter.h"
#include "Base/Defaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Target ids as the probe knows them. The aggregation rows show that the X server id counts even
// when it is not installed.
const QString xServer = QStringLiteral("org.x.Xorg");
const QString firefox = QStringLiteral("org.mozilla.firefox");
const QString spotify = QStringLiteral("com.spotify.Client");
const QString notes = QStringLiteral("org.gnome.Notes");

// An already-completed task, so awaiting the injected sleep resumes at once.
QCoro::Task<> finished()
{
    co_return;
}

struct PermissionCenterTest : ::testing::Test {
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    DemoPermissionProbe probe;
    // Every pause the center requested, in order.
    std::vector<milliseconds> slept;
    // Runs on each pause; tests replace it to change the probe in the middle of a wait.
    std::function<void()> onSleep = [] {};
    // The center reads probe and defaults after construction. Members are built in declaration
    // order, so both must be declared before center.
    PermissionCenter center{probe, *defaults, [this](milliseconds duration) {
                                slept.push_back(duration);
                                onSleep();
                                return finished();
                            }};

    // Seeds the remembered list directly in defaults, bypassing the center.
    void remember(QStringList bundles)
    {
        defaults->setStringList(PermissionCenter::automationGrantedKey, bundles);
    }
    // Sorted, so comparisons do not depend on the order in which the center stores targets.
    QStringList remembered()
    {
        QStringList list = center.rememberedAutomation();
        list.sort();
        return list;
    }
};

TEST_F(PermissionCenterTest, StatusReadsTheProbeAndNeverRefusesInputOrCapture)
{
    struct Row {
        AppPermission permission;
        PermissionState probe;
        PermissionState expected;
    };
    // Every permission passes the probe's state through, except accessibility and screen
    // recording. For those two a denied probe reads as notAsked, so the center never reports them
    // as refused.
    const Row rows[] = {
        {AppPermission::calendar, PermissionState::denied, PermissionState::denied},
        {AppPermission::reminders, PermissionState::granted, PermissionState::granted},
        {AppPermission::location, PermissionState::notAsked, PermissionState::notAsked},
        {AppPermission::bluetooth, PermissionState::denied, PermissionState::denied},
        {AppPermission::microphone, PermissionState::granted, PermissionState::granted},
        {AppPermission::speech, PermissionState::denied, PermissionState::denied},
        {AppPermission::accessibility, PermissionState::denied, PermissionState::notAsked},
        {AppPermission::accessibility, PermissionState::granted, PermissionState::granted},
        {AppPermission::screenRecording, PermissionState::denied, PermissionState::notAsked},
    };
    for (const Row& row : rows) {
        probe.setState(row.permission, row.probe);
        EXPECT_EQ(center.status(row.permission), row.expected)
            << permissionId(row.permission).toStdString() << " from "
            << permissionStateName(row.probe).toStdString();
    }
}

TEST_F(PermissionCenterTest, AutomationAggregatesTheInstalledTargetsAndKeepsTheRememberedList)
{
    struct Row {
        const char* name;
        QStringList installed;
        std::vector<std::pair<QString, AutomationState>> answers;
        QStringList rememberedBefore;
        PermissionState expected;
        QStringList rememberedAfter;
    };
    // The X server always counts, and any denied target makes the whole state denied. needsConsent
    // gives notAsked. Allowed adds a target to the remembered list; denied or needsConsent removes
    // it; unknown or no answer leaves it as it was. With no answers at all, the remembered list
    // alone decides.
    const Row rows[] = {
        {"only the X server, not running, remembered",
         {},
         {},
         {xServer},
         PermissionState::granted,
         {xServer}},
        {"only the X server, not running, not remembered", {}, {}, {}, PermissionState::notAsked, {}},
        {"a denied target wins over allowed ones",
         {firefox, spotify},
         {{xServer, AutomationState::allowed},
          {firefox, AutomationState::denied},
          {spotify, AutomationState::allowed}},
         {firefox},
         PermissionState::denied,
         {spotify, xServer}},
        {"needing consent is not asked and forgets the target",
         {firefox},
         {{xServer, AutomationState::allowed}, {firefox, AutomationState::needsConsent}},
         {firefox, xServer},
         PermissionState::notAsked,
         {xServer}},
        {"an unknown answer keeps what was remembered",
         {spotify},
         {{xServer, AutomationState::unknown}, {spotify, AutomationState::allowed}},
         {xServer},
         PermissionState::granted,
         {spotify, xServer}},
        {"targets that are not installed do not count",
         {},
         {{xServer, AutomationState::allowed}, {firefox, AutomationState::denied}},
         {},
         PermissionState::granted,
         {xServer}},
    };
    // Each row builds its own probe, defaults and center, without a sleep function, so rows share
    // no state with each other or with the fixture.
    for (const Row& row : rows) {
        DemoPermissionProbe probe;
        std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
        PermissionCenter center(probe, *defaults);
        for (const QString& bundle : row.installed)
            probe.setInstalled(bundle, true);
        for (const auto& [bundle, state] : row.answers)
            probe.setAutomation(bundle, state);
        defaults->setStringList(PermissionCenter::automationGrantedKey, row.rememberedBefore);

        EXPECT_EQ(center.status(AppPermission::automation), row.expected) << row.name;
        QStringList after = center.rememberedAutomation();
        after.sort();
        EXPECT_EQ(after, row.rememberedAfter) << row.name;
    }
}

TEST_F(PermissionCenterTest, RememberedListOfTheWrongTypeReadsAsEmpty)
{
    // The key holds one string instead of a list. It reads as an empty list, and so automation
    // reads as notAsked.
    defaults->setString(PermissionCenter::automationGrantedKey, xServer);
    EXPECT_EQ(center.rememberedAutomation(), QStringList{});
    EXPECT_EQ(center.status(AppPermission::automation), PermissionState::notAsked);
}

TEST_F(PermissionCenterTest, AllowingATargetTheAppStartedClosesItAndKeepsItAllowed)
{
    probe.setInstalled(firefox, true);
    // The target is installed but not running, and the probe starts it at once, so no
    // quarter-second start waits occur.
    probe.setAutomation(firefox, AutomationState::needsConsent);
    QSignalSpy changed(&center, &PermissionCenter::permissionsChanged);

    // The center launches the target, pauses 800 ms to settle and asks once. It then records the
    // target as allowed, terminates the target it launched, and emits permissionsChanged once.
    QCoro::waitFor(center.allowAutomation({QStringLiteral("Firefox"), firefox}));

    EXPECT_EQ(probe.launched(), QStringList{firefox});
    EXPECT_EQ(probe.askCount(), 1);
    EXPECT_EQ(slept, std::vector<milliseconds>{800ms}) << "it ran at once, so only the settling wait remains";
    EXPECT_EQ(probe.terminated(), QStringList{firefox});
    EXPECT_EQ(remembered(), QStringList{firefox});
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PermissionCenterTest, WaitsForAStartedTargetInQuarterSecondRoundsAtMostForty)
{
    struct Row {
        const char* name;
        std::size_t runsAfterPauses; // 0: never shows up
        std::size_t startPauses;
    };
    const Row rows[] = {
        {"shows up after three rounds", 3, 3},
        {"never shows up", 0, 40},
    };
    for (const Row& row : rows) {
        DemoPermissionProbe probe;
        std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
        std::vector<milliseconds> pauses;
        // Marks the target running once the pause count reaches runsAfterPauses. The count starts
        // at 1, so a row with 0 never matches.
        PermissionCenter center(probe, *defaults, [&](milliseconds d) {
            pauses.push_back(d);
            if (pauses.size() == row.runsAfterPauses)
                probe.setRunning(firefox, true);
            return finished();
        });
        probe.setInstalled(firefox, true);
        probe.setRunsAtOnce(false);

        QCoro::waitFor(center.allowAutomation({QStringLiteral("Firefox"), firefox}));

        // For 3 rounds the pauses are 250, 250, 250, then the 800 ms settle. For never, they are
        // 40 pauses of 250 ms (10 s), then 800, then a 1500 ms pause before the single retry.
        std::vector<milliseconds> expected(row.startPauses, 250ms);
        expected.push_back(800ms);
        if (row.runsAfterPauses == 0)
            expected.push_back(1500ms); // not running when asked: one retry
        EXPECT_EQ(pauses, expected) << row.name;
        EXPECT_EQ(probe.terminated(), QStringList{firefox})
            << row.name << ": started by the app, so closed again";
        // Only a target that ended up running is remembered.
        EXPECT_EQ(center.rememberedAutomation().contains(firefox), row.runsAfterPauses != 0) << row.name;
    }
}

TEST_F(PermissionCenterTest, ATargetThatCouldNotBeStartedIsNeverClosed)
{
    // Regression: a failed start used to be treated as started by the app, so an
    // instance the user opened in the meantime was asked to quit.
    probe.setInstalled(spotify, true);
    // Launching fails, so the center does not wait for a start.
    probe.setCanLaunch(false);
    // The first pause makes the user's own instance appear, so the retry finds the target running.
    onSleep = [this] { probe.setRunning(spotify, true); };
    // The first ask answers notRunning, which brings one 1500 ms pause and a second ask.
    probe.queueAnswers(spotify, {AutomationState::notRunning});

    QCoro::waitFor(center.allowAutomation({QStringLiteral("Spotify"), spotify}));

    EXPECT_EQ(slept, std::vector<milliseconds>{1500ms}) << "no start waits, only the retry pause";
    EXPECT_EQ(probe.askCount(), 2);
    EXPECT_TRUE(probe.terminated().isEmpty());
    EXPECT_EQ(remembered(), QStringList{spotify})
        << "the second answer, from the user's own instance, counts";
}

TEST_F(PermissionCenterTest, AnIndefiniteAnswerIsAskedOnceMoreAndTheSecondAnswerKept)
{
    struct Row {
        const char* name;
        QList<AutomationState> answers;
        int asks;
        bool allowed;
    };
    // An allowed or denied answer is final after one ask. Unknown or notRunning costs one pause
    // and a second ask, whose answer is kept. The target starts out remembered, so a final answer
    // other than allowed, a second unknown included, removes it.
    const Row rows[] = {
        {"allowed at once", {AutomationState::allowed}, 1, true},
        {"denied at once", {AutomationState::denied}, 1, false},
        {"unknown, then allowed", {AutomationState::unknown, AutomationState::allowed}, 2, true},
        {"not running twice", {AutomationState::notRunning, AutomationState::notRunning}, 2, false},
        {"unknown, then unknown", {AutomationState::unknown, AutomationState::unknown}, 2, false},
    };
    for (const Row& row : rows) {
        DemoPermissionProbe probe;
        std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
        std::vector<milliseconds> pauses;
        PermissionCenter center(probe, *defaults, [&](milliseconds d) {
            pauses.push_back(d);
            return finished();
        });
        defaults->setStringList(PermissionCenter::automationGrantedKey, {notes});
        probe.setRunning(notes, true);
        probe.queueAnswers(notes, row.answers);

        QCoro::waitFor(center.allowAutomation({QStringLiteral("Notes"), notes}));

        EXPECT_EQ(probe.askCount(), row.asks) << row.name;
        // There is one pause between two asks, and none when one ask suffices.
        EXPECT_EQ(pauses.size(), row.asks == 2 ? 1u : 0u) << row.name;
        EXPECT_EQ(center.rememberedAutomation().contains(notes), row.allowed) << row.name;
        EXPECT_TRUE(probe.launched().isEmpty()) << row.name << ": a running target is not started";
    }
}

TEST_F(PermissionCenterTest, EveryRequestEndsWithOneChangeAndAutomationWithOneMorePerTarget)
{
    for (AppPermission permission : allPermissions) {
        if (permission == AppPermission::automation)
            continue;
        QSignalSpy changed(&center, &PermissionCenter::permissionsChanged);
        QCoro::waitFor(center.request(permission));
        EXPECT_EQ(changed.count(), 1) << permissionId(permission).toStdString();
    }

    // Two installed targets plus the running X server. Launching is off, so the two targets that
    // are not running are never started.
    probe.setInstalled(firefox, true);
    probe.setInstalled(spotify, true);
    probe.setRunning(xServer, true);
    probe.setCanLaunch(false);
    QSignalSpy changed(&center, &PermissionCenter::permissionsChanged);
    QCoro::waitFor(center.request(AppPermission::automation));
    // There is one change per target asked, the X server and the two installed ones, plus one at
    // the end. Only the running X server ends up remembered.
    EXPECT_EQ(changed.count(), 3 + 1);
    EXPECT_EQ(remembered(), QStringList{xServer});
}

TEST_F(PermissionCenterTest, DemonstrationRequestsWalkTheOnboardingStates)
{
    // The demo probe records each request and moves a notAsked permission to granted. A denied one
    // stays denied.
    probe.setState(AppPermission::location, PermissionState::denied);
    EXPECT_EQ(center.status(AppPermission::microphone), PermissionState::notAsked);
    QCoro::waitFor(center.request(AppPermission::microphone));
    QCoro::waitFor(center.request(AppPermission::location));
    EXPECT_EQ(center.status(AppPermission::microphone), PermissionState::granted);
    EXPECT_EQ(center.status(AppPermission::location), PermissionState::denied)
        << "a refusal stays until settings change";
    // requests lists each permission asked for, in call order.
    EXPECT_EQ(probe.requests(), (QList<AppPermission>{AppPermission::microphone, AppPermission::location}));
}

TEST_F(PermissionCenterTest, SettingsLinkReportsWhenThereIsNothingToOpen)
{
    // An empty result means there is nothing to report. When the probe has no settings page, the
    // center returns a message for the user instead.
    EXPECT_EQ(center.openSettings(AppPermission::bluetooth), QString());
    probe.setHasSettings(false);
    EXPECT_EQ(center.openSettings(AppPermission::bluetooth),
              QStringLiteral("This desktop has no settings page for this permission."));
}

TEST(PermissionCenterScript, FindsTheAddressedApplication)
{
    struct Row {
        const char* name;
        const char* script;
        std::optional<QString> expected;
    };
    // The first application clause anywhere in the script decides, even inside an escaped quoted
    // script. An id clause is taken as it stands. A quoted name must match a known display or
    // application name exactly, case included. An unknown name, empty quotes or no clause give
    // none.
    const Row rows[] = {
        {"by id", R"(tell application id "org.gnome.Rhythmbox3" to play)",
         QStringLiteral("org.gnome.Rhythmbox3")},
        {"by display name", R"(tell application "Arc" to activate)",
         QStringLiteral("company.thebrowser.Browser")},
        {"by application name", R"(tell application "Google Chrome" to get URL)",
         QStringLiteral("com.google.Chrome")},
        {"names compare exactly", R"(tell application "rhythmbox" to play)", std::nullopt},
        {"inside a quoted script", R"(run "tell application \"Firefox\" to quit")",
         QStringLiteral("org.mozilla.firefox")},
        {"first clause wins", R"(application "Spotify" then application "Firefox")",
         QStringLiteral("com.spotify.Client")},
        {"unknown name", R"(tell application "Pages")", std::nullopt},
        {"no clause", "play", std::nullopt},
        {"empty quotes", R"(tell application "")", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PermissionCenter::automationTarget(QString::fromUtf8(row.script)), row.expected)
            << row.name;
}

TEST(PermissionIds, RoundTripAndRejectOtherText)
{
    // Every permission maps to its id and back.
    for (AppPermission permission : allPermissions)
        EXPECT_EQ(permissionFromId(permissionId(permission)), permission);
    EXPECT_EQ(permissionId(AppPermission::screenRecording), QStringLiteral("screenRecording"));
    // Ids compare case-sensitively, so capitalized text is no id, and empty text is none either.
    EXPECT_FALSE(permissionFromId(u"Calendar").has_value());
    EXPECT_FALSE(permissionFromId(u"").has_value());
}

} // namespace
