#pragma once

#include "Base/Defaults.h"
#include "Base/QueuedWrites.h"
#include "Modules/Focus/FocusSession.h"
#include "Platform/SessionEvents.h"

#include "ManualDelays.h"
#include "TempDir.h"
#include "TestCalendars.h"

#include <QPromise>
#include <QSignalSpy>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvel::test {

// A sound player that writes down what it was asked.
class FakeAmbient : public AmbientPlaying {
public:
    void play(AmbientSound sound, double volume) override
    {
        playing = sound;
        this->volume = volume;
        calls.push_back("play " + std::string(AmbientSounds::rawValue(sound)));
    }
    void stop() override
    {
        playing.reset();
        calls.push_back("stop");
    }

    std::optional<AmbientSound> playing;
    double volume = 0;
    std::vector<std::string> calls;
};

// A focus session on a hand-driven clock: timers are ManualDelays, the wall
// clock is their time plus `jumped` (time the machine spent asleep or the app
// spent closed, which no timer sees). Files go to a temporary support folder.
class FocusHarness {
public:
    using TimePoint = FocusSession::TimePoint;

    explicit FocusHarness(TimePoint start = est(2024, 3, 5, 9, 0)) : m_start(start) {}

    TimePoint now() const
    {
        return m_start + std::chrono::duration_cast<TimePoint::duration>(
                             std::chrono::duration<double>(delays.now() + jumped));
    }

    // A session over the support folder (or none); the old one, if any, is gone
    // first. Its book is read on a worker thread and has arrived on return,
    // unless `waitsForBook` is false or `holdBook` keeps it back until releaseBook().
    FocusSession& launch(bool withStore = true)
    {
        session.reset();
        FocusSession::Environment environment;
        environment.defaults = defaults.get();
        environment.clock = [this] { return now(); };
        environment.calendar = newYork();
        if (withStore) {
            environment.store = std::make_unique<FocusStore>(dir.path(), [this] { return now(); });
            store = environment.store.get();
        } else {
            store = nullptr;
        }
        auto player = std::make_unique<FakeAmbient>();
        ambient = player.get();
        environment.ambient = std::move(player);
        environment.sessionEvents = &events;
        environment.delays = &delays;
        if (holdBook) {
            environment.readBook = [this](const VersionedFile<FocusBook>& file) {
                heldFile.emplace(file);
                heldRead = std::make_unique<QPromise<FocusSession::BookRead>>();
                heldRead->start();
                return heldRead->future();
            };
        }
        session = std::make_unique<FocusSession>(std::move(environment));
        log.clear();
        wire(*session);
        if (waitsForBook && !holdBook)
            waitForBook();
        return *session;
    }

    // Waits, in the event loop, until the session's book has arrived; false when it never did.
    bool waitForBook()
    {
        if (!session || session->loaded())
            return true;
        QSignalSpy arrived(session.get(), &FocusSession::loadedChanged);
        return arrived.wait(30'000) && session->loaded();
    }

    // The held book is read now (on this thread) and handed over; it arrives through the event loop.
    bool releaseBook()
    {
        if (!heldRead || !heldFile)
            return false;
        heldRead->addResult(FocusStore::readBook(*heldFile));
        heldRead->finish();
        return waitForBook();
    }

    // Callbacks write one word each into `log`, in the order they are called.
    void wire(FocusSession& s)
    {
        s.onPhaseEnd = [this](FocusSession::Phase phase) { note("phaseEnd:" + phaseName(phase)); };
        s.onRecorded = [this](std::int64_t minutes) { note("recorded:" + std::to_string(minutes)); };
        s.onFocusEnded = [this](const FocusRecord& record, const std::vector<FocusAchievement>& badges) {
            std::string text = "ended:" + std::string(rawValue(record.outcome));
            for (const FocusAchievement& badge : badges)
                text += "+" + badge.id.toStdString();
            note(text);
        };
        s.onResumePrompt = [this](FocusSession::ResumeReason reason) {
            note(reason == FocusSession::ResumeReason::sleep ? "prompt:sleep" : "prompt:relaunch");
        };
        s.onTaskFocus = [this](const TaskRef&, std::int64_t seconds) {
            note("task:" + std::to_string(seconds));
        };
    }

    // Seconds pass with the app running: timers fire as they fall due.
    // Time passes for the session's timers; what it wrote meanwhile (off the GUI thread) is on disk after.
    void wait(double seconds)
    {
        delays.advance(seconds);
        if (store && session)
            store->flush();
    }
    // Wall-clock time that no timer sees.
    void jump(double seconds) { jumped += seconds; }
    // The machine sleeps for `seconds` and wakes.
    void sleep(double seconds)
    {
        events.setAsleep(true);
        jump(seconds);
        events.setAsleep(false);
    }
    // The app quits (saving its session, or not when it crashes), stays away, and starts again.
    FocusSession& relaunch(double awaySeconds, bool graceful = true)
    {
        if (graceful && session)
            session->persistNow();
        session.reset();
        jump(awaySeconds);
        FocusSession& s = launch();
        s.restoreRunning();
        return s;
    }

    void note(const std::string& word)
    {
        if (!log.empty())
            log += ' ';
        log += word;
    }

    static std::string phaseName(FocusSession::Phase phase)
    {
        switch (phase) {
        case FocusSession::Phase::idle:
            return "idle";
        case FocusSession::Phase::focus:
            return "focus";
        case FocusSession::Phase::shortBreak:
            return "shortBreak";
        case FocusSession::Phase::longBreak:
            return "longBreak";
        }
        return "?";
    }

    // The files, to be looked at: every write asked for so far (they are
    // made off the GUI thread) is on disk first.
    std::filesystem::path runningPath() const
    {
        QueuedWrites::waitForAll();
        return dir / "focus-running.json";
    }
    std::filesystem::path bookPath() const
    {
        QueuedWrites::waitForAll();
        return dir / "focus.json";
    }

    TempDir dir;
    ManualDelays delays;
    double jumped = 0;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    DemoSessionEvents events;
    FakeAmbient* ambient = nullptr;
    FocusStore* store = nullptr;
    std::unique_ptr<FocusSession> session;
    std::string log;
    bool waitsForBook = true;
    bool holdBook = false;
    std::optional<VersionedFile<FocusBook>> heldFile;
    std::unique_ptr<QPromise<FocusSession::BookRead>> heldRead;

private:
    TimePoint m_start;
};

} // namespace corvel::test
