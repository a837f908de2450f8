// The apps page of the running app on a private X server: its calendar,
// to-do, notes, browser and recent-files mini views show what the desktop's
// real programs and files hold (iCalendar files, Gnote on a private bus,
// headless Chromium's history, the recently used list).
#include "LiveApp.h"
#include "Patience.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using corvel::test::eventually;
namespace fs = std::filesystem;

// The one X server all tests here share; main sets it before any test runs, and SetUp skips a test
// when it is still null or its server is not running.
XvfbSession* session = nullptr;

// Starts the app under test on the shared display with HOME pointed at the temporary directory's
// home folder, so the home-relative paths the tests write, such as home/Documents, sit under it;
// `bus` is handed on unchanged and stays empty for tests without a private bus.
class LiveApp : public corvel::test::LiveApp {
public:
    LiveApp(const corvel::test::TempDir& dir, QStringList arguments, const QString& bus = {})
        : corvel::test::LiveApp(QStringLiteral(CORVEL_APP_PATH), session->display(), dir,
                                std::move(arguments), bus,
                                {{QStringLiteral("HOME"), QString::fromStdString((dir / "home").string())}})
    {}
};

// Creates any missing parent directories first, so callers can name nested paths such as
// data/evolution/calendar/system directly; an existing file is truncated and rewritten.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Converts to UTC before formatting, so the trailing Z the callers put in their patterns is true;
// for example 14:05:09 UTC with "yyyyMMdd'T'HHmmss'Z'" gives a string ending in T140509Z.
std::string utc(const QDateTime& time, const char* format)
{
    return time.toUTC().toString(QString::fromLatin1(format)).toStdString();
}

// An application entry of the test's own (the desktop has no such app installed).
void entry(const corvel::test::TempDir& dir, const char* id, const char* name)
{
    // Each entry is written as data/applications/<id>.desktop; its Exec is the shell's true, a
    // command that does nothing.
    write(dir / "data/applications" / (std::string(id) + ".desktop"),
          std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n");
}

class MiniAppsLive : public ::testing::Test {
protected:
    // The home folder must exist before any LiveApp starts, since each one points HOME at it.
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        fs::create_directories(dir / "home");
    }
    // The mini view the app shows for `id`, once it has settled on ready.
    std::optional<QString> shown(const QString& id, QStringList more = {}, const QString& bus = {})
    {
        // Each call launches a fresh app on the apps hub with `--app=<id>` plus `more`, waits up
        // to 60 s for a line "MINI state=Ready …", and returns what follows "Ready ", the headline
        // and rows; nullopt when that line never comes.
        LiveApp app(dir,
                    QStringList{QStringLiteral("--trigger=hub:apps@1"), QStringLiteral("--app=") + id} + more,
                    bus);
        return app.waitFor(QStringLiteral("^MINI state=Ready (.*)$"), 60s);
    }
    corvel::test::TempDir dir;
};

} // namespace

TEST_F(MiniAppsLive, CalendarAndToDosFromTheDesktopsFiles)
{
    entry(dir, "org.gnome.Calendar", "Calendar");
    entry(dir, "org.gnome.Todo", "To Do");
    // An hour ahead, so the event is still coming up when the app reads it; it ends 1800 s, half
    // an hour, later.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
    write(dir / "data/evolution/calendar/system/calendar.ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//"
          "EN\r\nBEGIN:VEVENT\r\nUID:sync-1\r\nSUMMARY:Team sync\r\n"
          "DTSTART:" +
              utc(start, "yyyyMMdd'T'HHmmss'Z'") +
              "\r\nDTEND:" + utc(start.addSecs(1800), "yyyyMMdd'T'HHmmss'Z'") +
              "\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    write(dir / "data/evolution/tasks/system/tasks.ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:plants-1\r\n"
          "SUMMARY:Water the plants\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");

    const std::optional<QString> calendar = shown(QStringLiteral("org.gnome.Calendar"));
    ASSERT_TRUE(calendar);
    // Only the headline and the event's title are pinned; the rest of the row is left unchecked.
    EXPECT_TRUE(calendar->startsWith(QStringLiteral("headline=1 coming up rows=Team sync/")))
        << calendar->toStdString();
    const std::optional<QString> todo = shown(QStringLiteral("org.gnome.Todo"));
    ASSERT_TRUE(todo);
    EXPECT_EQ(*todo, QStringLiteral("headline=1 to do rows=Water the plants/Personal"));
}

TEST_F(MiniAppsLive, RecentFilesFromTheRecentlyUsedList)
{
    entry(dir, "org.gnome.Nautilus", "Files");
    write(dir / "home/Documents/report.txt", "x");
    // Ten minutes ago, in the ISO form with milliseconds that the bookmark's added, modified and
    // visited attributes carry.
    const std::string when =
        utc(QDateTime::currentDateTimeUtc().addSecs(-600), "yyyy-MM-dd'T'HH:mm:ss.zzz'Z'");
    // The href is the file URL of a file that exists, so the row can name the file and its folder,
    // report.txt/Documents.
    write(dir / "data/recently-used.xbel",
          "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"" +
              QUrl::fromLocalFile(QString::fromStdString((dir / "home/Documents/report.txt").string()))
                  .toString()
                  .toStdString() +
              "\" added=\"" + when + "\" modified=\"" + when + "\" visited=\"" + when + "\"/></xbel>\n");
    const std::optional<QString> files = shown(QStringLiteral("org.gnome.Nautilus"));
    ASSERT_TRUE(files);
    EXPECT_EQ(*files, QStringLiteral("headline=Recent files rows=report.txt/Documents"));
}

TEST_F(MiniAppsLive, NotesFromGnote)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/gnote")))
        GTEST_SKIP() << "gnote is not installed";
    corvel::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcess gnote;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gnote gets the test's home and loses the XDG overrides, so its data falls back to locations
    // under that home; the memory GSettings backend keeps its settings out of the user's own
    // store.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString((dir / "home").string()));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(session->display()));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    gnote.setProcessEnvironment(environment);
    gnote.start(QStringLiteral("/usr/bin/gnote"), {QStringLiteral("--background")});
    ASSERT_TRUE(gnote.waitForStarted(10000));
    QDBusConnection connection = bus.connect();
    // A blocking call to Gnote's remote-control interface on the private bus; it returns the reply
    // or an error message, which callers tell apart by type or an empty first argument.
    const auto call = [&](const char* method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
            QStringLiteral("org.gnome.Gnote.RemoteControl"), QString::fromLatin1(method));
        message.setArguments(arguments);
        return connection.call(message);
    };
    // Gnote answers only once it has claimed its name on the bus, which may take up to 30 s.
    ASSERT_TRUE(eventually([&] { return call("ListAllNotes").type() == QDBusMessage::ReplyMessage; }, 30s));
    // Gnote answers before its note store is ready on a busy machine and then
    // makes no note: ask again, finding the note should an earlier ask have made it.
    QString uri;
    ASSERT_TRUE(eventually(
        [&] {
            uri = call("CreateNamedNote", {QStringLiteral("Holiday plans")}).arguments().value(0).toString();
            if (uri.isEmpty())
                uri = call("FindNote", {QStringLiteral("Holiday plans")}).arguments().value(0).toString();
            return !uri.isEmpty();
        },
        30s));

    // Gnote stays running until the app has shown its notes, and only then is stopped.
    const std::optional<QString> notes = shown(QStringLiteral("org.gnome.Gnote"), {}, bus.address());
    gnote.terminate();
    gnote.waitForFinished(5000);
    ASSERT_TRUE(notes);
    // Gnote's own first notes were made in the same second, so the order among them is Gnote's.
    EXPECT_TRUE(notes->startsWith(QStringLiteral("headline=Recent notes rows="))) << notes->toStdString();
    EXPECT_TRUE(notes->contains(QStringLiteral("Holiday plans/"))) << notes->toStdString();
}

TEST_F(MiniAppsLive, BrowserHistoryFromHeadlessChromium)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/chromium")))
        GTEST_SKIP() << "chromium is not installed";
    write(dir / "www/trip.html", "<html><head><title>Trip notes</title></head><body>trip</body></html>");
    QProcess server;
    server.setWorkingDirectory(QString::fromStdString((dir / "www").string()));
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 makes the server choose a free port; -u unbuffers its output so the start-up line
    // naming that port arrives at once.
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                  QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    QByteArray said;
    int port = 0;
    // Reads the merged output in 100 ms waits, keeping all text seen so far, until "port N"
    // appears; port stays 0 until then.
    ASSERT_TRUE(eventually([&] {
        server.waitForReadyRead(100);
        said += server.readAll();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(R"(port (\d+))")).match(QString::fromUtf8(said));
        port = m.hasMatch() ? m.captured(1).toInt() : 0;
        return port != 0;
    }));
    // Two loads of the same page with one profile directory record two visits in Chromium's
    // history, which the expected "2 visits" row counts.
    for (int i = 0; i < 2; ++i) {
        QProcess chromium;
        chromium.start(
            QStringLiteral("/usr/bin/chromium"),
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--user-data-dir=") + QString::fromStdString((dir / "config/chromium").string()),
             QStringLiteral("--dump-dom"), QStringLiteral("http://127.0.0.1:%1/trip.html").arg(port)});
        // Each load must end within 60 s; --dump-dom makes Chromium exit once the page is printed.
        ASSERT_TRUE(chromium.waitForFinished(60000));
    }
    server.terminate();
    server.waitForFinished(5000);

    const std::optional<QString> top =
        shown(QStringLiteral("chromium"), {QStringLiteral("--browser-mode=2")});
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, QStringLiteral("headline=Most visited rows=Trip notes/2 visits"));
}

// One Xvfb server of 1512 by 982 lives for the whole run; its address is stored in `session`
// before RUN_ALL_TESTS, so SetUp and LiveApp both find it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
