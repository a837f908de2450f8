#pragma once

#include <QObject>
#include <QString>

// Speaks text aloud. Each utterance carries the caller's tag and its end is
// reported with that tag, so the end of a cut-off utterance is never taken for
// the end of the one that replaced it.
class SpeechOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechOutput() override = default;

    // Whether anything can be heard here.
    virtual bool available() const = 0;
    // Speaks `text` at `rate` (-1 slow to 1 fast, 0 normal), cutting off what is spoken.
    virtual void say(int tag, const QString& text, double rate) = 0;
    // Stops at once; the current utterance reports its end.
    virtual void stop() = 0;

Q_SIGNALS:
    // The utterance ended, was cut off or could not be spoken.
    void ended(int tag);
};
