#pragma once

#include "TempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace corvel::test {

// A tiny tmpfs mounted on a fresh folder, so a test can fill a real disk.
// Mounting needs CAP_SYS_ADMIN; without it mounted() is false and reason()
// says why, for the test to skip with.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& size = "256k")
    {
        const std::string options = "size=" + size + ",mode=0700";
        if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    const std::filesystem::path& path() const { return m_dir.path(); }

    // Writes a filler file until the disk is full; true when it is.
    bool fill() const
    {
        const int fd = ::open((m_dir.path() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        bool full = false;
        for (;;) {
            const ssize_t written = ::write(fd, block.data(), block.size());
            if (written < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
    }
    // Frees the space fill() took.
    void empty() const { ::unlink((m_dir.path() / "filler").c_str()); }

private:
    TempDir m_dir;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace corvel::test
