/*
 * Tests that BrowserHosts::install finds browsers by the folders they leave under a home directory
 * and writes a native-messaging manifest for each one. Each manifest names the given host path.
 * Each call returns one outcome per detected browser, in a fixed table order, with the file path,
 * whether it was written and any error. Firefox manifests list allowed extensions, while the
 * Chromium-family ones list allowed origins. A second run rewrites a manifest only when its text
 * would change, and a failure for one browser does not stop the others.
 */
#include "TempDir.h"

#include <CorvelCore/BrowserHosts.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace corvel;
namespace fs = std::filesystem;

namespace {

nlohmann::json readJson(const fs::path& file)
{
    std::ifstream in(file);
    // With exceptions off, a missing or malformed file parses to a discarded value, so the checks
    // below fail as comparisons instead of throwing.
    return nlohmann::json::parse(in, nullptr, false);
}

// The path is never created; it only has to come back verbatim in each manifest's path field.
const fs::path host = "/opt/quelby/libexec/quelby/quelby-browser-host";

} // namespace

TEST(BrowserHosts, WritesAManifestForEachBrowserThatWasRun)
{
    struct Row {
        const char* name;
        std::vector<const char*> folders; // made under the temporary HOME
        // browser -> manifest file relative to HOME
        std::vector<std::pair<const char*, const char*>> expected;
    };
    const std::vector<Row> rows{
        {"no browser ever run", {".config", ".cache"}, {}},
        {"chromium",
         {".config/chromium"},
         {{"chromium", ".config/chromium/NativeMessagingHosts/com.ferrolin.quelby.json"}}},
        {"google chrome",
         {".config/google-chrome"},
         {{"google-chrome", ".config/google-chrome/NativeMessagingHosts/com.ferrolin.quelby.json"}}},
        {"brave",
         {".config/BraveSoftware/Brave-Browser"},
         {{"brave-browser",
           ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts/com.ferrolin.quelby.json"}}},
        {"edge",
         {".config/microsoft-edge"},
         {{"microsoft-edge", ".config/microsoft-edge/NativeMessagingHosts/com.ferrolin.quelby.json"}}},
        {"firefox",
         {".mozilla/firefox"},
         {{"firefox", ".mozilla/native-messaging-hosts/com.ferrolin.quelby.json"}}},
        // Profiles in the newer place still get the manifest in the older one.
        {"firefox with its profiles under .config",
         {".config/mozilla/firefox"},
         {{"firefox", ".mozilla/native-messaging-hosts/com.ferrolin.quelby.json"}}},
        {"brave's parent folder only", {".config/BraveSoftware"}, {}},
        {"two browsers, in table order",
         {".mozilla", ".config/chromium"},
         {{"chromium", ".config/chromium/NativeMessagingHosts/com.ferrolin.quelby.json"},
          {"firefox", ".mozilla/native-messaging-hosts/com.ferrolin.quelby.json"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh temporary home for each row, so folders made for one row cannot make a browser
        // appear in another.
        test::TempDir home;
        for (const char* folder : row.folders)
            fs::create_directories(home / folder);
        const auto outcomes = BrowserHosts::install(home.path(), home / ".config", host);
        // Leaves the test if the count differs, since the index-by-index comparison below would
        // then pair the wrong rows.
        ASSERT_EQ(outcomes.size(), row.expected.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const auto& [browser, file] = row.expected[i];
            EXPECT_EQ(outcomes[i].browser, browser);
            EXPECT_EQ(outcomes[i].file, home / file);
            EXPECT_TRUE(outcomes[i].written);
            EXPECT_FALSE(outcomes[i].error) << outcomes[i].error.message();
            const nlohmann::json manifest = readJson(home / file);
            EXPECT_EQ(manifest["name"], "com.ferrolin.quelby");
            EXPECT_EQ(manifest["type"], "stdio");
            EXPECT_EQ(manifest["path"], host.string());
            // The two browser families use different allow-lists, and each manifest must carry
            // only its own key.
            if (std::string(browser).starts_with("firefox")) {
                EXPECT_EQ(manifest["allowed_extensions"], nlohmann::json({"browser@quelby.ferrolin.com"}));
                EXPECT_FALSE(manifest.contains("allowed_origins"));
            } else {
                EXPECT_EQ(manifest["allowed_origins"],
                          nlohmann::json({"chrome-extension://ljclfbcnibeailagmkaedehbakdgkjle/"}));
                EXPECT_FALSE(manifest.contains("allowed_extensions"));
            }
            struct stat info {};
            ASSERT_EQ(::stat((home / file).c_str(), &info), 0);
            // Masking with 0777 drops the file-type bits from st_mode, leaving just the permission
            // bits.
            EXPECT_EQ(info.st_mode & 0777, 0644u) << "the browser reads it as the same user, others may too";
        }
    }
}

TEST(BrowserHosts, RewritesOnlyWhatChangedAndGoesOnPastAFailure)
{
    test::TempDir home;
    fs::create_directories(home / ".config/chromium");
    fs::create_directories(home / ".config/google-chrome");
    fs::create_directories(home / ".mozilla");
    // Something in the way of Chrome's manifest folder.
    std::ofstream(home / ".config/google-chrome/NativeMessagingHosts") << "not a folder";

    // The outcomes come in table order (chromium, google-chrome, firefox). Because a plain file
    // sits where Chrome's manifest folder should go, only the middle entry fails.
    auto first = BrowserHosts::install(home.path(), home / ".config", host);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(first[0].written);
    EXPECT_FALSE(first[1].written);
    EXPECT_TRUE(first[1].error) << "the browser whose folder is blocked says why";
    EXPECT_TRUE(first[2].written) << "and the next browser is still served";

    // The same host path gives identical text, so nothing is written and no error is reported.
    auto again = BrowserHosts::install(home.path(), home / ".config", host);
    EXPECT_FALSE(again[0].written) << "the same text is not written again";
    EXPECT_FALSE(again[0].error);

    // The app moved: the manifests follow it.
    const fs::path moved = "/usr/libexec/quelby/quelby-browser-host";
    // A new host path changes the text, so every manifest that can be written is replaced.
    auto after = BrowserHosts::install(home.path(), home / ".config", moved);
    EXPECT_TRUE(after[0].written);
    EXPECT_EQ(readJson(after[0].file)["path"], moved.string());
    EXPECT_EQ(readJson(after[2].file)["path"], moved.string());
}
