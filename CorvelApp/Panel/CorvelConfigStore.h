#pragma once

#include "Panel/CorvelConfig.h"

#include <QString>

#include <optional>
#include <string>

class Defaults;

// Loads and saves the panel layout as data under "corvel.layout" in the user defaults.
class CorvelConfigStore {
public:
    static inline const QString key = QStringLiteral("corvel.layout");

    explicit CorvelConfigStore(Defaults& defaults) : m_defaults(&defaults) {}

    // The stored layout, migrated; the default layout when nothing readable is
    // stored (the stored bytes are left as they are).
    CorvelConfig load() const;
    // False, storing nothing, when the layout cannot be encoded.
    bool save(const CorvelConfig& config) const;

    // Normalizes; replaces the old all-pages tabs of layouts up to version 1
    // by the default tabs; raises versions below 3 to 2.
    static CorvelConfig migrate(CorvelConfig config);

    // Compact JSON with the keys of every object in sorted order; nothing when
    // a delay is not a finite number.
    static std::optional<std::string> encode(const CorvelConfig& config);

    Defaults& defaults() const { return *m_defaults; }

private:
    Defaults* m_defaults;
};
