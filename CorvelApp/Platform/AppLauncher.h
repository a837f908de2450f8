#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Starts programs and opens addresses for the user. A program is always a
// list of arguments, never a command line for a shell, so no text the user
// typed is ever read as shell syntax.
class AppLauncher {
public:
    virtual ~AppLauncher() = default;

    // Starts arguments[0] (looked up on PATH) with the rest as its arguments,
    // detached from this process in a session of its own, in
    // `workingDirectory` when given. False when it could not be started.
    virtual bool start(const QStringList& arguments, const QString& workingDirectory = {}) = 0;
    // Opens the address with the desktop's default handler (a web address in
    // the default browser). False when no handler took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The real desktop: QProcess::startDetached (a new session, reparented to
// init, so the program outlives the app) and QDesktopServices::openUrl.
class LinuxAppLauncher final : public AppLauncher {
public:
    bool start(const QStringList& arguments, const QString& workingDirectory = {}) override;
    bool openUrl(const QUrl& url) override;
};
