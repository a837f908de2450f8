#pragma once

#include "Base/CorvelControllerOptions.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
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

    // Maintenance options, run before the panel exists.
    bool connectClaude = false;     // "--connect-claude"
    bool checkPermissions = false;  // "--check-permissions"
    bool repairPermissions = false; // "--repair-permissions"

    // The main window and the launch.
    std::optional<std::string> openMain;  // "open-main=": a section name, any case
    std::optional<int> onboardingStep;    // "onboarding-step=": an integer
    bool accountWindow = false;           // "--account-window"
    bool loginLaunch = false;             // "--login-launch"
    bool gardenDemo = false;              // "--garden-demo"
    std::optional<std::string> shieldDemo; // "--shield-demo" ("ready") or "--shield-demo=<word>"
    std::optional<int> dayOffset;         // "--day-offset=": days, may be negative

    // Demonstration switches of the controller.
    bool quiet = false;        // "--quiet"
    bool focusHistory = false; // "--focus-history"
    bool dropDemoNow = false;  // "--drop-demo=now"

    // Layout switches for this run: value options "tabs", "widgets", "cl",
    // "cr", "priority" and the flag "--click-open".
    struct Layout {
        std::optional<std::string> tabs;
        std::optional<std::string> widgets;
        std::optional<std::string> left;
        std::optional<std::string> right;
        std::optional<std::string> priority;
        bool clickOpen = false;
        bool operator==(const Layout&) const = default;
    };
    Layout layout;

    // `arguments` are the development arguments (program first; empty for an
    // installed copy), `slowMotionEnvironment` the value of CORVEL_SLOWMO.
    static LaunchOptions parse(const std::vector<std::string>& arguments,
                               const std::optional<std::string>& slowMotionEnvironment = std::nullopt);

    // Files are kept unless an argument is "--pin" or "--demo" or begins with
    // "--account=" or "--focus-demo=".
    static bool keepsFilesFor(const std::vector<std::string>& arguments);
    // The blocking demonstration's word: of the first argument that is
    // "--shield-demo" ("ready") or begins with "--shield-demo=" (the rest, maybe empty).
    static std::optional<std::string> shieldDemoFor(const std::vector<std::string>& arguments);
    // The size of the first "--notch=" argument; nothing when absent or not
    // two positive whole numbers joined by "x".
    static std::optional<QSizeF> simulatedNotch(const std::vector<std::string>& arguments);
    // A whole base-10 number with an optional sign, as a whole; nothing otherwise.
    static std::optional<int> integer(std::string_view text);

    bool operator==(const LaunchOptions&) const = default;
};
