#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a Quelby program settles at the top of main, before it reads or
// writes any file or makes the application object: a question about its
// options or version, and a session without any display to show a window on.
namespace StartupGate {

// A program as its --help and --version describe it.
struct Program {
    QString name; // the command
    QString version;
    QString description;
    QList<QCommandLineOption> options; // besides --help and --version
};

// The text "--help" ("-h") or "--version" ("-v") asks for; nothing for any
// other command line. Every other argument is left alone, known or not.
std::optional<QString> answer(const QStringList& arguments, const Program& program);

using Environment = std::function<std::optional<std::string>(const char*)>;

// Whether a QT_QPA_PLATFORM value needs a display server: Qt tries a list's
// platforms ("wayland;xcb") in turn, so one that needs none (offscreen,
// minimal, eglfs, ...) runs without. An empty value is Qt's default, xcb.
bool needsDisplay(std::string_view platforms);

// Whether the platform Qt would load for these arguments (program first; a
// "-platform" argument wins over QT_QPA_PLATFORM) needs a display and none is
// named: no DISPLAY, no WAYLAND_DISPLAY and no "-display" argument.
bool displayMissing(const std::vector<std::string>& arguments, const Environment& environment);

inline constexpr std::string_view noDisplayLine =
    "Quelby needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.";

// The above for the process: prints the answer on standard output (status 0)
// or the missing display's line on standard error (status 1). Nothing when
// the program should run on.
std::optional<int> check(int argc, char** argv, const Program& program);

} // namespace StartupGate
