#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>

class FocusSession;
class PlannerStore;
class TasksState;

// Today's plan. Fields only for now: planning, review and their prompts come
// with the planner feature.
class DailyPlanState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged FINAL)
public:
    enum class Mode { none, planning, review, choose, voice };
    Q_ENUM(Mode)

    // `planFile` is "plans.json" in the support folder, none when this run keeps no files.
    DailyPlanState(PlannerStore& planner, TasksState& tasks, FocusSession& focus,
                   std::optional<std::filesystem::path> planFile, QObject* parent = nullptr)
        : QObject(parent), m_planner(planner), m_tasks(tasks), m_focus(focus), m_planFile(std::move(planFile))
    {
    }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode)
    {
        if (assignIfChanged(m_mode, mode))
            Q_EMIT modeChanged();
    }

    const std::optional<std::filesystem::path>& planFile() const { return m_planFile; }
    PlannerStore& planner() const { return m_planner; }
    TasksState& tasks() const { return m_tasks; }
    FocusSession& focus() const { return m_focus; }

Q_SIGNALS:
    void modeChanged();

private:
    PlannerStore& m_planner;
    TasksState& m_tasks;
    FocusSession& m_focus;
    std::optional<std::filesystem::path> m_planFile;
    Mode m_mode = Mode::none;
};
