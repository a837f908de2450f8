#pragma once

#include "Platform/SpeechOutput.h"
#include "Platform/SpeechRecognizer.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace corvel::test {

// A recogniser the test speaks through: it records what it was asked and the
// test emits what it "hears".
class FakeRecognizer final : public SpeechRecognizer {
public:
    bool available() const override { return true; }
    bool hasMicrophone() const override { return true; }
    bool knows(const QString&) const override { return true; }
    void addWord(const QString&, const QString&) override {}
    void listenForWake(const QList<WakePhrase>& phrases) override
    {
        calls << QStringLiteral("wake");
        lastPhrases = phrases;
    }
    void listenForCommand() override { calls << QStringLiteral("command"); }
    void finishCommand() override { calls << QStringLiteral("finish"); }
    void stop() override { calls << QStringLiteral("stop"); }

    QString last() const { return calls.isEmpty() ? QString() : calls.back(); }

    QStringList calls;
    QList<WakePhrase> lastPhrases;
};

// Speech output that records utterances; the test ends them by tag.
class FakeOutput final : public SpeechOutput {
public:
    bool available() const override { return true; }
    void say(int tag, const QString& text, double rate) override { said.push_back({tag, text, rate}); }
    void stop() override { ++stops; }

    struct Said {
        int tag;
        QString text;
        double rate;
    };
    std::vector<Said> said;
    int stops = 0;
};

} // namespace corvel::test
