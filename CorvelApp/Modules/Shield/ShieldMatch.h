#pragma once

#include "Modules/Shield/ShieldBook.h"

#include <CorvelCore/Calendar.h>

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The pure rules of blocking: which lists apply at a moment, whether an app or
// an address is blocked by them, what host a typed site stands for, and a
// schedule in words. The clock, the calendar and the lists are passed in.
namespace ShieldMatch {

// The list that blocked, or none for "allowed".
struct Verdict {
    std::optional<ShieldRule> rule;

    bool blocked() const { return rule.has_value(); }
    static Verdict allow() { return {}; }
    static Verdict block(const ShieldRule& rule) { return {rule}; }
};

// Never blocked, whatever the lists say: the desktop's file managers and
// settings apps (compared exactly, by desktop-entry id).
const QSet<QString>& alwaysAllowed();

// The lists in force at `at`, in book order, each once: the deep-focus list
// while deep focus or block-now is on (whatever its schedule and enabled
// flag), and every enabled list whose schedule is open.
std::vector<ShieldRule> activeRules(const ShieldBook& book, bool deepActive, corvel::SysTime at,
                                    const corvel::Calendar& calendar);

// Whether `rule`'s schedule is open at `at` (false without one or when disabled).
bool scheduleOpen(const ShieldRule& rule, corvel::SysTime at, const corvel::Calendar& calendar);

// Whether the lists block the app `bundle`; `own` is this app's own id.
Verdict appVerdict(const std::optional<QString>& bundle, const std::optional<QString>& own,
                   const std::vector<ShieldRule>& rules);
// Whether the lists block the browser address.
Verdict siteVerdict(const std::optional<QString>& address, const std::vector<ShieldRule>& rules);

// The bare lower-case host a site entry or an address stands for ("www."
// dropped once); none when it is no usable site ("about:blank", no dot,
// a space inside).
std::optional<QString> normalizeSite(const QString& text);

// At least one list names a site (as typed, not normalised).
bool hasSiteRules(const std::vector<ShieldRule>& rules);

// "Weekdays 09:00 to 17:00", "Mon, Wed, Fri 22:00 to 07:00".
QString describe(const ShieldSchedule& schedule);

} // namespace ShieldMatch
