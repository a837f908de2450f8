/*
 * Finds out whether a coding agent described by an `AgentSpec` is installed and whether it is
 * running, asking an `AgentEnvironment` for every lookup so the rules here never touch the system
 * themselves. `detect` looks for the agent's application first, then for a command-line program in
 * an ordered list of folders, then for a config file or an editor extension folder, and keeps the
 * first of these as human-readable evidence. `isRunning` checks the running applications, then,
 * for the `cline` kind, the editors that host it, and last the process command lines.
 */
#include "CorvelCore/AgentDetector.h"

#include "CorvelCore/Text.h"

#include <algorithm>
#include <set>

namespace corvel::AgentDetector {

namespace {

// Adds a slash only when the folder lacks one, so join("/home/a/", "x") and join("/home/a", "x")
// both give "/home/a/x"; an empty folder gives "/x".
std::string join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Trailing slashes are dropped first, so "/apps/editor.desktop/" gives "editor.desktop" rather
// than an empty string.
std::string lastComponent(std::string_view path)
{
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool contains(const std::vector<std::string>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The first application found by identifier, else by name.
std::optional<std::string> app(const std::vector<std::string>& bundleIDs,
                               const std::vector<std::string>& names, const AgentEnvironment& environment)
{
    // Every identifier is tried before any name, so an identifier match wins even when a name
    // listed earlier would also match.
    for (const std::string& id : bundleIDs) {
        if (auto url = environment.applicationURL(id))
            return url;
    }
    for (const std::string& name : names) {
        if (auto url = environment.applicationNamed(name))
            return url;
    }
    return std::nullopt;
}

// Whether an application found by one of the identifiers or names is running.
bool anyRunning(const std::vector<std::string>& bundleIDs, const std::vector<std::string>& names,
                const std::set<std::string>& running, const AgentEnvironment& environment)
{
    for (const std::string& id : bundleIDs) {
        if (auto url = environment.applicationURL(id); url && running.contains(*url))
            return true;
    }
    for (const std::string& name : names) {
        if (auto url = environment.applicationNamed(name); url && running.contains(*url))
            return true;
    }
    return false;
}

// The order of the folders decides which executable `cli` returns when several folders hold one:
// PATH entries come first, then the registry's folders under home, then its system folders, then
// each installed node version's bin folder under ~/.nvm.
std::vector<std::string> searchFolders(const AgentEnvironment& environment)
{
    const std::string home = environment.homePath();
    std::vector<std::string> candidates = environment.pathDirectories();
    for (const std::string& folder : AgentRegistry::extraBinFolders())
        candidates.push_back(join(home, folder));
    for (const std::string& folder : AgentRegistry::systemBinFolders())
        candidates.push_back(folder);
    const std::string nodeVersions = join(home, ".nvm/versions/node");
    for (const std::string& version : environment.contentsOfDirectory(nodeVersions))
        candidates.push_back(nodeVersions + "/" + version + "/bin");

    // Duplicates keep their first, highest-priority position; empty entries are dropped so that
    // `join` never turns one into a root path.
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (std::string& folder : candidates) {
        if (!folder.empty() && seen.insert(folder).second)
            folders.push_back(std::move(folder));
    }
    return folders;
}

std::optional<std::string> cli(const std::string& name, const AgentEnvironment& environment)
{
    for (const std::string& folder : searchFolders(environment)) {
        std::string path = join(folder, name);
        if (environment.isExecutable(path))
            return path;
    }
    return std::nullopt;
}

std::optional<std::string> extensionFolder(const AgentSpec& spec, const AgentEnvironment& environment)
{
    // Prefixes and folder entries are both lower-cased, so the match ignores case.
    if (spec.extensionPrefixes.empty())
        return std::nullopt;
    std::vector<std::string> prefixes;
    for (const std::string& prefix : spec.extensionPrefixes)
        prefixes.push_back(Text::lower(prefix));
    const std::string home = environment.homePath();
    for (const std::string& root : AgentRegistry::extensionRoots()) {
        for (const std::string& entry : environment.contentsOfDirectory(join(home, root))) {
            const std::string folded = Text::lower(entry);
            for (const std::string& prefix : prefixes) {
                // Extension folders are named by the identifier, "-" and a version.
                if (folded == prefix || folded.starts_with(prefix + "-"))
                    return "~/" + root + "/" + entry;
            }
        }
    }
    return std::nullopt;
}

// The base name of a command-line word: its last path component without a
// script ending.
std::string base(std::string_view piece)
{
    std::string name = lastComponent(piece);
    // The endings are checked in turn on the shrinking name, so "/opt/tool/agent.js" gives
    // "agent".
    for (std::string_view ending : {".js", ".mjs", ".cjs", ".py"}) {
        if (name.ends_with(ending))
            name.erase(name.size() - ending.size());
    }
    return name;
}

bool isInterpreter(const std::string& name)
{
    return name.starts_with("python") ||
           std::find(interpreterNames.begin(), interpreterNames.end(), name) != interpreterNames.end();
}

// The program, or for an interpreter its next three words, is one of the
// agent's process names. Words further on are arguments, not the program.
bool commandLineRuns(std::string_view line, const std::vector<std::string>& processNames)
{
    // At most four space-separated pieces are read, so a long argument list is never split out.
    std::vector<std::string_view> pieces;
    std::size_t position = 0;
    while (pieces.size() < 4 && position < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', position);
        if (start == std::string_view::npos)
            break;
        // `find` gives npos for the last piece; `min` turns that into the line's end.
        const std::size_t end = std::min(line.find(' ', start), line.size());
        pieces.push_back(line.substr(start, end - start));
        position = end;
    }
    if (pieces.empty())
        return false;
    const std::string program = base(pieces.front());
    if (contains(processNames, program))
        return true;
    if (!isInterpreter(program))
        return false;
    // For "node /opt/x/agent.js --verbose" the program "node" is not an agent name, but as an
    // interpreter its later words are checked too and "agent" can match.
    return std::any_of(pieces.begin() + 1, pieces.end(),
                       [&](std::string_view piece) { return contains(processNames, base(piece)); });
}

} // namespace

AgentDetection detect(const AgentSpec& spec, const AgentEnvironment& environment)
{
    AgentDetection detection;
    detection.appURL = app(spec.bundleIDs, spec.appNames, environment);
    for (const std::string& name : spec.cliNames) {
        // The first CLI name that resolves wins, and the assignment also leaves `cliPath` empty
        // when none does.
        if ((detection.cliPath = cli(name, environment)))
            break;
    }

    // Evidence is chosen by strength: the application, then the CLI path, then a config file (only
    // when the spec says a config alone means installed), then an extension folder.
    if (detection.appURL) {
        detection.evidence = lastComponent(*detection.appURL);
    } else if (detection.cliPath) {
        detection.evidence = detection.cliPath;
    } else if (spec.configMeansInstalled) {
        const std::string home = environment.homePath();
        for (const std::string& config : spec.configPaths) {
            if (environment.fileExists(join(home, config))) {
                detection.evidence = "~/" + config;
                break;
            }
        }
    }
    if (!detection.evidence)
        detection.evidence = extensionFolder(spec, environment);
    // Without evidence, `appURL` and `cliPath` are both empty too, so an empty detection loses
    // nothing.
    if (!detection.evidence)
        return AgentDetection{};

    detection.installed = true;
    // An agent without its own application can still borrow an icon from the applications the spec
    // names for that purpose.
    detection.iconURL =
        detection.appURL ? detection.appURL : app(spec.iconBundleIDs, spec.iconAppNames, environment);
    return detection;
}

bool isRunning(const AgentSpec& spec, const AgentEnvironment& environment)
{
    const std::set<std::string> running = environment.runningApplications();
    // The application names are only consulted when the spec has identifiers.
    if (!spec.bundleIDs.empty() && anyRunning(spec.bundleIDs, spec.appNames, running, environment))
        return true;
    // The host editors are found through the registry's own rows, so a host's names count too and
    // not only the identifiers listed in `openBundleIDs`.
    if (spec.kind == AgentKind::cline) {
        // The extension runs inside its editors: the rows that own its host identifiers.
        for (const AgentSpec& host : AgentRegistry::all()) {
            const bool hosts =
                std::any_of(host.bundleIDs.begin(), host.bundleIDs.end(),
                            [&](const std::string& id) { return contains(spec.openBundleIDs, id); });
            if (hosts && anyRunning(host.bundleIDs, host.appNames, running, environment))
                return true;
        }
        if (anyRunning(spec.openBundleIDs, {}, running, environment))
            return true;
    }
    // Command lines are read last, and only when the spec names processes, since that check walks
    // every process.
    if (spec.processNames.empty())
        return false;
    const std::vector<std::string> lines = environment.processCommandLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return commandLineRuns(line, spec.processNames); });
}

} // namespace corvel::AgentDetector
