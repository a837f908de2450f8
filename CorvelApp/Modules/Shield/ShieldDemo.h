#pragma once

#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Shield/WorkspaceAppControl.h"

#include <CorvelCore/Calendar.h>

#include <filesystem>
#include <memory>
#include <optional>

// Which blocking engine a run gets: the real one, which keeps "shield.json"
// and acts on the desktop's windows and Do Not Disturb, or a demonstration
// engine that starts from a made-up book, keeps nothing and acts on nothing
// (apps that come forward are still seen). "--shield-demo" picks a
// demonstration variant; runs that keep no files get the demonstration
// engine without one.
namespace ShieldDemo {

// What either engine is made with.
struct Context {
    std::shared_ptr<WorkspaceAppControl> control; // the real one, also where apps come forward
    std::filesystem::path supportDirectory;
    std::function<bool()> awake; // the power gate's; none: always awake
    std::optional<QString> own;  // this app's id
};

// The engine for this run: a demonstration when `variant` is set or the run
// keeps no files; otherwise the real one on "shield.json" in the support folder.
std::unique_ptr<ShieldEngine> forThisRun(const std::optional<QString>& variant, bool keepsFiles, Context context);
// A demonstration engine ("ready" without a word).
std::unique_ptr<ShieldEngine> engine(const std::optional<QString>& variant, Context context);
// The demonstration book of a word: "fresh" the first-run book; anything
// else adds the text-messages app to it, an "Evenings" list of two sites on
// every evening, silencing, site blocking, the review done and 4 blocks today.
ShieldBook book(const QString& word, const std::function<bool(const QString&)>& isInstalled, corvel::SysTime now,
                const corvel::Calendar& calendar);
// The text-messages app the demonstration blocks: its installed id, else its usual one.
QString messagesID(const std::function<bool(const QString&)>& isInstalled);

} // namespace ShieldDemo
