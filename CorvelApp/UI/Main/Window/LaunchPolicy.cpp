#include "UI/Main/Window/LaunchPolicy.h"

#include <algorithm>

namespace LaunchPolicy {

bool startedAtLogin(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), loginArgument) != arguments.end();
}

bool opensOnboarding(const LaunchState& s)
{
    return !s.asked && !s.atLogin && !s.launchedBefore && !s.signInAvailable && !s.signedIn;
}

bool opensMainWindow(const LaunchState& s)
{
    if (s.asked)
        return true;
    // Onboarding ends by opening the main window itself.
    return !s.atLogin && !s.needsSignIn && !opensOnboarding(s) && (!s.launchedBefore || (s.signedIn && s.openAtQuit));
}

} // namespace LaunchPolicy
