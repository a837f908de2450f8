#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <filesystem>

// Copies the user's documents out of the support folder into a new dated
// folder in a place the user chose. The copy is made in a hidden folder
// beside it first and moved into place only when every document is in, so a
// failed export leaves nothing behind and says why.
namespace DataExport {

inline constexpr std::array<const char*, 6> documents{"planner.json", "notes.json",  "plans.json",
                                                      "focus.json",   "shield.json", "garden.json"};

// "Quelby export yyyy-MM-dd".
QString folderName(const QDate& date);

struct Result {
    std::filesystem::path folder; // the export folder, when it worked
    int copied = 0;
    QString error; // a sentence for the user; empty when the export worked
    bool ok() const { return error.isEmpty(); }
};

// Exports into `chosen`/folderName(date). Exporting again on the same day
// replaces the copies of the documents that exist now and keeps the others.
Result run(const std::filesystem::path& support, const std::filesystem::path& chosen, const QDate& date);

} // namespace DataExport
