/*
 * Declares the record of development scenarios the panel controller starts with, and the
 * ControllerOptions functions that build it from launch arguments and check its seconds and page
 * names. Each field's initializer is the value it keeps when its scenario is not asked for.
 * Optional fields stay empty until given, so an unset value can be told apart from a given zero or
 * empty text.
 */
#pragma once

#include "Base/CorvelPage.h"

#include <optional>
#include <string>
#include <vector>

// Launch-time development scenarios handed to the panel controller.
struct CorvelControllerOptions {
    bool pinned = false;
    bool hover = true;
    bool demo = false;
    CorvelMode initial = CorvelMode::idle;
    bool userExpanded = false;
    std::optional<CorvelPage> page;
    bool peek = false;
    std::optional<CompactActivityKind> compact;
    std::optional<AgentAlertKind> alert;
    std::string demoAgents = "all";
    bool demoMedia = true;
    bool compactApp = false;
    std::optional<std::string> demoTitle;
    bool openCommand = false;
    std::optional<std::string> query;
    std::optional<double> timerSeconds;
    bool timerDone = false;
    bool unlock = false;
    bool welcomeBack = false;
    std::optional<std::string> appBundle;
    int browserMode = 0;
    bool notice = false;
    bool notice2 = false;
    std::optional<std::string> voiceDemo;
    std::optional<std::string> say;
    std::optional<double> alertAfter;
    std::optional<CompactActivityKind> secondary;
    std::optional<std::string> weatherAt;
    bool weatherDemo = false;
    std::optional<std::string> focusDemo;
    std::optional<std::string> focusAlert;
    bool planPrompt = false;
    bool review = false;
    bool planDemo = false;
    std::optional<std::string> planMode;
    std::optional<std::string> account;
    std::optional<std::string> demoAlert;
    std::optional<std::string> activity;
    std::vector<std::string> triggers;

    // Compares every member in declaration order, so two records are equal only when each field
    // matches. A field added to the struct joins the comparison with no change here.
    friend bool operator==(const CorvelControllerOptions&, const CorvelControllerOptions&) = default;
};

namespace ControllerOptions {

// Launch seconds ("timer", "alert-after") above this are refused.
inline constexpr double maxSeconds = 7 * 24 * 3600.0;
inline constexpr int maxBrowserMode = 1000;

// The controller's record from the development arguments.
CorvelControllerOptions parse(const std::vector<std::string>& arguments);

// A whole decimal number of seconds: finite, not negative, at most maxSeconds.
std::optional<double> seconds(const std::string& text);

std::optional<CorvelPage> page(std::string_view name);

} // namespace ControllerOptions
