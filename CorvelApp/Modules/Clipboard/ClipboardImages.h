#pragma once

#include <QByteArray>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <set>

// The pictures of the clipboard history, kept as PNG files in a private
// folder of this process ("Quelby-clipboard-<pid>" in the app's runtime
// folder: the folder 0700, each file 0600), so the history holds only their
// paths and thumbnails. The pictures it wrote and did not remove go with it.
// GUI thread only.
class ClipboardImages {
public:
    // `runtimeFolder` is the app's private runtime folder the process's folder is made in.
    explicit ClipboardImages(std::filesystem::path runtimeFolder);
    ~ClipboardImages();
    ClipboardImages(const ClipboardImages&) = delete;
    ClipboardImages& operator=(const ClipboardImages&) = delete;

    // This process's folder (made with the first picture).
    const std::filesystem::path& folder() const { return m_folder; }

    // Writes `png` as the picture of the item `id`; its file, or nothing when
    // the folder or the file cannot be made (the reason goes to the log).
    std::optional<std::filesystem::path> write(const QUuid& id, const QByteArray& png);
    // The bytes of a picture file; empty when it cannot be read.
    static QByteArray read(const std::filesystem::path& file);
    // Removes a picture this store wrote; any other path is left alone.
    void remove(const std::filesystem::path& file);

    // Removes what processes that no longer run left in `runtimeFolder`:
    // their clipboard folders, with the pictures of our naming in them; a
    // file of another name and the folder holding it stay. How many pictures went.
    static int removeStale(const std::filesystem::path& runtimeFolder);

    // The folder name of the process `pid`.
    static std::string folderName(long pid);

private:
    std::filesystem::path m_folder;
    std::set<std::filesystem::path> m_files;
};
