#include "UI/Main/Window/LaunchPolicy.h"

#include <algorithm>

namespace LaunchPolicy {

bool startedAtLogin(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), loginArgument) != arguments.end();
}

bool opensMainWindow(const LaunchState& s)
{
    if (s.asked)
        return true;
    return !s.atLogin && !s.needsSignIn && (!s.launchedBefore || (s.signedIn && s.openAtQuit));
}

} // namespace LaunchPolicy
