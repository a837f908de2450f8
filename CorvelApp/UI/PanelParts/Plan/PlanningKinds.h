#pragma once

#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/VoicePlanSession.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The daily plan's modes and the voice session's phases as the planning views
// see them: QML reaches only capitalised enumerators, so these mirror the
// states' enumerations value for value.
namespace PlanModeKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { None, Planning, Review, Choose, Voice };
Q_ENUM_NS(Value)
} // namespace PlanModeKind

namespace VoicePlanKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Failed, Idle, NeedsPermission, Listening, Thinking, Confirm };
Q_ENUM_NS(Value)
} // namespace VoicePlanKind

static_assert(int(PlanModeKind::None) == int(DailyPlanState::Mode::none));
static_assert(int(PlanModeKind::Planning) == int(DailyPlanState::Mode::planning));
static_assert(int(PlanModeKind::Review) == int(DailyPlanState::Mode::review));
static_assert(int(PlanModeKind::Choose) == int(DailyPlanState::Mode::choose));
static_assert(int(PlanModeKind::Voice) == int(DailyPlanState::Mode::voice));
static_assert(int(VoicePlanKind::Failed) == int(VoicePlanSession::Phase::failed));
static_assert(int(VoicePlanKind::Idle) == int(VoicePlanSession::Phase::idle));
static_assert(int(VoicePlanKind::NeedsPermission) == int(VoicePlanSession::Phase::needsPermission));
static_assert(int(VoicePlanKind::Listening) == int(VoicePlanSession::Phase::listening));
static_assert(int(VoicePlanKind::Thinking) == int(VoicePlanSession::Phase::thinking));
static_assert(int(VoicePlanKind::Confirm) == int(VoicePlanSession::Phase::confirm));
