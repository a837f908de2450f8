// The integration catalog's format, its strictness, the account page's
// groups, and the catalog that ships with the app.
#include "Modules/Integrations/ConnectionCatalog.h"
#include "Modules/Integrations/ConnectionLive.h"
#include "Modules/Integrations/ConnectionRunner.h"

#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The default rest is one host, one token auth and an empty actions list, which makes a minimal
// entry that parses.
std::string app(const char* id, const char* rest = R"("hosts": ["api.example.com"], "auth": [{"type": "token"}],
                                                        "actions": [])")
{
    return std::string(R"({"id": ")") + id + R"(", "name": "N", "group": "G", )" + rest + "}";
}

std::string catalog(const std::vector<std::string>& apps)
{
    // Entries are joined with commas inside a version-3 document.
    std::string text = R"({"version": 3, "apps": [)";
    for (std::size_t i = 0; i < apps.size(); ++i)
        text += (i ? "," : "") + apps[i];
    return text + "]}";
}

QStringList ids(const std::vector<AppSpec>& apps)
{
    QStringList out;
    // Ids are kept in catalog order so that comparisons also check ordering.
    for (const AppSpec& a : apps)
        out.append(a.id);
    return out;
}

} // namespace

TEST(Catalog, ReadsEveryFieldOfAnEntry)
{
    // The version-1 document here carries an unknown key, "somethingNew", which must not stop the
    // entry from being read.
    const std::vector<AppSpec> apps = ConnectionCatalog::parse(R"({"version": 1, "apps": [{
        "id": "github", "name": "GitHub", "group": "Developer", "hosts": ["api.github.com", "uploads.github.com"],
        "headers": {"X-GitHub-Api-Version": "2022-11-28"},
        "auth": [{"type": "google", "scopeRead": ["a", "b"], "scopeWrite": ["c"]},
                 {"type": "token", "header": "X-Key", "prefix": "", "help": "Paste it"},
                 {"type": "token", "header": "Second"}],
        "actions": [{"id": "issue", "title": "Issue", "behavior": "read", "method": "GET",
                     "path": "/repos/{owner}/issues?state=open",
                     "params": {"owner": {"in": "path", "type": "string", "required": true},
                                "page": {"in": "query"}}}],
        "soon": true, "somethingNew": 42}]})");
    ASSERT_EQ(apps.size(), 1u);
    const AppSpec& a = apps.front();
    EXPECT_EQ(a.hosts, (QStringList{QStringLiteral("api.github.com"), QStringLiteral("uploads.github.com")}));
    EXPECT_EQ(a.headers->value(QStringLiteral("X-GitHub-Api-Version")), QStringLiteral("2022-11-28"));
    ASSERT_NE(a.tokenAuth(), nullptr);
    // With two token entries, tokenAuth returns the first one.
    EXPECT_EQ(a.tokenAuth()->header, QStringLiteral("X-Key")) << "the first token entry";
    // An explicit empty prefix is read as an empty string.
    EXPECT_EQ(a.tokenAuth()->prefix, QString());
    ASSERT_NE(a.googleAuth(), nullptr);
    EXPECT_EQ(a.googleAuth()->scopeRead, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(a.isSoon());
    ASSERT_EQ(a.actions.size(), 1u);
    const AppSpec::Param owner = a.actions.front().params->value(QStringLiteral("owner"));
    EXPECT_EQ(owner.in, QStringLiteral("path"));
    EXPECT_EQ(owner.required, true);
    // A param without "required" leaves it unset (nullopt) rather than false.
    EXPECT_EQ(a.actions.front().params->value(QStringLiteral("page")).required, std::nullopt);
}

TEST(Catalog, StrictReadingAndDroppedEntries)
{
    struct Row {
        const char* name;
        std::string text;
        QStringList expected;
    };
    // Two kinds of failure appear here. A missing required key, a mistyped optional key, a missing
    // version or text that is not JSON rejects the whole file. An empty hosts or auth list drops
    // only that entry and keeps the order of the rest. A null optional value reads as if the key
    // were absent.
    const Row rows[] = {
        {"three good entries", catalog({app("a"), app("b"), app("c")}),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"the second lacks actions: the whole file fails",
         catalog({app("a"), app("b", R"("hosts": ["h"], "auth": [{"type": "token"}])")}), {}},
        {"no hosts or no auth: only that entry goes",
         catalog({app("a"), app("b", R"("hosts": [], "auth": [{"type": "token"}], "actions": [])"),
                  app("c", R"("hosts": ["h"], "auth": [], "actions": [])"), app("d")}),
         {QStringLiteral("a"), QStringLiteral("d")}},
        {"a mistyped optional key fails the file",
         catalog({app("a", R"("hosts": ["h"], "auth": [{"type": "token"}], "actions": [], "soon": "yes")")}), {}},
        {"a null optional key is absent",
         catalog({app("a", R"("hosts": ["h"], "auth": [{"type": "token", "header": null}], "actions": [])")}),
         {QStringLiteral("a")}},
        {"no version", R"({"apps": []})", {}},
        {"not JSON", "catalog", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ids(ConnectionCatalog::parse(row.text)), row.expected);
    }
}

TEST(Catalog, FolderLookupAndLoading)
{
    corvel::test::TempDir dir;
    const auto bundle = dir / "bundle";
    const auto source = dir / "source";
    std::filesystem::create_directories(bundle);
    std::filesystem::create_directories(source);
    std::ofstream(source / "catalog.json") << catalog({app("source")});
    // findDirectory returns the first folder in the list that holds catalog.json. Before bundle
    // has one, the lookup falls through to source.
    EXPECT_EQ(ConnectionCatalog::findDirectory({bundle, source}), source) << "the bundle has no catalog";
    std::ofstream(bundle / "catalog.json") << catalog({app("bundled")});
    EXPECT_EQ(ConnectionCatalog::findDirectory({bundle, source}), bundle) << "the bundle wins";

    const ConnectionCatalog loaded = ConnectionCatalog::load(bundle);
    ASSERT_NE(loaded.app(QStringLiteral("bundled")), nullptr);
    EXPECT_EQ(loaded.app(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(loaded.directory(), bundle);
    // Loading with no folder, or from a folder that does not exist, gives an empty catalog rather
    // than failing.
    EXPECT_TRUE(ConnectionCatalog::load(std::nullopt).apps().empty());
    EXPECT_TRUE(ConnectionCatalog::load(dir / "nowhere").apps().empty());
}

TEST(Catalog, CategoriesOfTheAccountPage)
{
    // Categories are looked up by exact id, so "Gmail" with a capital letter falls to other.
    const std::pair<const char*, IntegrationCategory> rows[] = {
        {"google-drive", IntegrationCategory::google}, {"gmail", IntegrationCategory::google},
        {"Gmail", IntegrationCategory::other},         {"github", IntegrationCategory::other},
        {"slack", IntegrationCategory::communication}, {"linear", IntegrationCategory::productivity},
        {"stripe", IntegrationCategory::business},     {"huggingface", IntegrationCategory::ai},
        {"vercel", IntegrationCategory::other},
    };
    for (const auto& [id, category] : rows) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IntegrationCategories::of(QString::fromLatin1(id)), category);
    }
}

// The catalog the app ships: it reads, and the live plans, the probes and the
// Google apps find what they name in it.
TEST(Catalog, TheShippedCatalogServesThePlansAndProbes)
{
    // The path comes from the CORVEL_CATALOG_FILE macro, so this test reads the real shipped file
    // rather than a fixture.
    QFile file(QStringLiteral(CORVEL_CATALOG_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::vector<AppSpec> apps = ConnectionCatalog::parse(std::string_view(bytes.constData(), bytes.size()));
    // At least 20 entries must come through, which catches a parse that silently drops most of the
    // file.
    ASSERT_GE(apps.size(), 20u);
    const ConnectionCatalog shipped(apps);
    for (const AppSpec& spec : apps) {
        SCOPED_TRACE(spec.id.toStdString());
        EXPECT_TRUE(spec.tokenAuth() || spec.googleAuth());
        // Only apps named in a live plan are checked here, and the plan's action id must be one of
        // that app's actions.
        if (const auto plan = ConnectionLive::plans().constFind(spec.id); plan != ConnectionLive::plans().constEnd()) {
            EXPECT_TRUE(std::any_of(spec.actions.begin(), spec.actions.end(),
                                    [&](const AppSpec::Action& a) { return a.id == plan->action; }))
                << "the plan's action " << plan->action.toStdString();
        }
        if (spec.tokenAuth()) {
            // A token app must either appear in probes() or offer at least one action whose
            // behavior is "read".
            EXPECT_TRUE(ConnectionRunner::probes().contains(spec.id) ||
                        std::any_of(spec.actions.begin(), spec.actions.end(),
                                    [](const AppSpec::Action& a) { return a.behavior == QLatin1String("read"); }));
        }
        if (spec.googleAuth()) {
            // Every app with Google auth must also fall into the google category on the account
            // page.
            EXPECT_EQ(IntegrationCategories::of(spec.id), IntegrationCategory::google);
        }
    }
    for (const char* id : {"gmail", "google-calendar", "github"})
        EXPECT_NE(shipped.app(QLatin1String(id)), nullptr) << id << ": the live alerts poll it";
}
