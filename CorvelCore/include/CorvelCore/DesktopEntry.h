#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The installed applications of a Linux desktop: XDG desktop entries, read
// once by everything that asks what is installed (agent detection, the
// command palette, the apps page).
namespace corvel {

// One "[Desktop Action <id>]" group of an entry that its Actions key lists.
struct DesktopAction {
    std::string id;
    std::string name; // localized
    std::string icon;
    std::string exec;
};

// One desktop entry file. String values have their escapes (\s \n \t \r \\)
// decoded; lists are split at unescaped ";".
struct DesktopEntry {
    std::string id;   // "org.gnome.Calculator.desktop": the path below its folder, "/" as "-"
    std::string path; // the file
    std::string type;
    std::string name;          // untranslated Name
    std::string localizedName; // Name in the reader's locale, else Name
    std::string icon;
    std::string exec;
    std::string tryExec;
    std::string workingDirectory; // the Path key
    std::string startupWMClass;
    bool terminal = false;
    bool hidden = false;
    bool noDisplay = false;
    std::vector<std::string> onlyShowIn;
    std::vector<std::string> notShowIn;
    std::vector<DesktopAction> actions; // in the order the Actions key lists them

    // The id without ".desktop": the application's identifier on this system.
    std::string appID() const;
};

namespace DesktopEntries {

// The locale names a localized key is looked up under, best first, for a
// POSIX locale "lang_COUNTRY.ENCODING@MODIFIER": lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang. "C", "POSIX" and "" give none.
std::vector<std::string> localeKeys(std::string_view locale);
// localeKeys of LC_ALL, else LC_MESSAGES, else LANG.
std::vector<std::string> currentLocaleKeys();

// Reads an entry's text; id and path are left empty.
DesktopEntry parse(std::string_view text, const std::vector<std::string>& localeKeys = {});

// The folders holding desktop entries, highest precedence first:
// $XDG_DATA_HOME/applications (default ~/.local/share), then each of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share); relative entries are ignored.
std::vector<std::string> applicationFolders(const std::string& home, const char* dataHome,
                                            const char* dataDirs);
// The same for this process's environment and `home`.
std::vector<std::string> currentApplicationFolders(const std::string& home);

// Every entry file below the folders (four levels at most), in folder order
// and then listing order. An id is decided by the first folder holding it,
// even when that entry hides the application; later files with the same id
// are not read.
std::vector<DesktopEntry> scan(const std::vector<std::string>& folders,
                               const std::vector<std::string>& localeKeys = {});

// Whether TryExec names a program that exists: an absolute path that is an
// executable file, or a name found executable on `path`. An empty TryExec passes.
bool tryExecFound(const std::string& tryExec, const std::vector<std::string>& path);

// An application entry that is installed: not Hidden, of type Application
// (or without a type) and with its TryExec program present.
bool installed(const DesktopEntry& entry, const std::vector<std::string>& path);

// An installed entry that menus list on these desktops (XDG_CURRENT_DESKTOP's
// names): not NoDisplay, with an Exec line, listed by OnlyShowIn when that is
// given and not by NotShowIn.
bool shown(const DesktopEntry& entry, const std::vector<std::string>& desktops,
           const std::vector<std::string>& path);

// The Exec line as a program and its arguments, field codes expanded for
// `targets` (files or addresses), or an error sentence.
struct Command {
    std::vector<std::string> arguments; // the program first
    std::string error;                  // empty when the line was understood
};
// Quoting follows the desktop entry rules: double quotes group an argument,
// inside them a backslash escapes `"`, "`", "$" and "\". %f and %u take the
// first target (an argument that held only the code is dropped without one),
// %F and %U every target (each must stand alone), %i gives "--icon" and the
// icon, %c the localized name, %k the entry's file, %% a percent sign; the
// deprecated %d %D %n %N %v %m give nothing. Anything else is an error, as is
// an unterminated quote or an empty line. Nothing here goes through a shell.
Command expandExec(std::string_view exec, const DesktopEntry& entry,
                   const std::vector<std::string>& targets = {});

// The base name of the program an Exec line starts, past an "env" prefix with
// its options and assignments; empty for sandbox launchers (flatpak, snap),
// which start every one of their applications.
std::string execProgram(std::string_view exec);

// Splits a colon-separated list (PATH, XDG_CURRENT_DESKTOP), empty pieces dropped.
std::vector<std::string> splitList(const char* value);

} // namespace DesktopEntries

} // namespace corvel
