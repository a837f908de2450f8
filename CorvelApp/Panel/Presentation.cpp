#include "Panel/Presentation.h"

#include <algorithm>

Presentation Presentation::alert(QUuid id)
{
    Presentation presentation(Kind::alert);
    presentation.m_alert = id;
    return presentation;
}

Presentation Presentation::hub(CorvelPage page)
{
    Presentation presentation(Kind::hub);
    presentation.m_page = page;
    return presentation;
}

std::optional<QUuid> Presentation::alertID() const
{
    return m_alert;
}

std::optional<CorvelPage> Presentation::page() const
{
    return m_page;
}

namespace PresentationResolver {

Presentation resolve(const PresentationInput& input)
{
    // A signed-out user still gets every local page: the sign-in is offered,
    // never required, so needsSignIn does not take the panel over.
    if (input.commandOpen)
        return Presentation::command();
    if (input.voiceActive) {
        // An answer waiting for a slow disk holds nothing to look at, while
        // an agent may be waiting for the user: the banner shows meanwhile,
        // and the assistant comes back with the outcome.
        if (input.voiceWaitsForDisk && input.alertHead)
            return Presentation::alert(*input.alertHead);
        return Presentation::voice();
    }
    if (input.intent.kind == UserIntent::Kind::hub)
        return Presentation::hub(input.page);
    if (input.intent.kind == UserIntent::Kind::activity && input.intent.activity &&
        std::find(input.live.begin(), input.live.end(), *input.intent.activity) != input.live.end())
        return Presentation::activity(*input.intent.activity);
    if (input.alertHead)
        return Presentation::alert(*input.alertHead);
    if (input.live.empty())
        return Presentation::idle();
    return Presentation::compact(input.live.front());
}

std::optional<QUuid> seenAlert(const Presentation& before, bool voiceWasActive, double shownSeconds,
                               const Presentation& after)
{
    // Only the wait for the disk lets a banner show while the assistant is
    // active, so the voice taking over from it is the assistant coming back.
    if (!voiceWasActive || after.kind() != Presentation::Kind::voice || shownSeconds < seenAfter)
        return std::nullopt;
    return before.alertID();
}

} // namespace PresentationResolver
