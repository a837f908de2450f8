#include "CorvelCore/DesktopEntry.h"

namespace corvel {

namespace {

std::string_view trim(std::string_view text)
{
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

} // namespace

DesktopEntry DesktopEntry::parse(std::string_view text)
{
    DesktopEntry entry;
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = trim(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, equals));
        std::string value(trim(line.substr(equals + 1)));
        if (key == "Name")
            entry.name = std::move(value);
        else if (key == "Exec")
            entry.exec = std::move(value);
        else if (key == "TryExec")
            entry.tryExec = std::move(value);
        else if (key == "Type")
            entry.type = std::move(value);
        else if (key == "Icon")
            entry.icon = std::move(value);
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    return entry;
}

std::vector<std::string> DesktopEntry::execWords(std::string_view exec)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::string DesktopEntry::program(std::string_view exec)
{
    const std::vector<std::string> words = execWords(exec);
    auto word = words.begin();
    if (word != words.end() && baseName(*word) == "env") {
        ++word;
        while (word != words.end() && (word->starts_with('-') || word->find('=') != std::string::npos))
            ++word;
    }
    if (word == words.end())
        return {};
    std::string name = baseName(*word);
    if (name == "flatpak" || name == "snap")
        return {};
    return name;
}

std::vector<std::string> DesktopEntry::command(std::string_view exec)
{
    std::vector<std::string> words;
    for (const std::string& word : execWords(exec)) {
        // A word that is only a field code stands for files or addresses,
        // and none are given.
        if (word.size() == 2 && word[0] == '%' && word[1] != '%')
            continue;
        std::string kept;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size()) {
                if (word[i + 1] == '%')
                    kept += '%';
                ++i;
                continue;
            }
            kept += word[i];
        }
        words.push_back(std::move(kept));
    }
    return words;
}

} // namespace corvel
