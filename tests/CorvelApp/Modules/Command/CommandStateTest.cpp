// The palette's ranking from typed text to rows, over a fixture set of
// desktop entries in a temporary data folder, and what running rows does.
#include "Modules/Command/CommandState.h"
#include "Base/SoundKit.h"
#include "Modules/Features.h"
#include "Platform/Backlight.h"
#include "Platform/BluetoothRadio.h"
#include "Platform/ColorScheme.h"
#include "Platform/DesktopActions.h"
#include "Platform/SessionControl.h"
#include "Platform/SilentSoundPlayer.h"
#include "Platform/WifiRadio.h"

#include "FeatureFixture.h"
#include "TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace corvel::test;

// Declaring PrintTo inside Qt's namespace lets googletest find it by argument-dependent lookup, so
// a failed QString comparison prints the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
using Strings = std::vector<std::string>;

namespace {

// Parent folders are created first because an ofstream does not create directories. An existing
// file is truncated and rewritten, and write errors are not checked.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Builds a minimal application entry whose Exec is the name plus "-bin %U", so entry("Lock") gives
// Name=Lock and Exec=Lock-bin %U. The more text is appended after Exec, which lets callers add
// keys and whole action groups.
std::string entry(const std::string& name, const std::string& more = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "-bin %U\n" + more;
}

// The fixture's installed applications, in a data folder of their own.
struct FixtureApps {
    // Declared before environment so the folder exists when the constructor body writes into it
    // and points the environment at it.
    TempDir dir;
    DesktopApps::Environment environment;

    FixtureApps()
    {
        // The letter prefixes on the file names give the order that the index test later expects
        // as reading order, from Firefox through Text Editor.
        const auto apps = dir / "share/applications";
        // Firefox's actions are listed private first, yet the ranking test expects New Window
        // first, because shortcut rows with shorter titles sort ahead.
        writeFile(apps / "a-firefox.desktop",
                  entry("Firefox",
                        "Actions=private;window;\n[Desktop Action private]\nName=New Private Window\n"
                        "Exec=firefox-bin --private-window\n[Desktop Action window]\nName=New Window\n"
                        "Exec=firefox-bin --new-window\n"));
        // Files gets one shortcut, so the "files" query can show a page command, the application
        // and its shortcut in their score order.
        writeFile(
            apps / "b-files.desktop",
            entry("Files", "Actions=new;\n[Desktop Action new]\nName=New Window\nExec=files-bin --new\n"));
        // Lock shares its word with a built-in command, so the ranking test can check that the
        // command wins an equal match.
        writeFile(apps / "c-lock.desktop", entry("Lock"));
        // Calendar through Calligra Words all start with "cal", giving six prefix matches. That is
        // one more than the five application rows a query may show.
        writeFile(apps / "d-calendar.desktop", entry("Calendar"));
        writeFile(apps / "e-calculator.desktop", entry("Calculator"));
        writeFile(apps / "f-calibre.desktop", entry("Calibre"));
        writeFile(apps / "g-caliper.desktop", entry("Caliper"));
        writeFile(apps / "h-callgrind.desktop", entry("Callgrind"));
        writeFile(apps / "i-calligra.desktop", entry("Calligra Words"));
        // The index test's expected names hold only one Firefox, so this entry must be dropped as
        // a duplicate name even though its file differs.
        writeFile(apps / "j-firefox-dev.desktop", entry("firefox")); // the same name in other letter case
        // NoDisplay=true keeps this entry out of the listed applications, so "hidden tool" yields
        // only the web row.
        writeFile(apps / "k-hidden.desktop", entry("Hidden Tool", "NoDisplay=true\n"));
        writeFile(apps / "l-tools.desktop", entry("Text Editor", "Name[de]=Texteditor\n"));
        // The lookups are pointed at the fixture folder alone, with an empty path and a fixed
        // desktop list, so the rows below depend on these twelve files.
        environment.folders = {(dir / "share/applications").string()};
        environment.path = {};
        environment.desktops = {"GNOME"};
    }
};

// A fixed instant, so that relative words such as "tomorrow" resolve to the same day on every run.
corvel::SysTime fixedNow()
{
    // 2026-03-10 09:00 in New York.
    return corvel::SysTime(std::chrono::seconds(1773147600));
}

// A palette over the fixture apps with a pinned clock, calendar and locale,
// and actions that record what they were asked.
class CommandStateTest : public ::testing::Test {
protected:
    // The clock, calendar and locale are pinned before any query, because task subtitles format
    // dates and times through them. Every action is replaced by a lambda that appends a short
    // string to calls, so tests compare the exact order of what a row did.
    void SetUp() override
    {
        command.setTime(
            fixedNow, [] { return *corvel::Calendar::make("America/New_York", "en_US"); },
            QLocale(QLocale::English, QLocale::UnitedStates));
        // The index and the shortcut list are both built from the same listed applications, so app
        // rows and shortcut rows come from one set of entries.
        command.index().setEntries(AppIndex::index(DesktopApps::listed(apps.environment)));
        command.setShortcuts(CommandState::shortcutsOf(DesktopApps::listed(apps.environment)));
        // The lambda returns the member's value at call time, so a test that edits snapshot sees
        // the change on the next query. Setting command.snapshot to nullptr removes the source
        // entirely.
        command.snapshot = [this] { return snapshot; };
        CommandActions& a = command.actions;
        a.toggleWifi = [this] { calls.push_back("wifi"); };
        a.toggleFocus = [this] { calls.push_back("focus"); };
        // The duration arrives in seconds and is logged truncated to a whole number, so "timer 1h
        // 30m" logs "timer 5400".
        a.startTimer = [this](double s) { calls.push_back("timer " + std::to_string(int(s))); };
        // Levels arrive between 0 and 1 and are logged as a truncated percentage, so 0.3 logs
        // "volume 30".
        a.setVolume = [this](double v) { calls.push_back("volume " + std::to_string(int(v * 100))); };
        a.setBrightness = [this](double v) { calls.push_back("brightness " + std::to_string(int(v * 100))); };
        a.copyText = [this](const QString& t) { calls.push_back("copy " + t.toStdString()); };
        a.addTask = [this](const corvel::QuickTask& t) { calls.push_back("task " + t.title); };
        a.addNote = [this](const QString& t) { calls.push_back("note " + t.toStdString()); };
        a.playOnCue = [this] { calls.push_back("cue"); };
        a.openUrl = [this](const QUrl& u) {
            calls.push_back("url " + u.toString(QUrl::FullyEncoded).toStdString());
        };
        a.openApp = [this](const corvel::DesktopEntry& e) { calls.push_back("open " + e.id); };
        a.runEntry = [this](const corvel::DesktopEntry& e, const std::string& exec) {
            calls.push_back("run " + e.id + " " + exec);
        };
        a.showPage = [this](CorvelPage p) { calls.push_back("page " + std::string(corvelPageKey(p))); };
        // A page row passes true to keep the panel open, and every other row passes false.
        command.close = [this](bool keepOpen) { calls.push_back(keepOpen ? "close keep" : "close"); };
    }

    // Sets the query and then reads the fresh results, returning their ids in display order.
    Strings ids(const QString& query)
    {
        command.setQuery(query);
        Strings result;
        for (const CommandState::Item& item : command.results())
            result.push_back(item.id.toStdString());
        return result;
    }
    // Reads the current results, so callers set the query first.
    const CommandState::Item& row(qsizetype index) { return command.results().at(index); }
    // An application row's id is "app:" followed by the full path of its desktop file.
    std::string app(const char* file) { return "app:" + (apps.dir / "share/applications" / file).string(); }

    FixtureApps apps;
    CommandSnapshot snapshot;
    CommandState command;
    Strings calls;
};

} // namespace

// Each case checks only the leading rows. It also checks that the web row is always last, that
// there are at most six rows, and that a new query selects the first row.
TEST_F(CommandStateTest, TypedTextRanksEachSource)
{
    struct Row {
        const char* query;
        Strings top; // the first rows, in order
        const char* why;
    };
    const std::vector<Row> rows{
        {"t: call mom", {"addtask", "web"}, "quick add above everything"},
        {"note buy milk", {"addnote"}, ""},
        {"2+2", {"calc"}, "the calculator"},
        {"timer 10m", {"timer"}, ""},
        {"vol 50", {"level"}, ""},
        {"firefox",
         {app("a-firefox.desktop"), "shortcut:Firefox: New Window", "shortcut:Firefox: New Private Window",
          "web"},
         "an equal name, then the shortcuts (shorter first); the second \"firefox\" entry has the same name "
         "and is left out"},
        {"wifi", {"wifi", "page.system"}, "the keyword first in table order"},
        {"lock",
         {"lock", app("c-lock.desktop")},
         "a command's keyword beats an application with the same match"},
        {"files",
         {"page.shelf", app("b-files.desktop"), "shortcut:Files: New Window", "web"},
         "command +40, application, shortcut -20"},
        {"cal",
         {app("f-calibre.desktop"), app("g-caliper.desktop"), app("d-calendar.desktop"),
          app("h-callgrind.desktop"), app("e-calculator.desktop"), "web"},
         "more than five matches: the best five (shorter names first, equals in reading order) and the web "
         "row"},
        {"hidden tool", {"web"}, "an entry menus do not list is not offered"},
        {"zzzz", {"web"}, "nothing matches: the web row alone"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.query) + ": " + r.why);
        const Strings got = ids(QString::fromUtf8(r.query));
        // The size check stops the test before the slice below can run past the end of the
        // results.
        ASSERT_GE(got.size(), r.top.size());
        EXPECT_EQ(Strings(got.begin(), got.begin() + qsizetype(r.top.size())), r.top);
        EXPECT_EQ(got.back(), "web");
        // Six is the ceiling seen in the "cal" case: five application rows plus the web row.
        EXPECT_LE(got.size(), 6u);
        EXPECT_EQ(command.selection(), 0);
    }
}

// Checks the visible text, hint and score of each kind of row.
TEST_F(CommandStateTest, RowTexts)
{
    command.setQuery(QStringLiteral("t: call mom"));
    EXPECT_EQ(row(0).title, QStringLiteral("Add task “call mom”"));
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Inbox"));
    EXPECT_EQ(row(0).hint, QStringLiteral("Add"));
    // Quick add scores 2200, well above an exact application match at 1000. This is why "t: call
    // mom" puts the add row above everything else.
    EXPECT_EQ(row(0).score, 2200);

    // The date and time, tag and repeat words are taken out of the title and shown in the
    // subtitle, joined by " · ". The fixed clock turns "tomorrow 5pm" into the day after it at
    // 5:00 PM.
    command.setQuery(QStringLiteral("TASK Call Mom tomorrow 5pm #family every week"));
    EXPECT_EQ(row(0).title, QStringLiteral("Add task “Call Mom”"))
        << "the prefix in any case; the words keep theirs";
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Mar 11, 2026 5:00 PM · #family · Every week"));

    command.setQuery(QStringLiteral("n: ring the plumber"));
    EXPECT_EQ(row(0).title, QStringLiteral("Save note “ring the plumber”"));
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Corvel Notes"));

    // A prefix with nothing after it, even when followed by spaces, offers no add row.
    for (const char* bare : {"note", "n:", "task ", "todo  ", "t:"}) {
        SCOPED_TRACE(bare);
        const Strings got = ids(QString::fromUtf8(bare));
        EXPECT_EQ(
            std::count(got.begin(), got.end(), "addtask") + std::count(got.begin(), got.end(), "addnote"), 0);
    }

    // "^" is a power here, so 2 ^ 10 gives 1024. A bare number is neither a sum nor a duration, so
    // "5" gets no calculator or timer row.
    command.setQuery(QStringLiteral("2 ^ 10"));
    EXPECT_EQ(row(0).title, QStringLiteral("= 1024"));
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Copy the result"));
    const Strings bareNumber = ids(QStringLiteral("5"));
    EXPECT_EQ(std::count(bareNumber.begin(), bareNumber.end(), "calc"), 0);
    EXPECT_EQ(std::count(bareNumber.begin(), bareNumber.end(), "timer"), 0);

    command.setQuery(QStringLiteral("timer 25"));
    EXPECT_EQ(row(0).title, QStringLiteral("Start a timer for 25 minutes"));
    command.setQuery(QStringLiteral("vol 30"));
    EXPECT_EQ(row(0).title, QStringLiteral("Set volume to 30%"));
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Sound output"));
    command.setQuery(QStringLiteral("bright 150"));
    // The level is clamped at 100 percent, so 150 becomes 100.
    EXPECT_EQ(row(0).title, QStringLiteral("Set brightness to 100%")) << "the parser limits the level";

    // Surrounding spaces and tabs are trimmed before matching, as the web row's title shows.
    command.setQuery(QStringLiteral("  dark mode \t"));
    EXPECT_EQ(command.results().back().title, QStringLiteral("Search the web for “dark mode”"));
    EXPECT_EQ(row(0).id, QStringLiteral("darkmode"));
    EXPECT_EQ(row(0).title, QStringLiteral("Switch to Dark Mode"));
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Command"));

    // Application rows carry an image icon, while shortcut rows use a named symbol.
    command.setQuery(QStringLiteral("firefox"));
    EXPECT_TRUE(row(0).icon.isImage);
    EXPECT_EQ(row(0).subtitle, QStringLiteral("Application"));
    EXPECT_EQ(row(0).hint, QStringLiteral("Open"));
    EXPECT_EQ(row(0).score, 1000);
    EXPECT_EQ(row(1).subtitle, QStringLiteral("Shortcut"));
    EXPECT_EQ(row(1).icon.symbol, QStringLiteral("square.2.layers.3d.fill"));
}

// A blank query, including one made only of whitespace, shows the fixed suggestions and no web
// row.
TEST_F(CommandStateTest, AnEmptyQueryShowsTheSuggestions)
{
    for (const char* blank : {"", "   ", "\t "}) {
        SCOPED_TRACE(blank);
        EXPECT_EQ(ids(QString::fromUtf8(blank)), (Strings{"focus", "voice", "page.notes", "page.agents"}));
    }
    snapshot.meeting =
        CommandSnapshot::Meeting{QStringLiteral("Standup"), QUrl(QStringLiteral("https://meet.test/x"))};
    // A meeting with a link puts a join row ahead of the suggestions, with score 0.
    EXPECT_EQ(ids(QString()), (Strings{"joinmeeting", "focus", "voice", "page.notes", "page.agents"}));
    EXPECT_EQ(row(0).title, QStringLiteral("Join Standup"));
    EXPECT_EQ(row(0).score, 0);

    // With no snapshot function, every query yields an empty list, the web row included.
    command.snapshot = nullptr;
    EXPECT_EQ(ids(QStringLiteral("firefox")), Strings{}) << "without the app's states there are no rows";
}

TEST_F(CommandStateTest, TheBuiltInTableFollowsTheState)
{
    // Rebuilds the table from the current snapshot on each call, so changing a field shows up in
    // the next call.
    auto table = [&] {
        Strings result;
        for (const CommandState::Command& c : command.commands(snapshot))
            result.push_back(c.id.toStdString());
        return result;
    };
    // Returns a default-constructed Command when the id is absent, so title checks on a missing
    // row fail instead of crashing.
    auto find = [&](const char* id) {
        for (const CommandState::Command& c : command.commands(snapshot)) {
            if (c.id == QLatin1String(id))
                return c;
        }
        return CommandState::Command{};
    };
    const Strings pages{"page.dashboard", "page.plan",  "page.timer", "page.notes", "page.agents",
                        "page.shelf",     "page.media", "page.apps",  "page.system"};
    // This is the order with a default snapshot. There is no timer-cancel row, no media rows, and
    // the connect row shows because nothing is connected.
    Strings plain{"wifi",  "bluetooth",    "darkmode",   "keepawake", "mute",
                  "lock",  "displaysleep", "screenshot", "settings",  "timer5",
                  "focus", "voice",        "voicewake",  "connect",   "customize"};
    plain.insert(plain.end(), pages.begin(), pages.end());
    EXPECT_EQ(table(), plain);

    snapshot.wifiOn = true;
    snapshot.isMuted = true;
    snapshot.timerActive = true;
    snapshot.mediaTitle = QStringLiteral("Song");
    snapshot.isPlaying = true;
    snapshot.focusRunning = true;
    snapshot.focusMinutes = 50;
    snapshot.wakeEnabled = true;
    snapshot.assistantName = QStringLiteral("Juno");
    snapshot.claudeConnected = true;
    // A meeting without a link offers no join row.
    snapshot.meeting = CommandSnapshot::Meeting{QStringLiteral("Review"), std::nullopt};
    const QUuid r1 = QUuid::createUuid();
    // Routines with a blank name or a blank goal are left out, so two of these four get rows.
    snapshot.routines = {
        {r1, QStringLiteral("Morning"), QStringLiteral("plan the day"), QStringLiteral("Good Morning")},
        {QUuid::createUuid(), QStringLiteral("  "), QStringLiteral("goal"), {}},
        {QUuid::createUuid(), QStringLiteral("Empty"), QStringLiteral(" \n"), {}},
        {QUuid::createUuid(), QStringLiteral("Evening"), QStringLiteral("wrap up"), {}}};
    const Strings got = table();
    EXPECT_NE(std::find(got.begin(), got.end(), "timercancel"), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), "connect"), got.end()) << "connected: no connect row";
    EXPECT_EQ(std::find(got.begin(), got.end(), "joinmeeting"), got.end()) << "a meeting without a link";
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const std::string& id) { return id.starts_with("routine-"); }),
              2);
    EXPECT_EQ(find("wifi").title, QStringLiteral("Turn Wi-Fi Off"));
    EXPECT_EQ(find("mute").title, QStringLiteral("Unmute"));
    EXPECT_EQ(find("mute").symbol, QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(find("playpause").title, QStringLiteral("Pause Music"));
    EXPECT_EQ(find("focus").title, QStringLiteral("End Focus Session"));
    EXPECT_EQ(find("focus").hint, QStringLiteral("End"));
    EXPECT_EQ(find("focus").subtitle, QStringLiteral("50 minutes, then a break"));
    EXPECT_EQ(find("voice").title, QStringLiteral("Talk to Juno"));
    EXPECT_EQ(find("voice").subtitle, QStringLiteral("Super+Shift+Space")) << "the talk key as registered";
    EXPECT_EQ(find("voicewake").title, QStringLiteral("Stop Listening for “Hey Juno”"));
    // A routine row's id is "routine-" followed by the uppercase UUID without braces.
    const CommandState::Command morning =
        find(("routine-" + r1.toString(QUuid::WithoutBraces).toUpper().toStdString()).c_str());
    EXPECT_EQ(morning.title, QStringLiteral("Run Morning"));
    // The keywords hold the fixed words, then the name and the routine's phrase, both lowercased.
    EXPECT_EQ(morning.keywords, (QStringList{QStringLiteral("routine"), QStringLiteral("run"),
                                             QStringLiteral("morning"), QStringLiteral("good morning")}));
    // The nine page rows close the table whatever the state.
    EXPECT_EQ(Strings(got.end() - 9, got.end()), pages) << "the page rows come last";
    EXPECT_EQ(find("page.apps").item(7).subtitle, QStringLiteral("Corvel page"));
    EXPECT_TRUE(find("page.apps").item(7).keepOpen);

    // Without a title or playback, the play-pause and next rows disappear from the table.
    snapshot.mediaTitle.clear();
    snapshot.isPlaying = false;
    const Strings quiet = table();
    EXPECT_EQ(std::find(quiet.begin(), quiet.end(), "playpause"), quiet.end());
    EXPECT_EQ(std::find(quiet.begin(), quiet.end(), "next"), quiet.end());
}

// Each run starts from an empty log and runs whichever row the new query selects first.
TEST_F(CommandStateTest, RunningRowsActsAndCloses)
{
    const auto runFirst = [&](const char* query) {
        calls.clear();
        command.setQuery(QString::fromUtf8(query));
        command.runSelected();
        return calls;
    };
    // Quick add logs its action, then the cue, then the close. The other rows below close without
    // a cue.
    EXPECT_EQ(runFirst("t: call mom"), (Strings{"task call mom", "cue", "close"}));
    EXPECT_EQ(runFirst("n: idea"), (Strings{"note idea", "cue", "close"}));
    EXPECT_EQ(runFirst("2+3*4"), (Strings{"copy 14", "close"}));
    EXPECT_EQ(runFirst("timer 1h 30m"), (Strings{"timer 5400", "close"}));
    EXPECT_EQ(runFirst("volume 30%"), (Strings{"volume 30", "close"}));
    EXPECT_EQ(runFirst("brightness 70"), (Strings{"brightness 70", "close"}));
    EXPECT_EQ(runFirst("wifi"), (Strings{"wifi", "close"}));
    // "today" selects the dashboard page, whose close asks to keep the panel open.
    EXPECT_EQ(runFirst("today"), (Strings{"page dashboard", "close keep"})) << "a page keeps the panel open";
    EXPECT_EQ(runFirst("firefox"), (Strings{"open a-firefox.desktop", "close"}));
    command.setQuery(QStringLiteral("firefox"));
    calls.clear();
    // Index 1 is the New Window shortcut, which runs its own Exec line rather than opening the
    // application.
    command.run(1);
    EXPECT_EQ(calls, (Strings{"run a-firefox.desktop firefox-bin --new-window", "close"}))
        << "a tap runs its own row";
    // Typed text reaches the browser as one query item, never a command line.
    EXPECT_EQ(runFirst("a&b=c; rm -rf ~ #x"),
              (Strings{"url https://www.google.com/search?q=a%26b%3Dc%3B%20rm%20-rf%20~%20%23x", "close"}));

    // Movement wraps modulo the row count, so a single row stays selected.
    command.setQuery(QStringLiteral("zzzz"));
    command.move(1);
    EXPECT_EQ(command.selection(), 0) << "one row: moving wraps onto itself";
    command.setQuery(QStringLiteral("cal"));
    command.move(-1);
    // "cal" has six rows, so moving up from index 0 lands on index 5.
    EXPECT_EQ(command.selection(), 5) << "up from the first row selects the last";
    command.move(1);
    EXPECT_EQ(command.selection(), 0) << "down from the last row selects the first";
    command.move(2);
    EXPECT_EQ(command.selection(), 2);
    // Resetting with a query rebuilds the rows and selects the first one.
    command.reset(QStringLiteral("cal"));
    EXPECT_EQ(command.selection(), 0) << "the reset path selects the first row";

    // Without a snapshot there are no rows, so move leaves the selection at 0 and runSelected
    // calls nothing.
    command.snapshot = nullptr;
    command.setQuery(QStringLiteral("x"));
    calls.clear();
    command.move(1);
    command.runSelected();
    EXPECT_EQ(command.selection(), 0);
    EXPECT_EQ(calls, Strings{}) << "no rows: nothing moves or runs";
}

// Matching ignores letter case. It accepts a prefix of the whole name or of any word, and with
// several matches picks the shortest name.
TEST_F(CommandStateTest, BestAppForASpokenName)
{
    ASSERT_TRUE(command.bestApp(QStringLiteral("FIREFOX")));
    EXPECT_EQ(command.bestApp(QStringLiteral("FIREFOX"))->name, QStringLiteral("Firefox"));
    EXPECT_EQ(command.bestApp(QStringLiteral("calc"))->name, QStringLiteral("Calculator"))
        << "prefix, shorter first";
    EXPECT_EQ(command.bestApp(QStringLiteral("words"))->name, QStringLiteral("Calligra Words"))
        << "a word's prefix";
    EXPECT_FALSE(command.bestApp(QStringLiteral("efo"))) << "only inside a name";
    EXPECT_FALSE(command.bestApp(QStringLiteral("frfx"))) << "letters in order";
}

TEST_F(CommandStateTest, RowsForTheView)
{
    // The spy is attached before the query, so it counts only the one change that the query
    // causes.
    QSignalSpy counts(command.property("rows").value<CommandRows*>(), &CommandRows::countChanged);
    command.setQuery(QStringLiteral("cal"));
    CommandRows* rows = command.property("rows").value<CommandRows*>();
    // Five application rows plus the web row.
    ASSERT_EQ(rows->count(), 6);
    EXPECT_EQ(rows->data(rows->index(0), CommandRows::TitleRole).toString(), QStringLiteral("Calibre"));
    EXPECT_TRUE(rows->data(rows->index(0), CommandRows::IsImageRole).toBool());
    // The web row, last at index 5, uses the globe symbol.
    EXPECT_EQ(rows->data(rows->index(5), CommandRows::SymbolRole).toString(), QStringLiteral("globe"));
    EXPECT_EQ(counts.count(), 1);
}

// Loading runs in the background. The index is empty until entriesChanged fires, and the test
// waits up to five seconds for it.
TEST(AppIndex, OneEntryPerNameInReadingOrderAndLoadsInTheBackground)
{
    FixtureApps apps;
    AppIndex index;
    QSignalSpy loaded(&index, &AppIndex::entriesChanged);
    EXPECT_TRUE(index.entries().isEmpty());
    index.load(apps.environment);
    ASSERT_TRUE(loaded.wait(5000));
    QStringList names;
    for (const AppIndex::Entry& e : index.entries())
        names << e.name;
    // The hidden entry and the second Firefox are both missing, and the others keep their file
    // order.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Firefox"), QStringLiteral("Files"), QStringLiteral("Lock"),
                           QStringLiteral("Calendar"), QStringLiteral("Calculator"),
                           QStringLiteral("Calibre"), QStringLiteral("Caliper"), QStringLiteral("Callgrind"),
                           QStringLiteral("Calligra Words"), QStringLiteral("Text Editor")}));
}

// The fixture provides the wired-up command, timer and system states used below.
class CommandBindingsTest : public FeatureFixture, public ::testing::Test {};

TEST_F(CommandBindingsTest, RowsReachTheAppsStates)
{
    // "5m" becomes 300 seconds on the real timer.
    command.setQuery(QStringLiteral("timer 5m"));
    command.runSelected();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.duration(), 300);
    command.setQuery(QStringLiteral("cancel timer"));
    // With a timer running, the cancel row appears and ranks first.
    EXPECT_EQ(command.results().front().id, QStringLiteral("timercancel"));
    command.runSelected();
    EXPECT_FALSE(timer.isActive());

    system.loadDemo(); // a sound output with a device, so volume and mute take
    command.setQuery(QStringLiteral("vol 30"));
    command.runSelected();
    EXPECT_DOUBLE_EQ(system.volume(), 0.3);
    command.setQuery(QStringLiteral("mute"));
    EXPECT_EQ(command.results().front().title, QStringLiteral("Mute"));
    command.runSelected();
    EXPECT_TRUE(system.isMuted());
    // The title is computed when the rows are built, so the query is set again to see the new
    // state.
    command.setQuery(QStringLiteral("mute"));
    EXPECT_EQ(command.results().front().title, QStringLiteral("Unmute")) << "the title follows the state";
}

// The palette over feature states whose desktop services are demonstration
// ones the test reads back: what the system, focus and agent rows show and do.
class CommandSystemRowsTest : public ::testing::Test {
protected:
    // Wires the demonstration services in by pointer, so they must outlive any Features built from
    // this environment.
    Features::Environment environment()
    {
        Features::Environment e{devices, dir.path()};
        e.system.wifi = &wifi;
        e.system.bluetooth = &bluetooth;
        e.system.colorScheme = &scheme;
        e.system.session = &session;
        e.system.backlight = &backlight;
        e.system.desktop = &desktop;
        return e;
    }

    // The row with this id for the query; fails the test when there is none.
    std::optional<CommandState::Item> row(CommandState& command, const char* query, const char* id)
    {
        // Sets the query and returns a copy of the first row with the given id, or nothing.
        command.setQuery(QString::fromUtf8(query));
        for (const CommandState::Item& item : command.results()) {
            if (item.id == QString::fromUtf8(id))
                return item;
        }
        return std::nullopt;
    }
    // Runs every row that has the id, going by index in the results taken after the query.
    void run(CommandState& command, const char* query, const char* id)
    {
        ASSERT_TRUE(row(command, query, id)) << id << " for " << query;
        const QList<CommandState::Item> results = command.results();
        for (int i = 0; i < results.size(); ++i) {
            if (results[i].id == QString::fromUtf8(id))
                command.run(i);
        }
    }
    // A missing row yields a placeholder title, so the comparison fails with readable text.
    QString title(CommandState& command, const char* query, const char* id)
    {
        const std::optional<CommandState::Item> item = row(command, query, id);
        return item ? item->title : QStringLiteral("(no row)");
    }

    TempDir dir;
    // Points the settings variable into the temporary folder for the fixture's lifetime. It is
    // declared after dir, so the folder exists first.
    ScopedEnv claudeSettings{"CORVEL_CLAUDE_SETTINGS", (dir.path() / "claude-settings.json").string()};
    DemoCaptureDevices devices;
    DemoWifiRadio wifi;
    DemoBluetoothRadio bluetooth;
    DemoColorScheme scheme;
    DemoSessionControl session;
    DemoBacklight backlight;
    DemoDesktopActions desktop;
};

TEST_F(CommandSystemRowsTest, SwitchesReadTheSystemAndActOnIt)
{
    wifi.setReading(WifiRadio::Reading{false, std::nullopt});
    bluetooth.setReading(BluetoothRadio::Reading{true, false});
    scheme.setReading(false);
    // The backlight starts at half, so the later check at 0.4 shows that the row changed it.
    backlight.level = 0.5;
    Features features(environment());
    // Starting the system state reads the demo readings, so the first titles reflect them.
    features.system().start();
    CommandState& command = features.command();

    struct Row {
        const char* query;
        const char* id;
        const char* before;
        const char* after;
        std::function<bool()> reached;
    };
    // Lock and display-off keep the same title after running, since they are actions rather than
    // switches.
    const Row rows[] = {
        {"wifi", "wifi", "Turn Wi-Fi On", "Turn Wi-Fi Off", [&] { return wifi.requests() == QList<bool>{true}; }},
        {"bluetooth", "bluetooth", "Turn Bluetooth On", "Turn Bluetooth Off",
         [&] { return bluetooth.requests() == QList<bool>{true}; }},
        {"dark mode", "darkmode", "Switch to Dark Mode", "Switch to Light Mode",
         [&] { return scheme.requests() == QList<bool>{true}; }},
        {"keep awake", "keepawake", "Keep Computer Awake", "Stop Keeping Awake",
         [&] { return session.holdsAwake(); }},
        {"lock", "lock", "Lock Screen", "Lock Screen", [&] { return session.locks() == 1; }},
        {"display off", "displaysleep", "Turn Display Off", "Turn Display Off",
         [&] { return desktop.calls == QStringList{QStringLiteral("sleep")}; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(title(command, r.query, r.id), QString::fromUtf8(r.before));
        run(command, r.query, r.id);
        // The keep-awake hold is granted on a later turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor(r.reached, 5000)) << "the service was not reached";
        EXPECT_EQ(title(command, r.query, r.id), QString::fromUtf8(r.after)) << "the title follows the state";
    }

    // The level row sets both the backlight service and the feature's own brightness.
    run(command, "brightness 40", "level");
    EXPECT_DOUBLE_EQ(*backlight.level, 0.4);
    EXPECT_DOUBLE_EQ(features.system().brightness(), 0.4);
}

TEST_F(CommandSystemRowsTest, TheFocusRowUsesTheSessionsLengthAndRunsIt)
{
    Features features(environment());
    CommandState& command = features.command();
    // The length is set before the query, so the row's subtitle shows 40 minutes.
    features.focus().setFocusMinutes(40);
    const std::optional<CommandState::Item> start = row(command, "focus", "focus");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->title, QStringLiteral("Start a Focus Session"));
    EXPECT_EQ(start->subtitle, QStringLiteral("40 minutes, then a break"));

    run(command, "focus", "focus");
    EXPECT_EQ(features.focus().phase(), FocusSession::Phase::focus);
    EXPECT_EQ(title(command, "focus", "focus"), QStringLiteral("End Focus Session"));
    // Running the same row again ends the session and returns the phase to idle.
    run(command, "focus", "focus");
    EXPECT_EQ(features.focus().phase(), FocusSession::Phase::idle);
}

TEST_F(CommandSystemRowsTest, ConnectClaudeCodeShowsOnlyWhileNotConnected)
{
    {
        Features features(environment());
        EXPECT_EQ(title(features.command(), "claude", "connect"), QStringLiteral("Connect Claude Code"));
        run(features.command(), "claude", "connect");
        EXPECT_EQ(features.agents().connection().state, AgentConnection::State::connected);
        EXPECT_FALSE(row(features.command(), "claude", "connect")) << "gone once connected";
    }
    // Connecting writes the settings file at the path set by the environment variable.
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "claude-settings.json"));
    // A later start reads the hooks from the settings file.
    Features later(environment());
    // A new instance reads the hooks back from the file, so the connect row is absent from the
    // start.
    EXPECT_FALSE(row(later.command(), "claude", "connect"));
}

// Quick add in the palette makes the task or note and sounds the "on" cue,
// through the features as the app builds them with its sound cues (a player
// that records what it is asked to play).
TEST_F(CommandSystemRowsTest, QuickAddRowsSoundTheOnCue)
{
    // Moving the unique_ptr into SoundKit leaves the player object where it is, so the reference
    // taken beforehand stays valid while sounds lives.
    auto recorder = std::make_unique<SilentSoundPlayer>();
    const SilentSoundPlayer& player = *recorder;
    SoundKit sounds(dir.path() / "sounds", std::move(recorder));
    Features::Environment e = environment();
    e.sounds = &sounds;
    Features features(e);
    CommandState& command = features.command();
    // The expected log of one play of the on cue's file.
    const std::vector<std::filesystem::path> on{sounds.fileFor(SoundKit::Cue::on)};

    run(command, "t: call mom", "addtask");
    ASSERT_EQ(features.planner().tasks().size(), 1u);
    EXPECT_EQ(features.planner().tasks().front().title, QStringLiteral("call mom"));
    sounds.flush(); // the first cue plays once the cue files are written
    EXPECT_EQ(player.played(), on);

    run(command, "n: buy milk", "addnote");
    ASSERT_FALSE(features.notes().notes().empty());
    EXPECT_EQ(features.notes().notes().front().text, QStringLiteral("buy milk"));
    // The second cue plays without another flush.
    EXPECT_EQ(player.played(), (std::vector<std::filesystem::path>{on.front(), on.front()}));

    // Other rows keep quiet: a timer is no quick add.
    run(command, "timer 5m", "timer");
    // The timer row adds no third play.
    EXPECT_EQ(player.played().size(), 2u);
}
