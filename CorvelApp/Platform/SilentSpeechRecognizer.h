#pragma once

#include "Platform/SpeechRecognizer.h"

// The recogniser where no speech model or microphone is available: it hears
// nothing; a request ends at once, empty, after saying why.
class SilentSpeechRecognizer final : public SpeechRecognizer {
    Q_OBJECT
public:
    explicit SilentSpeechRecognizer(QString reason, QObject* parent = nullptr);

    bool available() const override { return false; }
    bool hasMicrophone() const override { return false; }
    bool knows(const QString&) const override { return false; }
    void addWord(const QString&, const QString&) override {}
    void listenForWake(const QList<WakePhrase>&) override;
    void listenForCommand() override;
    void finishCommand() override {}
    void stop() override {}

private:
    QString m_reason;
};
