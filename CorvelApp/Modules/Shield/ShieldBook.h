#pragma once

#include <CorvelCore/Json.h>

#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The blocking lists, their settings and the daily block counts: the payload
// of "shield.json". Plain values, compared field by field; the engine
// publishes and saves a book only when it differs from the one it holds.

// Stored as "block" or "allowOnly".
enum class ShieldMode { block, allowOnly };
// Stored as "hide" or "quit".
enum class AppAction { hide, quit };

// A weekly window. Weekdays 1 = Sunday ... 7 = Saturday, in the stored order;
// minutes of the day 0-1439. An end before the start runs over midnight; an
// end equal to the start is never open.
struct ShieldSchedule {
    std::vector<int> weekdays{2, 3, 4, 5, 6};
    int start = 540;
    int end = 1020;

    bool operator==(const ShieldSchedule&) const = default;
};

// One blocking list. Apps are desktop-entry ids ("org.telegram.desktop"),
// compared without regard to case; sites are kept as typed and normalised
// each time they are matched.
struct ShieldRule {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Rule");
    ShieldMode mode = ShieldMode::block;
    QStringList apps;
    QStringList sites;
    // None: the list applies only as the deep-focus list.
    std::optional<ShieldSchedule> schedule;
    bool strict = false;
    AppAction appAction = AppAction::hide;
    // A disabled list never applies on its schedule; it may still be the deep-focus list.
    bool enabled = true;

    bool operator==(const ShieldRule&) const = default;
};

struct ShieldPrefs {
    static constexpr const char16_t* defaultOnName = u"Quelby Focus On";
    static constexpr const char16_t* defaultOffName = u"Quelby Focus Off";

    bool silence = false; // Do Not Disturb during focus sessions
    QString onName = QString::fromUtf16(defaultOnName);
    QString offName = QString::fromUtf16(defaultOffName);
    std::optional<QUuid> deepRuleID;
    // Do Not Disturb is on because this app turned it on; kept so that a
    // crash or quit does not leave it on for good.
    bool dndOwned = false;
    bool reviewed = false;
    bool siteBlocking = false;
    bool blockNow = false;

    bool operator==(const ShieldPrefs&) const = default;
};

struct ShieldBook {
    std::vector<ShieldRule> rules; // in the order they are tried
    ShieldPrefs prefs;
    // Day key ("2024-03-09") to the blocks counted that day.
    std::map<std::string, std::int64_t> blocks;

    // The list named by prefs.deepRuleID; none when unset or naming no list.
    const ShieldRule* deepRule() const;

    // The first-run book: "Distractions", the deep-focus list, with the chat
    // apps `isInstalled` accepts and eight social sites.
    static ShieldBook starting(const std::function<bool(const QString& app)>& isInstalled);

    bool operator==(const ShieldBook&) const = default;
};

// The chat apps of the first-run list, each known under the ids its packages
// use (Debian package, Flatpak, Snap); the first installed one is listed.
struct StartingApp {
    QString name;
    QStringList ids;
};
const std::vector<StartingApp>& startingApps();
// The first id of `app` that `isInstalled` accepts; none when none does.
std::optional<QString> installedID(const StartingApp& app, const std::function<bool(const QString&)>& isInstalled);
// The hosts of the first-run list, in order: X, Twitter, YouTube, Reddit,
// Instagram, Facebook, TikTok, Hacker News.
const QStringList& startingSites();

// Readers that take what they can: a missing key or one of the wrong type
// takes its default and the rest is still read; a list element that is no
// object is dropped. Writers put out every field as held.
void to_json(corvel::Json& json, const ShieldSchedule& schedule);
void from_json(const corvel::Json& json, ShieldSchedule& schedule);
void to_json(corvel::Json& json, const ShieldRule& rule);
void from_json(const corvel::Json& json, ShieldRule& rule);
void to_json(corvel::Json& json, const ShieldPrefs& prefs);
void from_json(const corvel::Json& json, ShieldPrefs& prefs);
void to_json(corvel::Json& json, const ShieldBook& book);
void from_json(const corvel::Json& json, ShieldBook& book);
