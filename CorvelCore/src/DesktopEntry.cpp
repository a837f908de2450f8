/*
 * Reads application launcher files in a grouped key=value format, decides which entries are usable
 * and shown, and turns an Exec line into a program and its arguments. scan walks each applications
 * folder in the order given, derives an id from the relative path and keeps only the first file
 * for each id. It calls parse, which collects the groups into Group maps and copies the main
 * group's keys into a DesktopEntry, using locale fallbacks from localeKeys. installed and shown
 * filter entries against PATH folders and desktop names. expandExec and execProgram both run
 * tokenize first, which records which pieces of each word were quoted.
 */
#include "CorvelCore/DesktopEntry.h"

#include "CorvelCore/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace corvel {

namespace fs = std::filesystem;

namespace {

// Desktop entries are small; anything larger is not one.
constexpr std::uintmax_t maxEntryBytes = 256 * 1024;
// Subfolders at this depth are still listed but not entered, which bounds how deep scan walks.
constexpr int maxFolderDepth = 4;

std::string_view trim(std::string_view text)
{
    // Also trims \r, so files with CRLF line ends parse like LF ones.
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

std::string baseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool executable(const std::string& path)
{
    struct stat st {};
    // True only for a non-folder that the process may execute; access() checks with the real user
    // and group ids.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The escapes of string values: \s \n \t \r \\; `listSeparator` also keeps
// "\;" as an escaped ";" for the list splitter. Unknown escapes stay as written.
std::string unescape(std::string_view value, bool keepSemicolon = false)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash as the last character has nothing to escape and is kept as is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += keepSemicolon ? "\\\\" : "\\";
            break;
        case ';':
            out += keepSemicolon ? "\\;" : ";";
            break;
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

std::vector<std::string> splitValues(std::string_view value)
{
    const std::string kept = unescape(value, true);
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        // A backslash takes the next character literally. Empty items are dropped, so "a;;b;"
        // gives two items.
        if (c == '\\' && i + 1 < kept.size()) {
            item += kept[++i];
        } else if (c == ';') {
            if (!item.empty())
                items.push_back(std::move(item));
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

// The values of one group: key to its untranslated value and its translations.
struct Group {
    // Key to raw, still-escaped value. The first line with a key wins, because emplace does not
    // overwrite an existing key.
    std::map<std::string, std::string, std::less<>> plain;
    // Key, then locale tag, then value; here too the first occurrence of a key and locale pair
    // wins.
    std::map<std::string, std::map<std::string, std::string>, std::less<>> localized;

    std::string value(std::string_view key) const
    {
        const auto it = plain.find(key);
        return it == plain.end() ? std::string() : it->second;
    }
    std::string localizedValue(std::string_view key, const std::vector<std::string>& locales) const
    {
        // Tries each locale key in the caller's order, most specific first, then falls back to the
        // untranslated value, which is empty when the key is absent.
        if (const auto it = localized.find(key); it != localized.end()) {
            for (const std::string& locale : locales) {
                if (const auto hit = it->second.find(locale); hit != it->second.end())
                    return hit->second;
            }
        }
        return value(key);
    }
    // Only the exact text "true" counts; "1" or "True" reads as false.
    bool flag(std::string_view key) const { return value(key) == "true"; }
};

// A word of an Exec line as pieces that were quoted or not.
struct Piece {
    std::string text;
    // Set for text from inside double quotes. expandExec treats a whole-word %F, %U or %i as a
    // list code only when it was unquoted.
    bool quoted = false;
};
using Word = std::vector<Piece>;

// Splits on space, tab and newline. Quotes do not end a word, so a"b c" is one word made of an
// unquoted and a quoted piece. Returns false on an unclosed quote, leaving words partly filled.
bool tokenize(std::string_view line, std::vector<Word>& words)
{
    Word word;
    bool inWord = false;
    const auto add = [&](char c, bool quoted) {
        // Adjacent characters of the same kind join one piece, and a change of kind starts a new
        // one.
        if (word.empty() || word.back().quoted != quoted)
            word.push_back({{}, quoted});
        word.back().text += c;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            inWord = true;
            // Each quoted run gets its own piece and marks a word, so "" alone still yields a word
            // with one empty piece.
            word.push_back({{}, true});
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                const char q = line[i];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\' && i + 1 < line.size()) {
                    const char next = line[i + 1];
                    // Inside quotes only these four characters are escapable; before any other
                    // character the backslash is kept literally.
                    if (next == '"' || next == '`' || next == '$' || next == '\\') {
                        word.back().text += next;
                        ++i;
                        continue;
                    }
                }
                word.back().text += q;
            }
            if (!closed)
                return false;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\\' && i + 1 < line.size()) {
            add(line[++i], false);
            inWord = true;
        } else {
            add(c, false);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return true;
}

} // namespace

std::string DesktopEntry::appID() const
{
    constexpr std::string_view suffix = ".desktop";
    // .desktop is stripped only if something precedes it, so an id of exactly ".desktop" is
    // returned whole.
    if (id.size() > suffix.size() && std::string_view(id).ends_with(suffix))
        return id.substr(0, id.size() - suffix.size());
    return id;
}

namespace DesktopEntries {

std::vector<std::string> splitList(const char* value)
{
    std::vector<std::string> pieces;
    std::string_view rest = value != nullptr ? value : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view piece = rest.substr(0, colon);
        // Empty pieces, from "::" or from a leading or trailing colon, are skipped; a null value
        // gives an empty list.
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return pieces;
}

// Builds lookup keys from most to least specific. For example, "de_AT.UTF-8@euro" drops the
// encoding and gives de_AT@euro, de_AT, de@euro and de. C, POSIX or an empty locale gives no keys,
// so only untranslated values are used.
std::vector<std::string> localeKeys(std::string_view locale)
{
    std::string_view modifier;
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return {};
    std::string_view lang = locale;
    std::string_view country;
    if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos) {
        lang = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    std::vector<std::string> keys;
    const std::string withCountry = std::string(lang) + (country.empty() ? "" : "_" + std::string(country));
    if (!country.empty() && !modifier.empty())
        keys.push_back(withCountry + "@" + std::string(modifier));
    if (!country.empty())
        keys.push_back(withCountry);
    if (!modifier.empty())
        keys.push_back(std::string(lang) + "@" + std::string(modifier));
    keys.emplace_back(lang);
    return keys;
}

std::vector<std::string> currentLocaleKeys()
{
    // The first non-empty variable in this order decides, even if its value is C, which then
    // yields no keys.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return localeKeys(value);
    }
    return {};
}

DesktopEntry parse(std::string_view text, const std::vector<std::string>& locales)
{
    std::map<std::string, Group, std::less<>> groups;
    Group* current = nullptr;
    // Blank lines, comment lines, and key lines before the first group header are all skipped.
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = trim(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header lacking ']' takes the rest of the line as the group name.
            const std::string name(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            // A group named twice keeps its first values, as with keys.
            current = &groups[name];
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos)
            continue;
        std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        // A key such as Name[fr] is stored under Name with locale fr. The check needs ']' last, so
        // "Name[fr" stays a plain key.
        if (const std::size_t open = key.find('['); open != std::string_view::npos && key.back() == ']') {
            const std::string locale(key.substr(open + 1, key.size() - open - 2));
            current->localized[std::string(key.substr(0, open))].emplace(locale, std::string(value));
        } else {
            current->plain.emplace(std::string(key), std::string(value));
        }
    }

    DesktopEntry entry;
    // Only the main group is read. A file without it yields a default entry, which shown rejects
    // because its Type and Exec are empty.
    const auto main = groups.find("Desktop Entry");
    if (main == groups.end())
        return entry;
    const Group& g = main->second;
    entry.type = unescape(g.value("Type"));
    entry.name = unescape(g.value("Name"));
    entry.localizedName = unescape(g.localizedValue("Name", locales));
    // Icon is looked up by locale like Name, while Exec, Path and the remaining keys use only the
    // untranslated value.
    entry.icon = unescape(g.localizedValue("Icon", locales));
    entry.exec = unescape(g.value("Exec"));
    entry.tryExec = unescape(g.value("TryExec"));
    entry.workingDirectory = unescape(g.value("Path"));
    entry.startupWMClass = unescape(g.value("StartupWMClass"));
    entry.terminal = g.flag("Terminal");
    entry.hidden = g.flag("Hidden");
    entry.noDisplay = g.flag("NoDisplay");
    entry.onlyShowIn = splitValues(g.value("OnlyShowIn"));
    entry.notShowIn = splitValues(g.value("NotShowIn"));
    std::set<std::string> seenActions;
    // An action named twice, or lacking its own group, is skipped, and one with an empty Name is
    // dropped.
    for (const std::string& id : splitValues(g.value("Actions"))) {
        const auto group = groups.find("Desktop Action " + id);
        if (group == groups.end() || !seenActions.insert(id).second)
            continue;
        DesktopAction action{id, unescape(group->second.localizedValue("Name", locales)),
                             unescape(group->second.localizedValue("Icon", locales)),
                             unescape(group->second.value("Exec"))};
        if (!action.name.empty())
            entry.actions.push_back(std::move(action));
    }
    return entry;
}

std::vector<std::string> applicationFolders(const std::string& home, const char* dataHome,
                                            const char* dataDirs)
{
    std::vector<std::string> folders;
    // The user's folder comes first, so in scan its files win over system files with the same id.
    // A relative XDG_DATA_HOME is ignored.
    if (dataHome != nullptr && fs::path(dataHome).is_absolute())
        folders.push_back(std::string(dataHome) + "/applications");
    else
        folders.push_back(home + "/.local/share/applications");
    std::vector<std::string> dirs;
    for (std::string& dir : splitList(dataDirs)) {
        if (fs::path(dir).is_absolute())
            dirs.push_back(std::move(dir));
    }
    // When XDG_DATA_DIRS is unset or has no absolute entry, the two usual system folders are used.
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    for (const std::string& dir : dirs)
        folders.push_back(dir + "/applications");
    return folders;
}

std::vector<std::string> currentApplicationFolders(const std::string& home)
{
    return applicationFolders(home, std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"));
}

std::vector<DesktopEntry> scan(const std::vector<std::string>& folders,
                               const std::vector<std::string>& locales)
{
    std::vector<DesktopEntry> entries;
    std::set<std::string> seenIDs;
    for (const std::string& folder : folders) {
        // Listing order is the file system's; sorting makes one scan like the next.
        std::vector<fs::path> files;
        std::error_code error;
        // The error_code form and skip_permission_denied keep an unreadable folder from throwing.
        // A failure to open or advance ends this folder's listing, but files already listed are
        // still used.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            // At this depth the current entry is still examined but not entered.
            if (it.depth() >= maxFolderDepth)
                it.disable_recursion_pending();
            std::error_code statError;
            // Any stat error skips the file, as does a size over the cap; a failed file_size also
            // reports a value far above the cap.
            if (it->path().extension() != ".desktop" || !it->is_regular_file(statError) ||
                it->file_size(statError) > maxEntryBytes || statError)
                continue;
            files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // The id is the path below the folder with slashes turned to dashes, so
            // sub/app.desktop becomes sub-app.desktop. The first folder in the list to provide an
            // id wins.
            std::string id = file.lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (!seenIDs.insert(id).second)
                continue;
            std::string text;
            // A set result from AtomicFile::read means the read failed, and the file is skipped.
            // Its id stays in seenIDs, so a later folder's file with the same id is not used.
            if (AtomicFile::read(file, text, maxEntryBytes))
                continue;
            DesktopEntry entry = parse(text, locales);
            entry.id = std::move(id);
            entry.path = file.string();
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool tryExecFound(const std::string& tryExec, const std::vector<std::string>& path)
{
    // An empty TryExec counts as found. A name containing a slash is checked as given, and a bare
    // name is tried in each folder of path.
    if (tryExec.empty())
        return true;
    if (tryExec.find('/') != std::string::npos)
        return executable(tryExec);
    return std::any_of(path.begin(), path.end(),
                       [&](const std::string& folder) { return executable(folder + "/" + tryExec); });
}

bool installed(const DesktopEntry& entry, const std::vector<std::string>& path)
{
    // An entry with no Type still counts as installed, though shown also requires
    // Type=Application.
    return !entry.hidden && (entry.type.empty() || entry.type == "Application") &&
           tryExecFound(entry.tryExec, path);
}

bool shown(const DesktopEntry& entry, const std::vector<std::string>& desktops,
           const std::vector<std::string>& path)
{
    if (entry.noDisplay || entry.exec.empty() || entry.type != "Application" || !installed(entry, path))
        return false;
    const auto named = [&](const std::vector<std::string>& list) {
        return std::any_of(desktops.begin(), desktops.end(), [&](const std::string& desktop) {
            return std::find(list.begin(), list.end(), desktop) != list.end();
        });
    };
    // OnlyShowIn, when present, requires one of the current desktops to be listed. NotShowIn then
    // rejects any listed desktop, so a desktop named in both lists hides the entry.
    if (!entry.onlyShowIn.empty() && !named(entry.onlyShowIn))
        return false;
    return !named(entry.notShowIn);
}

Command expandExec(std::string_view exec, const DesktopEntry& entry, const std::vector<std::string>& targets)
{
    Command command;
    std::vector<Word> words;
    if (!tokenize(exec, words)) {
        command.error = "The Exec line has an unterminated quote.";
        return command;
    }
    for (const Word& word : words) {
        // %F, %U and %i act only as a whole unquoted word. %F and %U expand to every target as
        // separate arguments, and %i to two arguments or none.
        if (word.size() == 1 && !word.front().quoted) {
            const std::string& only = word.front().text;
            if (only == "%F" || only == "%U") {
                command.arguments.insert(command.arguments.end(), targets.begin(), targets.end());
                continue;
            }
            if (only == "%i") {
                if (!entry.icon.empty()) {
                    command.arguments.emplace_back("--icon");
                    command.arguments.push_back(entry.icon);
                }
                continue;
            }
        }
        std::string argument;
        bool hadCode = false;
        for (const Piece& piece : word) {
            const std::string& t = piece.text;
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (t[i] != '%') {
                    argument += t[i];
                    continue;
                }
                if (i + 1 == t.size()) {
                    command.error = "The Exec line ends in a lone %.";
                    return command;
                }
                // Field codes are expanded inside quoted pieces as well as unquoted ones.
                const char code = t[++i];
                switch (code) {
                case '%':
                    argument += '%';
                    break;
                case 'f':
                case 'u':
                    hadCode = true;
                    // %f and %u take only the first target; with no targets they add nothing.
                    if (!targets.empty())
                        argument += targets.front();
                    break;
                case 'c':
                    hadCode = true;
                    argument += entry.localizedName;
                    break;
                case 'k':
                    hadCode = true;
                    argument += entry.path;
                    break;
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm':
                    // These codes expand to nothing, but they still mark the word as holding a
                    // code.
                    hadCode = true;
                    break;
                case 'F':
                case 'U':
                case 'i':
                    command.error =
                        std::string("The field code %") + code + " must be an argument of its own.";
                    return command;
                default:
                    command.error = std::string("The Exec line has an unknown field code %") + code + ".";
                    return command;
                }
            }
        }
        // A word made only of codes that expand to nothing is dropped, such as %f with no targets.
        // An empty quoted word without codes stays as an empty argument.
        if (argument.empty() && hadCode)
            continue;
        command.arguments.push_back(std::move(argument));
    }
    // An Exec line that yields no words at all, even an empty one, is an error.
    if (command.arguments.empty())
        command.error = "The Exec line names no program.";
    return command;
}

std::string execProgram(std::string_view exec)
{
    std::vector<Word> words;
    if (!tokenize(exec, words))
        return {};
    std::vector<std::string> plain;
    for (const Word& word : words) {
        std::string text;
        for (const Piece& piece : word)
            text += piece.text;
        plain.push_back(std::move(text));
    }
    // Joins each word's pieces regardless of quoting. Then it skips a leading env, with its
    // options and NAME=value settings, to reach the program word and return its base name.
    auto word = plain.begin();
    if (word != plain.end() && baseName(*word) == "env") {
        ++word;
        // Any word starting with '-' or containing '=' is taken as env's own; the first other word
        // is the program.
        while (word != plain.end() && (word->starts_with('-') || word->find('=') != std::string::npos)) {
            // These options of env take the next word as their value.
            const bool takesValue =
                *word == "-u" || *word == "--unset" || *word == "-C" || *word == "--chdir";
            ++word;
            if (takesValue && word != plain.end())
                ++word;
        }
    }
    if (word == plain.end())
        return {};
    std::string program = baseName(*word);
    // A launch through either of these two wrapper programs yields an empty name, the same result
    // as no program.
    if (program == "flatpak" || program == "snap")
        return {};
    return program;
}

} // namespace DesktopEntries

} // namespace corvel
