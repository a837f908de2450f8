// Test entry for the X11 layers: a private Xvfb with openbox and a private
// session bus, both set up before the application object so that Qt (on the
// xcb platform) and QtDBus connect to them and to nothing of the user's.
#include "Process.h"
#include "X11TestServer.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace {

XvfbSession* server = nullptr;
QByteArray bus;

// dbus-daemon forks into the background and prints its address and pid
// (runProcess takes a path, not a name to look up).
pid_t startBus()
{
    const corvel::test::ProcessResult started = corvel::test::runProcess(
        "/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
    std::istringstream lines(started.out);
    std::string address;
    pid_t pid = -1;
    if (started.exitStatus != 0 || !std::getline(lines, address) || !(lines >> pid))
        return -1;
    bus = QByteArray::fromStdString(address);
    return pid;
}

} // namespace

const XvfbSession* X11TestServer::session()
{
    return server && server->serverRunning() ? server : nullptr;
}

QByteArray X11TestServer::display()
{
    return session() ? QByteArray::fromStdString(server->display()) : QByteArray();
}

QByteArray X11TestServer::busAddress()
{
    return bus;
}

int main(int argc, char** argv)
{
    XvfbSession xvfb(1512, 982, true);
    server = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const pid_t busPid = startBus();
    if (busPid > 0) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
    } else {
        // No bus at all is the other way of having no compositor on it.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    }
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (busPid > 0)
        ::kill(busPid, SIGTERM);
    return result;
}
