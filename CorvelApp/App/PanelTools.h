#pragma once

#include "Panel/CorvelModel.h"

#include "Modules/Account/AccountState.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Command/CommandState.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Stats/StatsState.h"
#include "Modules/System/SystemState.h"
#include "Modules/Timer/TimerState.h"

// The panel tools the model follows, made and owned together by whoever makes
// the model, so they outlive it.
struct PanelTools {
    explicit PanelTools(AccountState::Mode accountMode = AccountState::Mode::live()) : account(accountMode) {}

    CorvelModel::Tools tools() { return {media, system, agents, apps, stats, timer, command, account}; }

    MediaState media;
    SystemState system;
    AgentsState agents;
    AppsState apps;
    StatsState stats;
    TimerState timer;
    CommandState command;
    AccountState account;
};
