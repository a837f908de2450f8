#include "Platform/QtSpeechOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>

std::unique_ptr<QtSpeechOutput> QtSpeechOutput::make(QObject* parent)
{
    // Qt's flite engine crashes when it has no audio output to write to, and
    // without one nothing could be heard anyway.
    if (QMediaDevices::audioOutputs().isEmpty())
        return nullptr;
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const QString& engine : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
        if (!engines.contains(engine))
            continue;
        auto speech = std::make_unique<QTextToSpeech>(engine);
        // speech-dispatcher's plugin loads without a running daemon and then fails.
        if (speech->state() == QTextToSpeech::Error)
            continue;
        return std::unique_ptr<QtSpeechOutput>(new QtSpeechOutput(std::move(speech), engine, parent));
    }
    return nullptr;
}

QtSpeechOutput::QtSpeechOutput(std::unique_ptr<QTextToSpeech> speech, QString engine, QObject* parent)
    : SpeechOutput(parent), m_speech(std::move(speech)), m_engine(std::move(engine))
{
    connect(m_speech.get(), &QTextToSpeech::stateChanged, this, &QtSpeechOutput::stateChanged);
}

QtSpeechOutput::~QtSpeechOutput() = default;

void QtSpeechOutput::say(int tag, const QString& text, double rate)
{
    const int cut = m_tag;
    const bool wasWaiting = m_waiting;
    m_tag = tag;
    m_waiting = true;
    m_started = false;
    m_speech->stop();
    // The cut-off utterance is over now; its own late report is not waited for.
    if (wasWaiting && cut != tag)
        Q_EMIT ended(cut);
    m_speech->setRate(std::clamp(rate, -1.0, 1.0));
    m_speech->say(text);
    if (m_speech->state() == QTextToSpeech::Error) {
        m_waiting = false;
        Q_EMIT ended(tag);
    }
}

void QtSpeechOutput::stop()
{
    m_speech->stop();
    if (m_waiting) {
        m_waiting = false;
        Q_EMIT ended(m_tag);
    }
}

void QtSpeechOutput::stateChanged()
{
    switch (m_speech->state()) {
    case QTextToSpeech::Speaking:
        m_started = true;
        break;
    case QTextToSpeech::Ready:
        // A Ready before the new utterance started speaking is the stop of the old one.
        if (m_waiting && m_started) {
            m_waiting = false;
            Q_EMIT ended(m_tag);
        }
        break;
    case QTextToSpeech::Error:
        if (m_waiting) {
            m_waiting = false;
            Q_EMIT ended(m_tag);
        }
        break;
    case QTextToSpeech::Paused:
        break;
    }
}
