// Loaded with LD_PRELOAD into a program under test: flock() on a file whose
// path holds one of the ':'-separated words of CORVEL_TEST_NOLOCK fails with
// ENOLCK, as on a network home whose lock service cannot be reached.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool refused(int fd)
{
    const char* words = std::getenv("CORVEL_TEST_NOLOCK");
    if (words == nullptr || *words == '\0')
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const std::string all = words;
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::string word = all.substr(start, end - start);
        if (!word.empty() && std::strstr(path, word.c_str()) != nullptr)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (refused(fd)) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, operation);
}
