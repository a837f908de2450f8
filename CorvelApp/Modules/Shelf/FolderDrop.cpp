/*
 * Carries out drops on the drop grid. An image without a file is written as a PNG into a scratch
 * folder. Files dropped on the Tray tile are split into temporary copies, which ShelfState copies
 * into the Tray, and other files, which are shelved in place. Files dropped on a folder tile are
 * moved when `FolderTransfer::isTemporary` says so and copied otherwise. `savedNotice` and
 * `keptNotice` give the title and subtitle shown afterwards.
 */
#include "Modules/Shelf/FolderDrop.h"

#include "Modules/Shelf/ShelfState.h"
#include "Modules/Shelf/TrayStorage.h"


namespace fs = std::filesystem;

namespace {

fs::path droppedPath(const QUrl& url)
{
    return fs::path(url.toLocalFile().toStdString());
}

QUrl urlOf(const fs::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

std::optional<fs::path> FolderDrop::imageFile(const QByteArray& imageBytes, corvel::SysTime now,
                                              const corvel::Calendar& calendar)
{
    // Bytes that already begin with the PNG signature are written unchanged. Anything else goes
    // through a QImage decode and a PNG encode.
    QByteArray png = imageBytes;
    // Anything but PNG is decoded and written as PNG.
    if (!png.startsWith("\x89PNG"))
        png = TrayStorage::png(QImage::fromData(imageBytes));
    // Without a scratch folder no file is made, and the caller gets none.
    const std::optional<fs::path> folder = TrayStorage::scratchFolder("Quelby-drop");
    if (!folder)
        return std::nullopt;
    return TrayStorage::saveImage(png, *folder, now, calendar, true);
}

void FolderDrop::keepInTray(const QList<QUrl>& files, ShelfState& shelf, const FolderTransfer::Places& places)
{
    QList<QUrl> temporary;
    QList<QUrl> others;
    // Non-file URLs are dropped silently. Every local file goes to exactly one of the two lists.
    for (const QUrl& url : files) {
        if (!url.isLocalFile())
            continue;
        (FolderTransfer::isTemporary(droppedPath(url), places) ? temporary : others).append(url);
    }
    // Copying first means the shelf holds Tray copies instead of paths to temporary files.
    if (!temporary.isEmpty())
        shelf.keepCopies(temporary);
    shelf.add(others);
}

std::vector<fs::path> FolderDrop::saveInto(const QList<QUrl>& files, const fs::path& folder,
                                           ShelfState& shelf, const FolderTransfer::Places& places)
{
    std::vector<fs::path> saved;
    for (const QUrl& url : files) {
        if (!url.isLocalFile())
            continue;
        const fs::path source = droppedPath(url);
        // Temporary files, Tray files included, are moved; the user's own files are copied and
        // stay where they were.
        const bool move = FolderTransfer::isTemporary(source, places);
        std::optional<fs::path> placed = TrayStorage::place(source, folder, move);
        // A file that could not be placed is left out, so `saved` lists only real results and
        // `savedNotice` reports its size.
        if (!placed)
            continue;
        // The shelf would otherwise keep an entry for a file that is gone.
        if (move)
            shelf.relocate(url, urlOf(*placed));
        saved.push_back(std::move(*placed));
    }
    return saved;
}

// Zero saved gives the failure notice, one gives the file's name as subtitle, and more give the
// count: 3 files yield "Saved 3 items to " plus the folder name.
FolderDrop::Notice FolderDrop::savedNotice(const std::vector<fs::path>& saved, const QString& folderName)
{
    if (saved.empty())
        return {QStringLiteral("Could not save it"),
                QStringLiteral("Check that Quelby may use ") + folderName +
                    QStringLiteral(" in Settings, Privacy and Security, Files and Folders.")};
    if (saved.size() == 1)
        return {QStringLiteral("Saved to ") + folderName,
                QString::fromStdString(saved.front().filename().string())};
    return {QStringLiteral("Saved %1 items to ").arg(saved.size()) + folderName, QString()};
}

FolderDrop::Notice FolderDrop::keptNotice()
{
    return {QStringLiteral("Kept in the Tray"), QString()};
}
