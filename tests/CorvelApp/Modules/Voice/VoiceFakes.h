/*
 * Test doubles for the voice module: a recogniser, a desktop and a speech output that do nothing
 * real and instead log each request into public fields that a test reads back. FakeRecognizer
 * records each listening call as a word in calls and keeps the last wake phrases it was given. A
 * test makes it "hear" something by emitting the recogniser's signals itself. FakeDesktop builds a
 * VoiceDesktop out of lambdas that read its fields when called, so a test can change installed,
 * running, front, opens or hasScreenshotTool between steps. FakeOutput stores each say call and
 * counts stops and voice reads, and a test ends an utterance by emitting ended with that
 * utterance's tag.
 */
#pragma once

#include "HeldWriter.h"
#include "Modules/Voice/VoiceDesktop.h"
#include "Patience.h"
#include "Platform/SpeechOutput.h"
#include "Platform/SpeechRecognizer.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>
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

    // Returns an empty QString before any call, so a check on an unused recogniser compares
    // against empty instead of reading from an empty list.
    QString last() const { return calls.isEmpty() ? QString() : calls.back(); }

    // One entry per request, in call order, each one of "wake", "command", "finish" or "stop".
    QStringList calls;
    QList<WakePhrase> lastPhrases;
};

// A desktop that records what the assistant asked of it, with the installed
// and running apps and the app in front the test sets.
struct FakeDesktop {
    QList<VoiceDesktop::App> installed;
    QList<VoiceDesktop::Running> running;
    std::optional<VoiceDesktop::Front> front;
    // openApp, openUrl and openFolder all return this one flag, so a test can make every open fail
    // at once.
    bool opens = true;
    bool hasScreenshotTool = true;

    QStringList calls; // "app:Name", "url:...", "folder:...", "quit:Name", "run:program args", ...
    QStringList copied;
    QList<CorvelPage> pages;

    // Every lambda captures this, so the FakeDesktop must stay at its address for as long as the
    // returned VoiceDesktop is used. The typer pointer is only passed through.
    VoiceDesktop make(KeyTyper* typer)
    {
        VoiceDesktop d;
        // Matching ignores case and the first match in installed order wins, so "notes" finds an
        // app named "Notes".
        d.findApp = [this](const QString& name) -> std::optional<VoiceDesktop::App> {
            for (const VoiceDesktop::App& app : installed)
                if (app.name.compare(name, Qt::CaseInsensitive) == 0)
                    return app;
            return std::nullopt;
        };
        d.openApp = [this](const VoiceDesktop::App& app) {
            calls << QStringLiteral("app:") + app.name;
            return opens;
        };
        d.openUrl = [this](const QUrl& url) {
            // The URL is logged fully encoded, so an expected string must use %20 where the URL
            // has a space.
            calls << QStringLiteral("url:") + url.toString(QUrl::FullyEncoded);
            return opens;
        };
        d.openFolder = [this](const QString& path) {
            calls << QStringLiteral("folder:") + path;
            return opens;
        };
        d.runningApps = [this] { return running; };
        d.ownBundleID = QStringLiteral("com.ferrolin.quelby");
        d.quitApp = [this](const VoiceDesktop::Running& app) { calls << QStringLiteral("quit:") + app.name; };
        d.run = [this](const QString& program, const QStringList& arguments) {
            // The program and its arguments are joined by single spaces, so program "open" with
            // arguments {"-a", "X"} logs "run:open -a X". The call always reports success.
            calls << QStringLiteral("run:") + (QStringList{program} + arguments).join(QLatin1Char(' '));
            return true;
        };
        d.frontApp = [this] { return front; };
        d.typer = typer;
        d.canTakeScreenshot = [this] { return hasScreenshotTool; };
        d.takeScreenshot = [this] { calls << QStringLiteral("screenshot"); };
        d.copyText = [this](const QString& text) { copied << text; };
        d.showPage = [this](CorvelPage page) { pages << page; };
        d.openCalendar = [this] {
            calls << QStringLiteral("calendar");
            return true;
        };
        d.openPermissionSettings = [this](const QString& permission) {
            calls << QStringLiteral("settings:") + permission;
            return true;
        };
        return d;
    }
};

// Speech output that records utterances; the test ends them by tag.
class FakeOutput final : public SpeechOutput {
public:
    bool available() const override { return true; }
    QList<SpeechVoice> voices() override
    {
        ++voiceReads;
        return installed;
    }
    void say(int tag, const QString& text, const SpeechStyle& style) override
    {
        // The rate is stored on its own as well as inside the style, so a test can compare it
        // directly.
        said.push_back({tag, text, style.rate, style});
    }
    // Only counts the stop: entries already in said are kept, and endSpeech still reads the last
    // one.
    void stop() override { ++stops; }

    struct Said {
        int tag;
        QString text;
        double rate;
        SpeechStyle style;
    };
    std::vector<Said> said;
    int stops = 0;
    QList<SpeechVoice> installed;
    int voiceReads = 0;
};

} // namespace corvel::test
