#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Speech to text for the assistant: a keyphrase search for the wake phrase and
// a general search for requests, on the microphone. Results arrive as signals
// on the owner's thread; nothing here blocks it.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    // One wake phrase ("hey pemble") and how readily it is taken.
    struct WakePhrase {
        QString words;
        double threshold = 1e-25;
        bool operator==(const WakePhrase&) const = default;
    };

    using QObject::QObject;
    ~SpeechRecognizer() override = default;

    // Whether recognition can run here at all (the model is installed).
    virtual bool available() const = 0;
    // Whether a capture device is there to listen with.
    virtual bool hasMicrophone() const = 0;
    // Whether the dictionary knows the word; the owner adds a pronunciation otherwise.
    virtual bool knows(const QString& word) const = 0;
    // Adds a word with its phones in the recogniser's phone set.
    virtual void addWord(const QString& word, const QString& phones) = 0;

    // Starts (or restarts) listening for the phrases; `wake` when one is heard.
    virtual void listenForWake(const QList<WakePhrase>& phrases) = 0;
    // Starts taking a request (after a wake phrase, from where it ended);
    // `partial` as the words come, `finished` after `finishCommand`.
    virtual void listenForCommand() = 0;
    // Ends the request: `finished` with what was heard (possibly empty).
    virtual void finishCommand() = 0;
    // Stops listening and closes the microphone.
    virtual void stop() = 0;

Q_SIGNALS:
    void wake(const QString& phrase);
    void partial(const QString& text);
    void finished(const QString& text);
    // The microphone level, 0 to 1.
    void level(double value);
    // The microphone or the model could not be used ("No microphone").
    void failed(const QString& reason);
};
