#pragma once

#include "Base/StartupGate.h"

// The app's command line as "quelby --help" lists it: the options the README
// documents, one line each.
namespace AppOptions {

StartupGate::Program program(const QString& version);

} // namespace AppOptions
