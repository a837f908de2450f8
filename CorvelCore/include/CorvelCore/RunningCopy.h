#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

// What the running copy of the app writes in its data folder's instance lock,
// so that launches and hook tools whose environment names another runtime
// folder (su, env -i, cron, ssh without a session) still find it: where it
// listens for activation (the first line, which every build reads), where it
// receives hook events and on which machine it runs (a home shared over the
// network is locked from other machines too).
namespace corvel::RunningCopy {

struct Notice {
    std::string activation;
    std::optional<std::string> hooks;
    std::optional<std::string> host;
    bool operator==(const Notice&) const = default;
};

// The name of the instance lock, in the data folder and in a runtime folder.
inline constexpr const char* lockName = "instance.lock";
// The lock in the data folder (lockName in CorvelPaths::supportDirectory()).
std::filesystem::path dataLockFile();

// The file's bytes, at most: three socket paths and a host name, with room to spare.
inline constexpr std::size_t maxBytes = 512;

// "<activation>\nhooks=<path>\nhost=<name>\n"; the optional lines only when set.
std::string encode(const Notice& notice);

// The notice in `bytes`: nothing unless the first line is whole and holds an
// absolute socket path without a NUL that fits sun_path. A later line that is
// not whole or not valid is left out (a socket path must be such a path too).
std::optional<Notice> decode(std::string_view bytes);

// decode() of the file at `lockFile`, read afresh without waiting and without
// following a link there; nothing unless it is a regular file of this user's.
std::optional<Notice> read(const std::filesystem::path& lockFile);

// The file publish() made, by device and inode.
struct Published {
    dev_t device = 0;
    ino_t inode = 0;
};

// Puts `notice` at `lockFile` as a new file of this user's (0600) moved into
// the place of what was there, for a folder whose lock cannot be taken: with
// no lock held, a file rewritten in place could be read half-written. Not
// synced: a notice lost in a crash names a copy that is gone anyway. The
// file made, or the error (nothing changed at the path then).
std::optional<Published> publish(const std::filesystem::path& lockFile, const Notice& notice,
                                 std::error_code& error);

// Empties the file at `lockFile` when it is still the one publish() made
// (another copy may have published its own since), for a quit: nobody is to
// follow the notice to sockets that are gone, or another user's by then.
void withdraw(const std::filesystem::path& lockFile, const Published& published);

// The machine's name as gethostname() gives it; empty when it cannot be had.
std::string thisHost();

// Whether the copy that wrote `notice` runs on another machine than `host`
// (this one's when empty); a notice without a host, or a machine without a
// name, is taken as this machine's.
bool onAnotherMachine(const Notice& notice, std::string_view host = {});

// Where the copy that wrote `notice` receives hook events, for a sender that
// could not reach `tried`: its hooks path, when it runs on this machine (a
// notice without a host is taken as this machine's) and names another path.
std::optional<std::string> hooksElsewhere(const std::optional<Notice>& notice, std::string_view tried,
                                          std::string_view host = {});

} // namespace corvel::RunningCopy
