// The pure rules of blocking as tables on a fixed calendar with daylight
// saving (Europe/Berlin): which lists apply, app and site verdicts, sites
// reduced to hosts and schedules in words.
#include "Modules/Shield/ShieldMatch.h"

#include <gtest/gtest.h>

namespace {

using namespace ShieldMatch;

// The zone is fixed so the daylight-saving rows fall on known dates; the result of make is
// dereferenced unchecked, so every row assumes this zone and locale load.
const corvel::Calendar berlin = *corvel::Calendar::make("Europe/Berlin", "en_US");

// Turns a Berlin wall-clock time into an instant, with seconds always zero; the calendar's answer
// is dereferenced, so each call must name a time the calendar can resolve.
corvel::SysTime at(int y, int mo, int d, int h, int mi)
{
    return *berlin.date({y, mo, d, h, mi, 0});
}

// Lists start enabled; a nullopt schedule makes a list with no times of its own, which these tests
// use where only apps or sites matter.
ShieldRule rule(const char* name, std::optional<ShieldSchedule> schedule, bool enabled = true)
{
    ShieldRule r;
    r.name = QString::fromUtf8(name);
    r.schedule = std::move(schedule);
    r.enabled = enabled;
    return r;
}

// Comparing names rather than whole rules lets a row state which lists apply and in what order.
QStringList names(const std::vector<ShieldRule>& rules)
{
    QStringList out;
    for (const ShieldRule& r : rules)
        out.push_back(r.name);
    return out;
}

} // namespace

TEST(ShieldMatch, ListsInForceAcrossMidnightAndDaylightSaving)
{
    ShieldBook book;
    // A schedule reads as day numbers (1 is Sunday, 7 is Saturday), then start and end in minutes
    // after midnight: 540 to 1020 is 09:00 to 17:00, with 17:00 itself outside; an end below the
    // start, as 1320 to 420, runs past midnight into the next day, and equal ends, as 600 to 600,
    // make a window that never opens.
    book.rules = {
        rule("Work", ShieldSchedule{{2, 3, 4, 5, 6}, 540, 1020}),
        rule("Night", ShieldSchedule{{6}, 1320, 420}), // Friday 22:00 to Saturday 07:00
        rule("Never", ShieldSchedule{{1, 2, 3, 4, 5, 6, 7}, 600, 600}),
        rule("Deep", ShieldSchedule{{1, 2, 3, 4, 5, 6, 7}, 0, 1439}, false),
        rule("Gap", ShieldSchedule{{1}, 120, 180}),   // Sunday 02:00 to 03:00
        rule("Late", ShieldSchedule{{7}, 1320, 420}), // Saturday 22:00 to Sunday 07:00
    };
    // Only deep focus or block-now can bring in this disabled list, as the rows with those flags
    // show.
    book.prefs.deepRuleID = book.rules[3].id;
    // Local 02:00 to 02:59 does not exist on this day, so one minute after 01:59 lands on 03:00
    // without asking the calendar for a missing time.
    const corvel::SysTime springGap = at(2024, 3, 31, 1, 59) + std::chrono::minutes(1); // 03:00, after the jump
    // One real hour later, the second row reaches the same wall time again; both match Gap, so
    // windows are judged by wall-clock time.
    const corvel::SysTime fallFirst = at(2024, 10, 27, 2, 30);                           // the first 02:30
    struct Row {
        const char* why;
        corvel::SysTime when;
        bool deep;
        bool blockNow;
        QStringList expected;
    } rows[] = {
        {"Friday morning before seven is not the Night list's (Thursday is not listed)", at(2024, 3, 29, 6, 59),
         false, false, {}},
        {"Friday 22:00 opens the evening part", at(2024, 3, 29, 22, 0), false, false, {QStringLiteral("Night")}},
        {"Saturday 06:59 is the morning part of Friday's window", at(2024, 3, 30, 6, 59), false, false,
         {QStringLiteral("Night")}},
        {"Saturday 07:00 has closed it", at(2024, 3, 30, 7, 0), false, false, {}},
        {"Monday 08:59", at(2024, 4, 1, 8, 59), false, false, {}},
        {"Monday 09:00 opens Work", at(2024, 4, 1, 9, 0), false, false, {QStringLiteral("Work")}},
        {"Monday 16:59", at(2024, 4, 1, 16, 59), false, false, {QStringLiteral("Work")}},
        {"Monday 17:00 has closed it", at(2024, 4, 1, 17, 0), false, false, {}},
        {"deep focus adds the disabled deep list, in book order", at(2024, 4, 1, 10, 0), true, false,
         {QStringLiteral("Work"), QStringLiteral("Deep")}},
        {"block-now applies the deep list too", at(2024, 4, 1, 20, 0), false, true, {QStringLiteral("Deep")}},
        {"the skipped hour of spring: the Gap window never opens", springGap, false, false,
         {QStringLiteral("Late")}},
        {"Sunday 03:30 after the jump is still Saturday night's morning", at(2024, 3, 31, 3, 30), false, false,
         {QStringLiteral("Late")}},
        {"the first 02:30 of autumn's repeated hour", fallFirst, false, false,
         {QStringLiteral("Gap"), QStringLiteral("Late")}},
        {"the second 02:30 of it", fallFirst + std::chrono::hours(1), false, false,
         {QStringLiteral("Gap"), QStringLiteral("Late")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row works on its own copy, so one row's block-now never carries into the next.
        ShieldBook b = book;
        b.prefs.blockNow = row.blockNow;
        EXPECT_EQ(names(activeRules(b, row.deep, row.when, berlin)), row.expected);
    }
}

TEST(ShieldMatch, BlockNowWithoutADeepListAppliesOnlySchedules)
{
    ShieldBook book;
    // Free has no schedule and never appears; Work's default schedule decides alone, since no deep
    // list is named to add.
    book.rules = {rule("Free", std::nullopt), rule("Work", ShieldSchedule{})};
    book.prefs.blockNow = true;
    EXPECT_EQ(names(activeRules(book, true, at(2024, 4, 1, 10, 0), berlin)), QStringList{QStringLiteral("Work")});
    // An id that names no list adds nothing, so at 20:00 nothing applies even with block-now and
    // deep focus on.
    book.prefs.deepRuleID = QUuid::createUuid(); // names no list
    EXPECT_EQ(names(activeRules(book, true, at(2024, 4, 1, 20, 0), berlin)), QStringList{});
}

TEST(ShieldMatch, AppVerdicts)
{
    // Listed ids match whatever their letter case, as the "slack" rows show.
    ShieldRule chat = rule("Chat", std::nullopt);
    chat.apps = {QStringLiteral("org.telegram.desktop"), QStringLiteral("Slack")};
    ShieldRule editorOnly = rule("Editor only", std::nullopt);
    editorOnly.mode = ShieldMode::allowOnly;
    editorOnly.apps = {QStringLiteral("org.gnome.TextEditor")};
    // An allow-only list with no apps is kept to show it leaves every app alone.
    ShieldRule emptyAllow = rule("Empty", std::nullopt);
    emptyAllow.mode = ShieldMode::allowOnly;
    struct Row {
        const char* why;
        std::optional<QString> bundle;
        std::vector<ShieldRule> rules;
        std::optional<QString> blockedBy;
    } rows[] = {
        {"no id", std::nullopt, {chat}, std::nullopt},
        {"an empty id", QString(), {chat}, std::nullopt},
        {"this app never blocks itself", QStringLiteral("com.ferrolin.quelby"), {editorOnly}, std::nullopt},
        {"the file manager is always allowed, even by an allow-only list", QStringLiteral("org.gnome.Nautilus"),
         {editorOnly}, std::nullopt},
        {"listed", QStringLiteral("org.telegram.desktop"), {chat}, QStringLiteral("Chat")},
        {"listed in another letter case", QStringLiteral("slack"), {chat}, QStringLiteral("Chat")},
        {"not listed", QStringLiteral("firefox-esr"), {chat}, std::nullopt},
        {"allow-only blocks every other app", QStringLiteral("firefox-esr"), {editorOnly},
         QStringLiteral("Editor only")},
        {"allow-only lets its own app through", QStringLiteral("org.gnome.TextEditor"), {editorOnly}, std::nullopt},
        {"an allow-only list without apps says nothing about apps", QStringLiteral("firefox-esr"), {emptyAllow},
         std::nullopt},
        {"an earlier block list decides first", QStringLiteral("slack"), {chat, editorOnly}, QStringLiteral("Chat")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The second argument is this app's own id; the row that passes the same id as the bundle
        // shows it is never blocked.
        const Verdict verdict = appVerdict(row.bundle, QStringLiteral("com.ferrolin.quelby"), row.rules);
        // A verdict's rule pointer becomes the list's name, or nullopt when nothing blocks, so
        // rows compare by name.
        EXPECT_EQ(verdict.rule ? std::optional(verdict.rule->name) : std::nullopt, row.blockedBy);
    }
}

TEST(ShieldMatch, SiteVerdicts)
{
    ShieldRule social = rule("Social", std::nullopt);
    // Entries that reduce to no host, as "not a site", are passed over rather than failing the
    // list.
    social.sites = {QStringLiteral("reddit.com"), QStringLiteral("news.ycombinator.com"), QStringLiteral("not a site")};
    ShieldRule docsOnly = rule("Docs only", std::nullopt);
    docsOnly.mode = ShieldMode::allowOnly;
    // A full address as an entry counts by its host, so any page on doc.qt.io is allowed.
    docsOnly.sites = {QStringLiteral("https://doc.qt.io/qt-6/")};
    ShieldRule unusable = rule("Unusable", std::nullopt);
    unusable.mode = ShieldMode::allowOnly;
    // localhost reduces to no host, leaving this allow-only list with no usable site, so it blocks
    // nothing.
    unusable.sites = {QStringLiteral("localhost")};
    struct Row {
        const char* address;
        std::vector<ShieldRule> rules;
        std::optional<QString> blockedBy;
    } rows[] = {
        {"https://www.reddit.com/r/cpp", {social}, QStringLiteral("Social")},
        {"https://old.reddit.com/", {social}, QStringLiteral("Social")},
        {"https://notreddit.com/", {social}, std::nullopt},
        {"https://news.ycombinator.com/item?id=1", {social}, QStringLiteral("Social")},
        {"https://ews.ycombinator.com/", {social}, std::nullopt},
        {"about:blank", {social}, std::nullopt},
        {"https://doc.qt.io/qt-6/qstring.html", {docsOnly}, std::nullopt},
        {"https://example.org/", {docsOnly}, QStringLiteral("Docs only")},
        {"https://example.org/", {unusable}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        const Verdict verdict = siteVerdict(QString::fromUtf8(row.address), row.rules);
        EXPECT_EQ(verdict.rule ? std::optional(verdict.rule->name) : std::nullopt, row.blockedBy);
    }
    // No address at all is never blocked; hasSiteRules is true once any list names a site.
    EXPECT_FALSE(siteVerdict(std::nullopt, {social}).blocked());
    EXPECT_TRUE(hasSiteRules({rule("None", std::nullopt), social}));
    EXPECT_FALSE(hasSiteRules({rule("None", std::nullopt)}));
}

TEST(ShieldMatch, SitesAreReducedToTheirHost)
{
    struct Row {
        const char* text;
        std::optional<QString> host;
    } rows[] = {
        {"  HTTPS://user:pw@WWW.Example.COM:8443/path/page?q=1#top \n", QStringLiteral("example.com")},
        {"reddit.com", QStringLiteral("reddit.com")},
        {"www.www.example.com", QStringLiteral("www.example.com")},
        {"mail.example.com/inbox", QStringLiteral("mail.example.com")},
        {"about:blank", std::nullopt},
        {"localhost", std::nullopt},
        {".example.com", std::nullopt},
        {"example.com.", std::nullopt},
        {"exa mple.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(normalizeSite(QString::fromUtf8(row.text)), row.host);
    }
}

TEST(ShieldMatch, SchedulesInWords)
{
    struct Row {
        ShieldSchedule schedule;
        const char* text;
    } rows[] = {
        {{{2, 3, 4, 5, 6}, 540, 1020}, "Weekdays 09:00 to 17:00"},
        {{{2, 2, 3, 4, 5, 6}, 540, 1020}, "Weekdays 09:00 to 17:00"},
        {{{2, 4, 6}, 1320, 420}, "Mon, Wed, Fri 22:00 to 07:00"},
        {{{7, 1}, 0, 1439}, "Weekends 00:00 to 23:59"},
        {{{1, 2, 3, 4, 5, 6, 7}, 60, 90}, "Every day 01:00 to 01:30"},
        {{{}, 540, 1020}, "No days 09:00 to 17:00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(describe(row.schedule), QString::fromUtf8(row.text));
}
