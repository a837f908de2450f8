#pragma once

#include "Modules/Shelf/FolderDestinations.h"

#include <CorvelCore/Calendar.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <vector>

class ShelfState;

// What a drop on the drop grid does with the dropped items (the grid's
// views hand over the file URLs and the image data they carried).
namespace FolderDrop {

// An image dropped without a file: a PNG named after the drop's time in the
// private scratch folder "Quelby-drop", which the drop then moves away.
std::optional<std::filesystem::path> imageFile(const QByteArray& imageBytes, corvel::SysTime now,
                                               const corvel::Calendar& calendar);

// The Tray tile: temporary files (and files already in the Tray) are copied
// into the Tray first, the others are added as they are.
void keepInTray(const QList<QUrl>& files, ShelfState& shelf, const FolderTransfer::Places& places);

// A folder tile: each file is moved (temporary ones) or copied into the
// folder under a free name, never replacing anything; a moved Tray file's
// shelf entry follows it. The files placed, in order.
std::vector<std::filesystem::path> saveInto(const QList<QUrl>& files, const std::filesystem::path& folder,
                                            ShelfState& shelf, const FolderTransfer::Places& places);

struct Notice {
    QString title;
    QString subtitle;
    bool operator==(const Notice&) const = default;
};
// "Saved to Desktop" with the file's name, "Saved 3 items to Desktop", or
// "Could not save it" with a hint.
Notice savedNotice(const std::vector<std::filesystem::path>& saved, const QString& folderName);
Notice keptNotice();

} // namespace FolderDrop
