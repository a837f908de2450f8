#include "Platform/SilentSpeechRecognizer.h"

#include <QTimer>

SilentSpeechRecognizer::SilentSpeechRecognizer(QString reason, QObject* parent)
    : SpeechRecognizer(parent), m_reason(std::move(reason))
{}

void SilentSpeechRecognizer::listenForWake(const QList<WakePhrase>&)
{
    QTimer::singleShot(0, this, [this] { Q_EMIT failed(m_reason); });
}

void SilentSpeechRecognizer::listenForCommand()
{
    // Queued, like a real recogniser's answer, so the owner is out of its call.
    QTimer::singleShot(0, this, [this] {
        Q_EMIT failed(m_reason);
        Q_EMIT finished(QString());
    });
}
