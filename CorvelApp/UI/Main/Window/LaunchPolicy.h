#pragma once

#include "Modules/Account/LoginItem.h"
#include "UI/Main/Window/MainSection.h"

#include <optional>
#include <string>
#include <vector>

// How this launch came about, and what it opens.
namespace LaunchPolicy {

// The argument the app's autostart entry starts it with.
inline constexpr const char* loginArgument = LoginItem::launchArgument;

// The desktop started the app at login: its autostart entry passed loginArgument.
bool startedAtLogin(const std::vector<std::string>& arguments);

// What the launch decision reads once the account has settled.
struct LaunchState {
    std::optional<MainSection::Value> asked; // "open-main=<section>"
    bool atLogin = false;
    bool needsSignIn = false;
    bool launchedBefore = false; // read before this launch recorded itself
    bool signedIn = false;
    bool openAtQuit = false;
    bool signInAvailable = false; // this build has a sign-in client
    // The settings could be read (their folder used): otherwise whether this
    // is a first launch is unknown, and it is taken as none.
    bool settingsRead = true;
};

// Whether onboarding opens at launch by itself, when no sign-in asks for it:
// on the first launch (not at login, no section asked for, the settings
// read) of a build without a sign-in client. A build with one opens it when
// the account needs a sign-in.
bool opensOnboarding(const LaunchState& state);

// Whether the main window opens at launch (for a window that is remembered):
// when a section was asked for, or, when not started at login, no sign-in
// is needed and onboarding does not open instead, on the first launch (the
// settings read) or for a signed-in user whose window was open at the last quit.
bool opensMainWindow(const LaunchState& state);

} // namespace LaunchPolicy
