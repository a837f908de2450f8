#pragma once

#include <CorvelCore/AgentSession.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The design kit's view options as QML enumerations (QML reaches only
// capitalised enumerators).

// A coding agent's status; the same values as corvel::AgentStatus, None for no status.
namespace QmlAgentStatus {
Q_NAMESPACE
QML_NAMED_ELEMENT(AgentStatus)
enum Value { None = -1, Idle, Working, NeedsInput, Done };
Q_ENUM_NS(Value)

constexpr Value of(std::optional<corvel::AgentStatus> status)
{
    return status ? static_cast<Value>(static_cast<int>(*status)) : None;
}
constexpr std::optional<corvel::AgentStatus> status(Value value)
{
    if (value < Idle || value > Done)
        return std::nullopt;
    return static_cast<corvel::AgentStatus>(static_cast<int>(value));
}

static_assert(int(Idle) == int(corvel::AgentStatus::idle) && int(Working) == int(corvel::AgentStatus::working) &&
              int(NeedsInput) == int(corvel::AgentStatus::needsInput) && int(Done) == int(corvel::AgentStatus::done));
} // namespace QmlAgentStatus

// What a focus-tree glyph draws: the growing tree in the focus phase, the
// resting one otherwise.
namespace FocusPhase {
Q_NAMESPACE
QML_ELEMENT
enum Value { Idle, Focus, ShortBreak, LongBreak };
Q_ENUM_NS(Value)
} // namespace FocusPhase

// What fills a logo disc.
namespace DiscKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Artwork, AppIcon, Brand };
Q_ENUM_NS(Value)
} // namespace DiscKind

// The outline of a glass surface.
namespace GlassShape {
Q_NAMESPACE
QML_ELEMENT
enum Value { Capsule, Circle, Rounded };
Q_ENUM_NS(Value)
} // namespace GlassShape

// How content comes and goes: the content transition, or the exit one.
namespace PresenceStyle {
Q_NAMESPACE
QML_ELEMENT
enum Value { Content, Exit };
Q_ENUM_NS(Value)
} // namespace PresenceStyle
