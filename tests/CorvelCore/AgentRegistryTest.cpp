/*
 * Checks AgentRegistry, the table holding one AgentSpec per AgentKind. Its rows must follow
 * allAgentKinds, and raw names must round-trip exactly. resolveAgentKind must map a source word
 * and an optional origin to a kind, and a few fields of particular rows must hold fixed values.
 */
#include <CorvelCore/AgentRegistry.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvel;

TEST(AgentRegistry, RowsFollowKindOrderAndSixAreConnectable)
{
    const auto& all = AgentRegistry::all();
    // all() has one row per kind in the same order, so a kind's position finds its row.
    ASSERT_EQ(all.size(), allAgentKinds.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].kind, allAgentKinds[i]) << i;

    std::vector<AgentKind> connectable;
    for (const auto& spec : all) {
        if (spec.isConnectable())
            connectable.push_back(spec.kind);
        // A row without a hook has no file, note or documentation either.
        EXPECT_EQ(spec.hook.has_value(), spec.hookFile.has_value()) << spec.name;
        EXPECT_EQ(spec.hook.has_value(), spec.docsURL.has_value()) << spec.name;
        EXPECT_EQ(spec.hook.has_value(), !spec.hookNote.empty()) << spec.name;
    }
    // Six kinds are connectable, and they are listed in registry order.
    EXPECT_EQ(connectable, (std::vector<AgentKind>{AgentKind::claude, AgentKind::codex, AgentKind::cursor,
                                                   AgentKind::vscode, AgentKind::gemini, AgentKind::copilotCLI}));
}

TEST(AgentRegistry, RawValuesRoundTripExactly)
{
    for (AgentKind kind : allAgentKinds)
        EXPECT_EQ(agentKindFromRaw(rawValue(kind)), kind);
    // Raw names are case-sensitive and use a hyphen where the enum name is camel-case. Near misses
    // give nullopt.
    EXPECT_EQ(agentKindFromRaw("copilot-cli"), AgentKind::copilotCLI);
    EXPECT_EQ(agentKindFromRaw("copilotCLI"), std::nullopt);
    EXPECT_EQ(agentKindFromRaw("Claude"), std::nullopt);
    EXPECT_EQ(hookMechanismFromRaw("cursorHooks"), HookMechanism::cursorHooks);
    EXPECT_EQ(hookMechanismFromRaw("CursorHooks"), std::nullopt);
}

TEST(AgentRegistry, ResolveSourceAndOrigin)
{
    struct Case {
        const char* name;
        std::string source;
        std::optional<std::string> origin;
        AgentKind expected;
    };
    // Only one source word consults the origin: two editor bundle ids turn it into the editor
    // kind, and any other origin leaves the command-line kind. Unknown, empty and wrongly cased
    // words all fall back to the same default kind.
    const Case cases[] = {
        {"copilot without origin", "copilot", std::nullopt, AgentKind::copilotCLI},
        {"copilot in VSCodium", "copilot", "com.vscodium", AgentKind::vscode},
        {"copilot in VS Code", "copilot", "com.microsoft.VSCode", AgentKind::vscode},
        {"copilot in Cursor", "copilot", "com.todesktop.230313mzl4w4u92", AgentKind::copilotCLI},
        {"only copilot consults the origin", "copilot-cli", "com.microsoft.VSCode", AgentKind::copilotCLI},
        {"empty word", "", std::nullopt, AgentKind::claude},
        {"case matters", "Claude", std::nullopt, AgentKind::claude},
        {"unknown word", "emacs", std::nullopt, AgentKind::claude},
        {"raw value", "zed", std::nullopt, AgentKind::zed},
        {"windsurf", "windsurf", "com.microsoft.VSCode", AgentKind::windsurf},
        {"gemini", "gemini", std::nullopt, AgentKind::gemini},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveAgentKind(c.source, c.origin), c.expected) << c.name;
}

TEST(AgentRegistry, ClineIsFoundOnlyThroughExtensionsAndHosts)
{
    // This row has no names of its own to look for. It is found through two extension prefixes,
    // and it is opened or drawn through one of its host editors.
    const AgentSpec& cline = spec(AgentKind::cline);
    EXPECT_TRUE(cline.bundleIDs.empty());
    EXPECT_TRUE(cline.appNames.empty());
    EXPECT_TRUE(cline.cliNames.empty());
    EXPECT_TRUE(cline.processNames.empty());
    EXPECT_EQ(cline.extensionPrefixes.size(), 2u);
    EXPECT_EQ(cline.extensionPrefixes[1], "rooveterinaryinc.roo-cline");
    EXPECT_EQ(cline.openBundleIDs.size(), 4u);
    EXPECT_EQ(cline.iconAppNames, (std::vector<std::string>{"Visual Studio Code.app", "Cursor.app", "Windsurf.app"}));

    // Every other row stands for itself.
    const AgentSpec& codex = spec(AgentKind::codex);
    // Other rows use their own bundle ids and app names for the icon and for opening.
    EXPECT_EQ(codex.iconBundleIDs, codex.bundleIDs);
    EXPECT_EQ(codex.openBundleIDs, codex.bundleIDs);
    EXPECT_EQ(codex.iconAppNames, codex.appNames);
}

TEST(AgentRegistry, SharedCopilotFileAndFolderLists)
{
    // Two kinds share one hook file and one mechanism.
    EXPECT_EQ(spec(AgentKind::vscode).hookFile, spec(AgentKind::copilotCLI).hookFile);
    EXPECT_EQ(spec(AgentKind::vscode).hook, HookMechanism::copilotHooks);
    EXPECT_EQ(AgentRegistry::extraBinFolders().size(), 9u);
    EXPECT_EQ(AgentRegistry::systemBinFolders().back(), "/usr/bin");
    EXPECT_EQ(spec(AgentKind::claude).tint, 0xD97757u);
    EXPECT_EQ(displayName(AgentKind::copilotCLI), "GitHub Copilot CLI");
}
