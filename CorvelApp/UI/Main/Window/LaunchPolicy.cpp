/*
 * Evaluates the launch rules on a LaunchState. firstLaunch also needs the settings read, so an
 * unreadable settings folder never counts as a first launch, and a section asked for opens the
 * main window whatever else holds.
 */
#include "UI/Main/Window/LaunchPolicy.h"

#include <algorithm>

namespace LaunchPolicy {

bool startedAtLogin(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), loginArgument) != arguments.end();
}

namespace {

bool firstLaunch(const LaunchState& s)
{
    return !s.launchedBefore && s.settingsRead;
}

} // namespace

bool opensOnboarding(const LaunchState& s)
{
    return !s.asked && !s.atLogin && firstLaunch(s) && !s.signInAvailable && !s.signedIn;
}

bool opensMainWindow(const LaunchState& s)
{
    if (s.asked)
        return true;
    // Onboarding ends by opening the main window itself.
    return !s.atLogin && !s.needsSignIn && !opensOnboarding(s) &&
           (firstLaunch(s) || (s.signedIn && s.openAtQuit));
}

} // namespace LaunchPolicy
