/*
 * Holds the fixed table of supported agents and the text forms of AgentKind and HookMechanism.
 * Both enums map to text by index into kindRaw and mechanismRaw, and AgentRegistry::spec indexes
 * the makeTable rows the same way. So the enum order, the raw arrays and the order of rows pushed
 * in makeTable must all agree. resolveAgentKind turns a hook source word and an origin into a
 * kind, and the remaining functions return fixed lists of bundle ids and folders.
 */
#include "CorvelCore/AgentRegistry.h"

#include <algorithm>

namespace corvel {

namespace {

// Indexed by each kind's numeric value, so entries must follow the enum order.
constexpr std::array<std::string_view, 12> kindRaw{
    "claude", "codex", "cursor", "vscode", "windsurf", "gemini",
    "zed",    "opencode", "aider", "cline", "xcode",  "copilot-cli",
};

// Indexed the same way by HookMechanism, and searched by position in hookMechanismFromRaw.
constexpr std::array<std::string_view, 5> mechanismRaw{
    "claudeSettings", "codexHooks", "cursorHooks", "geminiSettings", "copilotHooks",
};

using Strings = std::vector<std::string>;

// Builds one row without hook fields. The bundle ids and app names are copied into the icon and
// open lists, so by default an agent's icon and launch targets are its own apps.
AgentSpec row(AgentKind kind, std::string name, std::string subtitle, Strings bundleIDs, Strings appNames,
              Strings cliNames, Strings configPaths, bool configMeansInstalled, Strings extensionPrefixes,
              Strings processNames, std::string monogram, std::uint32_t tint)
{
    AgentSpec spec;
    spec.kind = kind;
    spec.name = std::move(name);
    spec.subtitle = std::move(subtitle);
    // These copies must come before the moves below, since a moved-from vector holds unspecified
    // contents.
    spec.iconBundleIDs = bundleIDs;
    spec.openBundleIDs = bundleIDs;
    spec.iconAppNames = appNames;
    spec.bundleIDs = std::move(bundleIDs);
    spec.appNames = std::move(appNames);
    spec.cliNames = std::move(cliNames);
    spec.configPaths = std::move(configPaths);
    spec.configMeansInstalled = configMeansInstalled;
    spec.extensionPrefixes = std::move(extensionPrefixes);
    spec.processNames = std::move(processNames);
    spec.monogram = std::move(monogram);
    spec.tint = tint;
    return spec;
}

// Adds the hook mechanism, the hook file path written without the home prefix the note shows, a
// note and a docs link. Rows not passed through here keep AgentSpec's default hook fields.
AgentSpec withHook(AgentSpec spec, HookMechanism hook, std::string file, std::string note, std::string docs)
{
    spec.hook = hook;
    spec.hookFile = std::move(file);
    spec.hookNote = std::move(note);
    spec.docsURL = std::move(docs);
    return spec;
}

// Rows are pushed in enum order: index i must hold the kind whose numeric value is i, because spec
// indexes the table directly.
std::vector<AgentSpec> makeTable()
{
    using K = AgentKind;
    using H = HookMechanism;
    std::vector<AgentSpec> t;
    t.reserve(allAgentKinds.size());

    t.push_back(withHook(row(K::claude, "Claude Code", "CLI and Claude app", {"com.anthropic.claudefordesktop"},
                             {"Claude.app"}, {"claude"}, {".claude"}, true, {}, {"claude"}, "CC", 0xD97757),
                         H::claudeSettings, ".claude/settings.json", "Adds hooks to ~/.claude/settings.json",
                         "https://docs.anthropic.com/en/docs/claude-code/hooks"));
    t.push_back(withHook(row(K::codex, "OpenAI Codex", "CLI and Codex app", {"com.openai.codex", "com.openai.chat"},
                             {"Codex.app", "ChatGPT.app"}, {"codex"}, {".codex"}, true, {}, {"codex"}, "CX",
                             0x10A37F),
                         H::codexHooks, ".codex/hooks.json",
                         "Adds hooks to ~/.codex/hooks.json (review once with /hooks in Codex)",
                         "https://developers.openai.com/codex/hooks"));
    t.push_back(withHook(row(K::cursor, "Cursor", "Editor and agent", {"com.todesktop.230313mzl4w4u92"},
                             {"Cursor.app"}, {"cursor-agent"}, {}, false, {}, {"cursor-agent"}, "Cu", 0x8E8E93),
                         H::cursorHooks, ".cursor/hooks.json", "Adds hooks to ~/.cursor/hooks.json",
                         "https://cursor.com/docs/agent/hooks"));
    // This row and the copilotCLI row name the same mechanism and hook file, so installing for one
    // installs for the other.
    t.push_back(withHook(row(K::vscode, "VS Code", "GitHub Copilot agent mode",
                             {"com.microsoft.VSCode", "com.microsoft.VSCodeInsiders"},
                             {"Visual Studio Code.app", "Visual Studio Code - Insiders.app"}, {"code"}, {}, false, {},
                             {}, "VS", 0x2F80ED),
                         H::copilotHooks, ".copilot/hooks/corvel.json",
                         "Writes ~/.copilot/hooks/corvel.json (shared with Copilot CLI)",
                         "https://code.visualstudio.com/docs/copilot/customization/hooks"));
    t.push_back(row(K::windsurf, "Windsurf", "Cascade", {"com.exafunction.windsurf"}, {"Windsurf.app"}, {"windsurf"},
                    {}, false, {}, {}, "Ws", 0x0BB8A9));
    t.push_back(withHook(row(K::gemini, "Gemini CLI", "Google's terminal agent", {}, {}, {"gemini"}, {}, false, {},
                             {"gemini"}, "G", 0x4285F4),
                         H::geminiSettings, ".gemini/settings.json", "Adds hooks to ~/.gemini/settings.json",
                         "https://geminicli.com/docs/hooks/"));
    t.push_back(row(K::zed, "Zed", "Editor with agent panel", {"dev.zed.Zed", "dev.zed.Zed-Preview"},
                    {"Zed.app", "Zed Preview.app"}, {"zed"}, {}, false, {}, {}, "Z", 0xF28B30));
    t.push_back(row(K::opencode, "opencode", "CLI and desktop app", {"ai.opencode.desktop"}, {"OpenCode.app"},
                    {"opencode"}, {".config/opencode"}, true, {}, {"opencode"}, "oc", 0x6E6E73));
    t.push_back(row(K::aider, "Aider", "Pair programming in the terminal", {}, {}, {"aider"}, {".aider.conf.yml"}, true,
                    {}, {"aider"}, "Ai", 0x14B014));

    // The extension row has no apps of its own, so its icon and open lists are replaced with the
    // host editors' bundle ids.
    AgentSpec cline = row(K::cline, "Cline / Roo", "VS Code extensions", {}, {}, {}, {}, false,
                          {"saoudrizwan.claude-dev", "rooveterinaryinc.roo-cline"}, {}, "Cl", 0xA66BFF);
    cline.iconBundleIDs = {"com.microsoft.VSCode", "com.microsoft.VSCodeInsiders", "com.todesktop.230313mzl4w4u92",
                           "com.exafunction.windsurf"};
    cline.openBundleIDs = cline.iconBundleIDs;
    cline.iconAppNames = {"Visual Studio Code.app", "Cursor.app", "Windsurf.app"};
    t.push_back(std::move(cline));

    t.push_back(row(K::xcode, "Xcode", "Coding intelligence", {"com.apple.dt.Xcode"}, {"Xcode.app"}, {}, {}, false, {},
                    {}, "Xc", 0x1D8BF1));
    t.push_back(withHook(row(K::copilotCLI, "GitHub Copilot CLI", "Terminal agent", {}, {}, {"copilot"}, {}, false, {},
                             {"copilot"}, "GH", 0x6E40C9),
                         H::copilotHooks, ".copilot/hooks/corvel.json",
                         "Writes ~/.copilot/hooks/corvel.json (shared with VS Code)",
                         "https://docs.github.com/en/copilot/reference/hooks-configuration"));
    return t;
}

} // namespace

// Returns a view into a constant array that lasts for the whole program.
std::string_view rawValue(AgentKind kind) { return kindRaw[static_cast<std::size_t>(kind)]; }

// Linear search over allAgentKinds; unknown text gives nothing.
std::optional<AgentKind> agentKindFromRaw(std::string_view raw)
{
    for (AgentKind kind : allAgentKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::string_view displayName(AgentKind kind) { return AgentRegistry::spec(kind).name; }

// Known sources are matched first. Copilot splits by origin: one of vsCodeBundleIDs gives vscode,
// and any other origin, or none, gives copilotCLI. Any other source is looked up by raw name and
// falls back to claude, e.g. "zed" gives zed and an unknown word gives claude.
AgentKind resolveAgentKind(std::string_view source, const std::optional<std::string>& origin)
{
    if (source == "claude")
        return AgentKind::claude;
    if (source == "codex")
        return AgentKind::codex;
    if (source == "cursor")
        return AgentKind::cursor;
    if (source == "gemini")
        return AgentKind::gemini;
    if (source == "windsurf")
        return AgentKind::windsurf;
    if (source == "copilot") {
        const auto& vs = AgentRegistry::vsCodeBundleIDs();
        if (origin && std::find(vs.begin(), vs.end(), *origin) != vs.end())
            return AgentKind::vscode;
        return AgentKind::copilotCLI;
    }
    return agentKindFromRaw(source).value_or(AgentKind::claude);
}

std::string_view rawValue(HookMechanism mechanism) { return mechanismRaw[static_cast<std::size_t>(mechanism)]; }

std::optional<HookMechanism> hookMechanismFromRaw(std::string_view raw)
{
    // The matching position is cast back to the enum, so mechanismRaw must follow HookMechanism's
    // order.
    for (std::size_t i = 0; i < mechanismRaw.size(); ++i) {
        if (mechanismRaw[i] == raw)
            return static_cast<HookMechanism>(i);
    }
    return std::nullopt;
}

namespace AgentRegistry {

const std::vector<AgentSpec>& all()
{
    static const std::vector<AgentSpec> table = makeTable(); // thread-safe one-time construction
    // Built once on first call and kept for the program's life, so references to its rows stay
    // valid.
    return table;
}

// Indexes by enum value and relies on makeTable's row order.
const AgentSpec& spec(AgentKind kind) { return all()[static_cast<std::size_t>(kind)]; }

const std::vector<std::string>& vsCodeBundleIDs()
{
    // Holds a third id that no row's bundle list has, so copilot events from that origin still
    // resolve to vscode.
    static const std::vector<std::string> ids{"com.microsoft.VSCode", "com.microsoft.VSCodeInsiders", "com.vscodium"};
    return ids;
}

const std::vector<std::string>& extensionRoots()
{
    static const std::vector<std::string> roots{".vscode/extensions", ".vscode-insiders/extensions",
                                                ".cursor/extensions", ".windsurf/extensions"};
    return roots;
}

const std::vector<std::string>& extraBinFolders()
{
    // These folders are relative paths, unlike the absolute system folders below.
    static const std::vector<std::string> folders{".local/bin", ".npm-global/bin", ".bun/bin",
                                                  ".cargo/bin", ".volta/bin",      ".deno/bin",
                                                  ".opencode/bin", ".claude/local", "go/bin"};
    return folders;
}

const std::vector<std::string>& systemBinFolders()
{
    static const std::vector<std::string> folders{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"};
    return folders;
}

} // namespace AgentRegistry
} // namespace corvel
