#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// The coding agents the system knows, in table order.
enum class AgentKind {
    claude,
    codex,
    cursor,
    vscode,
    windsurf,
    gemini,
    zed,
    opencode,
    aider,
    cline,
    xcode,
    copilotCLI,
};

inline constexpr std::array<AgentKind, 12> allAgentKinds{
    AgentKind::claude, AgentKind::codex,    AgentKind::cursor, AgentKind::vscode,
    AgentKind::windsurf, AgentKind::gemini, AgentKind::zed,    AgentKind::opencode,
    AgentKind::aider,  AgentKind::cline,    AgentKind::xcode,  AgentKind::copilotCLI,
};

// The five styles of hook configuration file.
enum class HookMechanism { claudeSettings, codexHooks, cursorHooks, geminiSettings, copilotHooks };

std::string_view rawValue(AgentKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<AgentKind> agentKindFromRaw(std::string_view raw);
std::string_view displayName(AgentKind kind);

// Maps the hook tool's source word and the hosting application to an agent;
// only "copilot" consults the origin. Unknown words fall back to claude.
AgentKind resolveAgentKind(std::string_view source, const std::optional<std::string>& origin);

std::string_view rawValue(HookMechanism mechanism);
std::optional<HookMechanism> hookMechanismFromRaw(std::string_view raw);

// One row of the coding-agent table.
struct AgentSpec {
    AgentKind kind;
    std::string name;
    std::string subtitle;
    std::vector<std::string> bundleIDs;
    std::vector<std::string> appNames;
    std::vector<std::string> cliNames;
    std::vector<std::string> configPaths;
    bool configMeansInstalled = false;
    std::vector<std::string> extensionPrefixes;
    std::vector<std::string> processNames;
    std::vector<std::string> iconBundleIDs;
    std::vector<std::string> iconAppNames;
    std::vector<std::string> openBundleIDs;
    std::optional<HookMechanism> hook;
    std::optional<std::string> hookFile;
    std::string hookNote;
    std::optional<std::string> docsURL;
    std::string monogram;
    std::uint32_t tint = 0;

    bool isConnectable() const { return hook.has_value(); }
};

// The fixed table of coding agents and the folders searched for them.
namespace AgentRegistry {

// All twelve rows in AgentKind order; built once, immutable afterwards.
const std::vector<AgentSpec>& all();
const AgentSpec& spec(AgentKind kind);

const std::vector<std::string>& vsCodeBundleIDs();
const std::vector<std::string>& extensionRoots();
const std::vector<std::string>& extraBinFolders();
const std::vector<std::string>& systemBinFolders();

} // namespace AgentRegistry

inline const AgentSpec& spec(AgentKind kind) { return AgentRegistry::spec(kind); }

} // namespace corvel
