#include "Platform/ScrollPhases.h"

GlobalInput::Phase ScrollPhases::step(Time now)
{
    // The gesture ends exactly when its pause is over, as end() has it.
    const bool continues = m_last && now - *m_last < pause;
    m_last = now;
    return continues ? GlobalInput::Phase::changed : GlobalInput::Phase::began;
}

std::optional<ScrollPhases::Time> ScrollPhases::endsAt() const
{
    if (!m_last)
        return std::nullopt;
    return *m_last + pause;
}

bool ScrollPhases::end(Time now)
{
    if (!m_last || now < *m_last + pause)
        return false;
    m_last.reset();
    return true;
}
