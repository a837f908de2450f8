#include "Platform/QtSpeechOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>

#include <algorithm>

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

const std::vector<QtSpeechOutput::Known>& QtSpeechOutput::known()
{
    if (m_known)
        return *m_known;
    // The engine lists the voices of its current language only: each
    // language is visited in turn, then the one it had is restored.
    std::vector<Known> all;
    const QLocale locale = m_speech->locale();
    const QVoice voice = m_speech->voice();
    for (const QLocale& language : m_speech->availableLocales()) {
        m_speech->setLocale(language);
        for (const QVoice& offered : m_speech->availableVoices()) {
            const bool seen = std::any_of(all.begin(), all.end(),
                                          [&](const Known& k) { return k.voice.name == offered.name(); });
            if (!seen)
                all.push_back({{offered.name(), offered.locale().name().replace(QLatin1Char('_'), QLatin1Char('-'))},
                               offered.locale(),
                               offered});
        }
    }
    m_speech->setLocale(locale);
    if (!voice.name().isEmpty())
        m_speech->setVoice(voice);
    m_known = std::move(all);
    return *m_known;
}

QList<SpeechVoice> QtSpeechOutput::voices()
{
    QList<SpeechVoice> list;
    for (const Known& k : known())
        list.append(k.voice);
    return list;
}

QString QtSpeechOutput::currentVoice() const
{
    return m_speech->voice().name();
}

void QtSpeechOutput::applyVoice(const SpeechStyle& style)
{
    // A named voice, else the default voice of the language asked for; each
    // is set only when it differs (changing the language is slow on some engines).
    for (const Known& k : known()) {
        if (style.voice.isEmpty() || k.voice.name != style.voice)
            continue;
        if (m_speech->locale() != k.locale)
            m_speech->setLocale(k.locale);
        if (m_speech->voice() != k.engineVoice)
            m_speech->setVoice(k.engineVoice);
        return;
    }
    if (style.language.isEmpty())
        return;
    const QLocale asked(QString(style.language).replace(QLatin1Char('-'), QLatin1Char('_')));
    if (m_speech->locale() != asked && m_speech->availableLocales().contains(asked))
        m_speech->setLocale(asked);
}

void QtSpeechOutput::say(int tag, const QString& text, const SpeechStyle& style)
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
    if (!m_spoken || m_engine != QLatin1String("flite")) {
        applyVoice(style);
        if (style.pitch)
            m_speech->setPitch(std::clamp(*style.pitch, -1.0, 1.0));
    }
    m_spoken = true;
    m_speech->setRate(std::clamp(style.rate, -1.0, 1.0));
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
