#pragma once

#include <QString>

// Seconds as a clock text: "m:ss", or "h:mm:ss" from one hour on. Fractions
// are cut off; zero, negative and non-finite counts read "0:00".
QString elapsedText(double seconds);
