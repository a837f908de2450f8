// The plan page of the running app on a private X server with a window
// manager, driven with XTest as a user's hand and keyboard would: a line
// typed into quick add becomes a task in planner.json with its date and
// tags, and ticking a row completes the task after the short delay.
#include "LiveApp.h"
#include "Patience.h"
#include "TempDir.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using corvel::test::eventually;
using corvel::test::patience;

XvfbSession* session = nullptr;

// The shared app launcher on this file's X server.
class LiveApp : public corvel::test::LiveApp {
public:
    LiveApp(const corvel::test::TempDir& dir, QStringList arguments, const QString& bus = {},
            const QList<QPair<QString, QString>>& extra = {})
        : corvel::test::LiveApp(QStringLiteral(CORVEL_APP_PATH), session->display(), dir, std::move(arguments), bus,
                                extra)
    {
    }
};

// A hand on the pointer and the keyboard of the private server.
class XHand : public corvel::test::XClient {
public:
    XHand() : corvel::test::XClient(session->display()) {}
};

// The tasks of planner.json as the app last wrote them.
QJsonArray tasks(const corvel::test::TempDir& dir)
{
    QFile file(QString::fromStdString((dir / "data" / "Corvel" / "planner.json").string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("payload"))
        .toObject()
        .value(QStringLiteral("tasks"))
        .toArray();
}

std::optional<QJsonObject> task(const corvel::test::TempDir& dir, const QString& title)
{
    for (const auto& value : tasks(dir))
        if (value.toObject().value(QStringLiteral("title")).toString() == title)
            return value.toObject();
    return std::nullopt;
}

class PlanLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session || !session->serverRunning())
            GTEST_SKIP() << "no X server: " << (session ? session->problem() : "not started");
        if (!session->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << session->problem();
    }
    corvel::test::TempDir dir;
};

} // namespace

TEST_F(PlanLive, QuickAddMakesATaskAndATickCompletesIt)
{
    XHand hand;
    hand.moveTo(756, 600);
    // The panel opens on the plan page a moment after the start.
    LiveApp app(dir, {QStringLiteral("--trigger=hub:plan@1")});
    const std::optional<QString> geometry = app.waitFor(QStringLiteral("^CORVEL "));
    ASSERT_TRUE(geometry);
    ASSERT_EQ(*geometry, QStringLiteral("CORVEL cx=756.0 top=982.0 w=190.0 h=24.0 notch=false"))
        << "the page positions below assume the virtual notch";
    // The page is 376 wide, centred, 8 below the 24-point notch band: quick
    // add along its top, then the tabs, then the list.
    const int left = 756 - 376 / 2;
    const int quickAddY = 24 + 8 + 16;
    const int firstRowY = 24 + 8 + 32 + 6 + 28 + 6 + 16;
    // Keep the hand on the open panel, so it stays open.
    ASSERT_TRUE(eventually([&] {
        hand.moveTo(756, 150);
        return app.waitFor(QStringLiteral("^MOUSE .* mode=expanded inside=true$"), 1s).has_value();
    })) << "the panel opened and the pointer is on it";

    ASSERT_TRUE(hand.waitUntilTopTakesPressesAt(left + 120, quickAddY))
        << "the panel takes presses on quick add";
    hand.clickAt(left + 120, quickAddY);
    std::this_thread::sleep_for(300ms);
    hand.type("Buy milk tomorrow #home");
    hand.key(0xff0d); // Return
    std::optional<QJsonObject> milk;
    ASSERT_TRUE(eventually([&] { return (milk = task(dir, QStringLiteral("Buy milk"))).has_value(); }))
        << "the line became a task in planner.json";
    EXPECT_EQ(milk->value(QStringLiteral("tags")).toArray(), QJsonArray{QStringLiteral("home")});
    const QDateTime due =
        QDateTime::fromString(milk->value(QStringLiteral("due")).toString(), Qt::ISODate).toLocalTime();
    EXPECT_EQ(due.date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(due.time(), QTime(0, 0));
    EXPECT_EQ(milk->value(QStringLiteral("status")).toString(), QStringLiteral("todo"));

    // A task for today shows as the first row of the Today list.
    hand.type("Call Ana today");
    hand.key(0xff0d);
    ASSERT_TRUE(eventually([&] { return task(dir, QStringLiteral("Call Ana")).has_value(); }));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(hand.waitUntilTopTakesPressesAt(left + 12 + 8, firstRowY))
        << "the panel takes presses on the row";
    hand.clickAt(left + 12 + 8, firstRowY);
    ASSERT_TRUE(eventually([&] {
        const auto ana = task(dir, QStringLiteral("Call Ana"));
        return ana && ana->value(QStringLiteral("status")).toString() == QLatin1String("done");
    })) << "ticking the row completed the task";
    EXPECT_EQ(task(dir, QStringLiteral("Buy milk"))->value(QStringLiteral("status")).toString(),
              QStringLiteral("todo"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbSession xvfb(1512, 982, true);
    session = &xvfb;
    return RUN_ALL_TESTS();
}
