// The main window's rules without a window: its sections, stored choices,
// launch decision, first size and place, open-at-quit bookkeeping, the kits'
// text rules and the menu's web addresses.
#include "Base/Defaults.h"
#include "Modules/Account/AccountUser.h"
#include "UI/Main/Kit/MainKit.h"
#include "UI/Main/Window/AppMenuActions.h"
#include "UI/Main/Window/LaunchPolicy.h"
#include "UI/Main/Window/MainPrefs.h"
#include "UI/Main/Window/MainSection.h"
#include "UI/Main/Window/MainWindowRules.h"

#include <gtest/gtest.h>

#include <memory>

using Section = MainSection::Value;

namespace {

// Turns a QString into std::string so gtest prints both sides of a failed comparison as readable
// text.
std::string str(const QString& text)
{
    return text.toStdString();
}

// Prints an optional section by its raw name, or "none" when empty, so a missing result and a
// wrong one fail with different messages.
std::string str(const std::optional<Section>& section)
{
    return section ? str(MainSection::raw(*section)) : std::string("none");
}

} // namespace

// Pins each section's place in MainSection::all, its stored name, title, symbol and tile colour,
// so adding, removing or reordering a section fails here until this table changes with it.
TEST(MainSectionRules, OrderNamesAndTiles)
{
    struct Row {
        Section section;
        const char* raw;
        const char* title;
        const char* symbol;
        QColor tile;
    } rows[] = {
        {MainSection::Home, "home", "Home", "house.fill", QColor(48, 209, 88)},
        {MainSection::Plan, "plan", "Plan", "checklist", QColor(255, 146, 48)},
        {MainSection::Focus, "focus", "Focus", "leaf.circle.fill", QColor(0, 199, 174)},
        {MainSection::Corvel, "corvel", "Corvel", "capsule.fill", QColor(58, 58, 60)},
        {MainSection::Account, "account", "Account", "person.crop.circle.fill", QColor(142, 142, 147)},
        {MainSection::Settings, "settings", "Settings", "gearshape.fill", QColor(142, 142, 147)},
    };
    // Checked first and fatally, so the loop below never indexes MainSection::all past its end.
    ASSERT_EQ(MainSection::all.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(MainSection::all[i], row.section) << "the sidebar's order";
        EXPECT_EQ(str(MainSection::raw(row.section)), row.raw);
        EXPECT_EQ(str(MainSection::title(row.section)), row.title);
        EXPECT_EQ(str(MainSection::symbol(row.section)), row.symbol);
        EXPECT_EQ(MainSection::tileColor(row.section), row.tile);
        // Tile colours must be fully opaque; a three-argument QColor is already 255, so this
        // catches a tileColor that carries its own alpha.
        EXPECT_EQ(MainSection::tileColor(row.section).alpha(), 255);
    }
}

// Three readers of the same text. resolve always yields a section and falls back to Home; fromFlag
// matches a name in any case but with no extra characters; fromRaw takes only the exact lower-case
// name. For "Plan", resolve and fromFlag give Plan while fromRaw gives none.
TEST(MainSectionRules, ResolveFlagAndRawValue)
{
    struct Row {
        const char* why;
        std::optional<QString> text;
        Section resolved;
        std::optional<Section> flag;
        std::optional<Section> raw;
    } rows[] = {
        {"absent", std::nullopt, MainSection::Home, std::nullopt, std::nullopt},
        {"any case", QStringLiteral("SETTINGS"), MainSection::Settings, MainSection::Settings, std::nullopt},
        {"a trailing blank is no name", QStringLiteral("Corvel "), MainSection::Home, std::nullopt,
         std::nullopt},
        {"capitalised", QStringLiteral("Plan"), MainSection::Plan, MainSection::Plan, std::nullopt},
        {"exact", QStringLiteral("focus"), MainSection::Focus, MainSection::Focus, MainSection::Focus},
        {"empty", QString(), MainSection::Home, std::nullopt, std::nullopt},
        {"unknown", QStringLiteral("garden"), MainSection::Home, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(str(MainSection::resolve(row.text)), str(row.resolved));
        // fromFlag and fromRaw take a plain QString, so the absent row reaches them as an empty
        // string, which both must reject like the empty row.
        const QString text = row.text.value_or(QString());
        EXPECT_EQ(str(MainSection::fromFlag(text)), str(row.flag));
        EXPECT_EQ(str(MainSection::fromRaw(text)), str(row.raw));
    }
}

// A stored value that is not exactly the JSON type a preference expects reads as that preference's
// default: section Home, show in dock true, open at quit false, launched before false. So
// Json("false") under the dock key still reads true.
TEST(MainPrefsRules, ReadsOfWrongTypedValues)
{
    using corvel::Json;
    struct Row {
        const char* why;
        std::optional<Json> section, dock, open, before;
        Section wantSection;
        bool wantDock, wantOpen, wantBefore;
    } rows[] = {
        {"nothing stored", {}, {}, {}, {}, MainSection::Home, true, false, false},
        {"stored as written", Json("account"), Json(false), Json(true), Json(true), MainSection::Account,
         false, true, true},
        {"any case", Json("FOCUS"), Json(true), Json(false), Json(false), MainSection::Focus, true, false,
         false},
        {"the text \"false\" is no Bool", Json("nowhere"), Json("false"), Json("true"), Json("true"),
         MainSection::Home, true, false, false},
        {"numbers are no Bools or names", Json(2), Json(0), Json(1), Json(1), MainSection::Home, true, false,
         false},
        {"lists and objects", Json::array({"plan"}), Json::object({{"on", false}}), Json::array({true}),
         Json::object(), MainSection::Home, true, false, false},
        {"null", Json(nullptr), Json(nullptr), Json(nullptr), Json(nullptr), MainSection::Home, true, false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A fresh in-memory store for each row keeps one row's writes from leaking into the next.
        std::unique_ptr<Defaults> defaults(Defaults::inMemory());
        // Rows with nothing for a key leave it unset, so the missing-key default is checked apart
        // from the wrong-type one.
        const auto put = [&](const QString& key, const std::optional<Json>& value) {
            if (value)
                defaults->setValue(key, *value);
        };
        put(MainPrefs::sectionKey, row.section);
        put(MainPrefs::showInDockKey, row.dock);
        put(MainPrefs::openAtQuitKey, row.open);
        put(MainPrefs::launchedBeforeKey, row.before);
        const MainPrefs prefs(*defaults);
        EXPECT_EQ(str(prefs.section()), str(row.wantSection));
        EXPECT_EQ(prefs.showInDock(), row.wantDock);
        EXPECT_EQ(prefs.openAtQuit(), row.wantOpen);
        EXPECT_EQ(prefs.launchedBefore(), row.wantBefore);
    }
}

// A frame reads back only from an object with four integer keys and a positive width and height;
// 40.5 is no integer and 4000000000, past the largest 32-bit int, also reads as no frame.
TEST(MainPrefsRules, SavedFrames)
{
    using corvel::Json;
    struct Row {
        const char* why;
        Json stored;
        std::optional<QRect> frame;
    } rows[] = {
        {"a rectangle", Json{{"x", 40}, {"y", -20}, {"width", 1200}, {"height", 800}},
         QRect(40, -20, 1200, 800)},
        {"fractions are no frame", Json{{"x", 40.5}, {"y", 0}, {"width", 1200}, {"height", 800}},
         std::nullopt},
        {"a missing side", Json{{"x", 0}, {"y", 0}, {"width", 1200}}, std::nullopt},
        {"an empty size", Json{{"x", 0}, {"y", 0}, {"width", 0}, {"height", 800}}, std::nullopt},
        {"a negative size", Json{{"x", 0}, {"y", 0}, {"width", 1200}, {"height", -5}}, std::nullopt},
        {"far beyond any screen", Json{{"x", 4000000000LL}, {"y", 0}, {"width", 1200}, {"height", 800}},
         std::nullopt},
        {"texts", Json{{"x", "0"}, {"y", "0"}, {"width", "1200"}, {"height", "800"}}, std::nullopt},
        {"not an object", Json::array({0, 0, 1200, 800}), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::unique_ptr<Defaults> defaults(Defaults::inMemory());
        defaults->setValue(MainPrefs::frameKey, row.stored);
        EXPECT_EQ(MainPrefs(*defaults).frame(), row.frame);
    }
    // What is written reads back the same.
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    const MainPrefs prefs(*defaults);
    // A negative x is kept, as a window on a screen left of the primary one has.
    prefs.setFrame(QRect(-1500, 30, 990, 700));
    EXPECT_EQ(prefs.frame(), QRect(-1500, 30, 990, 700));
}

// resetAll removes the section, open-at-quit and show-in-dock keys but keeps launchedBefore, so
// the next launch does not count as a first one, and keeps the saved frame.
TEST(MainPrefsRules, ResetForgetsTheWindowsChoicesOnly)
{
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    const MainPrefs prefs(*defaults);
    prefs.setSection(MainSection::Plan);
    prefs.setOpenAtQuit(true);
    // Written straight into Defaults; resetAll must remove it all the same.
    defaults->setBool(MainPrefs::showInDockKey, false);
    prefs.setLaunchedBefore();
    prefs.setFrame(QRect(0, 0, 1000, 700));
    prefs.resetAll();
    EXPECT_FALSE(defaults->contains(MainPrefs::sectionKey));
    EXPECT_FALSE(defaults->contains(MainPrefs::openAtQuitKey));
    EXPECT_FALSE(defaults->contains(MainPrefs::showInDockKey));
    EXPECT_TRUE(defaults->contains(MainPrefs::launchedBeforeKey)) << "the first launch stays behind us";
    EXPECT_TRUE(defaults->contains(MainPrefs::frameKey));
}

TEST(LaunchPolicyRules, StartedAtLogin)
{
    // Only an argument that is exactly "--login-launch" counts, wherever it stands; a value after
    // "=" or a missing dash does not match, and an empty list is no login launch.
    EXPECT_TRUE(LaunchPolicy::startedAtLogin({"/usr/bin/quelby", "--login-launch"}));
    EXPECT_TRUE(LaunchPolicy::startedAtLogin({"quelby", "--pin", "--login-launch", "open-main=plan"}));
    EXPECT_FALSE(LaunchPolicy::startedAtLogin({"quelby"}));
    EXPECT_FALSE(LaunchPolicy::startedAtLogin({}));
    EXPECT_FALSE(LaunchPolicy::startedAtLogin({"quelby", "--login-launch=1", "login-launch"}));
}

// Each row sets the launch facts and expects whether the main window and onboarding open; fields a
// row leaves out take LaunchState's own defaults by aggregate initialisation.
TEST(LaunchPolicyRules, WhatOpensAtLaunch)
{
    using LaunchPolicy::LaunchState;
    // Fields: asked, atLogin, needsSignIn, launchedBefore, signedIn, openAtQuit, signInAvailable,
    // settingsRead.
    struct Row {
        const char* why;
        LaunchState state;
        bool main;
        bool onboarding;
    } rows[] = {
        {"first launch with a sign-in client, signed in", {std::nullopt, false, false, false, true, false, true},
         true, false},
        {"first launch without a sign-in client: onboarding, which ends in the main window", {}, false, true},
        {"first launch without a client, at login", {std::nullopt, true}, false, false},
        {"first launch needing a sign-in (the account opens onboarding)",
         {std::nullopt, false, true, false, false, false, true}, false, false},
        {"later launch without a client", {std::nullopt, false, false, true}, false, false},
        {"later launch, closed at quit", {std::nullopt, false, false, true, true, false}, false, false},
        {"later launch, open at quit, signed in", {std::nullopt, false, false, true, true, true}, true, false},
        {"later launch, open at quit, signed out", {std::nullopt, false, false, true, false, true}, false, false},
        {"open at quit, signed in, but at login", {std::nullopt, true, false, true, true, true}, false, false},
        {"an asked section always opens", {MainSection::Plan, true, true, true, false, false}, true, false},
        {"an asked section at a first launch without a client: that section only", {MainSection::Plan}, true,
         false},
        // Settings that could not be read (their folder a link to a disk not
        // mounted yet) say nothing of earlier launches: none is assumed first.
        {"settings unread, without a client", {std::nullopt, false, false, false, false, false, false, false},
         false, false},
        {"settings unread, signed in with a client", {std::nullopt, false, false, false, true, false, true, false},
         false, false},
        {"settings unread, an asked section still opens",
         {MainSection::Plan, false, false, false, false, false, false, false}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // For example "later launch, open at quit, signed in" expects the main window, the same
        // facts with atLogin true expect nothing, and an asked section opens the window even at
        // login and signed out.
        EXPECT_EQ(LaunchPolicy::opensMainWindow(row.state), row.main);
        EXPECT_EQ(LaunchPolicy::opensOnboarding(row.state), row.onboarding);
    }
}

// The expected sizes are nine tenths of each side of the usable area, capped at 1320 by 820: 1440
// x 875 gives 1296 x 787.5, 3440 x 800 gives 1320 x 720, and with no screen 1188 x 738 is nine
// tenths of the cap.
TEST(MainWindowRulesTest, FirstWindowSizeOnSeveralScreens)
{
    struct Row {
        const char* why;
        std::optional<QRectF> area;
        QSizeF size;
    } rows[] = {
        {"a laptop's usable area", QRectF(0, 25, 1440, 875), QSizeF(1296, 787.5)},
        {"a large screen caps at 1320 x 820", QRectF(0, 25, 2560, 1415), QSizeF(1320, 820)},
        {"a wide, low screen", QRectF(0, 0, 3440, 800), QSizeF(1320, 720)},
        {"a small screen", QRectF(0, 0, 1024, 600), QSizeF(921.6, 540)},
        {"no screen", std::nullopt, QSizeF(1188, 738)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QSizeF size = MainWindowRules::firstContentSize(row.area);
        // Compared as doubles because sizes such as 787.5 and 921.6 are fractional.
        EXPECT_DOUBLE_EQ(size.width(), row.size.width());
        EXPECT_DOUBLE_EQ(size.height(), row.size.height());
    }
}

// A saved rectangle is kept only when the window is remembered and enough of it still lies on a
// screen; otherwise the window is centred on the primary usable area passed last. Centred here is
// (1512 - 1320) / 2 = 96 across and (950 - 820) / 2 = 65 down.
TEST(MainWindowRulesTest, WhereTheWindowOpens)
{
    const QRect laptop(0, 0, 1512, 950);     // the primary screen's usable area
    const QRect beside(1512, 0, 1920, 1080); // a second screen to its right
    const QSizeF size(1320, 820);
    const QRect centred(96, 65, 1320, 820);
    struct Row {
        const char* why;
        std::optional<QRect> saved;
        bool remembers;
        std::vector<QRect> screens;
        QRect frame;
    } rows[] = {
        {"nothing saved: centred", std::nullopt, true, {laptop}, centred},
        {"saved on the screen", QRect(40, 60, 1100, 700), true, {laptop}, QRect(40, 60, 1100, 700)},
        {"saved on the second screen",
         QRect(1700, 100, 1200, 800),
         true,
         {laptop, beside},
         QRect(1700, 100, 1200, 800)},
        // Regression: a rectangle on a screen that was unplugged would bring
        // the window back where nobody can see or reach it.
        {"saved on a screen that is gone", QRect(1700, 100, 1200, 800), true, {laptop}, centred},
        {"saved above every screen", QRect(100, -900, 1200, 800), true, {laptop}, centred},
        {"only its last 50 pixels on the screen", QRect(-1150, 100, 1200, 800), true, {laptop}, centred},
        {"its top edge's first 100 pixels on the screen",
         QRect(-1100, 100, 1200, 800),
         true,
         {laptop},
         QRect(-1100, 100, 1200, 800)},
        {"smaller than the minimum: widened, origin kept",
         QRect(200, 150, 600, 400),
         true,
         {laptop},
         QRect(200, 150, 980, 640)},
        {"a window that is not remembered always opens centred",
         QRect(40, 60, 1100, 700),
         false,
         {laptop},
         centred},
    };
    // A 1200-wide rectangle at x -1150 leaves 50 pixels on screen and is centred, while at x -1100
    // it leaves 100 and is kept, so the needed share lies between the two. The 600 x 400 row grows
    // to 980 x 640 with its origin unchanged.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(MainWindowRules::placement(row.saved, row.remembers, size, row.screens, laptop), row.frame);
    }
    // With no screens and no primary area there is nothing to centre on, so the given size sits at
    // 0, 0.
    EXPECT_EQ(MainWindowRules::placement(std::nullopt, true, QSizeF(1188, 738), {}, std::nullopt),
              QRect(0, 0, 1188, 738))
        << "without any screen the window sits at the origin";
    // (1440 - 1296) / 2 = 72 across; down, 25 + (875 - 787.5) / 2 = 68.75 is expected as 68, while
    // the height 787.5 is expected as 788.
    EXPECT_EQ(MainWindowRules::centred(QSizeF(1296, 787.5), QRect(0, 25, 1440, 875)),
              QRect(72, 68, 1296, 788));
}

// The loop plays a small window model: show sets exists and visible and clears minimised, close
// clears visible, minimise sets minimised, quit sets terminating. Each rule returns an optional,
// and only a returned value overwrites the stored flag.
TEST(MainWindowRulesTest, OpenAtQuitBookkeeping)
{
    // Each row is what a remembered window goes through; the flag is what
    // the next launch reads.
    enum Event { show, close, minimise, quit };
    struct Row {
        const char* why;
        std::vector<Event> events;
        bool remembers;
        std::optional<bool> stored;
    } rows[] = {
        {"shown", {show}, true, true},
        {"closed with its close button", {show, close}, true, false},
        {"quit while open", {show, quit}, true, true},
        {"quit while minimised", {show, minimise, quit}, true, false},
        {"closed, then quit", {show, close, quit}, true, false},
        {"the desktop closes it while quitting: quit recorded it", {show, quit, close}, true, true},
        {"shown again after closing", {show, close, show}, true, true},
        {"never shown, quit", {quit}, true, false},
        {"a window that is not remembered writes nothing", {show, close, quit}, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::optional<bool> stored;
        bool exists = false, visible = false, minimised = false, terminating = false;
        const auto keep = [&](std::optional<bool> value) {
            if (value)
                stored = value;
        };
        for (Event event : row.events) {
            switch (event) {
            case show:
                exists = visible = true;
                minimised = false;
                keep(MainWindowRules::openAfterShow(row.remembers));
                break;
            case close:
                visible = false;
                // terminating reaches openAfterClose so that a close after quit leaves quit's
                // answer in place: in "show, quit, close" the flag stays true.
                keep(MainWindowRules::openAfterClose(row.remembers, terminating));
                break;
            case minimise:
                minimised = true;
                break;
            case quit:
                terminating = true;
                // Quit stores true only for a window that exists, is visible and is not minimised;
                // "show, minimise, quit" stores false, and a bare quit stores false because
                // nothing was shown.
                keep(MainWindowRules::openAtQuit(row.remembers, exists, visible, minimised));
                break;
            }
        }
        // The not-remembered row expects nullopt, so none of the three rules may return a value
        // for it.
        EXPECT_EQ(stored, row.stored);
    }
}

// sentence lowers an all-capitals label to sentence case and capitalises the first letter of a
// lower-case one, but leaves mixed case alone, so "AI helper" keeps its acronym. Text without
// letters passes unchanged, and the accented row shows the rule works beyond ASCII.
TEST(MainKitRules, CardLabelSentences)
{
    struct Row {
        const char* text;
        const char* shown;
    } rows[] = {
        {"AI HELPER", "Ai helper"},
        {"ai helper", "Ai helper"},
        {"AI helper", "AI helper"},
        {"GENERAL", "General"},
        {"general", "General"},
        {"Your data", "Your data"},
        {"Alerts from Google", "Alerts from Google"},
        {"", ""},
        {"123 - 45", "123 - 45"},
        {"ÉTÉ", "Été"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(str(MainKit::sentence(QString::fromUtf8(row.text))), row.shown);
    }
}

// initial takes the first letter of the name, else of the email, in upper case; no user gives "?"
// and a user with neither gives an empty string, so "robin Vale" gives "R" and an empty name falls
// to the email.
TEST(MainKitRules, AvatarInitials)
{
    const auto user = [](const char* email, std::optional<const char*> name) {
        AccountUser u;
        u.id = QStringLiteral("1");
        u.email = QString::fromUtf8(email);
        if (name)
            u.name = QString::fromUtf8(*name);
        return std::optional<AccountUser>(u);
    };
    struct Row {
        const char* why;
        std::optional<AccountUser> user;
        const char* initial;
    } rows[] = {
        {"no user", std::nullopt, "?"},
        {"a name", user("robin@example.com", "robin Vale"), "R"},
        {"no name", user("sam@example.com", std::nullopt), "S"},
        {"an empty name", user("kim@example.com", ""), "K"},
        {"nothing to take a letter from", user("", ""), ""},
        {"a letter beyond the basic plane stays whole", user("x@example.com", "\xF0\x9D\x90\x80lpha"),
         "\xF0\x9D\x90\x80"},
    };
    // The letter beyond the basic plane is two UTF-16 units and must come back whole, not as half
    // a surrogate pair.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(str(MainKit::initial(row.user)), row.initial);
    }
}

// pageSide never goes below 36 and pageWidth never below 1720: 760 gives 1720 while 2000 stays
// 2000.
TEST(MainKitRules, PageMarginsAndWidth)
{
    EXPECT_EQ(MainKit::pageSide(20), 36);
    EXPECT_EQ(MainKit::pageSide(28), 36);
    EXPECT_EQ(MainKit::pageSide(48), 48);
    EXPECT_EQ(MainKit::pageWidth(760), 1720);
    EXPECT_EQ(MainKit::pageWidth(2000), 2000);
}

// website returns the base as it is, privacy appends legal/privacy with one slash whether or not
// the base ends in one, and support builds a mailto address.
TEST(AppMenuRules, HelpAddresses)
{
    EXPECT_EQ(str(AppMenuActions::website(QUrl(QStringLiteral("https://api.example.org"))).toString()),
              "https://api.example.org");
    EXPECT_EQ(str(AppMenuActions::privacy(QUrl(QStringLiteral("https://api.example.org"))).toString()),
              "https://api.example.org/legal/privacy");
    EXPECT_EQ(str(AppMenuActions::privacy(QUrl(QStringLiteral("https://example.org/app/"))).toString()),
              "https://example.org/app/legal/privacy");
    EXPECT_EQ(str(AppMenuActions::support(QStringLiteral("help@example.org")).toString()),
              "mailto:help@example.org");
}
