#pragma once

#include "CorvelModel.h"

#include "Account/AccountState.h"
#include "Agents/AgentsState.h"
#include "Apps/AppsState.h"
#include "Command/CommandState.h"
#include "Media/MediaState.h"
#include "Stats/StatsState.h"
#include "System/SystemState.h"
#include "Timer/TimerState.h"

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
