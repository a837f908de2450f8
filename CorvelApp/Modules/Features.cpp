#include "Modules/Features.h"

namespace {

std::optional<std::filesystem::path> planFile(const Features::Environment& environment)
{
    if (!environment.keepsFiles)
        return std::nullopt;
    return environment.supportDirectory / "plans.json";
}

} // namespace

Features::Features(const Environment& environment, QObject* parent)
    : QObject(parent), m_keepsFiles(environment.keepsFiles), m_account(environment.accountMode),
      m_privacy(environment.captureDevices), m_notes(environment.supportDirectory / "notes.json"),
      m_planner(environment.supportDirectory / "planner.json"),
      m_pemble(environment.supportDirectory / "pemble", environment.startsAssistant),
      m_plan(m_planner, m_tasks, m_focus, planFile(environment))
{}

Features::~Features() = default;
