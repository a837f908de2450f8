/*
 * Maps closed-panel activities to the wing source and side-bubble eligibility of their kind, and
 * converts kinds to and from text. Both conversions go through kindNames, indexed by the kind's
 * underlying value.
 */
#include "Panel/CompactActivity.h"

#include <array>

namespace {

// Indexed by CompactActivityKind's underlying value and cast back from an index, so the entries
// must follow the enum's declaration order, one name per kind.
constexpr std::array<std::string_view, 9> kindNames{"audio", "app",   "charging", "meeting", "agent",
                                                    "focus", "timer", "privacy",  "media"};

} // namespace

std::optional<CompactActivity> CompactActivity::plain(Kind kind)
{
    // Audio and app activities need a moment or a running app as payload, so they cannot be built
    // from the kind alone.
    if (kind == Kind::audio || kind == Kind::app)
        return std::nullopt;
    return CompactActivity(kind);
}

std::optional<CompactSource> CompactActivity::source() const
{
    switch (m_kind) {
    case Kind::audio:
    case Kind::charging:
        return CompactSource::battery;
    case Kind::app:
        return CompactSource::app;
    case Kind::meeting:
        return CompactSource::event;
    case Kind::agent:
        return CompactSource::agents;
    case Kind::focus:
        return CompactSource::focus;
    case Kind::timer:
        return CompactSource::timer;
    case Kind::media:
        return CompactSource::music;
    case Kind::privacy:
        break;
    }
    return std::nullopt;
}

bool CompactActivity::canBeSecondary() const
{
    switch (m_kind) {
    case Kind::meeting:
    case Kind::agent:
    case Kind::focus:
    case Kind::timer:
    case Kind::privacy:
    case Kind::media:
        return true;
    case Kind::audio:
    case Kind::app:
    case Kind::charging:
        break;
    }
    return false;
}

std::string_view rawValue(CompactActivityKind kind)
{
    return kindNames[static_cast<std::size_t>(kind)];
}

std::optional<CompactActivityKind> compactActivityKindFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < kindNames.size(); ++i)
        if (kindNames[i] == raw)
            return static_cast<CompactActivityKind>(i);
    return std::nullopt;
}
