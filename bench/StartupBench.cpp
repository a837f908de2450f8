// Starts a program once on an X display and times it from its exec to its
// window mapped, as the X server reports the map. Where the program prints
// "--launch-trace" marks on standard error ("TRACE <ms> ms  <label>", counted
// from the kernel's start time of the process), their times are turned into
// times after the exec too: main entered, the panel first shown, and the
// longest "main thread stalled" report before the run ends.
//
//   bench_startup [--title=TEXT] [--class=TEXT] [--type=NAME] [--timeout=S] [--linger=S] -- PROGRAM [ARG...]
//
// The window counted is the first one mapped (on its own or inside a window
// manager's frame) whose name is TEXT (--title), whose class holds TEXT
// (--class) and whose _NET_WM_WINDOW_TYPE ends in NAME (--type, "UTILITY" for
// a tool window); each test is left out when not given. After the map the run
// lingers --linger seconds (default 3) for the stall reports, then the
// program's process group is sent SIGTERM (SIGKILL a second later).
//
// Prints one line: "mapped=<ms> main=<ms> shown=<ms> stall=<ms>", "-" for a
// figure the program did not report and stall=0 when no stall over 50 ms was
// reported. Exits 1 when no window was mapped within --timeout (default 20) s.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Boot-clock nanoseconds: the clock the kernel's process start times count on.
long long bootNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

std::optional<std::string> valueOf(const std::string& argument, const char* name)
{
    const std::string prefix = std::string("--") + name + "=";
    if (argument.rfind(prefix, 0) != 0)
        return std::nullopt;
    return argument.substr(prefix.size());
}

// The start of process `pid` on the boot clock, in whole clock ticks as
// /proc/<pid>/stat gives it (field 22), in nanoseconds.
std::optional<long long> processStartNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index)
        if (!(fields >> field))
            return std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0)
        return std::nullopt;
    const long long start = std::strtoll(field.c_str(), nullptr, 10);
    return start / ticks * 1'000'000'000LL + start % ticks * 1'000'000'000LL / ticks;
}

struct Match {
    std::string title, windowClass, type;
};

std::string property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr), &std::free);
    if (!reply)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            std::size_t(xcb_get_property_value_length(reply.get()))};
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class Matcher {
public:
    Matcher(xcb_connection_t* c, Match match) : m_c(c), m_match(std::move(match))
    {
        m_netName = atom(c, "_NET_WM_NAME");
        m_utf8 = atom(c, "UTF8_STRING");
        m_windowType = atom(c, "_NET_WM_WINDOW_TYPE");
        if (!m_match.type.empty())
            m_wantedType = atom(c, "_NET_WM_WINDOW_TYPE_" + m_match.type);
    }

    // `window` or a window inside it (a window manager's frame holds the
    // client a level or two down) fits and is viewable.
    bool holdsMatch(xcb_window_t window, int depth = 0) const
    {
        if (fits(window))
            return true;
        if (depth >= 3)
            return false;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr), &std::free);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (holdsMatch(children[i], depth + 1))
                return true;
        return false;
    }

private:
    bool fits(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        if (!m_match.title.empty()) {
            std::string name = property(m_c, window, m_netName, m_utf8);
            if (name.empty())
                name = property(m_c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (name != m_match.title)
                return false;
        }
        if (!m_match.windowClass.empty()) {
            // Instance and class, each ended by a NUL.
            const std::string classes = property(m_c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            if (classes.find(m_match.windowClass) == std::string::npos)
                return false;
        }
        if (!m_match.type.empty()) {
            const std::string types = property(m_c, window, m_windowType, XCB_ATOM_ATOM);
            bool found = false;
            for (std::size_t at = 0; at + sizeof(xcb_atom_t) <= types.size(); at += sizeof(xcb_atom_t)) {
                xcb_atom_t type = 0;
                std::memcpy(&type, types.data() + at, sizeof type);
                found = found || type == m_wantedType;
            }
            if (!found)
                return false;
        }
        // A window with none of the tests: any viewable window with a name.
        if (m_match.title.empty() && m_match.windowClass.empty() && m_match.type.empty())
            return !property(m_c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).empty();
        return true;
    }

    xcb_connection_t* m_c;
    Match m_match;
    xcb_atom_t m_netName = XCB_ATOM_NONE, m_utf8 = XCB_ATOM_NONE, m_windowType = XCB_ATOM_NONE,
               m_wantedType = XCB_ATOM_NONE;
};

// "TRACE <ms> ms  <label>": the milliseconds and the label.
std::optional<std::pair<double, std::string>> traceLine(const std::string& line)
{
    double ms = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "TRACE %lf ms  %n", &ms, &used) != 1 || used == 0)
        return std::nullopt;
    return std::pair(ms, line.substr(std::size_t(used)));
}

std::string figure(std::optional<double> ms)
{
    if (!ms)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *ms);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    Match match;
    double timeout = 20, linger = 3;
    int first = argc;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            first = i + 1;
            break;
        }
        if (auto v = valueOf(a, "title"))
            match.title = *v;
        else if (auto v = valueOf(a, "class"))
            match.windowClass = *v;
        else if (auto v = valueOf(a, "type"))
            match.type = *v;
        else if (auto v = valueOf(a, "timeout"))
            timeout = std::atof(v->c_str());
        else if (auto v = valueOf(a, "linger"))
            linger = std::atof(v->c_str());
        else {
            std::fprintf(stderr, "unknown argument: %s\n", a.c_str());
            return 2;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: bench_startup [options] -- PROGRAM [ARG...]\n");
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    const Matcher matcher(c, match);

    int errors[2];
    if (::pipe(errors) != 0)
        return 2;
    // The child writes the moment of its exec here, the last thing before it.
    auto* execAt = static_cast<long long*>(
        ::mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (execAt == MAP_FAILED)
        return 2;
    *execAt = 0;
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(errors[1], STDERR_FILENO);
        ::close(errors[0]);
        ::close(errors[1]);
        if (FILE* sink = std::fopen("/dev/null", "w"))
            ::dup2(::fileno(sink), STDOUT_FILENO);
        *execAt = bootNs();
        ::execvp(argv[first], argv + first);
        std::_Exit(127);
    }
    ::setpgid(pid, pid);
    ::close(errors[1]);
    const std::optional<long long> startNs = processStartNs(pid);

    std::optional<double> mappedMs, mainMs, shownMs;
    double stallMs = 0;
    std::string pending;
    const long long began = bootNs();
    std::optional<long long> leaveAt;
    bool readingErrors = true;
    const auto sinceExec = [&](double traceMs) -> std::optional<double> {
        if (!startNs || *execAt == 0)
            return std::nullopt;
        return (double(*startNs) + traceMs * 1e6 - double(*execAt)) / 1e6;
    };
    while (true) {
        const long long now = bootNs();
        if (leaveAt && now >= *leaveAt)
            break;
        if (!leaveAt && now - began > (long long)(timeout * 1e9))
            break;
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {errors[0], POLLIN, 0}};
        const int waitMs = leaveAt ? int(std::max(1LL, (*leaveAt - now) / 1'000'000)) : 50;
        if (::poll(fds, readingErrors ? 2 : 1, waitMs) < 0 && errno != EINTR)
            break;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const long long at = bootNs();
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mappedMs) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (matcher.holdsMatch(map->window)) {
                    mappedMs = double(at - *execAt) / 1e6;
                    leaveAt = at + (long long)(linger * 1e9);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            break;
        if (readingErrors && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            const ssize_t got = ::read(errors[0], buffer, sizeof buffer);
            if (got <= 0) {
                readingErrors = false;
            } else {
                pending.append(buffer, std::size_t(got));
                std::size_t end;
                while ((end = pending.find('\n')) != std::string::npos) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    const auto trace = traceLine(line);
                    if (!trace)
                        continue;
                    const auto& [ms, label] = *trace;
                    if (label.rfind("process start", 0) == 0 && !mainMs)
                        mainMs = sinceExec(ms);
                    else if (label == "panel first shown" && !shownMs)
                        shownMs = sinceExec(ms);
                    else if (label.rfind("main thread stalled ", 0) == 0)
                        stallMs = std::max(stallMs, std::atof(label.c_str() + 20));
                }
            }
        }
    }

    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        if (i == 99) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::usleep(10'000);
    }
    xcb_disconnect(c);
    std::printf("mapped=%s main=%s shown=%s stall=%s\n", figure(mappedMs).c_str(), figure(mainMs).c_str(),
                figure(shownMs).c_str(), figure(stallMs).c_str());
    return mappedMs ? 0 : 1;
}
