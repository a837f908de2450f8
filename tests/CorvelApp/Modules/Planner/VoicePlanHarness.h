#pragma once

#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStore.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/VoicePlanLink.h"
#include "Modules/Planner/VoicePlanSession.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/EventStore.h"

#include "ManualDelays.h"
#include "PlannerHarness.h"
#include "VoiceFakes.h"

#include <QCoreApplication>
#include <QFuture>

#include <memory>

namespace corvel::test {

// A daily plan over the real planner, reminders (a demonstration store) and
// focus session on the harness's clock, with its voice session on a fake
// recogniser and speech output; without a client its assistant has no
// language model, so every AI job fails as switched off.
class VoicePlanHarness : public PlannerHarness {
public:
    DemoEventStore reminders;
    std::unique_ptr<PlannerStore> planner = open();
    std::unique_ptr<TasksState> tasks;
    std::unique_ptr<FocusSession> focus;
    std::unique_ptr<DailyPlanState> plan;
    FakeRecognizer recognizer;
    FakeOutput output;
    ManualDelays delays;
    std::unique_ptr<PlanAssistantPlanner> assistant;
    std::unique_ptr<VoicePlanSession> session;

    void build(AIClient* client = nullptr)
    {
        TasksState::Setup setup;
        setup.store = &reminders;
        setup.clock = [this] { return now; };
        setup.calendar = [] { return newYork(); };
        tasks = std::make_unique<TasksState>(setup);
        FocusSession::Environment environment;
        environment.clock = [this] { return now; };
        environment.calendar = newYork();
        environment.store = std::make_unique<FocusStore>(dir.path(), [this] { return now; });
        environment.readBook = [](const VersionedFile<FocusBook>& file) {
            return QtFuture::makeReadyFuture(FocusStore::readBook(file));
        };
        focus = std::make_unique<FocusSession>(std::move(environment));
        focus->waitForBook();
        plan = std::make_unique<DailyPlanState>(
            *planner, *tasks, *focus, std::make_unique<PlanStore>(dir.path() / "plans.json"),
            [this] { return now; }, [] { return newYork(); }, client);
        assistant = std::make_unique<PlanAssistantPlanner>(*plan);
        session = std::make_unique<VoicePlanSession>(
            VoicePlanSession::Services{recognizer, output, delays, *assistant, nullptr});
        session->allowed = [] { return true; };
        VoicePlanLink::bind(*plan, *session);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace corvel::test
