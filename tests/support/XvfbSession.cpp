#include "XvfbSession.h"

#include "Patience.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

void stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// The window manager announces itself on the root window.
bool managerAnnounced(xcb_connection_t* c)
{
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    bool found = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        found = reply && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
        // ...and it redirects the root's children, so a window mapped now is managed.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        found = found && attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        std::free(attributes);
    }
    std::free(atom);
    return found;
}

// openbox announces itself before it has finished starting, and a window
// mapped in that gap can stay unmapped for good: a probe window must be shown
// by it first, within `wait`.
bool managerMapsWindows(xcb_connection_t* c, std::chrono::milliseconds wait)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, probe);
    xcb_flush(c);
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr);
        shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return shown;
}

} // namespace

XvfbSession::XvfbSession(int width, int height, bool windowManager, const std::vector<std::string>& serverOptions)
{
    startServer(width, height, serverOptions);
    if (serverRunning() && windowManager)
        startWindowManager();
}

bool XvfbSession::windowManagerAlive() const
{
    return m_windowManager > 0 && ::waitpid(m_windowManager, nullptr, WNOHANG) == 0;
}

XvfbSession::ManagerPause::ManagerPause(pid_t manager) : m_manager(manager)
{
    if (m_manager <= 0)
        return;
    // The signal only asks: the process may run on for a moment until it
    // stops, which its parent hears of.
    ::kill(m_manager, SIGSTOP);
    ::waitpid(m_manager, nullptr, WUNTRACED);
}

XvfbSession::ManagerPause::~ManagerPause()
{
    if (m_manager > 0)
        ::kill(m_manager, SIGCONT);
}

XvfbSession::~XvfbSession()
{
    if (m_probes)
        xcb_disconnect(m_probes);
    stop(m_windowManager);
    stop(m_server);
}

void XvfbSession::startServer(int width, int height, const std::vector<std::string>& serverOptions)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_problem = "no pipe for Xvfb";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // -displayfd: the server takes a free display number and writes it here once it accepts connections.
    std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                       std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                       "tcp"};
    arguments.insert(arguments.end(), serverOptions.begin(), serverOptions.end());
    m_server = spawn(arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (m_server <= 0) {
        ::close(fds[0]);
        m_problem = "Xvfb could not be started";
        return;
    }
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + corvel::test::patience;
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty()) {
        stop(m_server);
        m_problem = "Xvfb did not report a display";
        return;
    }
    m_display = ":" + number;
}

void XvfbSession::startWindowManager()
{
    ::setenv("DISPLAY", m_display.c_str(), 1);
    // The probes' connection stays open for the session's life. openbox may
    // act on a probe long after it is gone; had its connection closed, the
    // next client would be given the same window ids, and the first window a
    // test makes would be moved, framed or unmapped as if it were the probe.
    m_probes = xcb_connect(m_display.c_str(), nullptr);
    if (xcb_connection_has_error(m_probes)) {
        xcb_disconnect(m_probes);
        m_probes = nullptr;
        m_problem = "no connection to Xvfb";
        return;
    }
    // openbox now and then gives up while it starts on a fresh server; a
    // second try is what a user's session would do too.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (tryWindowManager())
            return;
    }
}

bool XvfbSession::tryWindowManager()
{
    char logPath[] = "/tmp/quelby-openbox-XXXXXX";
    const int log = ::mkstemp(logPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (log >= 0)
        posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    m_windowManager = spawn({"openbox", "--sm-disable"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    const auto lastWords = [&] {
        std::string text;
        if (log >= 0) {
            char buffer[512];
            const ssize_t n = ::pread(log, buffer, sizeof buffer, 0);
            if (n > 0)
                text.assign(buffer, static_cast<std::size_t>(n));
            ::close(log);
            ::unlink(logPath);
        }
        return text;
    };
    if (m_windowManager <= 0) {
        lastWords();
        m_problem = "openbox could not be started";
        return false;
    }
    // A probe mapped while openbox was still starting is given up for a fresh
    // one; each is given longer than the one before, as a loaded machine may need.
    std::chrono::milliseconds probeWait{250};
    const auto deadline = std::chrono::steady_clock::now() + corvel::test::patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (managerAnnounced(m_probes)) {
            if (managerMapsWindows(m_probes, probeWait)) {
                lastWords();
                m_problem.clear();
                return true;
            }
            probeWait *= 2;
        }
        int status = 0;
        if (::waitpid(m_windowManager, &status, WNOHANG) == m_windowManager) {
            m_windowManager = -1;
            m_problem = "openbox exited (status " + std::to_string(status) + "): " + lastWords();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop(m_windowManager);
    m_problem = "openbox did not start managing: " + lastWords();
    return false;
}
