#pragma once

// Hover and moment behaviour of the panel. The delay ranges are applied when a
// stored document is read; values set in memory are used as they are.
struct BehaviorConfig {
    bool openOnHover = true;
    bool peekOnHover = true;
    bool sounds = true;
    bool momentCharging = true;
    bool momentAudio = true;
    bool welcomeBack = true;
    bool momentDevices = true;
    double openDelay = 0.22; // seconds the pointer rests on the notch before the panel opens
    double closeDelay = 0.3; // seconds after the pointer leaves before the panel closes

    static constexpr double minOpenDelay = 0.05;
    static constexpr double maxOpenDelay = 0.8;
    static constexpr double minCloseDelay = 0.1;
    static constexpr double maxCloseDelay = 1.5;

    bool operator==(const BehaviorConfig&) const = default;
};
