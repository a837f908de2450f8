#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// The keys of an XDG desktop entry's main group that the app reads.
struct DesktopEntry {
    std::string name; // untranslated
    std::string exec;
    std::string tryExec;
    std::string type;
    std::string icon;
    bool hidden = false;

    // Reads the "[Desktop Entry]" group; localised keys ("Name[de]") and
    // other groups are passed over.
    static DesktopEntry parse(std::string_view text);

    // The words of an Exec line: double quotes group, a backslash inside them escapes.
    static std::vector<std::string> execWords(std::string_view exec);

    // The base name of the program an Exec line starts, past an "env" prefix
    // with its options and assignments. Sandbox launchers start every one of
    // their apps, so their entries cannot be told apart by process: empty.
    static std::string program(std::string_view exec);

    // The command an Exec line starts, without field codes ("%f", "%U", ...);
    // "%%" stands for one percent sign.
    static std::vector<std::string> command(std::string_view exec);
};

} // namespace corvel
