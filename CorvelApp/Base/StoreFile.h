#pragma once

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/FileError.h>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The one file a store keeps, as the store knows it: whether its folder could
// be used when it was read, which file it last read or wrote there (and a
// digest of its bytes), and whether its saves are held for the run, and why.
// A save replaces only the file the store last read or wrote, or one holding
// the very bytes it last read or wrote (an editor's save without a change, a
// backup restored, a file system whose inode numbers or times move on their
// own), or still no file, in the folder it read or in one the app made anew
// in its place: anything else at the path (a disk mounted over the folder, a
// link pointed elsewhere, a file another program changed) is the user's, and
// the store is held for the run rather than write over it. Held only for
// bytes read and found to differ: a file that could not be read to compare
// (an I/O error, no permission for a while, one that kept changing) fails
// that save with why, and the next save looks again. Copies share one
// state, so a save queued on the app's writer sees what a later load found.
// Any thread; nothing here waits for another thread's file work.
class StoreFile {
public:
    // What to do with a missing folder when it is judged before a read.
    enum class Missing {
        make,  // make it now, by the data folder's rule
        leave, // leave it to the first save (a store that may never save)
    };

    explicit StoreFile(std::filesystem::path file,
                       const corvel::AtomicFile::SystemCalls& calls = corvel::AtomicFile::systemCalls());

    const std::filesystem::path& path() const { return m_path; }

    // Starts a load: forgets what an earlier load knew and judges the folder
    // (see judgeFolder). A folder that cannot be used holds the store with
    // FileError::folderRefused, and its error is returned: nothing is to be
    // read through it.
    std::error_code useFolder(Missing missing = Missing::make) const;

    // Reads the whole file, noting which file that was; ENOENT notes that
    // there is none. Other errors note nothing: the owner decides to hold.
    std::error_code read(std::string& bytes, std::size_t maxBytes = corvel::AtomicFile::defaultMaxBytes) const;

    // Notes what stands at the path now as the store's own (after the store
    // moved a damaged file aside, or replaced it by other means).
    void noteCurrent() const;

    // Holds the store's saves for the run with `why` (the first reason stays).
    void hold(corvel::FileError why) const;
    // Why saves write nothing; empty while they write.
    std::error_code held() const;

    // What a replaced file's permission bits become in the file written.
    enum class Mode {
        kept,      // as they were
        ownerOnly, // the owner's only; a file of another user's is refused (FileError::notOwned)
    };

    // Replaces the file with `bytes` as AtomicFile::write does, its folder
    // made by the data folder's rule first, when what stands there is still
    // the store's; otherwise writes nothing, holds the store with
    // FileError::changedSinceRead and says so once. One that could not be
    // compared writes nothing and holds nothing: the read's error, the type's
    // for anything but a regular file, EAGAIN for one replaced at every look.
    // Nothing touches the file before it is found to be the store's. Made on
    // the app's writer.
    std::error_code replace(std::string_view bytes, mode_t newFileMode = 0600, Mode mode = Mode::kept) const;

    // Removes the file when what stands there is still the store's (as
    // replace() judges it); none there is no error. Made on the app's writer.
    std::error_code remove() const;

    // The folder rule applied before a store reads: made as
    // PrivateFiles::makeFolder makes it; why not when it cannot be used, said
    // once in the log. While a LaunchJudgements lives, each folder is judged
    // once and the verdict reused by every store in it.
    static std::error_code judgeFolder(const std::filesystem::path& folder);

    // Judges each folder once while it lives: the launch's stores share a few folders.
    class LaunchJudgements {
    public:
        LaunchJudgements();
        ~LaunchJudgements();
        LaunchJudgements(const LaunchJudgements&) = delete;
        LaunchJudgements& operator=(const LaunchJudgements&) = delete;
    };

    // The file a store's save is writing now, if any: what a quit waits for.
    static std::optional<std::filesystem::path> writingNow();

    // Told once for each store held because its file or folder changed under
    // it, on the thread that found it (the app's writer). Unset, only the log says so.
    using HeldReport = std::function<void(const std::filesystem::path& file, std::error_code why)>;
    static void setHeldReport(HeldReport report);

private:
    struct State;
    std::error_code stillOurs() const;
    // Holds the store as one whose file or folder something else replaced, said once.
    std::error_code holdAsReplaced(const char* what) const;

    std::filesystem::path m_path;
    corvel::AtomicFile::SystemCalls m_calls;
    std::shared_ptr<State> m_state;
};
