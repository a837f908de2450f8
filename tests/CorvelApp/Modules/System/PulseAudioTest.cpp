// The sound output against a real PulseAudio daemon of the test's own, in a
// private runtime folder with a null sink: volume, mute and the device's
// name, read and set through PulseSoundOutput and the system state, checked
// with pactl; the microphone watch following recording streams (parec) on the
// same connection; and a missing server.
#include "Patience.h"
#include "PrivatePulse.h"
#include "TempDir.h"

#include "Modules/Privacy/PrivacyState.h"
#include "Modules/System/SystemState.h"
#include "Platform/LinuxCaptureDevices.h"
#include "Platform/SoundOutput.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using corvel::test::patienceMs;
using corvel::test::PrivatePulse;

bool waitUntil(const std::function<bool()>& done, int ms = patienceMs)
{
    return PrivatePulse::waitUntil(done, ms);
}

class PulseAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            GTEST_SKIP() << "pulseaudio and pactl are not installed";
        QString log;
        ASSERT_TRUE(m_pulse.start({QStringLiteral("module-null-sink sink_name=desk "
                                                  "sink_properties='device.description=\"Desk Speakers\"'")},
                                  &log))
            << log.toStdString();
        ASSERT_TRUE(waitUntil([&] { return pactl({QStringLiteral("info")}).contains("Default Sink: desk"); }))
            << m_pulse.daemonOutput().toStdString();
        qputenv("PULSE_SERVER", m_pulse.server().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("PULSE_SERVER");
        m_pulse.stop();
    }
    QByteArray pactl(const QStringList& arguments) { return m_pulse.pactl(arguments); }
    QByteArray sink() { return pactl({QStringLiteral("list"), QStringLiteral("sinks")}); }
    // A recording stream from `source`, as any recording program makes one.
    std::unique_ptr<QProcess> record(const QString& source)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), m_pulse.server());
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(QStringLiteral("parec"), {QStringLiteral("--device=") + source});
        return process;
    }
    bool recordingStreams(int count)
    {
        return waitUntil([&] {
            return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                       .count('\n') == count;
        });
    }

    corvel::test::TempDir m_dir;
    PrivatePulse m_pulse;
};

TEST_F(PulseAudioTest, ReadsTheDefaultSinkAndFollowsItsChanges)
{
    PulseSoundOutput output;
    ASSERT_TRUE(waitUntil([&] { return output.reading().hasDevice; }));
    EXPECT_TRUE(output.isAvailable());
    EXPECT_EQ(output.reading().name, QStringLiteral("Desk Speakers"));
    EXPECT_DOUBLE_EQ(*output.reading().volume, 1.0);
    EXPECT_FALSE(output.reading().muted);

    // Changes made elsewhere arrive without asking.
    pactl({QStringLiteral("set-sink-volume"), QStringLiteral("desk"), QStringLiteral("32768")});
    pactl({QStringLiteral("set-sink-mute"), QStringLiteral("desk"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return output.reading().muted && *output.reading().volume < 0.6; }));
    EXPECT_NEAR(*output.reading().volume, 0.5, 0.001);

    // A new default sink is followed, with its own name.
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=phones"),
           QStringLiteral("sink_properties=device.description=Headphones")});
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("phones")});
    ASSERT_TRUE(waitUntil([&] { return output.reading().name == QStringLiteral("Headphones"); }));
}

TEST_F(PulseAudioTest, TheSystemStateSetsVolumeAndMuteOnTheSink)
{
    PulseSoundOutput output;
    SystemState::Services services;
    services.audio = &output;
    double clock = 0;
    SystemState state(services, [&] { return clock; });
    state.start();
    ASSERT_TRUE(waitUntil([&] { return state.outputName() == QStringLiteral("Desk Speakers"); }));
    EXPECT_DOUBLE_EQ(state.volume(), 1.0);

    state.setVolume(0.25);
    ASSERT_TRUE(waitUntil([&] { return sink().contains("16384 /  25%"); })) << sink().toStdString();
    state.toggleMute();
    EXPECT_TRUE(state.isMuted());
    ASSERT_TRUE(waitUntil([&] { return sink().contains("Mute: yes"); }));

    // Dragging while muted sets the level and unmutes the device.
    state.setVolume(0.4);
    EXPECT_FALSE(state.isMuted());
    ASSERT_TRUE(waitUntil([&] { return sink().contains("Mute: no"); }));

    // The device's own changes come back once the edit hold is over.
    pactl({QStringLiteral("set-sink-volume"), QStringLiteral("desk"), QStringLiteral("65536")});
    ASSERT_TRUE(waitUntil([&] { return output.reading().volume == 1.0; }));
    EXPECT_DOUBLE_EQ(state.volume(), 0.4) << "held";
    clock += 2;
    state.refresh();
    EXPECT_DOUBLE_EQ(state.volume(), 1.0);
}

TEST_F(PulseAudioTest, ARecordingStreamTurnsTheMicrophoneOnAndOff)
{
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        GTEST_SKIP() << "parec is not installed";
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
           QStringLiteral("source_name=mic")});
    PulseSoundOutput output;
    LinuxCaptureDevices::Options options;
    options.deviceFolder = m_dir.path() / "no-cameras";
    options.sound = &output;
    LinuxCaptureDevices devices(options);
    PrivacyState privacy(devices);
    QSignalSpy micSpy(&privacy, &PrivacyState::micOnChanged);
    ASSERT_TRUE(waitUntil([&] { return output.reading().hasDevice; }));
    EXPECT_FALSE(output.isRecording());

    // Recording what the speakers play is no microphone. The change of
    // volume after it comes back on the same connection, so once it is
    // read, so is the recording.
    const auto monitor = record(QStringLiteral("desk.monitor"));
    ASSERT_TRUE(recordingStreams(1));
    pactl({QStringLiteral("set-sink-volume"), QStringLiteral("desk"), QStringLiteral("32768")});
    ASSERT_TRUE(waitUntil([&] { return *output.reading().volume < 0.6; }));
    EXPECT_FALSE(output.isRecording());

    const auto microphone = record(QStringLiteral("mic"));
    ASSERT_TRUE(waitUntil([&] { return output.isRecording(); }));
    privacy.tick();
    ASSERT_TRUE(micSpy.wait(corvel::test::patienceMs));
    EXPECT_TRUE(privacy.micOn());
    EXPECT_FALSE(privacy.cameraOn());

    microphone->kill();
    microphone->waitForFinished(corvel::test::patienceMs);
    ASSERT_TRUE(waitUntil([&] { return !output.isRecording(); }));
    privacy.tick();
    ASSERT_TRUE(micSpy.wait(corvel::test::patienceMs));
    EXPECT_FALSE(privacy.micOn());

    // The server going away ends the recording with it.
    const auto again = record(QStringLiteral("mic"));
    ASSERT_TRUE(waitUntil([&] { return output.isRecording(); }));
    TearDown();
    ASSERT_TRUE(waitUntil([&] { return !output.isRecording(); }));
}

TEST_F(PulseAudioTest, WithoutAServerNothingIsReadAndNothingBreaks)
{
    TearDown(); // the daemon goes away
    qputenv("PULSE_SERVER", "unix:/nonexistent/quelby-native");
    PulseSoundOutput output;
    SystemState::Services services;
    services.audio = &output;
    SystemState state(services, {});
    state.start();
    QTest::qWait(500);
    EXPECT_FALSE(output.isAvailable());
    EXPECT_FALSE(output.reading().hasDevice);
    state.setVolume(0.3);
    state.toggleMute();
    EXPECT_DOUBLE_EQ(state.volume(), 0.3);
    EXPECT_FALSE(state.isMuted());
    qunsetenv("PULSE_SERVER");
}

} // namespace
