/*
 * A silent player: add counts every attempt and, unless refusing, keeps each existing regular
 * file, returning its 1-based position as id; play records that id's file.
 */
#include "Platform/SilentSoundPlayer.h"

std::optional<std::uint32_t> SilentSoundPlayer::add(const std::filesystem::path& file)
{
    ++m_attempts;
    std::error_code ec;
    if (m_refusing || !std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    m_added.push_back(file);
    return static_cast<std::uint32_t>(m_added.size());
}

void SilentSoundPlayer::play(std::uint32_t id)
{
    if (id == 0 || id > m_added.size())
        return;
    m_played.push_back(m_added[id - 1]);
}
