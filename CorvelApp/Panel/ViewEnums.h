/*
 * Mirrors the panel's C++ enumerations as capitalised, QML-registered enumerations with the same
 * integer values, and converts between them by casting. `same` goes through the source
 * enumeration's underlying integer, so a conversion is right only while both sides keep the same
 * values in the same order; the static_asserts at the end tie each QML enumerator to its C++ one
 * and stop the build when they drift. Views get kinds, pages and activity kinds through the `of`
 * overloads, and page choices from QML come back through `page`.
 */
#pragma once

#include "Base/CorvelPage.h"
#include "Panel/Presentation.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <type_traits>

// The panel's enumerations as the views see them. QML reaches only
// capitalised enumerators, so each mirrors a C++ enumeration of the panel
// value for value (checked below) and converts with a cast.

namespace PresentationKind {
// Q_NAMESPACE with Q_ENUM_NS gives the namespace a meta-object, and QML_ELEMENT exposes its
// enumeration to QML under the namespace's name.
Q_NAMESPACE
QML_ELEMENT
enum Value { Compact, Activity, Alert, Hub, Idle, Command, Voice, SignIn };
Q_ENUM_NS(Value)
} // namespace PresentationKind

namespace PanelChange {
Q_NAMESPACE
QML_ELEMENT
enum Value { Open, Collapse, Morph, Peek, Snappy };
Q_ENUM_NS(Value)
} // namespace PanelChange

namespace PanelPage {
Q_NAMESPACE
QML_ELEMENT
enum Value { Dashboard, Plan, Timer, Notes, Agents, Shelf, Media, Apps, System };
Q_ENUM_NS(Value)
} // namespace PanelPage

namespace ActivityKind {
// None takes -1 so that Audio starts at 0, like the values of CompactActivityKind.
Q_NAMESPACE
QML_ELEMENT
// None: no activity.
enum Value { None = -1, Audio, App, Charging, Meeting, Agent, Focus, Timer, Privacy, Media };
Q_ENUM_NS(Value)
} // namespace ActivityKind

namespace ViewEnums {

// Casts to the underlying integer, then to the target; no value is checked, so it rests on the
// asserts below.
template <typename To, typename From>
constexpr To same(From value)
{
    return static_cast<To>(static_cast<std::underlying_type_t<From>>(value));
}

constexpr PresentationKind::Value of(Presentation::Kind kind) { return same<PresentationKind::Value>(kind); }
constexpr PanelPage::Value of(CorvelPage page) { return same<PanelPage::Value>(page); }
constexpr ActivityKind::Value of(CompactActivityKind kind) { return same<ActivityKind::Value>(kind); }
// A missing kind maps to None (-1), which no C++ activity kind uses.
constexpr ActivityKind::Value of(const std::optional<CompactActivityKind>& kind)
{
    return kind ? of(*kind) : ActivityKind::None;
}
// The reverse of `of` for pages, by integer value.
constexpr CorvelPage page(PanelPage::Value page) { return static_cast<CorvelPage>(int(page)); }

// A reordering on either side fails the build here; an added enumerator needs its counterpart and
// an assert of its own.
static_assert(int(PresentationKind::Compact) == int(Presentation::Kind::compact));
static_assert(int(PresentationKind::Activity) == int(Presentation::Kind::activity));
static_assert(int(PresentationKind::Alert) == int(Presentation::Kind::alert));
static_assert(int(PresentationKind::Hub) == int(Presentation::Kind::hub));
static_assert(int(PresentationKind::Idle) == int(Presentation::Kind::idle));
static_assert(int(PresentationKind::Command) == int(Presentation::Kind::command));
static_assert(int(PresentationKind::Voice) == int(Presentation::Kind::voice));
static_assert(int(PresentationKind::SignIn) == int(Presentation::Kind::signIn));

// Pages, in the order of CorvelPage.
static_assert(int(PanelPage::Dashboard) == int(CorvelPage::dashboard));
static_assert(int(PanelPage::Plan) == int(CorvelPage::plan));
static_assert(int(PanelPage::Timer) == int(CorvelPage::timer));
static_assert(int(PanelPage::Notes) == int(CorvelPage::notes));
static_assert(int(PanelPage::Agents) == int(CorvelPage::agents));
static_assert(int(PanelPage::Shelf) == int(CorvelPage::shelf));
static_assert(int(PanelPage::Media) == int(CorvelPage::media));
static_assert(int(PanelPage::Apps) == int(CorvelPage::apps));
static_assert(int(PanelPage::System) == int(CorvelPage::system));

// Activity kinds; None has no C++ counterpart and is handled in `of` above.
static_assert(int(ActivityKind::Audio) == int(CompactActivityKind::audio));
static_assert(int(ActivityKind::App) == int(CompactActivityKind::app));
static_assert(int(ActivityKind::Charging) == int(CompactActivityKind::charging));
static_assert(int(ActivityKind::Meeting) == int(CompactActivityKind::meeting));
static_assert(int(ActivityKind::Agent) == int(CompactActivityKind::agent));
static_assert(int(ActivityKind::Focus) == int(CompactActivityKind::focus));
static_assert(int(ActivityKind::Timer) == int(CompactActivityKind::timer));
static_assert(int(ActivityKind::Privacy) == int(CompactActivityKind::privacy));
static_assert(int(ActivityKind::Media) == int(CompactActivityKind::media));

} // namespace ViewEnums
