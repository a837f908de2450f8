#include "Modules/Media/MediaState.h"

#include "Base/PanelColors.h"
#include "Base/Published.h"

MediaState::MediaState(QObject* parent) : QObject(parent), m_accent(PanelColors::pink()) {}

void MediaState::loadDemo(const std::optional<QString>& title)
{
    setTitle(title.value_or(QStringLiteral("Weightless")));
    setArtist(QStringLiteral("Marconi Union"));
    setAccent(PanelColors::pink());
    setPlaying(true);
}

void MediaState::setTitle(const QString& title)
{
    if (assignIfChanged(m_title, title))
        Q_EMIT titleChanged();
}

void MediaState::setArtist(const QString& artist)
{
    if (assignIfChanged(m_artist, artist))
        Q_EMIT artistChanged();
}

void MediaState::setPlaying(bool playing)
{
    if (assignIfChanged(m_playing, playing))
        Q_EMIT isPlayingChanged();
}

void MediaState::setAccent(const QColor& accent)
{
    if (assignIfChanged(m_accent, accent))
        Q_EMIT accentChanged();
}
