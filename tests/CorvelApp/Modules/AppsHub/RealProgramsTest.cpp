// The mini apps over the desktop's real programs: headless Chromium writes
// its History (read while it runs and after), GTK's recent manager writes
// recently-used.xbel, and Gnote runs on a private session bus under a
// private X server. Each part skips only when its program is not installed.
#include "Modules/Apps/AppsState.h"
#include "Modules/AppsHub/LiveData.h"
#include "Platform/AppScript.h"
#include "Platform/KeyChords.h"
#include "Platform/Workspace.h"

#include "PrivateBus.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <CorvelCore/LocalStore.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using corvel::test::PrivateBus;
using corvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Set by main before the tests run; the tests that need X read it for the display and skip when
// the server did not start.
XvfbSession* session = nullptr;

// Runs both the local web server and the GTK recent-files script.
QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// A process of the test's own, ended with it.
struct Program {
    QProcess process;
    // Inherits the system environment unless a test passes its own, as the Gnote test does to
    // point at the private bus and display.
    explicit Program(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
    }
    // Asks the program to end and waits 5 s, then kills it and waits 2 s more, so a hung program
    // neither outlives the test nor blocks it for long.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
    }
};

// A local web server for the pages the browser visits; its port, or 0.
int serve(Program& server, const fs::path& root)
{
    // Serves files from root, so each page's URL is its file name under the base.
    server.process.setWorkingDirectory(QString::fromStdString(root.string()));
    // Merged channels let readAll see the startup line that names the port, whichever stream the
    // server writes it to.
    server.process.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, and -u turns off output buffering so the port
    // line arrives at once.
    server.process.start(python(),
                         {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                          QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    QByteArray output;
    static const QRegularExpression port(QStringLiteral(R"(port (\d+))"));
    int found = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Output accumulates across polls, since the line may arrive in pieces.
            output += server.process.readAll();
            const QRegularExpressionMatch match = port.match(QString::fromUtf8(output));
            if (match.hasMatch())
                found = match.captured(1).toInt();
            // Stops waiting once a port is seen or the server has exited; on exit found stays 0
            // and the caller's ASSERT fails.
            return found != 0 || server.process.state() == QProcess::NotRunning;
        },
        20000));
    return found;
}

// Flags shared by every Chromium run; the user-data directory puts History under profile/Default,
// inside the test's temporary dir.
QStringList chromium(const fs::path& profile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--user-data-dir=") + QString::fromStdString(profile.string())};
}

// True when any visit has exactly this title, which the test pages set in their head.
bool titled(const std::vector<corvel::LocalStore::Visit>& visits, const std::string& title)
{
    return std::any_of(visits.begin(), visits.end(), [&](const auto& v) { return v.title == title; });
}

} // namespace

// Three headless runs visit news once and docs twice, so the top-sites query has a clear first
// entry with count 2; then a live browser holds the profile while the same file is read directly
// and through LiveData.
TEST(RealPrograms, ChromiumHistoryReadAfterAndWhileItRuns)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/chromium")))
        GTEST_SKIP() << "chromium is not installed";
    TempDir dir;
    const fs::path www = dir / "www";
    fs::create_directories(www);
    // Each page's title is 'Page ' plus its name, which the visit checks below look for.
    for (const char* page : {"news", "docs", "live"})
        std::ofstream(www / (std::string(page) + ".html"))
            << "<html><head><title>Page " << page << "</title></head><body>" << page << "</body></html>";
    Program server;
    const int port = serve(server, www);
    ASSERT_NE(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    // Laid out as config/chromium so that historyPath, given dir/config as the config home, finds
    // this same file.
    const fs::path profile = dir / "config/chromium";

    // Each run loads its page, prints it and writes its history on exit.
    for (const char* page : {"news", "docs", "docs"}) {
        QProcess run;
        run.start(QStringLiteral("/usr/bin/chromium"),
                  chromium(profile) << QStringLiteral("--dump-dom")
                                    << base + QString::fromLatin1(page) + QStringLiteral(".html"));
        // Runs are sequential, so no two ever hold the profile at once.
        ASSERT_TRUE(run.waitForFinished(60000));
    }
    const fs::path history = profile / "Default/History";
    ASSERT_TRUE(fs::exists(history));
    EXPECT_EQ(
        corvel::LocalStore::historyPath(corvel::LocalStore::Browser::chromium, dir / "home", dir / "config"),
        history);
    // false lists recent visits; true, below, groups them by host and orders by visit count.
    const auto recent = corvel::LocalStore::visits(history, false);
    EXPECT_TRUE(titled(recent, "Page news"));
    EXPECT_TRUE(titled(recent, "Page docs"));
    const auto top = corvel::LocalStore::visits(history, true);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.size(), 1u) << "one host: one row";
    EXPECT_EQ(top[0].title, "Page docs") << "visited twice, so first";
    EXPECT_EQ(top[0].count, 2);

    // A browser that runs holds its database: read all the same, and it keeps working.
    fs::remove(profile / "DevToolsActivePort");
    Program browser;
    browser.process.start(QStringLiteral("/usr/bin/chromium"),
                          chromium(profile) << QStringLiteral("--remote-debugging-port=0")
                                            << base + QStringLiteral("live.html"));
    ASSERT_TRUE(browser.process.waitForStarted(10000));
    // It writes this file once its profile is open and it listens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Also ends the wait if the browser exits, so the test fails at the state check rather
            // than by timing out.
            return fs::exists(profile / "DevToolsActivePort") || browser.process.state() != QProcess::Running;
        },
        30000));
    const auto whileRunning = corvel::LocalStore::visits(history, false);
    EXPECT_TRUE(titled(whileRunning, "Page news"));
    // The read must leave the browser running.
    EXPECT_EQ(browser.process.state(), QProcess::Running);

    // Through the live data: the browser's history view.
    LiveData live;
    LiveData::Services services;
    // Only directories are set; LiveData finds the history from home and config as historyPath did
    // above.
    services.home = dir / "home";
    services.configHome = dir / "config";
    services.scratch = dir.path();
    live.setServices(services);
    // The checks below expect mode 2 to give the Most visited view.
    live.setBrowserMode(2);
    auto entry = std::make_shared<corvel::DesktopEntry>();
    entry->exec = "chromium %U";
    live.load(CatalogApp{QStringLiteral("Chromium"),
                         QStringLiteral("/usr/share/applications/chromium.desktop"),
                         QStringLiteral("chromium"), std::nullopt, entry},
              MiniKinds::of(QStringLiteral("chromium")));
    // load finishes asynchronously; the test polls up to 10 s for Ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == LiveData::State::Ready; }, 10000));
    EXPECT_EQ(live.headline(), QStringLiteral("Most visited"));
    ASSERT_GE(live.rows().count(), 1);
    EXPECT_EQ(live.rows().rows()[0].title, QStringLiteral("Page docs"));
    // The grouped count of 2 for docs reads through counted as '2 visits'.
    EXPECT_EQ(live.rows().rows()[0].detail, QStringLiteral("2 visits"));
    EXPECT_FALSE(fs::exists(dir / "config/chromium/Default/History-wal")) << "nothing of ours beside it";
}

// Writes recently-used.xbel through GTK's own recent manager in two runs, then expects LiveData to
// list only the two existing regular files, newest first, each with its parent folder's name.
TEST(RealPrograms, RecentFilesAsGtkWritesThem)
{
    if (!session || !session->serverRunning())
        GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path data = home / ".local/share";
    fs::create_directories(data);
    fs::create_directories(home / "Documents");
    // Both files must exist on disk; gone.txt is never created.
    std::ofstream(home / "Documents/plan.odt") << "x";
    std::ofstream(home / "todo.txt") << "x";
    // Turns a path into the file URI form the recent manager is given.
    const auto uri = [](const fs::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString();
    };
    // Adds each URI from its arguments, then polls every 50 ms until the file holds all of them,
    // since the manager writes it later from the main loop.
    const char* script = R"(
import gi, sys, os
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, GLib
manager = Gtk.RecentManager.get_default()
for uri in sys.argv[1:]:
    manager.add_item(uri)
path = os.path.join(GLib.get_user_data_dir(), 'recently-used.xbel')
def written():
    if os.path.exists(path) and all(u in open(path).read() for u in sys.argv[1:]):
        loop.quit()
        return False
    return True
loop = GLib.MainLoop()
GLib.timeout_add(50, written)
loop.run()
)";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_DATA_HOME keep the xbel inside the temporary dir, and DISPLAY points GTK at the
    // test's X server.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
    // GTK adds items as their file types are read, in no fixed order: the
    // newest comes from a later run. The folder and the file that is gone never show.
    const auto add = [&](const QStringList& uris) {
        QProcess gtk;
        gtk.setProcessEnvironment(environment);
        gtk.start(python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + uris);
        EXPECT_TRUE(gtk.waitForFinished(30000));
        // A nonzero exit shows the script's stderr in the failure.
        EXPECT_EQ(gtk.exitCode(), 0) << gtk.readAllStandardError().toStdString();
    };
    add({uri(home / "todo.txt"), uri(home / "Documents"), uri(home / "gone.txt")});
    add({uri(home / "Documents/plan.odt")});

    LiveData live;
    LiveData::Services services;
    // Only dataHome is set; the recent list is read from there.
    services.dataHome = data;
    live.setServices(services);
    live.load(CatalogApp{QStringLiteral("Files"),
                         QStringLiteral("/usr/share/applications/org.gnome.Nautilus.desktop"),
                         QStringLiteral("org.gnome.Nautilus"),
                         std::nullopt,
                         {}},
              MiniKinds::of(QStringLiteral("org.gnome.Nautilus")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == LiveData::State::Ready; }, 10000));
    EXPECT_EQ(live.headline(), QStringLiteral("Recent files"));
    QStringList rows;
    for (const LiveRow& row : live.rows().rows())
        rows << row.title + QStringLiteral(" in ") + row.detail;
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("plan.odt in Documents"), QStringLiteral("todo.txt in home")}));
}

// Starts Gnote on a private bus and display, sends it two notes with the same title through
// LiveData::sendToGnote, then checks that LiveData lists both and that the first note's text is
// exactly what was sent.
TEST(RealPrograms, GnoteListsAndTakesNotes)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/gnote")))
        GTEST_SKIP() << "gnote is not installed";
    if (!session || !session->serverRunning())
        GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
    TempDir dir;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With HOME in the temporary dir and the XDG overrides removed, Gnote keeps its data under the
    // test's own directory.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path().string()));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
    // Memory-backed settings keep Gnote off the desktop's real settings.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    Program gnote(environment);
    // --background starts Gnote without opening a window.
    gnote.process.start(QStringLiteral("/usr/bin/gnote"), {QStringLiteral("--background")});
    ASSERT_TRUE(gnote.process.waitForStarted(10000));
    // A connection to the same private bus, used both to wait for Gnote and to drive it.
    QDBusConnection connection = bus.connect();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return connection.interface()->isServiceRegistered(QStringLiteral("org.gnome.Gnote")).value();
        },
        30000))
        << "Gnote took its name";
    // It answers once its notes are read, a moment after it takes the name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Polls ListAllNotes until it returns a reply rather than an error.
            return connection
                       .call(QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"),
                                                            QStringLiteral("/org/gnome/Gnote/RemoteControl"),
                                                            QStringLiteral("org.gnome.Gnote.RemoteControl"),
                                                            QStringLiteral("ListAllNotes")))
                       .type() == QDBusMessage::ReplyMessage;
        },
        30000));

    ManualWorkspace workspace;
    ManualKeyChords keys;
    // Built on the private connection, so its calls reach this Gnote.
    AppScript script(connection, &workspace, &keys);
    bool answered = false;
    bool took = false;
    // The first line of the text is the title; answered tells 'not yet' apart from 'failed', and
    // took holds the result.
    LiveData::sendToGnote(script, QStringLiteral("Shopping\nmilk\neggs"), &workspace, [&](bool ok) {
        took = ok;
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 15000));
    EXPECT_TRUE(took);
    // The same title again makes a second note; the first is never written over.
    answered = false;
    LiveData::sendToGnote(script, QStringLiteral("Shopping\nbread"), &workspace, [&](bool ok) {
        took = ok;
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 15000));
    EXPECT_TRUE(took);

    LiveData live;
    LiveData::Services services;
    // The notes list comes through the script, so LiveData needs only it here.
    services.script = &script;
    live.setServices(services);
    live.load(CatalogApp{QStringLiteral("Gnote"),
                         QStringLiteral("/usr/share/applications/org.gnome.Gnote.desktop"),
                         QStringLiteral("org.gnome.Gnote"),
                         std::nullopt,
                         {}},
              MiniKinds::of(QStringLiteral("org.gnome.Gnote")));
    // Waits for any state but Loading, so a failure shows as a wrong state rather than a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() != LiveData::State::Loading; }, 15000));
    ASSERT_EQ(live.state(), LiveData::State::Ready);
    EXPECT_EQ(live.headline(), QStringLiteral("Recent notes"));
    QStringList titles;
    for (const LiveRow& row : live.rows().rows())
        titles << row.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("Shopping"))) << titles.join(QLatin1Char('|')).toStdString();
    // The second 'Shopping' note is expected under a numbered title.
    EXPECT_TRUE(titles.contains(QStringLiteral("Shopping (2)")))
        << titles.join(QLatin1Char('|')).toStdString();
    // At most five rows are expected, however many notes Gnote holds.
    EXPECT_LE(titles.size(), 5);

    // What Gnote holds is the text sent.
    QDBusMessage find = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("FindNote"));
    // FindNote takes a title and answers with a string that GetNoteContents then takes.
    find << QStringLiteral("Shopping");
    const QDBusMessage found = connection.call(find);
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage);
    QDBusMessage contents = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("GetNoteContents"));
    contents << found.arguments().value(0).toString();
    const QDBusMessage text = connection.call(contents);
    ASSERT_EQ(text.type(), QDBusMessage::ReplyMessage);
    // The title line stays the note's first line.
    EXPECT_EQ(text.arguments().value(0).toString(), QStringLiteral("Shopping\nmilk\neggs"));
}

int main(int argc, char** argv)
{
    // The Qt core application must exist before the tests run, since QProcess, D-Bus and
    // qWaitFor's event processing need it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // One 800×600 X server serves all tests; if it fails, the tests that need it skip with its
    // problem.
    XvfbSession xvfb(800, 600, false);
    // session points at xvfb only while RUN_ALL_TESTS runs within this scope.
    session = &xvfb;
    return RUN_ALL_TESTS();
}
