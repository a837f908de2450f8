// The assistant's requests on the desktop, the display and the system's
// switches, tasks, the agenda, meetings, the weather and typing: real feature
// states on demonstration services, a desktop and a typer that record, and
// delays the test advances. The clock stands on Wednesday 6 March 2024, 10:00
// in New York.
#include "Base/Defaults.h"
#include "ManualDelays.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/System/SystemState.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Timer/TimerState.h"
#include "Modules/Voice/VoiceActions.h"
#include "Modules/Voice/VoiceState.h"
#include "Modules/Weather/WeatherState.h"
#include "Patience.h"
#include "Platform/Backlight.h"
#include "Platform/BluetoothRadio.h"
#include "Platform/ColorScheme.h"
#include "Platform/DesktopActions.h"
#include "Platform/KeyTyper.h"
#include "Platform/LocationSource.h"
#include "Platform/PowerSource.h"
#include "Platform/SessionControl.h"
#include "Platform/SoundOutput.h"
#include "Platform/WifiRadio.h"
#include "TempDir.h"
#include "VoiceFakes.h"

#include <CorvelCore/FileError.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace corvel::test;
using corvel::VoiceIntent;
using Kind = VoiceIntent::Kind;
using Phase = VoiceState::Phase;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// No zone is given, so this is local time. at() turns it into the system_clock instant given to
// the planner and the weather, so every service in a rig shares one start moment.
const QDateTime wednesday(QDate(2024, 3, 6), QTime(10, 0));

std::chrono::system_clock::time_point at(const QDateTime& moment)
{
    // Goes through milliseconds since the epoch, so the assistant's QDateTime clock and the other
    // services' system_clock clocks read the same instant to the millisecond.
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(moment.toMSecsSinceEpoch()));
}

// One complete assistant per test or row. Members are built in declaration order, so the services
// exist before SystemState takes their addresses. voice, declared last, is destroyed first, before
// the targets and fakes it points at.
struct DispatchRig {
    TempDir dir;
    FakeRecognizer recognizer;
    FakeOutput output;
    ManualDelays delays;
    // Settings live in memory, so no row reads or leaves a settings file.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    // The now lambdas below read this member on every call, so assigning it moves the clock for
    // the assistant, the planner and the weather at once.
    QDateTime now = wednesday;

    DemoSoundOutput audio;
    DemoPowerSource power;
    DemoWifiRadio wifi;
    DemoBluetoothRadio bluetooth;
    DemoColorScheme scheme;
    DemoSessionControl session;
    DemoBacklight backlight;
    DemoDesktopActions desktopActions;
    // SystemState keeps pointers to the eight demo services above, which the constructor fills
    // with readings before start().
    SystemState system{SystemState::Services{&audio, &power, &wifi, &bluetooth, &scheme, &session, &backlight,
                                             &desktopActions},
                       [] { return 1000.0; }};
    // The timer waits on the manual delays, so nothing in a test depends on real time passing.
    TimerState timer{TimerState::Setup{{}, &delays, nullptr, {}}};
    // Notes and the planner keep their files in the temporary folder, which is fresh for every
    // rig.
    NotesState notes{dir.path() / "notes.json"};
    PlannerStore planner{
        PlannerStore::Setup{dir.path() / "planner.json", true, [this] { return at(now); }, {}}};
    CalendarNext calendar;
    TasksState tasks;
    ManualLocationSource location;
    // Weather gets the rig's location source and the same clock as the planner.
    WeatherState weather{WeatherState::Setup{defaults.get(), &location, nullptr,
                                             QStringLiteral("http://127.0.0.1:9"), nullptr,
                                             [this] { return at(now); }, [] { return false; }}};

    FakeDesktop desktop;
    ManualKeyTyper typer;
    std::vector<QString> goals; // what went on to the agents
    // Created in the constructor, once the services and targets it needs exist.
    std::unique_ptr<VoiceState> voice;

    DispatchRig()
    {
        // Sound at 0.62 is what the status row with "Brightness" reads back as 62 percent.
        audio.setReading({true, 0.62, QStringLiteral("Speakers"), false});
        // Wi-Fi starts on, so asking to turn it on sends no request.
        wifi.setReading(WifiRadio::Reading{true, QStringLiteral("Studio")});
        // The scheme starts dark and switchable, so a toggle asks for light.
        scheme.setReading(true);
        scheme.setCanSwitch(true);
        // 0.7 is read back as 70 percent by the brightness status row.
        backlight.level = 0.7;
        // Started after the readings are set, so SystemState's first look sees them.
        system.start();

        VoiceState::Services services;
        services.recognizer = &recognizer;
        services.output = &output;
        services.delays = &delays;
        services.defaults = defaults.get();
        // Reads the member on each call rather than a copy, so later changes to now reach the
        // assistant.
        services.now = [this] { return now; };
        // The coding agent: a fake command first on the runner's PATH that
        // keeps what it was given and answers with one result line.
        const std::filesystem::path bin = dir.path() / "bin";
        std::filesystem::create_directories(bin);
        // The temporary stream closes at the end of the statement, so the script is complete
        // before its permissions are set. It saves its standard input to agent-input, where
        // agentInput() finds what the agent was handed.
        std::ofstream(bin / "claude")
            << "#!/bin/sh\ncat > '" << (dir.path() / "agent-input").string()
            << "'\nprintf '{\"type\":\"result\",\"result\":\"The agent says hi.\"}\\n'\n";
        // owner_all sets read, write and execute for the owner, which makes the script runnable.
        std::filesystem::permissions(bin / "claude", std::filesystem::perms::owner_all);
        VoiceAgent::Setup agent;
        // The folder holding the script is given, not the script itself.
        agent.path = QString::fromStdString(bin.string());
        agent.workingFolder = dir.path() / "assistant";
        services.agent = agent;
        services.computer = [] { return QStringLiteral("desk, running Debian GNU/Linux 12 (bookworm)"); };
        voice = std::make_unique<VoiceState>(services);
        // Both checks answer yes in every rig.
        voice->signedIn = [] { return true; };
        voice->authorized = [] { return true; };
        // Goals for the computer agent are recorded in arrival order and not run; each call
        // returns an empty optional. Calculations never arrive here: they reach the script above
        // instead.
        voice->agentStarter = [this](const QString& goal, VoiceState::Source) {
            goals.push_back(goal);
            return std::optional<QString>();
        };
        // Each typed character after the first waits this many seconds on the manual delays, which
        // is why the typing tests advance by multiples of 0.03.
        voice->typingPause = [] { return 0.03; };
        VoiceState::Targets targets;
        targets.system = &system;
        targets.timer = &timer;
        targets.notes = &notes;
        targets.planner = &planner;
        targets.calendar = &calendar;
        targets.tasks = &tasks;
        targets.weather = &weather;
        voice->setTargets(targets);
        // Installed apps, each with a name, an icon and a third field; the icon is what
        // launchIcon() shows after opening one.
        desktop.installed = {
            {QStringLiteral("Firefox"), QStringLiteral("firefox-icon"), QStringLiteral("ff")},
            {QStringLiteral("YouTube"), QStringLiteral("yt-icon"), QStringLiteral("yt")}};
        // Running apps. Going by the quitting test, only those whose last field is true can be
        // closed, and the first entry, the assistant's own app, never is.
        desktop.running = {
            {QStringLiteral("Quelby"), QStringLiteral("com.ferrolin.quelby"), 10, true},
            {QStringLiteral("Firefox Web Browser"), QStringLiteral("firefox"), 11, true},
            {QStringLiteral("Notification Daemon"), QStringLiteral("notifyd"), 12, false},
            {QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor"), 13, true},
        };
        // The screenshot test rebuilds this with make() after changing a fake field, so a changed
        // field needs a new setDesktop call.
        voice->setDesktop(desktop.make(&typer));
    }

    // The tests read an empty optional as no immediate reply, as with hand-offs and page words.
    std::optional<VoiceState::Answer> perform(const VoiceIntent& intent, const QString& text = {})
    {
        return voice->perform(intent, text);
    }

    // What the coding agent was handed, once its answer is in.
    QString agentInput()
    {
        // Waits until the agent's run is done. On timeout it returns an empty string, so the
        // caller's endsWith check fails instead of reading a half-written file.
        if (!QTest::qWaitFor([this] { return voice->phase() == VoicePhase::done; }, corvel::test::patienceMs))
            return {};
        std::ifstream in(dir.path() / "agent-input");
        // Reads the whole file through stream iterators.
        return QString::fromStdString({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
};

VoiceIntent withText(Kind kind, const char* text)
{
    return VoiceIntent::withText(kind, text);
}

// success defaults to true, so only refusal rows need to name it.
struct ReplyRow {
    const char* name;
    VoiceIntent intent;
    const char* reply; // nullptr: no immediate reply
    bool success = true;
};

// Passes when there is either no answer at all, or an answer with exactly the expected text and
// success flag.
void expectReply(const ReplyRow& row, const std::optional<VoiceState::Answer>& answer)
{
    if (!row.reply) {
        // gtest evaluates the streamed text only when the expectation fails, that is, only when
        // there is an answer to print.
        EXPECT_FALSE(answer) << answer->text.toStdString();
        return;
    }
    // A fatal assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, QString::fromUtf8(row.reply));
    EXPECT_EQ(answer->success, row.success);
}

TEST(VoiceDispatch, DisplayAndSwitchRepliesAndWhatTheyChange)
{
    struct Row {
        ReplyRow row;
        std::function<void(DispatchRig&)> check;
    };
    // Each row holds a request, its expected reply, and an optional check on what the demo
    // services recorded afterwards.
    const Row rows[] = {
        {{"brightness set", VoiceIntent::withLevel(Kind::brightness, VoiceIntent::Level::set(0.4)),
          "Brightness is at 40 percent."},
         [](DispatchRig& r) { EXPECT_DOUBLE_EQ(*r.backlight.level, 0.4); }},
        {{"brightness down stops at nothing",
          VoiceIntent::withLevel(Kind::brightness, VoiceIntent::Level::set(0.05)),
          "Brightness is at 5 percent."},
         [](DispatchRig& r) {
             // A step down from 5 percent ends at 0 percent, not below it.
             const auto again =
                 r.perform(VoiceIntent::withLevel(Kind::brightness, VoiceIntent::Level::down()));
             EXPECT_EQ(again->text, QStringLiteral("Brightness is at 0 percent."));
         }},
        {{"brightness status", withText(Kind::status, "brightness"), "Brightness is at 70 percent."}, {}},
        {{"a capital B is the sound", withText(Kind::status, "Brightness"), "Volume is at 62 percent."}, {}},
        {{"Wi-Fi on while on", VoiceIntent::settingSwitch(VoiceIntent::Setting::wifi, true), "Wi-Fi is on."},
         [](DispatchRig& r) { EXPECT_TRUE(r.wifi.requests().isEmpty()); }},
        {{"Wi-Fi off", VoiceIntent::settingSwitch(VoiceIntent::Setting::wifi, false), "Wi-Fi is off."},
         [](DispatchRig& r) { EXPECT_EQ(r.wifi.requests(), QList<bool>{false}); }},
        {{"dark mode switched over while dark",
          VoiceIntent::settingSwitch(VoiceIntent::Setting::darkMode, std::nullopt), "Light mode is on."},
         [](DispatchRig& r) { EXPECT_EQ(r.scheme.requests(), QList<bool>{false}); }},
        {{"keep awake", VoiceIntent::settingSwitch(VoiceIntent::Setting::keepAwake, true),
          "I'll keep your computer awake."},
         [](DispatchRig& r) {
             // The login manager answers on a later turn.
             EXPECT_TRUE(QTest::qWaitFor([&r] { return r.system.keepAwake(); }, patienceMs));
         }},
    };
    // A fresh rig for each row, so a change made by one row, such as turning Wi-Fi off, does not
    // reach the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row.name);
        DispatchRig rig;
        expectReply(row.row, rig.perform(row.row.intent));
        // Rows with no check compare the reply only.
        if (row.check)
            row.check(rig);
    }
}

TEST(VoiceDispatch, ASwitchTheComputerLacksIsARefusal)
{
    DispatchRig rig;
    // With switching refused, the reply is a failure and the scheme gets no request.
    rig.scheme.setCanSwitch(false);
    expectReply({"dark style", VoiceIntent::settingSwitch(VoiceIntent::Setting::darkMode, false),
                 "I can't switch the dark style of this desktop.", false},
                rig.perform(VoiceIntent::settingSwitch(VoiceIntent::Setting::darkMode, false)));
    EXPECT_TRUE(rig.scheme.requests().isEmpty());
    // The rig's Bluetooth radio has given no reading: no adapter.
    expectReply({"bluetooth", VoiceIntent::settingSwitch(VoiceIntent::Setting::bluetooth, true),
                 "This computer has no Bluetooth I can switch.", false},
                rig.perform(VoiceIntent::settingSwitch(VoiceIntent::Setting::bluetooth, true)));
    // Once the radio gives a reading, the same request succeeds.
    rig.bluetooth.setReading(BluetoothRadio::Reading{true, false});
    expectReply({"bluetooth on", VoiceIntent::settingSwitch(VoiceIntent::Setting::bluetooth, true),
                 "Bluetooth is on."},
                rig.perform(VoiceIntent::settingSwitch(VoiceIntent::Setting::bluetooth, true)));
}

TEST(VoiceDispatch, WithoutABacklightBrightnessIsARefusal)
{
    DispatchRig rig;
    // Clearing the level leaves the demo backlight with no reading.
    rig.backlight.level.reset();
    // A SystemState given only the sound service, started so it reads what it has.
    SystemState bare(SystemState::Services{&rig.audio}, [] { return 1.0; });
    bare.start();
    VoiceState::Targets targets;
    targets.system = &bare;
    // These targets name only the bare system, so the assistant asks it instead of the rig's full
    // one.
    rig.voice->setTargets(targets);
    expectReply({"change", VoiceIntent::withLevel(Kind::brightness, VoiceIntent::Level::up()),
                 "I can't change the brightness of this display.", false},
                rig.perform(VoiceIntent::withLevel(Kind::brightness, VoiceIntent::Level::up())));
    expectReply(
        {"read", withText(Kind::status, "brightness"), "I can't read the brightness of this display.", false},
        rig.perform(withText(Kind::status, "brightness")));
}

TEST(VoiceDispatch, QuittingTakesTheBestRunningAppButNeverThisOne)
{
    struct Row {
        const char* name;
        const char* spoken;
        const char* reply;
        QStringList calls;
    };
    // Three kinds of match close an app: a prefix of the whole running name, a prefix of a later
    // word, or the initials of its words. Text found only inside a word, the assistant's own app
    // and an app whose last field is false are all reported as not open, with each spoken word
    // capitalized.
    const Row rows[] = {
        {"a prefix", "firefox", "Closed Firefox Web Browser.", {QStringLiteral("quit:Firefox Web Browser")}},
        {"a word prefix", "editor", "Closed Text Editor.", {QStringLiteral("quit:Text Editor")}},
        {"initials", "te", "Closed Text Editor.", {QStringLiteral("quit:Text Editor")}},
        {"inside a word only", "fox", "Fox isn't open.", {}},
        {"no such app", "foo bar", "Foo Bar isn't open.", {}},
        {"this app", "quelby", "Quelby isn't open.", {}},
        {"a background app", "notification daemon", "Notification Daemon isn't open.", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DispatchRig rig;
        expectReply({row.name, withText(Kind::quit, row.spoken), row.reply},
                    rig.perform(withText(Kind::quit, row.spoken)));
        // Each close shows in the fake desktop's calls as "quit:" followed by the full running
        // name.
        EXPECT_EQ(rig.desktop.calls, row.calls);
    }
}

TEST(VoiceDispatch, OpeningAnAppAFolderASiteOrASpokenAddress)
{
    struct Row {
        const char* name;
        const char* spoken;
        QString reply; // none: handed to the agent
        QString call;
    };
    const QString home = QDir::homePath();
    // The desktop's own name for the folder (its user-dirs), else the usual one.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An installed app wins over a site of the same name, and a site's reply capitalizes only its
    // first letter. In a spoken address "dot" becomes a full stop, and https is added unless an
    // http scheme is given. Rows with a null reply are handed on: a table name in another case,
    // text with no dot, a word that only begins like a scheme, and a non-web scheme.
    const Row rows[] = {
        {"an installed app", "firefox", QStringLiteral("Opening Firefox."), QStringLiteral("app:Firefox")},
        {"an app before the site of the same name", "youtube", QStringLiteral("Opening YouTube."),
         QStringLiteral("app:YouTube")},
        {"a site", "github", QStringLiteral("Opening Github."), QStringLiteral("url:https://github.com")},
        {"a site of two words", "google docs", QStringLiteral("Opening Google Docs."),
         QStringLiteral("url:https://docs.google.com")},
        {"the home folder", "home", QStringLiteral("Opening your home folder."),
         QStringLiteral("folder:") + home},
        {"a folder of the user's", "my downloads",
         QStringLiteral("Opening ") + QFileInfo(downloads).fileName() + QStringLiteral("."),
         QStringLiteral("folder:") + downloads},
        {"the applications", "applications", QStringLiteral("Opening applications."),
         QStringLiteral("folder:/usr/share/applications")},
        {"a spoken address", "example dot com", QStringLiteral("Opening example.com."),
         QStringLiteral("url:https://example.com")},
        {"an address with its scheme", "http://example dot org",
         QStringLiteral("Opening http://example.org."), QStringLiteral("url:http://example.org")},
        {"a table key is matched exactly", "GitHub", {}, {}},
        {"no dot", "my thing", {}, {}},
        {"looks like a scheme but is none", "httpevil dot com", {}, {}},
        {"not a web address", "javascript:alert dot x", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DispatchRig rig;
        const QString spoken = QString::fromUtf8(row.spoken);
        // The full text, "open" followed by the spoken words, is what reaches the agent as its
        // goal when nothing matches.
        const auto answer =
            rig.perform(VoiceIntent::withText(Kind::open, row.spoken), QStringLiteral("open ") + spoken);
        // A QString built from {} is null, which marks a row the assistant does not open itself.
        if (row.reply.isNull()) {
            EXPECT_FALSE(answer);
            EXPECT_TRUE(rig.desktop.calls.isEmpty()) << rig.desktop.calls.join(u',').toStdString();
            ASSERT_EQ(rig.goals.size(), 1u);
            EXPECT_EQ(rig.goals[0], QStringLiteral("open ") + spoken);
            // launchTick stays at zero on a hand-off and becomes one when the row opened
            // something.
            EXPECT_EQ(rig.voice->launchTick(), 0);
            continue;
        }
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->text, row.reply);
        EXPECT_EQ(rig.desktop.calls, QStringList{row.call});
        EXPECT_EQ(rig.voice->launchTick(), 1);
    }
}

TEST(VoiceDispatch, EveryLaunchCountsAndShowsWhatOpened)
{
    DispatchRig rig;
    // The first open takes the app's icon from the installed list and sets the app name.
    rig.perform(withText(Kind::open, "firefox"));
    EXPECT_EQ(rig.voice->launchIcon(), QStringLiteral("firefox-icon"));
    EXPECT_EQ(rig.voice->appName(), QStringLiteral("Firefox"));
    rig.perform(withText(Kind::open, "firefox"));
    EXPECT_EQ(rig.voice->launchTick(), 2);
    rig.perform(withText(Kind::open, "reddit"));
    // A site opened by name has no icon, yet the count still rises, here to three.
    EXPECT_EQ(rig.voice->launchIcon(), QString()); // a web page has none
    EXPECT_EQ(rig.voice->launchTick(), 3);
}

TEST(VoiceDispatch, SearchesReplaceTheQueryAndOnlyWebAndMailLinksOpen)
{
    DispatchRig rig;
    // The given words replace the base address's whole query, so old=1&x=2 is dropped. They are
    // percent-encoded under the key q: a space becomes %20, & becomes %26 and = becomes %3D.
    rig.voice->openURL(QStringLiteral("https://example.org/search?old=1&x=2"),
                       QStringLiteral("cats & dogs=1"), QStringLiteral("q"));
    // The file address is not opened, so it adds no desktop call; the mailto address is kept and
    // gets subject=hi.
    rig.voice->openURL(QStringLiteral("file:///etc/passwd"), QStringLiteral("x"), QStringLiteral("q"));
    rig.voice->openURL(QStringLiteral("mailto:someone@example.org"), QStringLiteral("hi"),
                       QStringLiteral("subject"));
    EXPECT_EQ(rig.desktop.calls,
              (QStringList{QStringLiteral("url:https://example.org/search?q=cats%20%26%20dogs%3D1"),
                           QStringLiteral("url:mailto:someone@example.org?subject=hi")}));
    EXPECT_EQ(rig.voice->launchTick(), 3); // every search counts, opened or not
}

TEST(VoiceDispatch, APageWordClosesTheAssistantAndShowsThePage)
{
    struct Row {
        const char* word;
        std::optional<CorvelPage> page;
    };
    // Six exact words map to pages. A word in another case, or an unknown word, maps to none, yet
    // every row still closes the assistant.
    const Row rows[] = {
        {"today", CorvelPage::dashboard}, {"focus", CorvelPage::timer},
        {"tasks", CorvelPage::plan},      {"now playing", CorvelPage::media},
        {"clipboard", CorvelPage::shelf}, {"controls", CorvelPage::system},
        {"Notes", std::nullopt}, // exact words only
        {"garden", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        DispatchRig rig;
        // talk() opens the assistant first so that the closing can be seen.
        rig.voice->talk();
        ASSERT_EQ(rig.voice->phase(), Phase::listening);
        // A page word gives no reply of its own.
        EXPECT_FALSE(rig.perform(withText(Kind::page, row.word)));
        EXPECT_EQ(rig.voice->phase(), Phase::off);
        EXPECT_EQ(rig.desktop.pages, row.page ? QList<CorvelPage>{*row.page} : QList<CorvelPage>{});
    }
}

TEST(VoiceDispatch, AddedTasksNameTheirDay)
{
    // The clock stands on Wednesday 6 March, so "friday" is two days on and is named by weekday,
    // while today and tomorrow keep their own words. A time adds "at" and the time, no date puts
    // the task in the inbox, and whitespace alone is a failed request.
    const ReplyRow rows[] = {
        {"tomorrow with a time", withText(Kind::addTask, "buy milk tomorrow 5pm"),
         "Added “buy milk”, for tomorrow at 5:00 PM."},
        {"tomorrow", withText(Kind::addTask, "buy milk tomorrow"), "Added “buy milk”, for tomorrow."},
        {"today with a time", withText(Kind::addTask, "gym today 5pm"), "Added “gym”, for today at 5:00 PM."},
        {"a later day", withText(Kind::addTask, "review friday"), "Added “review”, for Friday."},
        {"a later day with a time", withText(Kind::addTask, "review friday 3pm"),
         "Added “review”, for Friday at 3:00 PM."},
        {"no date", withText(Kind::addTask, "call the bank"), "Added “call the bank” to your inbox."},
        // Nothing to keep is no success.
        {"blank", withText(Kind::addTask, " \n\t"), "What should the task say?", false},
    };
    for (const ReplyRow& row : rows) {
        SCOPED_TRACE(row.name);
        DispatchRig rig;
        expectReply(row, rig.perform(row.intent));
        // Only a successful row leaves a task in the planner.
        EXPECT_EQ(rig.planner.count(), row.success ? 1 : 0);
    }

    // Said as added once the task is on disk; one that is not is kept only until quit.
    DispatchRig rig;
    // The answer carries two extras: saved, whose result() tells whether the planner's write
    // worked, and unsaved, which turns a file error into the sentence said when it did not.
    const std::optional<VoiceState::Answer> answer = rig.perform(withText(Kind::addTask, "call the bank"));
    ASSERT_TRUE(answer && answer->saved && answer->unsaved);
    // An empty error_code means the write succeeded.
    EXPECT_EQ(answer->saved->result(), std::error_code()) << "the planner's file was written";
    // The reason in this sentence is the one unsavedReason gives for folderRefused, checked at the
    // end of this file.
    EXPECT_EQ(
        answer->unsaved(corvel::FileError::folderRefused),
        QStringLiteral("Added “call the bank”, but it is kept only until Quelby quits: your tasks folder "
                       "could not be used when Quelby started."));
}

// A task added while the disk hangs is said to be still saving after a
// short wait, and added once its save lands.
TEST(VoiceDispatch, ATaskOnAHangingDiskIsSaidToBeStillSavingUntilItLands)
{
    DispatchRig rig;
    // While the writer holds, the save cannot land, so the interim reply can be observed.
    HeldWriter writer;
    rig.voice->handle(QStringLiteral("add a task call the bank"), VoiceState::Source::typed);
    // Just past slowSaveDelay the assistant is still working and says the save is pending.
    rig.delays.advance(VoiceState::slowSaveDelay + 0.1);
    EXPECT_EQ(rig.voice->phase(), Phase::working);
    EXPECT_EQ(rig.voice->reply(),
              QStringLiteral("Added “call the bank”; your disk is slow, so it is still being saved."));
    writer.release();
    // After release the save finishes off the GUI thread, so the test polls for done instead of
    // advancing delays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.voice->phase() == Phase::done; }, patienceMs));
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("Added “call the bank” to your inbox."));
    // A separate store reading the file confirms the task reached disk before the final reply.
    const PlannerStore read{rig.dir.path() / "planner.json"};
    EXPECT_EQ(read.count(), 1) << "on disk when it was said to be";
}

// Today's and tomorrow's times are read back in the user's own short time
// style; the wording around them stays English.
TEST(VoiceDispatch, ADueTimeIsSaidTheLocalesWay)
{
    struct Row {
        QLocale locale;
        const char* today;
        const char* tomorrow;
    };
    // Times follow the locale's short style: 12-hour with AM and PM for US English, 24-hour with a
    // leading zero for UK English and German, and for Finnish a full stop between hour and minute
    // with no leading zero.
    const Row rows[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Added “gym”, for today at 3:30 PM.",
         "Added “gym”, for tomorrow at 9:05 AM."},
        // The regression: 24-hour locales heard "3:30 PM".
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Added “gym”, for today at 15:30.",
         "Added “gym”, for tomorrow at 09:05."},
        {QLocale(QLocale::German, QLocale::Germany), "Added “gym”, for today at 15:30.",
         "Added “gym”, for tomorrow at 09:05."},
        {QLocale(QLocale::Finnish, QLocale::Finland), "Added “gym”, for today at 15.30.",
         "Added “gym”, for tomorrow at 9.05."},
    };
    // The default locale in force before the loop is put back afterwards so later tests keep it.
    // expectReply's assertion cannot skip the restore, because it returns only from the helper.
    const QLocale before;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale.name().toStdString());
        // Set before the row's rig is built; both requests of a row share that rig.
        QLocale::setDefault(row.locale);
        DispatchRig rig;
        // The times are given in 24-hour form, "15:30" and "9:05", whatever the locale.
        for (const ReplyRow& said :
             {ReplyRow{"today", withText(Kind::addTask, "gym today 15:30"), row.today},
              ReplyRow{"tomorrow", withText(Kind::addTask, "gym tomorrow 9:05"), row.tomorrow}}) {
            SCOPED_TRACE(said.name);
            expectReply(said, rig.perform(said.intent));
        }
    }
    QLocale::setDefault(before);
}

TEST(VoiceDispatch, AddingATaskByVoiceKeepsIt)
{
    DispatchRig rig;
    // The reply is checked against the title the planner actually stored, so the test does not pin
    // down how "to" and the date are trimmed from the request.
    rig.voice->handle(QStringLiteral("add a task to water the plants tomorrow"), VoiceState::Source::typed);
    // Answered once the task is on disk, which the app's writer does off the GUI thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.voice->phase() == Phase::done; }, patienceMs));
    ASSERT_EQ(rig.planner.count(), 1);
    const PlannerStore::Task task = rig.planner.tasks().front();
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("Added “%1”, for tomorrow.").arg(task.title));
    // due is set because tomorrow was given.
    EXPECT_TRUE(task.due);
    // flush() brings the file up to date before a second store reads it.
    rig.planner.flush();
    PlannerStore reread(rig.dir.path() / "planner.json");
    EXPECT_EQ(reread.count(), 1);
}

TEST(VoiceDispatch, CalculationsAreCopiedOrHandedOn)
{
    DispatchRig rig;
    // "2+3*4" gives 14, so multiplication binds tighter, and the result text goes to the
    // clipboard.
    expectReply({"sum", withText(Kind::calculate, "2+3*4"), "That's 14. I copied it for you."},
                rig.perform(withText(Kind::calculate, "2+3*4")));
    EXPECT_EQ(rig.desktop.copied, QStringList{QStringLiteral("14")});
    // Text that is not arithmetic gets no reply; the full request is handed on and the assistant
    // waits in thinking.
    EXPECT_FALSE(rig.perform(withText(Kind::calculate, "two apples"), QStringLiteral("what is two apples")));
    EXPECT_EQ(rig.voice->phase(), VoicePhase::thinking);
    EXPECT_TRUE(rig.goals.empty()) << "a calculation goes to the coding agent, not the computer agent";
    // agentInput() waits for the script's run; what the script was handed ends with a blank line
    // and then the request.
    EXPECT_TRUE(rig.agentInput().endsWith(QStringLiteral("\n\nTheir request: what is two apples")));
    // The reply is the result field of the script's JSON line.
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("The agent says hi."));
}

TEST(VoiceDispatch, SystemActionsAnswerFirstAndActAfterTheirDelay)
{
    struct Row {
        const char* name;
        Kind kind;
        const char* reply;
        double delay;
        std::function<bool(DispatchRig&)> done;
    };
    // Each row gives an action, its reply, the seconds after which its effect appears, and a check
    // on what the fakes recorded.
    const Row rows[] = {
        {"lock", Kind::lock, "Locking your computer.", 0.9,
         [](DispatchRig& r) { return r.session.locks() == 1; }},
        {"display off", Kind::displayOff, "Turning the screen off.", 1.6,
         [](DispatchRig& r) { return r.desktopActions.calls == QStringList{QStringLiteral("sleep")}; }},
        {"screenshot", Kind::screenshot, "Taking a screenshot.", 0.9,
         [](DispatchRig& r) { return r.desktop.calls == QStringList{QStringLiteral("screenshot")}; }},
        {"sleep", Kind::sleep, "Putting your computer to sleep. Good night.", 1.8,
         [](DispatchRig& r) {
             return r.desktop.calls == QStringList{QStringLiteral("run:systemctl suspend")};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DispatchRig rig;
        rig.voice->handle(QStringLiteral("x"), VoiceState::Source::typed); // an open assistant
        expectReply({row.name, VoiceIntent::make(row.kind), row.reply},
                    rig.perform(VoiceIntent::make(row.kind)));
        rig.voice->close(); // the panel closing does not stop them
        // Just before the delay nothing has happened; 0.1 seconds later, 0.05 past the delay, it
        // has.
        rig.delays.advance(row.delay - 0.05);
        EXPECT_FALSE(row.done(rig));
        rig.delays.advance(0.1);
        EXPECT_TRUE(row.done(rig));
    }
}

TEST(VoiceDispatch, WithoutAScreenshotToolTheScreenshotIsARefusal)
{
    DispatchRig rig;
    // The desktop is rebuilt after the flag changes, since make() takes it from the fake.
    rig.desktop.hasScreenshotTool = false;
    rig.voice->setDesktop(rig.desktop.make(&rig.typer));
    expectReply({"none", VoiceIntent::make(Kind::screenshot),
                 "I can't find a screenshot tool on this computer.", false},
                rig.perform(VoiceIntent::make(Kind::screenshot)));
}

TEST(VoiceDispatch, JoiningTheMeetingOfTheMoment)
{
    const auto now = at(wednesday);
    // Events are placed relative to 10:00 on the clock, and the title doubles as the id.
    auto event = [now](const char* title, minutes from, minutes length, const char* link) {
        CalendarNext::Event e;
        e.id = QString::fromUtf8(title);
        e.title = QString::fromUtf8(title);
        e.start = now + from;
        e.end = e.start + length;
        if (link)
            e.link = QUrl(QString::fromUtf8(link));
        return e;
    };
    struct Row {
        const char* name;
        QList<CalendarNext::Event> events;
        const char* reply;
        bool success;
        QStringList calls;
    };
    // A linked meeting is joined whether it starts in five minutes, began twenty minutes ago or
    // starts in 200 minutes. One starting soon without a link opens the calendar. A far one
    // without a link leaves nothing to join, which still counts as success. A non-web link is a
    // failure and nothing is opened.
    const Row rows[] = {
        {"starting soon",
         {event("Standup", minutes(5), minutes(15), "https://meet.example.org/abc")},
         "Joining Standup.",
         true,
         {QStringLiteral("url:https://meet.example.org/abc")}},
        {"under way with a link",
         {event("Review", minutes(-20), minutes(60), "https://meet.example.org/r")},
         "Joining Review.",
         true,
         {QStringLiteral("url:https://meet.example.org/r")}},
        {"soon without a link opens the calendar",
         {event("Lunch", minutes(3), minutes(60), nullptr)},
         "Joining Lunch.",
         true,
         {QStringLiteral("calendar")}},
        {"later with a link",
         {event("Retro", minutes(200), minutes(30), "https://meet.example.org/x")},
         "Joining Retro.",
         true,
         {QStringLiteral("url:https://meet.example.org/x")}},
        {"nothing to join",
         {event("Later", minutes(200), minutes(30), nullptr)},
         "There's no meeting to join right now.",
         true,
         {}},
        // Only web and mail links are handed to the desktop.
        {"a link of another kind",
         {event("Odd", minutes(5), minutes(30), "file:///etc/passwd")},
         "I couldn't open the link of Odd.",
         false,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DispatchRig rig;
        // loadDemo gives the calendar access, and setEvents then leaves only the row's events.
        rig.calendar.loadDemo(now);
        rig.calendar.setEvents(row.events);
        expectReply({row.name, VoiceIntent::make(Kind::joinMeeting), row.reply, row.success},
                    rig.perform(VoiceIntent::make(Kind::joinMeeting)));
        EXPECT_EQ(rig.desktop.calls, row.calls);
    }
    // A rig whose calendar never loaded has no access, so joining is refused.
    DispatchRig rig; // no calendar access
    expectReply({"not allowed", VoiceIntent::make(Kind::joinMeeting),
                 "I can't see your calendar yet. Click Connect Calendar on Today.", false},
                rig.perform(VoiceIntent::make(Kind::joinMeeting)));
}

TEST(VoiceDispatch, TheAgendaInSentences)
{
    const auto now = at(wednesday);
    auto event = [now](const char* title, seconds from, minutes length) {
        CalendarNext::Event e;
        e.title = QString::fromUtf8(title);
        e.start = now + from;
        e.end = e.start + length;
        return e;
    };
    struct Row {
        const char* name;
        VoiceActions::Agenda agenda;
        const char* line;
    };
    // The Agenda fields as the rows use them are: calendar access, events, tasks left, whether
    // reminders may be counted, and reminders left. Tasks count either way, but reminders only
    // when allowed, so 2 tasks plus 3 reminders read as 5. Without calendar access the line is a
    // refusal whatever else is set.
    const Row rows[] = {
        {"no calendar",
         {false, {event("A", seconds(60), minutes(5))}, 3, true, 2},
         "I can't see your calendar yet. Click Connect Calendar on Today and allow it."},
        {"nothing at all", {true, {}, 0, false, 0}, "Nothing else on your calendar today."},
        {"under way and nothing later",
         {true, {event("Sync", seconds(-600), minutes(30))}, 1, false, 0},
         "Now: Sync, until 10:20 AM. And 1 task left today."},
        {"next in just under two hours",
         {true, {event("Call", seconds(119 * 60 + 50), minutes(30))}, 0, false, 0},
         "Next: Call at 11:59 AM, in 119 minutes."},
        {"next in two hours",
         {true, {event("Call", seconds(120 * 60), minutes(30))}, 0, false, 0},
         "Next: Call at 12:00 PM."},
        {"three upcoming",
         {true,
          {event("Now", seconds(-60), minutes(30)), event("One", seconds(1800), minutes(30)),
           event("Two", seconds(3600), minutes(30)), event("Three", seconds(7200), minutes(30))},
          2,
          true,
          3},
         "Now: Now, until 10:29 AM. Next: One at 10:30 AM, in 30 minutes. Then 2 more today. And 5 tasks "
         "left "
         "today."},
        {"reminders not counted without access",
         {true, {}, 0, false, 4},
         "Nothing else on your calendar today."},
        {"one reminder",
         {true, {}, 0, true, 1},
         "Nothing else on your calendar today. And 1 task left today."},
    };
    // Worked times: Sync began 600 seconds before 10:00 and runs 30 minutes, so it lasts until
    // 10:20. A start 119 minutes 50 seconds ahead reads 11:59 AM, in 119 minutes, both cut to the
    // minute. A start exactly 120 minutes ahead gets no "in" part.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VoiceActions::agendaLine(row.agenda, now), QString::fromUtf8(row.line));
    }
}

TEST(VoiceDispatch, TheSpokenAgendaReadsTheCalendarThePlannerAndTheReminders)
{
    DispatchRig rig;
    // Without calendar access the agenda is a refusal.
    expectReply({"no access", VoiceIntent::make(Kind::agenda),
                 "I can't see your calendar yet. Click Connect Calendar on Today and allow it.", false},
                rig.perform(VoiceIntent::make(Kind::agenda)));

    // With access the demo events appear; the first one still to come, Design sync, starts eight
    // minutes after 10:00.
    rig.calendar.loadDemo(at(wednesday));
    PlannerStore::Task task;
    task.title = QStringLiteral("Send the invoice");
    task.due = at(wednesday);
    // A planner task due at 10:00 today counts as one task left.
    rig.planner.add(task);
    // Reminders are not allowed, so none of them add to the count.
    rig.tasks.setAllowed(false);
    expectReply({"with access", VoiceIntent::make(Kind::agenda),
                 "Next: Design sync at 10:08 AM, in 8 minutes. And 1 task left today."},
                rig.perform(VoiceIntent::make(Kind::agenda)));
}

TEST(VoiceDispatch, ThePermissionCardOpensTheSettingsForIt)
{
    DispatchRig rig;
    // The name is passed through to the desktop as "settings:" followed by the name.
    rig.voice->openSettings(QStringLiteral("accessibility"));
    EXPECT_EQ(rig.desktop.calls, QStringList{QStringLiteral("settings:accessibility")});
}

TEST(VoiceDispatch, TheWeatherIsSpokenWhenFreshElseWaitedFor)
{
    {
        DispatchRig rig;
        rig.weather.loadDemo();
        // One second short of an hour the demo reading still counts as fresh, so it is spoken at
        // once and matches spoken() exactly.
        rig.now = wednesday.addSecs(3599);
        const auto answer = rig.perform(VoiceIntent::make(Kind::weather));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->text, *rig.weather.spoken());
    }
    {
        // An hour old: a new reading is asked for; location refused ends it as a failure.
        DispatchRig rig;
        rig.weather.loadDemo();
        rig.now = wednesday.addSecs(3600);
        // At a full hour a new reading is needed, and with location denied the request ends in
        // error within the 0.3 seconds advanced.
        rig.location.setAuthorization(LocationSource::Authorization::denied);
        rig.voice->handle(QStringLiteral("what's the weather"), VoiceState::Source::typed);
        EXPECT_EQ(rig.voice->phase(), Phase::thinking);
        EXPECT_EQ(rig.voice->doing(), QStringLiteral("Checking the weather"));
        rig.delays.advance(0.3);
        EXPECT_EQ(rig.voice->phase(), Phase::error);
        EXPECT_EQ(rig.voice->reply(),
                  QStringLiteral("I need your location for the weather. Allow location in Quelby, Settings, "
                                 "Permissions."));
    }
    {
        // Closing during the wait ends it without a word or a hand-off.
        DispatchRig rig;
        // There is no demo reading here, so the weather has to be fetched and the assistant waits.
        rig.voice->handle(QStringLiteral("what's the weather"), VoiceState::Source::typed);
        ASSERT_EQ(rig.voice->phase(), Phase::thinking);
        rig.voice->close();
        // Twenty seconds is past the whole wait, so any hand-off would have happened by then.
        rig.delays.advance(20);
        EXPECT_EQ(rig.voice->phase(), Phase::off);
        EXPECT_TRUE(rig.goals.empty());
        EXPECT_TRUE(rig.output.said.empty());
    }
    {
        // No reading within forty polls: handed on.
        DispatchRig rig;
        // Location is allowed but no reading ever comes, so the wait runs out.
        rig.location.setAuthorization(LocationSource::Authorization::authorized);
        rig.voice->handle(QStringLiteral("what's the weather"), VoiceState::Source::typed);
        // At 9.9 seconds nothing has been handed on. By 10.1 the request has gone to the coding
        // agent, not the computer agent, so goals stays empty.
        rig.delays.advance(9.9);
        EXPECT_TRUE(rig.goals.empty());
        rig.delays.advance(0.2);
        EXPECT_TRUE(rig.goals.empty());
        EXPECT_TRUE(rig.agentInput().endsWith(QStringLiteral("Their request: what's the weather")));
    }
}

TEST(VoiceDispatch, TypingGoesCharacterByCharacterAndAnswersAtTheEnd)
{
    DispatchRig rig;
    // The front app supplies the name and icon shown while typing, and the app named in the reply.
    rig.desktop.front = VoiceDesktop::Front{QStringLiteral("Text Editor"), QStringLiteral("editor-icon")};
    // Five characters as the user sees them: h, é, a space, a thumbs-up with a skin tone, and e
    // with a combining accent.
    rig.voice->type(QStringLiteral("hé 👍🏽e\u0301"));
    EXPECT_EQ(rig.voice->phase(), Phase::working);
    EXPECT_EQ(rig.voice->doing(), QStringLiteral("Typing"));
    EXPECT_EQ(rig.voice->appName(), QStringLiteral("Text Editor"));
    EXPECT_EQ(rig.voice->launchIcon(), QStringLiteral("editor-icon"));
    EXPECT_TRUE(rig.voice->typing());
    EXPECT_EQ(rig.voice->typed(), QStringLiteral("h")); // the first at once, the rest after pauses
    // Three pauses bring the count to four, and the run is still working.
    rig.delays.advance(0.03 * 3);
    // An emoji with its skin tone and a letter with a combining accent are one character each.
    EXPECT_EQ(rig.typer.typed, (QStringList{QStringLiteral("h"), QStringLiteral("é"), QStringLiteral(" "),
                                            QStringLiteral("👍🏽")}));
    EXPECT_EQ(rig.voice->phase(), Phase::working);
    // Two more pauses type the last character and finish the run.
    rig.delays.advance(0.03 * 2);
    EXPECT_EQ(rig.typer.typed.size(), 5);
    EXPECT_EQ(rig.typer.typed.back(), QStringLiteral("e\u0301"));
    EXPECT_EQ(rig.voice->typed(), QStringLiteral("hé 👍🏽e\u0301"));
    EXPECT_EQ(rig.voice->phase(), Phase::done);
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("Typed it in Text Editor."));
    EXPECT_FALSE(rig.voice->typing());
    // ends counts how often the typer gave the keyboard back; one finished run gives one.
    EXPECT_EQ(rig.typer.ends, 1);
}

TEST(VoiceDispatch, TypingThatCannotRunIsARefusal)
{
    struct Row {
        const char* name;
        bool usable;
        bool locked;
        const char* text;
        const char* reply;
    };
    // Each refusal leaves the assistant in error with nothing typed and no run started: no
    // synthetic input, a locked screen, or empty text.
    const Row rows[] = {
        {"no synthetic input", false, false, "hello",
         "To type for you I need Accessibility. Allow it in Quelby, Settings, Permissions, then ask me "
         "again."},
        {"a locked screen", true, true, "my password", "Your screen is locked, so I can't type for you."},
        {"nothing to type", true, false, "", "What should I type?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DispatchRig rig;
        rig.typer.usable = row.usable;
        // Captures the row by reference; the row outlives the rig, which ends with this iteration.
        rig.voice->isLocked = [&row] { return row.locked; };
        rig.voice->type(QString::fromUtf8(row.text));
        EXPECT_EQ(rig.voice->phase(), Phase::error);
        EXPECT_EQ(rig.voice->reply(), QString::fromUtf8(row.reply));
        EXPECT_TRUE(rig.typer.typed.isEmpty());
        EXPECT_EQ(rig.typer.runs, 0);
    }
}

TEST(VoiceDispatch, StoppingATypingRunSendsNoMoreKeysAndGivesNoReply)
{
    DispatchRig rig;
    rig.voice->type(QStringLiteral("abcdef"));
    // One pause after the first key, so a and b have been typed.
    rig.delays.advance(0.03);
    ASSERT_EQ(rig.typer.typed.size(), 2);
    // stop() ends the run at once, so the further second of delays types nothing.
    rig.voice->stop();
    rig.delays.advance(1);
    EXPECT_EQ(rig.typer.typed.size(), 2);
    EXPECT_EQ(rig.typer.ends, 1); // the keyboard is put back
    EXPECT_FALSE(rig.voice->typing());
    EXPECT_EQ(rig.voice->phase(), Phase::off);
    EXPECT_TRUE(rig.output.said.empty());

    // A new run replaces a running one.
    rig.voice->type(QStringLiteral("xyz"));
    rig.voice->type(QStringLiteral("12"));
    rig.delays.advance(1);
    // mid(2) skips the a and b left from the stopped run.
    EXPECT_EQ(rig.typer.typed.mid(2),
              (QStringList{QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2")}));
    // No front app is set, so the reply names no app.
    EXPECT_EQ(rig.voice->reply(), QStringLiteral("Typed it."));
}

TEST(VoiceDispatch, SpokenRequestsReachTheirActions)
{
    struct Row {
        const char* request;
        const char* reply;
    };
    const Row rows[] = {
        {"turn off wifi", "Wi-Fi is off."},
        {"close firefox", "Closed Firefox Web Browser."},
        {"open github", "Opening Github."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        DispatchRig rig;
        // The whole sentence goes through handle(), so these rows check that spoken words reach
        // the same actions the intent tests drive directly, with the reply ready at once.
        rig.voice->handle(QString::fromUtf8(row.request), VoiceState::Source::typed);
        EXPECT_EQ(rig.voice->reply(), QString::fromUtf8(row.reply));
        EXPECT_EQ(rig.voice->phase(), Phase::done);
    }
}

} // namespace

// Why a note or task is kept only until quit, in the answer's own words.
TEST(VoiceDispatch, AnUnsavedAnswerSaysWhyInTheUsersWords)
{
    const QString notes = QStringLiteral("notes");
    EXPECT_EQ(VoiceActions::unsavedReason(notes, make_error_code(corvel::FileError::folderRefused)),
              QStringLiteral("your notes folder could not be used when Quelby started"));
    EXPECT_EQ(VoiceActions::unsavedReason(notes, make_error_code(corvel::FileError::changedSinceRead)),
              QStringLiteral("your notes file was replaced by something else since Quelby read it, so it is left "
                             "as it is"));
    // The text in parentheses is std::error_code's message, so its wording follows the platform.
    EXPECT_EQ(VoiceActions::unsavedReason(notes, std::make_error_code(std::errc::no_space_on_device)),
              QStringLiteral("it could not be saved (No space left on device)"));
}
