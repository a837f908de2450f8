#pragma once

#include <CorvelCore/NativeMessaging.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// The work of one quelby-browser-host run, apart from the process plumbing:
// frames from the browser on `in` go to the app's socket as lines, lines from
// the app go back to the browser on `out` as frames. The app may start after
// the browser and may go away and come back: the host connects again every
// `retry` and then repeats the browser's last tab report, so the app learns
// the front tab at once. After the app has closed a connection it pauses
// first, longer each time the app closes it again soon.
namespace corvel::HostRelay {

struct Setup {
    int in = 0;
    int out = 1;
    std::filesystem::path socket;
    // The first line on every connection: which browser this host serves.
    nlohmann::json hello;
    std::chrono::milliseconds retry{1000};
    // The pause before connecting again after the app closed the connection
    // (or spoke words that are not its own): twice the last one, up to
    // `closedPauseLimit`, and `closedPause` again once a connection has lasted
    // `settled`. An app that keeps closing the host is not kept busy by it.
    std::chrono::milliseconds closedPause{1000};
    std::chrono::milliseconds closedPauseLimit{30'000};
    std::chrono::milliseconds settled{60'000};
    // Well inside the app's idle limit for a connection that said hello.
    std::chrono::milliseconds keepAlive{20'000};
    // How long a connection may wait in the app's full listen queue.
    std::chrono::milliseconds connectLimit{3000};
};

// The line the host sends when the browser has been quiet for `keepAlive`.
inline const nlohmann::json keepAliveLine = {{"type", "alive"}};

// The hello line of a host started by `executable`:
// {"type":"hello","browser":"chromium"|null,"exe":"/usr/lib/chromium/chromium"}.
nlohmann::json hello(const std::filesystem::path& executable);

// Relays until the browser closes its end (status 0), sends a frame that is
// too large, not a JSON object or nested too deep (status 1; a browser never
// does), or the app's socket does not take the connection within
// `connectLimit` (status 1, with a word on standard error: the browser starts
// the host again later, and meanwhile its end is not left unread). Each pause
// after the app closed the connection is told of on standard error.
int run(const Setup& setup);

} // namespace corvel::HostRelay
