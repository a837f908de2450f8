#pragma once

#include "Panel/AudioMoment.h"
#include "Panel/CompactConfig.h"
#include "Base/CorvelPage.h"

#include "Modules/Apps/RunningApp.h"

#include <optional>
#include <string_view>
#include <variant>

// One live activity of the closed panel. Audio and app activities carry the
// moment they show; the others are plain kinds. Equal when the kind and the
// payload are equal (apps compare by process, name and active flag).
class CompactActivity {
public:
    using Kind = CompactActivityKind;

    static CompactActivity audio(AudioMoment moment)
    {
        return CompactActivity(Kind::audio, std::move(moment));
    }
    static CompactActivity app(RunningApp app) { return CompactActivity(Kind::app, std::move(app)); }
    static CompactActivity charging() { return CompactActivity(Kind::charging); }
    static CompactActivity meeting() { return CompactActivity(Kind::meeting); }
    static CompactActivity agent() { return CompactActivity(Kind::agent); }
    static CompactActivity focus() { return CompactActivity(Kind::focus); }
    static CompactActivity timer() { return CompactActivity(Kind::timer); }
    static CompactActivity privacy() { return CompactActivity(Kind::privacy); }
    static CompactActivity media() { return CompactActivity(Kind::media); }
    // The activity of a kind without payload; nothing for audio and app.
    static std::optional<CompactActivity> plain(Kind kind);

    Kind kind() const { return m_kind; }
    const AudioMoment* audioMoment() const { return std::get_if<AudioMoment>(&m_payload); }
    const RunningApp* runningApp() const { return std::get_if<RunningApp>(&m_payload); }

    // The wing source the activity stands for; nothing for privacy.
    std::optional<CompactSource> source() const;
    // Meeting, agent, focus, timer, privacy and media may sit in the side
    // bubble; moments never do.
    bool canBeSecondary() const;

    bool operator==(const CompactActivity&) const = default;

private:
    using Payload = std::variant<std::monostate, AudioMoment, RunningApp>;

    explicit CompactActivity(Kind kind, Payload payload = {}) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    Payload m_payload;
};

// The kind's case name.
std::string_view rawValue(CompactActivityKind kind);
std::optional<CompactActivityKind> compactActivityKindFromRaw(std::string_view raw);
