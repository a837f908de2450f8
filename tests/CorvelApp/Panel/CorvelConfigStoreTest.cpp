/*
 * Tests that CorvelConfigStore reads and writes the layout as JSON under one key of an in-memory
 * Defaults. load tolerates absent, null and unknown values, cleans and clamps what it reads, and
 * migrates old versions. A value of the wrong type anywhere makes load return the fallback config
 * without touching the stored bytes. save writes compact JSON with sorted keys and fails on
 * configs it cannot encode. Each test gets a fresh fixture, so nothing is stored until a test
 * writes it.
 */
#include "Panel/CorvelConfigStore.h"
#include "Base/Defaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using P = CorvelPage;
using S = CompactSource;

namespace {

class ConfigStoreTest : public ::testing::Test {
protected:
    // store keeps the Defaults it is given, and it is built from *defaults, so defaults must stay
    // declared first to be constructed before store.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    CorvelConfigStore store{*defaults};

    // Writes raw bytes under the store's key, bypassing save, then loads them.
    CorvelConfig loadText(const std::string& text)
    {
        defaults->setData(CorvelConfigStore::key, QByteArray::fromStdString(text));
        return store.load();
    }
    // Returns the placeholder <nothing> when the key is absent, so a missing key is visible in
    // failure output.
    std::string storedText() const
    {
        const auto bytes = defaults->data(CorvelConfigStore::key);
        return bytes ? bytes->toStdString() : std::string("<nothing>");
    }
};

// Builds an expected config by applying the edit to a default-constructed CorvelConfig, which the
// rows treat as the default layout.
CorvelConfig edited(const std::function<void(CorvelConfig&)>& edit)
{
    CorvelConfig config;
    edit(config);
    return config;
}

} // namespace

TEST_F(ConfigStoreTest, NothingStoredGivesTheDefault)
{
    EXPECT_EQ(store.load(), CorvelConfig::defaultConfig());
    EXPECT_EQ(store.load().version, 2);
    // Loading with nothing stored does not write the default back.
    EXPECT_FALSE(defaults->contains(CorvelConfigStore::key));
}

TEST_F(ConfigStoreTest, DecodesTolerantly)
{
    struct Row {
        const char* name;
        const char* document;
        std::function<void(CorvelConfig&)> expected; // applied to the default layout
    };
    const Row rows[] = {
        {"empty object", "{}", [](CorvelConfig&) {}},
        {"nulls count as absent",
         R"({"version":null,"tabs":null,"widgets":null,"compact":null,"behavior":null})",
         [](CorvelConfig&) {}},
        {"unknown keys are ignored", R"({"version":2,"colour":"red"})", [](CorvelConfig&) {}},
        {"tabs skip unknown, duplicates and agents", R"({"tabs":["notes","notes","agents","hub","plan"]})",
         [](CorvelConfig& c) {
             // notes appears once, hub is unknown, and agents is never kept as a tab.
             c.tabs = {P::notes, P::plan};
         }},
        {"empty tabs", R"({"tabs":[]})", [](CorvelConfig& c) { c.tabs = {P::dashboard}; }},
        {"only agents", R"({"tabs":["agents"]})", [](CorvelConfig& c) { c.tabs = {P::dashboard}; }},
        {"widgets fitted, unknown and repeated kinds dropped",
         R"({"widgets":[{"kind":"music","size":"large"},{"kind":"focus"},{"kind":"clock","size":"small"},)"
         R"({"kind":"music","size":"medium"},{"kind":"notes","size":null},{"kind":"shelf","size":"huge"}]})",
         [](CorvelConfig& c) {
             // music's large becomes small and shelf's unknown huge becomes small. A missing or
             // null size becomes medium, and clock and the second music are dropped.
             c.widgets = {WidgetPlacement(WidgetKind::music, WidgetSize::small),
                          WidgetPlacement(WidgetKind::focus, WidgetSize::medium),
                          WidgetPlacement(WidgetKind::notes, WidgetSize::medium),
                          WidgetPlacement(WidgetKind::shelf, WidgetSize::small)};
         }},
        {"empty widget list stays empty", R"({"widgets":[]})", [](CorvelConfig& c) { c.widgets.clear(); }},
        {"compact left fixed, right unknown, no priority",
         R"({"compact":{"left":"music","right":"sideways"}})",
         [](CorvelConfig& c) { c.compact.left = CompactSlot::of(S::music); }},
        {"compact none and null", R"({"compact":{"left":"none","right":null,"priority":null}})",
         [](CorvelConfig& c) { c.compact.left = CompactSlot::none(); }},
        {"priority de-duplicated and completed", R"({"compact":{"priority":["app","music","app","radio"]}})",
         [](CorvelConfig& c) {
             // Given app and music, the list keeps those first and drops the repeat and the
             // unknown radio. It then appends the missing sources in default order: battery,
             // event, agents, focus, timer.
             c.compact.priority = {S::app, S::music, S::battery, S::event, S::agents, S::focus, S::timer};
         }},
        {"delays clamped", R"({"behavior":{"openDelay":2,"closeDelay":0}})",
         [](CorvelConfig& c) {
             // openDelay is held to 0.05 through 0.8 and closeDelay to 0.1 through 1.5.
             c.behavior.openDelay = 0.8;
             c.behavior.closeDelay = 0.1;
         }},
        {"delays clamped at the other ends", R"({"behavior":{"openDelay":-1,"closeDelay":9.5}})",
         [](CorvelConfig& c) {
             c.behavior.openDelay = 0.05;
             c.behavior.closeDelay = 1.5;
         }},
        {"switches read, absent ones on",
         R"({"behavior":{"sounds":false,"welcomeBack":null,"openDelay":0.4}})",
         [](CorvelConfig& c) {
             // Only sounds changes; the null welcomeBack and every absent switch stay on.
             c.behavior.sounds = false;
             c.behavior.openDelay = 0.4;
         }},
    };
    for (const Row& row : rows)
        EXPECT_EQ(loadText(row.document), edited(row.expected)) << row.name;
}

TEST_F(ConfigStoreTest, WrongTypesMakeTheWholeDocumentUnreadable)
{
    // Unlike top-level nulls, a null inside the tabs list or as a widget's kind fails, and the
    // version must be a whole number.
    const char* documents[] = {
        "not json",
        "[]",
        R"("text")",
        R"({"version":"2"})",
        R"({"version":2.5})",
        R"({"tabs":"notes"})",
        R"({"tabs":["notes",3]})",
        R"({"tabs":["notes",null]})",
        R"({"widgets":{}})",
        R"({"widgets":["music"]})",
        R"({"widgets":[{"size":"small"}]})",
        R"({"widgets":[{"kind":null}]})",
        R"({"widgets":[{"kind":"music","size":2}]})",
        R"({"compact":[]})",
        R"({"compact":{"left":1}})",
        R"({"compact":{"priority":"app"}})",
        R"({"behavior":{"sounds":"yes"}})",
        R"({"behavior":{"peekOnHover":1}})",
        R"({"behavior":{"openDelay":"0.3"}})",
        R"({"behavior":true})",
    };
    // A failed read gives a default-constructed config.
    CorvelConfig fallback;
    for (const char* document : documents) {
        EXPECT_EQ(loadText(document), fallback) << document;
        // The unreadable bytes stay until the next save replaces them.
        EXPECT_EQ(storedText(), document);
    }
}

TEST_F(ConfigStoreTest, MigratesOldLayouts)
{
    // The eight pages other than agents, in their default order, mark an old layout that listed
    // every page.
    const std::string allButAgents =
        R"(["dashboard","plan","timer","notes","shelf","media","apps","system"])";
    const std::string reordered = R"(["plan","dashboard","timer","notes","shelf","media","apps","system"])";
    struct Row {
        const char* name;
        std::string document;
        std::vector<P> tabs;
        std::int64_t version;
    };
    const std::vector<P> all{P::dashboard, P::plan,  P::timer, P::notes,
                             P::shelf,     P::media, P::apps,  P::system};
    const std::vector<P> moved{P::plan,  P::dashboard, P::timer, P::notes,
                               P::shelf, P::media,     P::apps,  P::system};
    // Up to version 1, exactly that full list, with or without agents first, becomes the default
    // tabs, and any other order is kept. From version 2 the list is kept. A negative version reads
    // as 2, and a newer version is kept as it is.
    const Row rows[] = {
        {"unversioned all pages", R"({"tabs":)" + allButAgents + "}", CorvelConfig::defaultTabs(), 2},
        {"version 1 all pages", R"({"version":1,"tabs":)" + allButAgents + "}", CorvelConfig::defaultTabs(),
         2},
        {"version 1 all pages with agents",
         R"({"version":1,"tabs":["agents",)" + allButAgents.substr(1) + "}", CorvelConfig::defaultTabs(), 2},
        {"version 1 other order", R"({"version":1,"tabs":)" + reordered + "}", moved, 2},
        {"version 2 all pages", R"({"version":2,"tabs":)" + allButAgents + "}", all, 2},
        {"negative version", R"({"version":-4,"tabs":["notes"]})", {P::notes}, 2},
        {"newer version kept", R"({"version":5,"tabs":)" + allButAgents + "}", all, 5},
    };
    for (const Row& row : rows) {
        const CorvelConfig config = loadText(row.document);
        EXPECT_EQ(config.tabs, row.tabs) << row.name;
        EXPECT_EQ(config.version, row.version) << row.name;
    }
}

TEST_F(ConfigStoreTest, SavesSortedCompactJson)
{
    // Keys come out in alphabetical order with no whitespace, and the values are the default
    // config's.
    ASSERT_TRUE(store.save(CorvelConfig::defaultConfig()));
    EXPECT_EQ(
        storedText(),
        R"({"behavior":{"closeDelay":0.3,"momentAudio":true,"momentCharging":true,"momentDevices":true,)"
        R"("openDelay":0.22,"openOnHover":true,"peekOnHover":true,"sounds":true,"welcomeBack":true},)"
        R"("compact":{"left":"auto","priority":["battery","event","agents","focus","timer","music","app"],)"
        R"("right":"auto"},"tabs":["dashboard","plan","timer","notes","shelf","media"],"version":2,)"
        R"("widgets":[{"kind":"calendar","size":"large"},{"kind":"tasks","size":"large"},)"
        R"({"kind":"focus","size":"medium"},{"kind":"music","size":"small"},{"kind":"agents","size":"small"}]})");
}

TEST_F(ConfigStoreTest, SaveAndLoadRoundTrip)
{
    CorvelConfig config;
    config.tabs = {P::system, P::notes};
    config.widgets = {WidgetPlacement(WidgetKind::weather, WidgetSize::medium)};
    config.compact.left = CompactSlot::of(S::timer);
    config.compact.right = CompactSlot::none();
    config.compact.priority = CompactConfig::normalized({S::music, S::app});
    config.behavior.peekOnHover = false;
    config.behavior.momentDevices = false;
    // A delay with many digits must come back equal after the trip through JSON text. 1.25 is
    // inside closeDelay's range, so clamping leaves it.
    config.behavior.openDelay = 0.1234567890123;
    config.behavior.closeDelay = 1.25;

    ASSERT_TRUE(store.save(config));
    EXPECT_EQ(store.load(), config);
}

TEST_F(ConfigStoreTest, VersionOneIsWrittenBackAsTwo)
{
    // Loading turns version 1 into 2, so saving the loaded config writes 2.
    loadText(R"({"version":1})");
    ASSERT_TRUE(store.save(store.load()));
    EXPECT_NE(storedText().find(R"("version":2)"), std::string::npos) << storedText();
}

TEST_F(ConfigStoreTest, UnencodableLayoutStoresNothing)
{
    loadText(R"({"version":2})");
    CorvelConfig config;
    // NaN has no JSON number form, so save fails and leaves the earlier bytes in place.
    config.behavior.closeDelay = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(store.save(config));
    EXPECT_EQ(storedText(), R"({"version":2})");
}
