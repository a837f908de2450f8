#include "Modules/Features.h"

#include "Modules/Command/CommandBindings.h"

namespace {

std::optional<std::filesystem::path> planFile(const Features::Environment& environment)
{
    if (!environment.keepsFiles)
        return std::nullopt;
    return environment.supportDirectory / "plans.json";
}

} // namespace

Features::Features(const Environment& environment, QObject* parent)
    : QObject(parent), m_keepsFiles(environment.keepsFiles), m_account(environment.accountMode), m_hub(m_apps),
      m_privacy(environment.captureDevices), m_notes(environment.supportDirectory / "notes.json"),
      m_planner(environment.supportDirectory / "planner.json"),
      m_pemble(environment.supportDirectory / "pemble", environment.startsAssistant),
      m_plan(m_planner, m_tasks, m_focus, planFile(environment))
{
    bindCommands(*this, environment.launcher);
    m_hub.setLauncher(environment.launcher);
    // Running windows are told apart by the installed applications they belong to.
    connect(&m_hub.catalog(), &AppCatalog::appsChanged, &m_apps, [this] {
        QList<RunningApps::KnownApp> known;
        for (const CatalogApp& app : m_hub.catalog().apps()) {
            if (app.bundleID && app.entry)
                known.push_back({*app.bundleID, app.name, QString::fromStdString(app.entry->startupWMClass)});
        }
        m_apps.setKnownApps(known);
    });
}

Features::~Features() = default;
