/*
 * Tests PrivacyState on a demonstration capture-device backend whose probes stay open until the
 * test releases them. The fixture holds probes, so each tick or change of the app's own microphone
 * starts a probe that answers only on release(). Camera and microphone flags and their change
 * signals are then checked. An awake check decides whether a tick probes, a counter records each
 * tick, and setOwnMic hides the app's own listening at once and probes again when it ends. One
 * probe runs at a time, and requests made meanwhile fold into a single follow-up probe.
 */
#include "Modules/Privacy/PrivacyState.h"
#include "Platform/DemoCaptureDevices.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class PrivacyStateTest : public ::testing::Test {
protected:
    PrivacyStateTest()
    {
        // Held probes wait for release(), so each test decides when an answer arrives.
        devices.setHeld(true);
        // Read at each tick. While it returns false, the tick is counted but nothing is probed.
        state.setAwakeCheck([this] { return awake; });
        state.setTickCounter([this] { ++ticks; });
    }

    // Runs one poll tick and lets the probe answer.
    void pollOnce()
    {
        // The tick starts a probe and release() lets it answer, so one call is one complete poll.
        state.tick();
        devices.release();
    }

    DemoCaptureDevices devices;
    PrivacyState state{devices};
    // The spies count change signals from construction on, so the counts in each test are totals.
    QSignalSpy cameraSpy{&state, &PrivacyState::cameraOnChanged};
    QSignalSpy micSpy{&state, &PrivacyState::micOnChanged};
    bool awake = true;
    int ticks = 0;
};

} // namespace

TEST_F(PrivacyStateTest, StartsQuietAndChecksOnceTheLoopIsFree)
{
    EXPECT_FALSE(state.cameraOn());
    EXPECT_FALSE(state.micOn());
    EXPECT_EQ(devices.probeCount(), 0);

    devices.setCameraRunning(true);
    state.start();
    EXPECT_TRUE(state.isPolling());
    // The poll interval is 2000 ms.
    EXPECT_EQ(PrivacyState::pollInterval.count(), 2000);
    EXPECT_EQ(devices.probeCount(), 0) << "the first check waits for the event loop";
    QCoreApplication::processEvents();
    // Processing events runs the deferred first check, which stays open until it is released.
    EXPECT_EQ(devices.probeCount(), 1);
    ASSERT_TRUE(devices.release());
    EXPECT_TRUE(state.cameraOn());
    EXPECT_EQ(cameraSpy.count(), 1);
}

TEST_F(PrivacyStateTest, PublishesOnlyOnChange)
{
    struct Step {
        const char* name;
        bool camera;
        bool mic;
        int cameraSignals; // total so far
        int micSignals;
    };
    // Each row changes the devices and polls once. A signal is counted only when that flag
    // actually flips, so the totals rise only on "camera opens", "microphone joins", "camera
    // closes" and "microphone stops".
    const Step steps[] = {
        {"nothing in use", false, false, 0, 0},   {"camera opens", true, false, 1, 0},
        {"camera still open", true, false, 1, 0}, {"microphone joins", true, true, 1, 1},
        {"both unchanged", true, true, 1, 1},     {"camera closes", false, true, 2, 1},
        {"microphone stops", false, false, 2, 2},
    };
    for (const Step& step : steps) {
        devices.setCameraRunning(step.camera);
        devices.setMicrophoneRunning(step.mic);
        pollOnce();
        EXPECT_EQ(state.cameraOn(), step.camera) << step.name;
        EXPECT_EQ(state.micOn(), step.mic) << step.name;
        EXPECT_EQ(cameraSpy.count(), step.cameraSignals) << step.name;
        EXPECT_EQ(micSpy.count(), step.micSignals) << step.name;
    }
    // Seven steps give seven ticks.
    EXPECT_EQ(ticks, 7);
}

TEST_F(PrivacyStateTest, TicksWhileAwayCountButDoNotProbe)
{
    devices.setCameraRunning(true);
    awake = false;
    state.tick();
    state.tick();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(devices.probeCount(), 0);
    EXPECT_FALSE(state.cameraOn());

    awake = true;
    pollOnce();
    EXPECT_TRUE(state.cameraOn());

    // Away again: the last values stay published.
    awake = false;
    devices.setCameraRunning(false);
    state.tick();
    // An away tick keeps the last published value, even though the camera has stopped.
    EXPECT_TRUE(state.cameraOn());
}

TEST_F(PrivacyStateTest, OwnMicrophoneIsNeverReported)
{
    devices.setMicrophoneRunning(true);
    pollOnce();
    ASSERT_TRUE(state.micOn());

    // The app starts listening: at once, without waiting for a probe.
    state.setOwnMic(true);
    EXPECT_FALSE(state.micOn());
    // The probe started by setOwnMic(true) leaves out the microphone.
    EXPECT_FALSE(devices.lastProbeIncludedMicrophone());
    devices.release();
    pollOnce();
    EXPECT_FALSE(state.micOn());
    // Two microphone signals: on after the first poll, then off when own listening hides it.
    EXPECT_EQ(micSpy.count(), 2);

    // Listening ends: the microphone is probed at once, not at the next tick.
    const int probesBefore = devices.probeCount();
    state.setOwnMic(false);
    EXPECT_EQ(devices.probeCount(), probesBefore + 1);
    EXPECT_TRUE(devices.lastProbeIncludedMicrophone());
    devices.release();
    EXPECT_TRUE(state.micOn());
    // Only the two pollOnce calls counted as ticks.
    EXPECT_EQ(ticks, 2) << "setting ownMic is no poll tick";
}

TEST_F(PrivacyStateTest, ACheckDuringAProbeRunsOnceItAnswers)
{
    state.setOwnMic(true); // probe 1, without the microphone
    state.setOwnMic(false);
    state.tick();
    EXPECT_EQ(devices.probeCount(), 1) << "one probe at a time";
    devices.setMicrophoneRunning(true);
    devices.release();
    EXPECT_FALSE(state.micOn()) << "the first probe did not look at the microphone";
    // The two requests made while probe 1 was open are served by one later probe that includes the
    // microphone.
    EXPECT_EQ(devices.probeCount(), 2) << "the requests made meanwhile fold into one probe";
    EXPECT_TRUE(devices.lastProbeIncludedMicrophone());
    devices.release();
    EXPECT_TRUE(state.micOn());
    // release() returns false when no probe is waiting.
    EXPECT_FALSE(devices.release());
}

TEST_F(PrivacyStateTest, AnswerArrivingAfterOwnMicWasSetIsIgnoredForTheMicrophone)
{
    devices.setMicrophoneRunning(true);
    state.tick(); // asks for the microphone
    state.setOwnMic(true);
    devices.release();
    // The answer asked about the microphone, but own listening began before it arrived, so the
    // microphone stays off and no signal is sent.
    EXPECT_FALSE(state.micOn());
    EXPECT_EQ(micSpy.count(), 0);
}
