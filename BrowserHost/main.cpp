// quelby-browser-host: the native messaging host the browsers start for
// Quelby's extension. It relays the extension's messages to the app over the
// app's private socket and the app's commands back, and ends when the browser
// closes its end. The browser it serves is its parent process.
#include "HostRelay.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unistd.h>

int main()
{
    using namespace corvel;
    std::signal(SIGPIPE, SIG_IGN);
    std::error_code error;
    const std::filesystem::path parent =
        std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", error);
    HostRelay::Setup setup;
    setup.socket = NativeMessaging::socketPath();
    setup.hello = HostRelay::hello(parent);
    try {
        return HostRelay::run(setup);
    } catch (const std::exception& failure) {
        // Out of memory, say: the browser sees the host end, as after a bad frame.
        std::fprintf(stderr, "quelby-browser-host: %s\n", failure.what());
        return 1;
    }
}
