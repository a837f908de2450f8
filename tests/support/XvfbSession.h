#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

struct xcb_connection_t;

// A private X server (Xvfb, on a display number it picks itself) with a small
// window manager (openbox) for tests of window behaviour. Children of the test
// process, stopped on destruction.
class XvfbSession {
public:
    // Starts Xvfb with one screen of the given size and, when `windowManager`,
    // openbox on it; waits until both are ready. `serverOptions` go to Xvfb
    // as they are ({"-extension", "XFIXES"} leaves an extension out).
    XvfbSession(int width, int height, bool windowManager, const std::vector<std::string>& serverOptions = {});
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool serverRunning() const { return m_server > 0; }
    bool windowManagerRunning() const { return m_windowManager > 0; }
    // Whether the window manager's process is still there (it may have quit since it started).
    bool windowManagerAlive() const;
    // While one lives the window manager's process is stopped; it goes on
    // when the pause ends. What a test sees meanwhile, the clients did
    // themselves. Nothing without a window manager.
    class ManagerPause {
    public:
        explicit ManagerPause(pid_t manager);
        ~ManagerPause();
        ManagerPause(const ManagerPause&) = delete;
        ManagerPause& operator=(const ManagerPause&) = delete;

    private:
        pid_t m_manager;
    };
    ManagerPause pauseWindowManager() const { return ManagerPause(m_windowManager); }
    // ":N" once the server runs.
    const std::string& display() const { return m_display; }
    // Why something did not start; empty when all did.
    const std::string& problem() const { return m_problem; }

private:
    void startServer(int width, int height, const std::vector<std::string>& serverOptions);
    void startWindowManager();
    bool tryWindowManager();

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    xcb_connection_t* m_probes = nullptr;
    std::string m_display;
    std::string m_problem;
};
