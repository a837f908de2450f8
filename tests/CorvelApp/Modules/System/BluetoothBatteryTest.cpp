// The Bluetooth battery reader over a radio driven by hand: the name rule,
// the order of the search, and one answer in bounded time whatever happens.
#include "Modules/System/BluetoothBattery.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Device = BluetoothRadio::Device;

// pick matches by plain substring in either direction and is case-sensitive. "Office AirPods Pro"
// holds "AirPods Pro", and "AirPods Pro" holds "AirPods", so both give their level.
TEST(BluetoothBattery, TheNameRule)
{
    const QList<Device> office{{QStringLiteral("Office AirPods Pro"), true, 85}};
    EXPECT_EQ(BluetoothBattery::pick(office, QStringLiteral("AirPods Pro")), 85) << "the listed name contains the asked";
    const QList<Device> plain{{QStringLiteral("AirPods"), true, 62}};
    EXPECT_EQ(BluetoothBattery::pick(plain, QStringLiteral("AirPods Pro")), 62) << "the asked name contains the listed";
    const QList<Device> pro{{QStringLiteral("AirPods Pro"), true, 40}};
    // Neither "AirPods Pro" nor "airpods pro" contains the other when case counts, so the level 40
    // is never reached.
    EXPECT_EQ(BluetoothBattery::pick(pro, QStringLiteral("airpods pro")), std::nullopt) << "case matters";

    // Connected devices come first; a match without a level is passed over.
    const QList<Device> list{{QStringLiteral("Speaker"), true, std::nullopt},
                             {QStringLiteral("Speaker Two"), true, 30},
                             {QStringLiteral("Speaker"), false, 90}};
    // The connected "Speaker" has no level and is passed over. The connected "Speaker Two" holds
    // "Speaker" and gives 30, which wins over the disconnected "Speaker" at 90.
    EXPECT_EQ(BluetoothBattery::pick(list, QStringLiteral("Speaker")), 30);
    // An empty list has nothing to match, so the answer is nothing.
    EXPECT_EQ(BluetoothBattery::pick({}, QStringLiteral("Speaker")), std::nullopt);
}

TEST(BluetoothBattery, AnswersOnceLaterNeverInsideTheCall)
{
    DemoBluetoothRadio radio;
    radio.setDevices(QList<Device>{{QStringLiteral("AirPods Pro"), true, 76}});
    // The 700 ms wait below outlasts the 500 given here, so a second answer at the deadline would
    // show up in `answers`.
    BluetoothBattery battery(radio, 500);
    std::vector<std::optional<int>> answers;
    battery.level(QStringLiteral("AirPods Pro"), [&](std::optional<int> level) { answers.push_back(level); });
    // The callback must not run inside level() itself, even though the radio already holds a
    // matching device.
    EXPECT_TRUE(answers.empty());
    QTest::qWait(700);
    ASSERT_EQ(answers.size(), 1u) << "not again when the deadline passes";
    EXPECT_EQ(answers[0], 76);
}

TEST(BluetoothBattery, AHungServiceIsAnsweredWithNothingInTime)
{
    // Nothing is ever fed to this radio, so the only way an answer can come is the reader's own
    // 300 given here.
    DemoBluetoothRadio radio; // never answers by itself
    BluetoothBattery battery(radio, 300);
    std::vector<std::optional<int>> answers;
    QElapsedTimer took;
    took.start();
    battery.level(QStringLiteral("AirPods Pro"), [&](std::optional<int> level) { answers.push_back(level); });
    // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running for up to 2000 ms, and the elapsed
    // check below holds the answer to well under that.
    QTRY_COMPARE_WITH_TIMEOUT(int(answers.size()), 1, 2000);
    EXPECT_LT(took.elapsed(), 1500);
    EXPECT_EQ(answers[0], std::nullopt);

    // The late answer of the service changes nothing.
    radio.answerDevices(QList<Device>{{QStringLiteral("AirPods Pro"), true, 76}});
    // The short wait lets any queued delivery of the late list run before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(answers.size(), 1u);
}

TEST(BluetoothBattery, AFailedServiceOrADestroyedReaderStillAnswers)
{
    DemoBluetoothRadio radio;
    std::vector<std::optional<int>> answers;
    {
        BluetoothBattery battery(radio, 5000);
        battery.level(QStringLiteral("A"), [&](std::optional<int> level) { answers.push_back(level); });
        // A nullopt list stands for a failed query. The answer arrives within this call, because
        // it is checked at once without waiting.
        radio.answerDevices(std::nullopt);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], std::nullopt);
        // This second request is still open when the reader goes out of scope at the closing
        // brace.
        battery.level(QStringLiteral("B"), [&](std::optional<int> level) { answers.push_back(level); });
    }
    ASSERT_EQ(answers.size(), 2u) << "the reader's end answers what was still open";
    // The radio's answer after the reader is gone must not reach the callback.
    radio.answerDevices(QList<Device>{{QStringLiteral("B"), true, 10}});
    EXPECT_EQ(answers.size(), 2u);
    // Both level() calls reached the radio as separate queries.
    EXPECT_EQ(radio.asked(), 2);
}

} // namespace
