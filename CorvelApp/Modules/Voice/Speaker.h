#pragma once

#include "Modules/Voice/SpeakingVoice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SpeechOutput;
class PembleSettings;

// Speaks the assistant's answers in the persona's voice (the one chosen in
// "pemble.voice" when it is installed, else the best English one, picked
// once) at the persona's speed and a slightly raised pitch, and tells its
// owner when speech starts and ends. Each utterance is tagged: the end of one that
// was cut off never ends the speaking of the one that replaced it.
class Speaker : public QObject {
    Q_OBJECT
public:
    // `quiet`: replies are not spoken this run ("voice.quiet").
    Speaker(SpeechOutput& output, const PembleSettings& settings, bool quiet, QObject* parent = nullptr);

    bool speaking() const { return m_speaking; }
    bool quiet() const { return m_quiet; }

    // Speaks `text`, cutting off what is being spoken.
    void say(const QString& text);
    // Stops at once when speaking; the end arrives as for any utterance.
    void stop();
    // The voice the next reply is spoken in.
    SpeakingVoice::Choice voice();

    std::function<void()> onStart;
    std::function<void()> onFinish;

private:
    void ended(int tag);

    SpeechOutput& m_output;
    const PembleSettings& m_settings;
    bool m_quiet;
    bool m_speaking = false;
    int m_tag = 0;
    // The installed voices and the default among them, read on first use.
    std::optional<QList<SpeechVoice>> m_voices;
    SpeakingVoice::Choice m_default;
};
