// The live-alert demonstration in the running app on a private X server
// with a window manager: its banners come up in the panel a few seconds
// after the start with the scripted texts, their buttons act (a task in
// planner.json, the meeting link handed to the desktop's opener), and the
// user's live-alerts.json is never written.
#include "LiveApp.h"
#include "Patience.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using corvel::test::eventually;
using corvel::test::XClient;

XvfbSession* session = nullptr;

// A time zone in which it is early afternoon now, so the default quiet
// hours (22:00 to 07:00) never silence the demonstration.
QString afternoonZone()
{
    const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
    int offset = 13 - utcHour; // hours east of UTC
    if (offset > 12)
        offset -= 24;
    if (offset < -12)
        offset += 24;
    // The Etc zones count the other way round.
    return offset == 0 ? QStringLiteral("Etc/UTC")
                       : QStringLiteral("Etc/GMT%1%2")
                             .arg(offset > 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset));
}

std::optional<QJsonObject> taskTitled(const corvel::test::TempDir& dir, const QString& prefix)
{
    QFile file(QString::fromStdString((dir / "data" / "Corvel" / "planner.json").string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonArray tasks = QJsonDocument::fromJson(file.readAll())
                                 .object()
                                 .value(QStringLiteral("payload"))
                                 .toObject()
                                 .value(QStringLiteral("tasks"))
                                 .toArray();
    for (const auto& value : tasks)
        if (value.toObject().value(QStringLiteral("title")).toString().startsWith(prefix))
            return value.toObject();
    return std::nullopt;
}

std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LiveAlertsLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
        // The desktop's opener, as the app finds it on the path: it notes what it was given.
        std::filesystem::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "xdg-open")
            << "#!/bin/sh\necho \"$1\" >> \"" << (dir / "opened").string() << "\"\n";
        std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    }

    // The first button of the banner (tinted `tint`-ish), found along the
    // column of the left button at the panel's foot; none when not shown.
    std::optional<int> buttonRow(XClient& x, bool (*tinted)(const XClient::Rgb&))
    {
        for (int y = 40; y < 200; y += 2)
            if (tinted(x.pixel(660, y)))
                return y;
        return std::nullopt;
    }

    // The button's row once the banner has stopped moving: the same row for
    // 300 ms. A loaded machine may still be opening the banner when its button
    // is first seen, and a click then lands where the button no longer is.
    std::optional<int> steadyButtonRow(XClient& x, bool (*tinted)(const XClient::Rgb&))
    {
        std::optional<int> seen;
        auto since = std::chrono::steady_clock::now();
        std::optional<int> steady;
        eventually(
            [&] {
                const std::optional<int> now = buttonRow(x, tinted);
                const auto at = std::chrono::steady_clock::now();
                if (now != seen) {
                    seen = now;
                    since = at;
                } else if (now && at - since >= 300ms) {
                    steady = now;
                }
                return steady.has_value();
            },
            10s);
        return steady;
    }

    // Presses the button seen at `row`, looked for again first: the pointer's
    // arrival may still move the banner. False when the banner never took
    // presses there.
    bool pressWhereItIs(XClient& x, int row, bool (*tinted)(const XClient::Rgb&))
    {
        if (const std::optional<int> now = steadyButtonRow(x, tinted); now && *now != row) {
            row = *now;
            x.moveTo(852, row + 8);
        }
        if (!x.waitUntilTopTakesPressesAt(852, row + 8))
            return false;
        x.click();
        return true;
    }

    corvel::test::TempDir dir;
};

bool coral(const XClient::Rgb& c)
{
    return c.red > 200 && c.green < 120 && c.blue < 120;
}

// The accent green of calendar banners.
bool accent(const XClient::Rgb& c)
{
    return c.green > 160 && c.red < 90 && c.blue > 90 && c.blue < 160;
}

} // namespace

TEST_F(LiveAlertsLive, DemonstrationBannersComeUpAndTheirButtonsAct)
{
    XClient x(session->display());
    x.moveTo(756, 700);
    const QString path = QString::fromStdString((dir / "bin").string()) + QLatin1Char(':') +
                         QString::fromLocal8Bit(qgetenv("PATH"));
    corvel::test::LiveApp app(QStringLiteral(CORVEL_APP_PATH), session->display(), dir,
                              {QStringLiteral("--live-demo")}, {},
                              {{QStringLiteral("TZ"), afternoonZone()}, {QStringLiteral("PATH"), path}});
    ASSERT_TRUE(app.waitFor(QStringLiteral("^CORVEL cx=756\\.0 ")));
    const auto started = std::chrono::steady_clock::now();

    // The mail arrives about 3 s after the start: its banner, and "Add to tasks" makes a task.
    ASSERT_TRUE(app.waitFor(
        QStringLiteral("^ALERT liveMail \\| Ada Finch \\| Re: Launch checklist for Friday$"), 20s))
        << app.output().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "a few seconds after the start";
    std::optional<int> row;
    ASSERT_TRUE((row = steadyButtonRow(x, coral)).has_value())
        << "the coral Open button";
    x.moveTo(852, *row + 8);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE .*inside=true")));
    ASSERT_TRUE(pressWhereItIs(x, *row, coral)) << "the banner takes presses on its button";
    std::optional<QJsonObject> task;
    ASSERT_TRUE(eventually([&] {
        return (task = taskTitled(dir, QStringLiteral("Re: Launch checklist"))).has_value();
    })) << "Add to tasks wrote the task: "
        << app.output().toStdString();
    EXPECT_EQ(task->value(QStringLiteral("notes")).toString(), QStringLiteral("From Ada Finch"));
    EXPECT_TRUE(task->value(QStringLiteral("link"))
                    .toString()
                    .startsWith(QStringLiteral("https://mail.google.com/")));
    x.moveTo(756, 700);

    // The invitation: its banner carries Join, which hands the meeting link to the desktop.
    ASSERT_TRUE(app.waitFor(
        QStringLiteral("^ALERT liveCalendar \\| Design sync \\| Fri 3:00 to 3:30 PM, from Ada$"), 20s));
    ASSERT_TRUE((row = steadyButtonRow(x, accent)).has_value())
        << "the green Open button";
    x.moveTo(852, *row + 8);
    ASSERT_TRUE(app.waitFor(QStringLiteral("^MOUSE .*inside=true")));
    ASSERT_TRUE(pressWhereItIs(x, *row, accent)) << "the banner takes presses on its button";
    ASSERT_TRUE(eventually([&] {
        return slurp(dir / "opened").find("https://meet.google.com/abc-defg-hij") != std::string::npos;
    })) << "Join opened the meeting: "
        << slurp(dir / "opened") << " row " << *row << "\n"
        << app.output().toStdString();
    x.moveTo(756, 700);

    ASSERT_TRUE(app.waitFor(
        QStringLiteral("^ALERT liveGitHub \\| Review requested \\| sample-org/sample-app: Add shield rules$"),
        25s));
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "Corvel" / "live-alerts.json"))
        << "a demonstration keeps its cursors and feed in memory";
    EXPECT_EQ(app.count(QStringLiteral("^ALERT live")), 3) << "each scripted item once";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
