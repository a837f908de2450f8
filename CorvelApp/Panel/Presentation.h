#pragma once

#include "Panel/CompactActivity.h"
#include "Base/CorvelPage.h"

#include <QMetaType>
#include <QUuid>

#include <optional>
#include <vector>

// What the panel shows: exactly one of these at a time. Equal when the case
// and the payload are equal.
class Presentation {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT FINAL)
    Q_PROPERTY(int page READ pageValue CONSTANT FINAL)
    Q_PROPERTY(QUuid alertID READ alertValue CONSTANT FINAL)
public:
    enum class Kind { compact, activity, alert, hub, idle, command, voice, signIn };
    Q_ENUM(Kind)

    // The closed panel; `first` is the first live activity.
    static Presentation compact(CompactActivity first)
    {
        return Presentation(Kind::compact, std::move(first));
    }
    // One live activity opened in place.
    static Presentation activity(CompactActivity activity)
    {
        return Presentation(Kind::activity, std::move(activity));
    }
    // The banner of the queued alert with this identifier.
    static Presentation alert(QUuid id);
    static Presentation hub(CorvelPage page);
    static Presentation idle() { return Presentation(Kind::idle); }
    static Presentation command() { return Presentation(Kind::command); }
    static Presentation voice() { return Presentation(Kind::voice); }
    static Presentation signIn() { return Presentation(Kind::signIn); }

    Presentation() : Presentation(Kind::idle) {}

    Kind kind() const { return m_kind; }
    // The payload of compact and activity.
    const std::optional<CompactActivity>& compactActivity() const { return m_activity; }
    std::optional<QUuid> alertID() const;
    std::optional<CorvelPage> page() const;

    bool operator==(const Presentation&) const = default;

private:
    explicit Presentation(Kind kind, std::optional<CompactActivity> activity = std::nullopt)
        : m_kind(kind), m_activity(std::move(activity))
    {}

    // Raw page for views; -1 outside the hub.
    int pageValue() const { return m_page ? static_cast<int>(*m_page) : -1; }
    // Null outside an alert.
    QUuid alertValue() const { return m_alert.value_or(QUuid()); }

    Kind m_kind;
    std::optional<CompactActivity> m_activity;
    std::optional<QUuid> m_alert;
    std::optional<CorvelPage> m_page;
};

// What the user asked to open.
struct UserIntent {
    enum class Kind { none, hub, activity };

    Kind kind = Kind::none;
    std::optional<CompactActivity> activity; // set for Kind::activity

    static UserIntent none() { return {}; }
    static UserIntent hub() { return {Kind::hub, std::nullopt}; }
    static UserIntent open(CompactActivity activity) { return {Kind::activity, std::move(activity)}; }

    bool operator==(const UserIntent&) const = default;
};

// Everything the presentation rule looks at.
struct PresentationInput {
    bool needsSignIn = false;
    bool commandOpen = false;
    bool voiceActive = false;
    bool voiceWaitsForDisk = false; // the assistant is only waiting for a save to reach a slow disk
    UserIntent intent;
    std::optional<QUuid> alertHead;
    std::vector<CompactActivity> live;
    CorvelPage page = CorvelPage::dashboard;
};

namespace PresentationResolver {

// Pure: sign-in (only when the user asked for something), then the palette,
// the voice assistant (unless it only waits for a slow disk while an alert
// waits: the alert), the hub, an opened live activity, the alert at the head
// of the queue, nothing, and last the closed panel's first activity.
Presentation resolve(const PresentationInput& input);

// A banner that had the panel for less than this many seconds has not been seen.
inline constexpr double seenAfter = 1.0;

// Pure: the alert whose banner is over as the panel goes from `before` to
// `after`. It is the alert shown in the assistant's place while the assistant
// only waited for the disk (`voiceWasActive`), once the assistant takes the
// panel back, if it had the panel for `shownSeconds`, at least seenAfter. The
// user has seen it, so it is not shown again when the assistant closes. One
// that came only just before the assistant's answer has not been seen and waits.
std::optional<QUuid> seenAlert(const Presentation& before, bool voiceWasActive, double shownSeconds,
                               const Presentation& after);

} // namespace PresentationResolver
