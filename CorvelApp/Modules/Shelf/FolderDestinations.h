#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>
#include <vector>

class Defaults;

// One folder the drop grid offers.
struct FolderDestination {
    QUrl url;          // the folder
    QString name;      // the tile's title
    int standard = -1; // which standard folder (0 Desktop ... 5 Music), -1 for others
    QString path() const { return url.toLocalFile(); }
    bool operator==(const FolderDestination&) const = default;
};

// The folders of the drop grid: the user's standard folders (from
// xdg-user-dirs: Desktop, Documents, Downloads, Pictures, Videos, Music), the
// folders pinned with "Add folder" ("tray.folders", in pinning order) and the
// three used last ("tray.recentFolders", most recent first), each once, in
// that order, and only those that exist at the last rebuild. GUI thread only.
class FolderDestinations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel model makes the destinations.")
    // For the views: one map per folder with "url", "name", "path" and "standard".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY foldersChanged FINAL)
public:
    static constexpr const char* pinnedKey = "tray.folders";
    static constexpr const char* recentKey = "tray.recentFolders";
    static constexpr int recentLimit = 3;

    // `userDirs` is the xdg-user-dirs file; empty: $XDG_CONFIG_HOME/user-dirs.dirs
    // (or ~/.config/user-dirs.dirs).
    FolderDestinations(Defaults& defaults, std::filesystem::path home, std::filesystem::path userDirs = {},
                       QObject* parent = nullptr);

    QList<FolderDestination> folders() const { return m_folders; }
    QVariantList entries() const;

    // Rebuilds the list from the standard folders and both stored lists.
    Q_INVOKABLE void reload();
    // Adds the folder to the pinned list (once), then rebuilds.
    Q_INVOKABLE void pin(const QUrl& folder);
    // Puts the folder first among the recent ones (three at most), then rebuilds.
    Q_INVOKABLE void used(const QUrl& folder);

    // The standard folders that exist under `home`, in the fixed order, as
    // `userDirs` names them (the xdg-user-dirs defaults for names it lacks).
    static std::vector<std::filesystem::path> standard(const std::filesystem::path& home,
                                                       const std::filesystem::path& userDirs);

Q_SIGNALS:
    void foldersChanged();

private:
    Defaults& m_defaults;
    std::filesystem::path m_home;
    std::filesystem::path m_userDirs;
    QList<FolderDestination> m_folders;
};

// Whether a dropped file is the app's or the system's temporary copy, which a
// drop moves rather than copies.
namespace FolderTransfer {

struct Places {
    std::filesystem::path temporary; // the system's temporary folder
    std::filesystem::path runtime;   // the app's runtime folder (its scratch folders)
    std::filesystem::path tray;      // the Tray folder
    // This desktop's temporary folder, the app's runtime folder and the Tray of `supportDirectory`.
    static Places standard(const std::filesystem::path& supportDirectory);
};

// Below the temporary or runtime folder, below a "/TemporaryItems/" folder,
// or in the Tray.
bool isTemporary(const std::filesystem::path& path, const Places& places);

} // namespace FolderTransfer
