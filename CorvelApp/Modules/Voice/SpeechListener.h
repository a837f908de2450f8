#pragma once

#include "Base/Delays.h"
#include "Platform/SpeechRecognizer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Turns the microphone into text for the assistant: in `wake` mode it waits
// for the wake phrase (renewed every 50 seconds), in `command` mode it takes
// one request and ends it after a pause. It knows nothing of what words mean.
class SpeechListener : public QObject {
    Q_OBJECT
public:
    enum class Mode { off, wake, command };

    SpeechListener(SpeechRecognizer& recognizer, Delays& delays, QObject* parent = nullptr);
    ~SpeechListener() override;

    Mode mode() const { return m_mode; }

    // Starts listening in `wake` or `command` mode, replacing what runs.
    void begin(Mode mode);
    // Ends a request now; what was heard goes to `onFinal`. Nothing outside command mode.
    void finishNow();
    // Stops listening and closes the microphone.
    void stop();

    std::function<void()> onWake;
    std::function<void(const QString&)> onPartial;
    std::function<void(const QString&)> onFinal;
    std::function<void(double)> onLevel;
    std::function<void(const QString&)> onHeard;
    // Finds the wake phrase in a transcript and answers the command after it.
    std::function<std::optional<QString>(const QString&)> matcher;
    // The phrases the wake search looks for.
    std::function<QList<SpeechRecognizer::WakePhrase>()> wakePhrases;
    // A wake phrase is reported but never opens command mode (the wake test).
    bool testOnly = false;
    // The pause that ends a request once words were heard.
    double silencePause = 1.4;

    static constexpr double firstWordsWait = 7.0;
    static constexpr double renewal = 50.0;

private:
    void heardWake(const QString& phrase);
    void heardPartial(const QString& text);
    void heardFinal(const QString& text);
    void armSilence(bool first);
    void scheduleRenewal();
    void cancelTimers();

    SpeechRecognizer& m_recognizer;
    Delays& m_delays;
    Mode m_mode = Mode::off;
    QString m_command;
    bool m_finishing = false; // the recogniser was asked for the request's final text
    bool m_hearing = false;   // sound arrived since the microphone was last closed
    std::unique_ptr<Delays::Pending> m_silence;
    std::unique_ptr<Delays::Pending> m_renew;
};
