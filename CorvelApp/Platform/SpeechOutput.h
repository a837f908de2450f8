#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One voice the speech service offers.
struct SpeechVoice {
    QString name;     // as the service names it: "slt", "English (America)"
    QString language; // a language tag such as "en-US" (or "en" alone)
    bool operator==(const SpeechVoice&) const = default;
};

// How one utterance sounds. What it leaves empty stays as the last
// utterance had it.
struct SpeechStyle {
    double rate = 0;             // -1 slow to 1 fast, 0 normal
    std::optional<double> pitch; // -1 an octave down to 1 an octave up, 0 the voice's own
    QString voice;               // a name voices() lists; empty: the default voice of `language`
    QString language;            // used when `voice` is empty: that language's default voice
    bool operator==(const SpeechStyle&) const = default;
};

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
    // The voices installed here, in the service's order; none where nothing speaks.
    virtual QList<SpeechVoice> voices() = 0;
    // Speaks `text` in `style`, cutting off what is spoken.
    virtual void say(int tag, const QString& text, const SpeechStyle& style) = 0;
    // Stops at once; the current utterance reports its end.
    virtual void stop() = 0;

Q_SIGNALS:
    // The utterance ended, was cut off or could not be spoken.
    void ended(int tag);
};
