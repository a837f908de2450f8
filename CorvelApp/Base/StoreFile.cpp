#include "Base/StoreFile.h"

#include "Base/Logging.h"
#include "Base/SaveLog.h"

#include <CorvelCore/PrivateFiles.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;
using corvel::AtomicFile::FileIdentity;

namespace {

// A folder as the kernel names it: a mount over it or a link pointed
// elsewhere makes another one.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> folderAt(const fs::path& folder, int& error)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        error = errno;
        return std::nullopt;
    }
    error = 0;
    return FolderIdentity{status.st_dev, status.st_ino};
}

// The verdicts of one launch, while a LaunchJudgements lives.
std::mutex judgedLock;
int judging = 0;
std::map<fs::path, std::error_code>& judged()
{
    static std::map<fs::path, std::error_code> verdicts;
    return verdicts;
}

std::mutex reportLock;
StoreFile::HeldReport& heldReport()
{
    static StoreFile::HeldReport report;
    return report;
}

std::mutex writingLock;
std::optional<fs::path>& writing()
{
    static std::optional<fs::path> file;
    return file;
}

// Names the file being written for as long as it lives.
class Writing {
public:
    explicit Writing(const fs::path& file)
    {
        const std::lock_guard guard(writingLock);
        writing() = file;
    }
    ~Writing()
    {
        const std::lock_guard guard(writingLock);
        writing().reset();
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
};

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// What a store last read or wrote, told apart from anything else by its
// bytes; a file of another size cannot hold them, and needs no read to say so.
using Digest = std::array<unsigned char, 32>;
struct Contents {
    Digest digest{};
    std::size_t size = 0;
    bool operator==(const Contents&) const = default;
};

std::optional<Contents> contentsOf(std::string_view bytes)
{
    Contents contents;
    contents.size = bytes.size();
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), contents.digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != contents.digest.size())
        return std::nullopt;
    return contents;
}

// Reads of a file that keeps being replaced while it is compared: a few
// tries catch a writer that is done, not one that never is.
constexpr int compareTries = 3;

// A folder this process made where none stood (the one a store read was
// deleted, say) is every store's in it: nobody else's file can be in it but
// one put there since, which the file check still finds.
std::optional<FolderIdentity> madeAnew(const fs::path& folder)
{
    const auto made = corvel::PrivateFiles::madeByThisProcess(folder);
    if (!made)
        return std::nullopt;
    return FolderIdentity{made->first, made->second};
}

} // namespace

struct StoreFile::State {
    mutable std::mutex lock;
    int held = 0; // 0, or the FileError saves return
    // Whether a load or a save has said what stands at the path: a store
    // that saves before it ever read keeps the plain rule.
    bool known = false;
    std::optional<FileIdentity> file; // empty: no file
    std::optional<Contents> bytes;    // of the file's bytes, when the store read or wrote them
    std::optional<FolderIdentity> folder; // empty: no folder when it was judged
};

StoreFile::StoreFile(fs::path file, const corvel::AtomicFile::SystemCalls& calls)
    : m_path(std::move(file)), m_calls(calls), m_state(std::make_shared<State>())
{}

std::error_code StoreFile::judgeFolder(const fs::path& folder)
{
    {
        const std::lock_guard guard(judgedLock);
        if (judging > 0)
            if (const auto found = judged().find(folder); found != judged().end())
                return found->second;
    }
    // Judged before anything is read: a link to the folder that is not
    // followed is not read through either, and a folder that cannot be used
    // now (a disk not mounted yet) may hold the user's files, which a save
    // made once it is back would replace with what this run never read.
    const std::error_code error = corvel::PrivateFiles::makeFolder(folder);
    if (error)
        qCWarning(lcStorage, "%s is not read, and nothing is saved to it while the app runs: it cannot be used (%s)",
                  folder.c_str(), error.message().c_str());
    const std::lock_guard guard(judgedLock);
    if (judging > 0)
        judged().emplace(folder, error);
    return error;
}

StoreFile::LaunchJudgements::LaunchJudgements()
{
    const std::lock_guard guard(judgedLock);
    ++judging;
}

StoreFile::LaunchJudgements::~LaunchJudgements()
{
    const std::lock_guard guard(judgedLock);
    if (--judging == 0)
        judged().clear();
}

std::optional<fs::path> StoreFile::writingNow()
{
    const std::lock_guard guard(writingLock);
    return writing();
}

void StoreFile::setHeldReport(HeldReport report)
{
    const std::lock_guard guard(reportLock);
    heldReport() = std::move(report);
}

std::error_code StoreFile::useFolder(Missing missing) const
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->held = 0;
        m_state->known = false;
        m_state->file.reset();
        m_state->bytes.reset();
        m_state->folder.reset();
    }
    const fs::path folder = folderOf(m_path);
    struct stat status {};
    if (missing == Missing::leave && ::lstat(folder.c_str(), &status) != 0 && errno == ENOENT) {
        // Nothing to read and nothing made: the first save makes it.
        const std::lock_guard guard(m_state->lock);
        m_state->known = true;
        return {};
    }
    if (const std::error_code refused = judgeFolder(folder)) {
        hold(corvel::FileError::folderRefused);
        return refused;
    }
    int errorNumber = 0;
    const std::optional<FolderIdentity> identity = folderAt(folder, errorNumber);
    const std::lock_guard guard(m_state->lock);
    m_state->folder = identity;
    return {};
}

std::error_code StoreFile::read(std::string& bytes, std::size_t maxBytes) const
{
    FileIdentity identity;
    const std::error_code error = corvel::AtomicFile::read(m_path, bytes, maxBytes, m_calls, &identity);
    if (error && error != std::errc::no_such_file_or_directory)
        return error;
    const std::optional<Contents> contents = error ? std::nullopt : contentsOf(bytes);
    const std::lock_guard guard(m_state->lock);
    m_state->known = true;
    if (error)
        m_state->file.reset();
    else
        m_state->file = identity;
    m_state->bytes = contents;
    return error;
}

void StoreFile::noteCurrent() const
{
    struct stat status {};
    const bool there = ::stat(m_path.c_str(), &status) == 0;
    const std::lock_guard guard(m_state->lock);
    m_state->known = true;
    if (there)
        m_state->file = corvel::AtomicFile::identityOf(status);
    else
        m_state->file.reset();
    m_state->bytes.reset(); // not read: only the very file is known as the store's
}

void StoreFile::hold(corvel::FileError why) const
{
    const std::lock_guard guard(m_state->lock);
    if (m_state->held == 0)
        m_state->held = int(why);
}

std::error_code StoreFile::held() const
{
    const std::lock_guard guard(m_state->lock);
    return m_state->held == 0 ? std::error_code() : make_error_code(static_cast<corvel::FileError>(m_state->held));
}

std::error_code StoreFile::stillOurs() const
{
    bool known = false;
    std::optional<FileIdentity> knownFile;
    std::optional<Contents> knownBytes;
    std::optional<FolderIdentity> knownFolder;
    {
        const std::lock_guard guard(m_state->lock);
        if (m_state->held != 0)
            return make_error_code(static_cast<corvel::FileError>(m_state->held));
        known = m_state->known;
        knownFile = m_state->file;
        knownBytes = m_state->bytes;
        knownFolder = m_state->folder;
    }
    if (!known)
        return {};
    const fs::path folderPath = folderOf(m_path);
    int folderError = 0;
    const std::optional<FolderIdentity> folder = folderAt(folderPath, folderError);
    if (!folder)
        return std::error_code(folderError, std::generic_category());

    for (int attempt = 0; attempt < compareTries; ++attempt) {
        struct stat status {};
        std::optional<FileIdentity> file;
        if (::stat(m_path.c_str(), &status) == 0)
            file = corvel::AtomicFile::identityOf(status);
        else if (errno != ENOENT)
            return std::error_code(errno, std::generic_category());

        // The file it last read or wrote, wherever its folder is reached from
        // now, is still its own; so is no file in the folder it read, or in one
        // this app made anew in its place. A file of another's, or a folder of
        // another's (a disk mounted over it, a link pointed elsewhere), is not.
        if (file && knownFile && *file == *knownFile)
            return {};
        if (!file) {
            if (!knownFolder || *folder == *knownFolder || madeAnew(folderPath) == *folder)
                return {};
            return holdAsReplaced("its folder is another one");
        }
        // Nothing is written over a folder or a FIFO anyway (AtomicFile::write
        // refuses them): the save fails as a read fails, and nothing is held
        // for what may be gone by the next save.
        if (!S_ISREG(status.st_mode))
            return S_ISDIR(status.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                           : make_error_code(corvel::FileError::notRegularFile);
        if (!knownBytes || static_cast<std::uintmax_t>(file->size) != knownBytes->size)
            return holdAsReplaced("another file stands there");

        // Another file by the kernel's account may hold the very bytes the
        // store last had (a save without a change, a backup restored, a file
        // system whose inode numbers or times change on their own): nothing of
        // anyone's is lost by replacing it, and it is taken as the store's.
        // The bytes are that file's only if it stood there all through the
        // read: a file put in its place meanwhile is looked at anew.
        std::string bytes;
        FileIdentity seen;
        const std::error_code error =
            corvel::AtomicFile::read(m_path, bytes, knownBytes->size, m_calls, &seen);
        struct stat after {};
        const bool stood = ::stat(m_path.c_str(), &after) == 0 &&
                           corvel::AtomicFile::identityOf(after) == *file && (error || seen == *file);
        if (!stood)
            continue; // a file gone meanwhile is the case of no file, next time round
        // A read that failed (a network home's moment of EIO, a permission
        // taken away for a while) says nothing of what the file holds: this
        // save fails, and the next one looks again.
        if (error)
            return error;
        if (contentsOf(bytes) != knownBytes)
            return holdAsReplaced("another file stands there");
        const std::lock_guard guard(m_state->lock);
        m_state->file = *file;
        m_state->folder = folder;
        return {};
    }
    return std::make_error_code(std::errc::resource_unavailable_try_again);
}

std::error_code StoreFile::holdAsReplaced(const char* what) const
{
    bool first = false;
    {
        const std::lock_guard guard(m_state->lock);
        first = m_state->held == 0;
        if (first)
            m_state->held = int(corvel::FileError::changedSinceRead);
    }
    const std::error_code why = make_error_code(corvel::FileError::changedSinceRead);
    if (first) {
        qCWarning(lcStorage,
                  "%s is not saved over while the app runs: %s since the app read or wrote it, so what "
                  "stands there now is kept as it is",
                  m_path.c_str(), what);
        HeldReport report;
        {
            const std::lock_guard guard(reportLock);
            report = heldReport();
        }
        if (report)
            report(m_path, why);
    }
    return why;
}

std::error_code StoreFile::replace(std::string_view bytes, mode_t newFileMode, Mode mode) const
{
    if (const std::error_code error = held())
        return error;
    const Writing writing(m_path);
    const fs::path folder = folderOf(m_path);
    std::error_code error = corvel::PrivateFiles::makeFolder(folder);
    FileIdentity written;
    if (!error) {
        corvel::AtomicFile::Replacing replacing{[this] { return stillOurs(); }, &written};
        replacing.ownerOnly = mode == Mode::ownerOnly;
        error = corvel::AtomicFile::write(m_path, bytes, newFileMode, m_calls, replacing);
    }
    if (!error) {
        const std::optional<Contents> contents = contentsOf(bytes);
        int ignored = 0;
        const std::optional<FolderIdentity> now = folderAt(folder, ignored);
        const std::lock_guard guard(m_state->lock);
        m_state->known = true;
        m_state->file = written;
        m_state->bytes = contents;
        m_state->folder = now;
    }
    if (error != corvel::FileError::changedSinceRead)
        SaveLog::outcome(m_path, error);
    return error;
}

std::error_code StoreFile::remove() const
{
    const Writing writing(m_path);
    // A held store answers its hold here too.
    if (const std::error_code error = stillOurs())
        return error;
    std::error_code error;
    if (m_calls.unlink(m_path.c_str()) != 0 && errno != ENOENT)
        error = std::error_code(errno, std::generic_category());
    if (!error) {
        const std::lock_guard guard(m_state->lock);
        m_state->known = true;
        m_state->file.reset();
        m_state->bytes.reset();
    }
    SaveLog::outcome(m_path, error);
    return error;
}
