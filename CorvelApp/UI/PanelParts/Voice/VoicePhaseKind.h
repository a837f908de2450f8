#pragma once

#include "Modules/Voice/VoiceState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The assistant's phases as the voice view sees them: QML reaches only
// capitalised enumerators, so this mirrors VoiceState::Phase value for value.
namespace VoicePhaseKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Off, Listening, Thinking, Working, Done, Error };
Q_ENUM_NS(Value)
} // namespace VoicePhaseKind

static_assert(int(VoicePhaseKind::Off) == int(VoiceState::Phase::off));
static_assert(int(VoicePhaseKind::Listening) == int(VoiceState::Phase::listening));
static_assert(int(VoicePhaseKind::Thinking) == int(VoiceState::Phase::thinking));
static_assert(int(VoicePhaseKind::Working) == int(VoiceState::Phase::working));
static_assert(int(VoicePhaseKind::Done) == int(VoiceState::Phase::done));
static_assert(int(VoicePhaseKind::Error) == int(VoiceState::Phase::error));
