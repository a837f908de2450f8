#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

// The place name of a coordinate without a reverse geocoder: the city that
// names the nearest time zone of the tz database's zone1970.tab.
class ZoneTable {
public:
    struct Entry {
        double latitude = 0;
        double longitude = 0;
        QString city; // "New York" of "America/New_York"
    };

    // Reads the table; an unreadable file gives an empty table.
    explicit ZoneTable(const std::filesystem::path& file = "/usr/share/zoneinfo/zone1970.tab");
    explicit ZoneTable(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    const std::vector<Entry>& entries() const { return m_entries; }
    // The nearest entry's city on the sphere; none for an empty table or a
    // coordinate that is not finite.
    std::optional<QString> nearest(double latitude, double longitude) const;

    // One table line "CC<TAB>+DDMM[SS]+DDDMM[SS]<TAB>Area/City[<TAB>comment]".
    static std::optional<Entry> parseLine(const QString& line);

private:
    std::vector<Entry> m_entries;
};
