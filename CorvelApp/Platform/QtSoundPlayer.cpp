#include "Platform/QtSoundPlayer.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

std::optional<std::uint32_t> QtSoundPlayer::add(const std::filesystem::path& file)
{
    const QString path = QString::fromStdString(file.string());
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    if (QMediaDevices::audioOutputs().isEmpty())
        return std::nullopt;
    // The effect decodes the file in the background; a damaged file ends in
    // an error status and then plays nothing.
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(path));
    m_effects.push_back(std::move(effect));
    return static_cast<std::uint32_t>(m_effects.size());
}

void QtSoundPlayer::play(std::uint32_t id)
{
    if (id == 0 || id > m_effects.size())
        return;
    QSoundEffect& effect = *m_effects[id - 1];
    if (effect.status() == QSoundEffect::Error)
        return;
    effect.play();
}
