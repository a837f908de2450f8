#pragma once

#include <QString>

#include <optional>

// An audio output device that just connected, with its battery level once known.
struct AudioMoment {
    QString name;
    std::optional<int> battery;

    bool operator==(const AudioMoment&) const = default;
};
