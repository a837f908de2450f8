#include "Modules/Features.h"

#include "Base/Defaults.h"

namespace {

std::optional<std::filesystem::path> planFile(const Features::Environment& environment)
{
    if (!environment.keepsFiles)
        return std::nullopt;
    return environment.supportDirectory / "plans.json";
}

Defaults& defaultsOf(const Features::Environment& environment, std::unique_ptr<Defaults>& own)
{
    if (environment.defaults)
        return *environment.defaults;
    if (!own)
        own.reset(Defaults::inMemory());
    return *own;
}

TimerState::Setup timerSetup(const Features::Environment& environment)
{
    TimerState::Setup setup;
    setup.session = environment.session;
    if (SoundKit* sounds = environment.sounds)
        setup.cue = [sounds] { sounds->play(SoundKit::Cue::success); };
    return setup;
}

ShelfState::Setup shelfSetup(const Features::Environment& environment, Defaults& defaults)
{
    ShelfState::Setup setup;
    setup.defaults = &defaults;
    setup.supportDirectory = environment.supportDirectory;
    if (SoundKit* sounds = environment.sounds)
        setup.cue = [sounds](SoundKit::Cue cue) { sounds->play(cue); };
    return setup;
}

ClipboardState::Setup clipboardSetup(const Features::Environment& environment, Defaults& defaults)
{
    ClipboardState::Setup setup;
    setup.defaults = &defaults;
    setup.pasteboard = environment.pasteboard;
    setup.keys = environment.pasteKeys;
    setup.powerGate = environment.powerGate;
    return setup;
}

WeatherState::Setup weatherSetup(const Features::Environment& environment, Defaults& defaults)
{
    WeatherState::Setup setup;
    setup.defaults = &defaults;
    setup.location = environment.location;
    return setup;
}

} // namespace

Features::Features(const Environment& environment, QObject* parent)
    : QObject(parent), m_keepsFiles(environment.keepsFiles), m_account(environment.accountMode),
      m_timer(timerSetup(environment)),
      m_shelf(shelfSetup(environment, defaultsOf(environment, m_ownDefaults))),
      m_clipboard(clipboardSetup(environment, defaultsOf(environment, m_ownDefaults))),
      m_privacy(environment.captureDevices),
      m_weather(weatherSetup(environment, defaultsOf(environment, m_ownDefaults))),
      m_notes(environment.supportDirectory / "notes.json"),
      m_planner(environment.supportDirectory / "planner.json"),
      m_pemble(environment.supportDirectory / "pemble", environment.startsAssistant),
      m_plan(m_planner, m_tasks, m_focus, planFile(environment))
{}

Features::~Features() = default;
