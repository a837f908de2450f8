#pragma once

#include "Base/CorvelControllerOptions.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// What the development arguments of one run ask for, read once at start-up
// and handed down as values: no other code reads the command line.
struct LaunchOptions {
    // The panel controller's scenario.
    CorvelControllerOptions controller;
    // Settings and documents are kept in files (see keepsFilesFor()).
    bool keepsFiles = true;
    // "--launch-trace": start-up timing marks and the stall watchdog.
    bool launchTrace = false;
    // "--reduce-motion": reduced motion whatever the desktop says.
    bool reduceMotion = false;
    // Every animation's duration factor (see MotionFactor::slowMotion).
    double slowMotion = 1;
    // "--notch=WxH": the primary screen reports a notch of that size.
    std::optional<QSizeF> notch;
    // "--render=<file.png>": draw the panel to a picture and quit.
    std::optional<QString> render;

    // `arguments` are the development arguments (program first; empty for an
    // installed copy), `slowMotionEnvironment` the value of CORVEL_SLOWMO.
    static LaunchOptions parse(const std::vector<std::string>& arguments,
                               const std::optional<std::string>& slowMotionEnvironment = std::nullopt);

    // Files are kept unless an argument is "--pin" or "--demo" or begins with
    // "--account=" or "--focus-demo=".
    static bool keepsFilesFor(const std::vector<std::string>& arguments);
    // The size of the first "--notch=" argument; nothing when absent or not
    // two positive whole numbers joined by "x".
    static std::optional<QSizeF> simulatedNotch(const std::vector<std::string>& arguments);

    bool operator==(const LaunchOptions&) const = default;
};
