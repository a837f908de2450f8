#pragma once

#include "Base/SoundKit.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

// The icon of a banner.
struct AlertGlyph {
    struct Symbol {
        QString name;
        bool operator==(const Symbol&) const = default;
    };
    struct Logo {
        QString key; // "gmail", "googlecalendar", "github", ...
        bool operator==(const Logo&) const = default;
    };
    struct App {
        QString bundleID;
        bool operator==(const App&) const = default;
    };
    struct Tree {
        int species = 0;
        int stage = 0;
        bool operator==(const Tree&) const = default;
    };
    struct Agent {
        bool done = false;
        bool operator==(const Agent&) const = default;
    };
    struct Withered {
        bool operator==(const Withered&) const = default;
    };

    std::variant<Symbol, Logo, App, Tree, Agent, Withered> value;

    static AlertGlyph symbol(QString name) { return {Symbol{std::move(name)}}; }
    static AlertGlyph logo(QString key) { return {Logo{std::move(key)}}; }
    static AlertGlyph app(QString bundleID) { return {App{std::move(bundleID)}}; }
    static AlertGlyph tree(int species, int stage) { return {Tree{species, stage}}; }
    static AlertGlyph agent(bool done) { return {Agent{done}}; }
    static AlertGlyph withered() { return {Withered{}}; }

    bool operator==(const AlertGlyph&) const = default;
};

// One button of a banner; `run` runs on the GUI thread.
struct AlertAction {
    QString title;
    std::function<void()> run;
};

// One transient banner of the panel. Alerts are the same alert when their ids
// are equal. Producers set every field they need; the rest keep these values.
struct CorvelAlert {
    // Raw values are the case names; the order is that of falling priority.
    enum class Kind {
        agentInput,
        meetingNow,
        shield,
        timerDone,
        focusDone,
        focusWithered,
        focusResume,
        breakOver,
        lowBattery,
        unlock,
        welcomeBack,
        agentDone,
        liveCalendar,
        liveMail,
        liveGitHub,
        digest,
        planPrompt,
        review,
        focusReminder,
        notice
    };
    using TimePoint = std::chrono::system_clock::time_point;

    // Kinds of this priority and lower wait while the user focuses.
    static constexpr int heldPriority = 60;

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::notice;
    QString title;
    QString subtitle;
    QString tag;
    AlertGlyph glyph = AlertGlyph::symbol(QStringLiteral("bell.fill"));
    QColor tint = QColor(255, 255, 255);
    QList<AlertAction> actions;
    std::function<void()> tap; // empty: tapping does nothing of its own
    double dwell = 5;          // seconds on screen before it leaves by itself
    bool sticky = false;       // never leaves by itself
    double ttl = 600;          // seconds it may wait in the queue, from `created`
    std::optional<SoundKit::Cue> sound;
    std::optional<QString> dedupeKey;
    bool ignoresFocusHold = false;
    TimePoint created = std::chrono::system_clock::now();

    static int priority(Kind kind);
    static bool isHeldKind(Kind kind) { return priority(kind) <= heldPriority; }
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    friend bool operator==(const CorvelAlert& a, const CorvelAlert& b) { return a.id == b.id; }
};
