// The blocking card, the list editor and the app picker: their rules as
// tables without drawing, and the views offscreen over a real engine with
// demonstration drivers, in each state. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "HeldPool.h"
#include "QuickRender.h"
#include "TempDir.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Shield/ShieldDemo.h"
#include "UI/Shield/InstalledAppsModel.h"
#include "UI/Shield/RuleDraft.h"
#include "UI/Shield/ShieldCardModel.h"
#include "UI/Shield/ShieldViews.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <fstream>

Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using corvel::test::QuickView;
using corvel::test::TempDir;

namespace {

// Built once for every test; the result of make is dereferenced, so the zone and locale must be
// accepted. The engine's clock and every hour in the tables below are read in this calendar.
const corvel::Calendar berlin = *corvel::Calendar::make("Europe/Berlin", "en_US");

// An engine on demonstration drivers and a book of the test's.
struct Engine {
    // The browsers map gives the automation state the demonstration scripting reports for each
    // browser id. With dndAvailable false, the desktop has no Do Not Disturb switch, which later
    // shows up as the missing state.
    explicit Engine(ShieldBook book, QHash<QString, AutomationState> browsers = {}, bool dndAvailable = true)
    {
        ShieldEngine::Drivers drivers;
        // The lookup names only three ids: the chat app gets a display name and the two browser
        // ids name themselves. Any other id comes back as nullopt, which the tests below treat as
        // not installed.
        drivers.control = std::make_shared<DemoAppControl>([](const QString& id) -> std::optional<QString> {
            if (id == QLatin1String("org.telegram.desktop"))
                return QStringLiteral("Telegram");
            if (id == QLatin1String("chromium") || id == QLatin1String("firefox-esr"))
                return id;
            return std::nullopt;
        });
        drivers.scripting = std::make_unique<DemoBrowserScripting>(browsers);
        drivers.dnd = std::make_unique<DemoDndSwitch>(dndAvailable);
        ShieldEngine::Setup setup;
        setup.initial = std::move(book);
        // Captures this and reads now on each call, so a test that assigns e.now after
        // construction moves the engine's time without rebuilding it.
        setup.clock = [this] { return now; };
        setup.calendar = berlin;
        // The pause finishes at once, so nothing the engine awaits through it waits in real time.
        setup.pause = [](double) -> QCoro::Task<> { co_return; };
        // The wait that notifications().setUp() uses; SitesAndDoNotDisturb relies on this wait
        // running out.
        setup.setupWait = {2, 2};
        engine = std::make_unique<ShieldEngine>(std::move(drivers), std::move(setup));
    }
    // At 10:00 on a Monday the Work list's weekday 09:00 to 17:00 schedule applies, so a default
    // engine over twoLists has a scheduled list in force.
    ShieldEngine::TimePoint now = *berlin.date({2024, 4, 1, 10, 0, 0}); // Monday 10:00
    std::unique_ptr<ShieldEngine> engine;
};

// Only the name, apps, sites and schedule are set. Every other field keeps ShieldRule's default,
// including the id that the tests later read back through book().rules[i].id.
ShieldRule list(const char* name, QStringList apps, QStringList sites = {},
                std::optional<ShieldSchedule> schedule = std::nullopt)
{
    ShieldRule rule;
    rule.name = QString::fromUtf8(name);
    rule.apps = std::move(apps);
    rule.sites = std::move(sites);
    rule.schedule = std::move(schedule);
    return rule;
}

// The first list is strict, unscheduled and the deep-focus list, with 2 apps and 2 sites. The
// second blocks one site Monday to Friday from minute 540 to 1020, that is 09:00 to 17:00.
ShieldBook twoLists(bool reviewed = true)
{
    ShieldBook book;
    book.rules = {list("Distractions", {QStringLiteral("org.telegram.desktop"), QStringLiteral("slack")},
                       {QStringLiteral("reddit.com"), QStringLiteral("x.com")}),
                  list("Work", {}, {QStringLiteral("youtube.com")}, ShieldSchedule{{2, 3, 4, 5, 6}, 540, 1020})};
    book.rules[0].strict = true;
    book.prefs.deepRuleID = book.rules[0].id;
    book.prefs.reviewed = reviewed;
    // The key is the default clock's day, so blocksText reads "Held back 3 times today." while the
    // clock stays on that day.
    book.blocks["2024-04-01"] = 3;
    return book;
}

class ShieldViewsTest : public ::testing::Test {
protected:
    // Loads a ShieldCard 560 wide, with the engine and the fixture's focus session as the context
    // properties shield and focusSession. The tall default height fits the lists. The first settle
    // gives the card's start-up work time to run, and TheStartUpWorkRunsOncePerCard checks its
    // results straight after this call.
    std::unique_ptr<QuickView> card(ShieldEngine& shield, int height = 1500)
    {
        auto view = std::make_unique<QuickView>(
            *kit.services, QStringLiteral("import Quelby.Shield\nShieldCard { width: 560 }"),
            QVariantMap{{QStringLiteral("shield"), QVariant::fromValue(&shield)},
                        {QStringLiteral("focusSession"), QVariant::fromValue(&focus)}},
            QSize(560, height));
        EXPECT_EQ(view->error().toStdString(), "");
        view->settle(80);
        return view;
    }
    // value<T*>() yields nullptr when the root has no such property or holds another type.
    ShieldCardModel* model(QuickView& view) { return view.root()->property("card").value<ShieldCardModel*>(); }
    // Returns false both for a missing object name and for a hidden item, so a typo in a name
    // reads as "not shown".
    bool shows(QuickView& view, const char* name)
    {
        const QQuickItem* item = view.find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    // Gives an empty string when the item is missing, which compares unequal to every expected
    // text used here.
    QString text(QuickView& view, const char* name)
    {
        const QQuickItem* item = view.find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    // Emits clicked through the meta-object instead of sending a mouse event, so the item's
    // position and anything over it do not matter. The ASSERT ends only this helper, not the
    // calling test.
    void tap(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        QMetaObject::invokeMethod(item, "clicked");
        view.settle(40);
    }

    // kit supplies the services each QuickView needs; focus is the session handed to every card
    // the fixture builds.
    corvel::test::TestKit kit;
    FocusSession focus;
};

} // namespace

// MARK: rules

TEST(ShieldCardRules, StatusChipAndRows)
{
    // One row per status: hour is the clock's hour on the Monday, lit and chip are what the model
    // must report.
    struct Row {
        const char* why;
        bool blockNow;
        bool deepSession;
        int hour;
        bool lit;
        const char* chip;
    } rows[] = {
        {"nothing applies", false, false, 20, false, "Not blocking"},
        {"a scheduled list applies", false, false, 10, true, "Blocking: Work"},
        {"block-now, even in a deep session", true, true, 10, true, "Blocking now"},
        {"a deep session", false, true, 20, true, "Blocking: Deep focus"},
    };
    // Trace: with nothing pressed, hour 10 falls inside Work's 09:00 to 17:00, giving "Blocking:
    // Work", while hour 20 falls outside it, giving "Not blocking".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ShieldBook book = twoLists();
        book.prefs.blockNow = row.blockNow;
        // A fresh engine per row, so block-now and sessions cannot leak from one row into the
        // next.
        Engine e(book);
        e.now = *berlin.date({2024, 4, 1, row.hour, 0, 0});
        FocusSession focus;
        e.engine->start(focus);
        // The deep rows plant a session and let pending events run, so the engine can react to it
        // before the model reads the chip. Their block-now comes only from the book's pref, which
        // is why the third row still reads "Blocking now".
        if (row.deepSession) {
            ASSERT_TRUE(focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, true, false));
            QCoreApplication::processEvents();
        } else {
            // The other rows set block-now through the engine as well as through the pref.
            e.engine->setBlockNow(row.blockNow);
        }
        // A new model per row reads the engine's state as it is at the moment setShield is called.
        ShieldCardModel card;
        card.setShield(e.engine.get());
        EXPECT_EQ(card.chipLit(), row.lit);
        EXPECT_EQ(card.chipText(), QString::fromUtf8(row.chip));
    }

    // Block-now on without any list that applies: not blocking.
    ShieldBook empty;
    // Block-now is on, but the book has no list for it to use, so the chip stays off.
    empty.prefs.blockNow = true;
    Engine none(empty);
    ShieldCardModel card;
    card.setShield(none.engine.get());
    EXPECT_EQ(card.chipText(), QStringLiteral("Not blocking"));

    // The same model is pointed at a new engine. The detail then changes after setBlockNow with no
    // second setShield, so the model follows the engine's changes.
    Engine e(twoLists());
    card.setShield(e.engine.get());
    EXPECT_EQ(card.blockNowDetail(),
              QStringLiteral("Blocks the apps and sites on your Distractions list right away. No tree needed."));
    e.engine->setBlockNow(true);
    EXPECT_EQ(card.blockNowDetail(),
              QStringLiteral("Blocks 2 apps and 2 sites. Blocking now, with or without a tree. Switch off to stop."));
    // Both counts come from the deep-focus list: 2 apps and 2 sites.
    EXPECT_EQ(card.deepDetail(), QStringLiteral("Blocks 2 apps and 2 sites. Applies to every tree you plant, until it ends."));
    EXPECT_EQ(card.blocksText(), QStringLiteral("Held back 3 times today."));
    ASSERT_EQ(card.rules()->count(), 2);
    // Rows follow the book's order: the first is the deep, strict, unscheduled list.
    const ShieldRuleList::Row& first = card.rules()->rows()[0];
    EXPECT_TRUE(first.deep);
    EXPECT_TRUE(first.strict);
    EXPECT_FALSE(first.scheduled);
    EXPECT_EQ(first.appIcons.size(), 2);
    const ShieldRuleList::Row& work = card.rules()->rows()[1];
    EXPECT_EQ(work.scheduleText, QStringLiteral("Weekdays 09:00 to 17:00"));
    EXPECT_EQ(work.summary, QStringLiteral("Blocks 1 site"));

    // The strip: seven icons and "+2" for nine apps; none left out for seven.
    ShieldBook many;
    // The first list gets 9 apps; the second copies the first 7 of them through mid(0, 7).
    many.rules = {list("Many", {}), list("Seven", {})};
    for (int i = 0; i < 9; ++i)
        many.rules[0].apps.push_back(QStringLiteral("app%1").arg(i));
    many.rules[1].apps = many.rules[0].apps.mid(0, 7);
    Engine m(many);
    card.setShield(m.engine.get());
    // The strip holds at most 7 icons, so 9 apps give 7 icons and 9 - 7 = 2 more, while exactly 7
    // give 0 more.
    EXPECT_EQ(card.rules()->rows()[0].appIcons.size(), 7);
    EXPECT_EQ(card.rules()->rows()[0].moreApps, 2);
    EXPECT_EQ(card.rules()->rows()[1].moreApps, 0);
    // This book has no blocks entry for the day, so the count line is empty rather than reading
    // zero.
    EXPECT_EQ(card.blocksText(), QString()) << "no count line without blocks";

    // One block reads "time".
    ShieldBook one = twoLists();
    // Only the count changes from twoLists, isolating the singular form.
    one.blocks["2024-04-01"] = 1;
    Engine o(one);
    card.setShield(o.engine.get());
    EXPECT_EQ(card.blocksText(), QStringLiteral("Held back 1 time today."));
}

TEST(ShieldCardRules, DoNotDisturbRowsAndBrowsers)
{
    using State = FocusModeHelper::State;
    // The off and ready texts are fixed; in the failed state the given message comes back
    // unchanged.
    EXPECT_EQ(ShieldCardModel::dndText(State::off, {}), QStringLiteral("Off. Only Quelby alerts are paused during a session."));
    EXPECT_EQ(ShieldCardModel::dndText(State::ready, {}),
              QStringLiteral("Ready. Do Not Disturb turns on with a session and off when it ends."));
    EXPECT_EQ(ShieldCardModel::dndText(State::failed, QStringLiteral("It broke.")), QStringLiteral("It broke."));

    // The set-up box: only while silencing is on and the desktop has no switch (or it failed).
    Engine without(twoLists(), {}, false);
    ShieldCardModel card;
    card.setShield(without.engine.get());
    QCoro::waitFor(without.engine->notifications().refresh());
    EXPECT_FALSE(card.showSetup()) << "silencing is off";
    // qWait(0) runs pending events so the engine's state change after setSilence is in place
    // before it is read.
    without.engine->setSilence(true);
    QTest::qWait(0);
    EXPECT_EQ(without.engine->notifications().state(), State::missing);
    EXPECT_TRUE(card.showSetup());
    EXPECT_TRUE(card.setupEnabled());
    EXPECT_EQ(card.setupTitle(), QStringLiteral("Open notification settings"));
    // The default engine has the switch, so silencing reaches ready and the box is not shown.
    Engine with(twoLists());
    card.setShield(with.engine.get());
    with.engine->setSilence(true);
    QTest::qWait(0);
    EXPECT_EQ(with.engine->notifications().state(), State::ready);
    EXPECT_FALSE(card.showSetup());

    // Browsers: those installed, in table order; none installed lists each once.
    const auto none = ShieldCardModel::installedBrowsers([](const QString&) { return false; });
    QStringList names;
    for (const ShieldBrowser::Browser& b : none)
        names.push_back(b.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Chromium"), QStringLiteral("Chrome"), QStringLiteral("Brave"),
                                  QStringLiteral("Edge"), QStringLiteral("Firefox")}));
    // Two ids installed: only those two come back, in table order and not in the order the
    // predicate tests them.
    const auto two = ShieldCardModel::installedBrowsers(
        [](const QString& id) { return id == QLatin1String("firefox-esr") || id == QLatin1String("chromium"); });
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].bundle, QStringLiteral("chromium"));
    EXPECT_EQ(two[1].bundle, QStringLiteral("firefox-esr"));

    // A denial of a browser not listed still shows the note.
    ShieldBook sites = twoLists();
    // Site blocking is on, so the browser rows and the denial check apply. The denied id is not
    // one the control lookup names, so it gets no row, yet anyDenied is still true.
    sites.prefs.siteBlocking = true;
    Engine denied(sites, {{QStringLiteral("chromium"), AutomationState::allowed},
                          {QStringLiteral("microsoft-edge"), AutomationState::denied}});
    card.setShield(denied.engine.get());
    // Awaits the automation check so the states from the map are in place before the rows are
    // read.
    QCoro::waitFor(denied.engine->checkAutomation());
    EXPECT_TRUE(card.anyDenied());
    ASSERT_EQ(card.browsers()->count(), 2);
    // The first row's browser is allowed in the map; the second has no entry there and reads as
    // not yet asked.
    EXPECT_EQ(card.browsers()->rows()[0].status, QStringLiteral("Allowed"));
    EXPECT_EQ(card.browsers()->rows()[1].status, QStringLiteral("Not open, asked the first time you use it"));
}

TEST(RuleDraftRules, EditsAndWhatIsSaved)
{
    Engine e(twoLists());
    ShieldEngine& shield = *e.engine;

    // Begun with an empty id, the draft is a new list.
    RuleDraft fresh;
    fresh.begin(&shield, QString());
    EXPECT_TRUE(fresh.isNew());
    EXPECT_FALSE(fresh.useForDeep());
    EXPECT_FALSE(fresh.isUsable()) << "neither deep focus nor a schedule";
    // Switching the schedule on for a new list fills in weekdays 2 to 6 and minutes 540 to 1020,
    // which makes the draft usable.
    fresh.setScheduled(true);
    EXPECT_TRUE(fresh.isUsable()) << "Monday to Friday, 09:00 to 17:00";
    EXPECT_EQ(fresh.weekdays(), (QVariantList{2, 3, 4, 5, 6}));
    EXPECT_EQ(fresh.start(), 540);
    EXPECT_EQ(fresh.end(), 1020);

    // Days in the order tapped; equal times or no days are unusable.
    RuleDraft days(list("Days", {}, {}, ShieldSchedule{{}, 600, 600}), false);
    days.setScheduled(true);
    // Days are kept in the order they are toggled, not sorted: 7 then 2 gives {7, 2}.
    days.toggleDay(7);
    days.toggleDay(2);
    EXPECT_EQ(days.weekdays(), (QVariantList{7, 2}));
    EXPECT_FALSE(days.isUsable()) << "start equals end";
    // Minute 1320 to minute 360 is 22:00 to 06:00. An end before the start is accepted and
    // reported as ending the next morning.
    days.setStart(1320);
    days.setEnd(360);
    EXPECT_TRUE(days.isUsable());
    EXPECT_TRUE(days.endsNextMorning());
    days.setUseForDeep(true);
    // Start and end are equal again, but the draft now counts as usable because it is the
    // deep-focus list.
    days.setEnd(1320);
    EXPECT_TRUE(days.isUsable()) << "the deep-focus list is always usable";

    // What is saved.
    RuleDraft draft(shield.book().rules[0], true);
    // A name of spaces only is saved as "List"; strict is set here to show that it is dropped a
    // few lines below.
    draft.setName(QStringLiteral("   "));
    draft.setStrict(true);
    EXPECT_EQ(draft.result().name, QStringLiteral("List"));
    // The first list had no schedule, so the saved result has none either.
    EXPECT_FALSE(draft.result().schedule) << "an unscheduled list keeps no schedule";
    draft.setUseForDeep(false);
    // Giving up deep focus clears strict in the result, even though setStrict(true) was called.
    EXPECT_FALSE(draft.result().strict) << "only the deep-focus list is strict";
    draft.setName(QStringLiteral("  Chat  "));
    EXPECT_EQ(draft.result().name, QStringLiteral("Chat"));

    // The second list is scheduled. Turning the schedule off removes it from the result, yet the
    // end set while it is off, 1000, is what the result shows once it is back on.
    RuleDraft scheduled(shield.book().rules[1], false);
    scheduled.setScheduled(false);
    EXPECT_FALSE(scheduled.result().schedule);
    scheduled.setEnd(1000);
    scheduled.setScheduled(true);
    EXPECT_EQ(scheduled.result().schedule->end, 1000) << "the schedule as last edited comes back";

    // Sites: normalised, once; the field empties either way.
    const struct {
        const char* typed;
        QStringList sites;
    } typing[] = {
        {"https://www.Example.com/path?q=1", {QStringLiteral("example.com")}},
        {"example.com", {QStringLiteral("example.com")}},
        {"not a site", {QStringLiteral("example.com")}},
        {"mail.example.com", {QStringLiteral("example.com"), QStringLiteral("mail.example.com")}},
    };
    RuleDraft sites(list("Sites", {}), true);
    for (const auto& row : typing) {
        sites.setSiteText(QString::fromUtf8(row.typed));
        sites.addSite();
        EXPECT_EQ(sites.sites(), row.sites) << row.typed;
        // The field is cleared whether the site was added or refused.
        EXPECT_TRUE(sites.siteText().isEmpty());
    }
    // Toggling a site already on the list removes it.
    sites.toggleSite(QStringLiteral("example.com"));
    EXPECT_EQ(sites.sites(), QStringList{QStringLiteral("mail.example.com")});
    EXPECT_TRUE(sites.hasSite(QStringLiteral("mail.example.com")));

    // Apps: toggling removes every copy and appends again at the end; names.
    RuleDraft apps(list("Apps", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}), true);
    apps.begin(&shield, QString()); // a draft made from a list has begun already
    // The first toggle removes both copies. The second adds the app back once, after "b".
    apps.toggleApp(QStringLiteral("a"));
    EXPECT_EQ(apps.apps(), QStringList{QStringLiteral("b")});
    apps.toggleApp(QStringLiteral("a"));
    EXPECT_EQ(apps.apps(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // A known id gets the engine's display name. An unknown dotted id gives its last segment, and
    // an id without dots is returned as it is.
    EXPECT_EQ(fresh.appName(QStringLiteral("org.telegram.desktop")), QStringLiteral("Telegram"));
    EXPECT_EQ(fresh.appName(QStringLiteral("org.example.Gone")), QStringLiteral("Gone"));
    EXPECT_EQ(fresh.appName(QStringLiteral("plain")), QStringLiteral("plain"));

    // "Done" and "Delete list" go to the engine.
    RuleDraft edited;
    // The id is passed in the default braced form, while the card uses ids without braces. Either
    // way the draft finds the existing list.
    edited.begin(&shield, shield.book().rules[1].id.toString());
    EXPECT_FALSE(edited.isNew());
    edited.setName(QStringLiteral("Work hours"));
    // save writes the new name into the engine's book; remove then drops the list, leaving one.
    edited.save();
    EXPECT_EQ(shield.book().rules[1].name, QStringLiteral("Work hours"));
    edited.remove();
    EXPECT_EQ(shield.book().rules.size(), 1u);
}

TEST(RuleDraftRules, ChosenEntryFilesBecomeApps)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "applications" / "kde");
    // Writes a minimal desktop entry of the given Type.
    const auto entry = [&](const std::filesystem::path& file, const char* type) {
        std::ofstream(file) << "[Desktop Entry]\nType=" << type << "\nName=X\nExec=true\n";
    };
    entry(dir / "applications" / "org.example.Mail.desktop", "Application");
    entry(dir / "applications" / "kde" / "dolphin.desktop", "Application");
    entry(dir / "elsewhere.desktop", "Application");
    entry(dir / "applications" / "site.desktop", "Link");
    // The draft already holds the Mail id, so choosing its file again must not add a copy.
    RuleDraft draft(list("Picked", {QStringLiteral("org.example.Mail")}), true);
    // Trace: the file under applications/kde becomes "kde-dolphin", named by its path below the
    // root; Mail is already there. The file outside every root keeps its base name, the Link entry
    // is skipped, and the missing file adds nothing. New ids follow the order they were chosen in.
    draft.addAppFiles({QString::fromStdString((dir / "applications" / "kde" / "dolphin.desktop").string()),
                       QString::fromStdString((dir / "applications" / "org.example.Mail.desktop").string()),
                       QString::fromStdString((dir / "elsewhere.desktop").string()),
                       QString::fromStdString((dir / "applications" / "site.desktop").string()),
                       QString::fromStdString((dir / "missing.desktop").string())},
                      {(dir / "applications").string()});
    EXPECT_EQ(draft.apps(), (QStringList{QStringLiteral("org.example.Mail"), QStringLiteral("kde-dolphin"),
                                         QStringLiteral("elsewhere")}));
}

TEST(SiteLogoRules, AddressesAreEscaped)
{
    // Each row gives a base address and a host, with the address expected back.
    struct Row {
        const char* base;
        const char* host;
        const char* address;
    } rows[] = {
        {"https://icons.example", "reddit.com", "https://icons.example/s2/favicons?domain=reddit.com&sz=128"},
        {"https://icons.example/", "a.com&sz=1#frag", "https://icons.example/s2/favicons?domain=a.com%26sz%3D1%23frag&sz=128"},
        {"", "reddit.com", ""},
        {"ftp://icons.example", "reddit.com", ""},
        {"https://icons.example", "  ", ""},
    };
    // Trace: a trailing slash on the base adds no second slash. "&", "=" and "#" in the host are
    // encoded as %26, %3D and %23, so the host cannot add query fields or a fragment. An empty
    // base, an ftp base or a blank host each give an empty address.
    for (const Row& row : rows)
        EXPECT_EQ(ShieldViews::logoAddress(QString::fromUtf8(row.base), QString::fromUtf8(row.host)).toString(),
                  QString::fromUtf8(row.address))
            << row.host;
    // Pins the size of the popular-sites table, so adding or removing an entry breaks this line on
    // purpose.
    EXPECT_EQ(ShieldViews::popular().size(), 28u);
}

TEST(InstalledAppsRules, SearchAndScan)
{
    // Only the id and the name are filled; the last two members stay empty.
    const QList<InstalledApp> apps{
        {QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator"), {}, {}},
        {QStringLiteral("org.example.Cafe"), QStringLiteral("Café Radio"), {}, {}},
        {QStringLiteral("org.telegram.desktop"), QStringLiteral("Telegram"), {}, {}},
    };
    const auto names = [&](const char* query) {
        QStringList out;
        for (const InstalledApp& app : InstalledApps::matching(apps, QString::fromUtf8(query)))
            out.push_back(app.name);
        return out;
    };
    // A query of spaces and a tab matches everything, in the input order.
    EXPECT_EQ(names(" \t "), (QStringList{QStringLiteral("Calculator"), QStringLiteral("Café Radio"), QStringLiteral("Telegram")}));
    // The query is trimmed and compared without regard to accents or case, so "cafe" and "CAFÉ"
    // both find the name written with an accent.
    EXPECT_EQ(names("  cafe "), QStringList{QStringLiteral("Café Radio")});
    EXPECT_EQ(names("CAFÉ"), QStringList{QStringLiteral("Café Radio")});
    // Matching also looks inside the id, not only the name.
    EXPECT_EQ(names("gnome"), QStringList{QStringLiteral("Calculator")}) << "a part of the id";
    EXPECT_EQ(names("zzz"), QStringList{});

    TempDir dir;
    std::filesystem::create_directories(dir / "a" / "vendor");
    std::filesystem::create_directories(dir / "b");
    // Writes an Application entry; extra adds raw lines such as NoDisplay.
    const auto entry = [](const std::filesystem::path& file, const char* name, const char* extra = "") {
        std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n" << extra;
    };
    entry(dir / "a" / "zeta.desktop", "zeta");
    entry(dir / "a" / "vendor" / "tool.desktop", "Alpha Tool");
    entry(dir / "a" / "hidden.desktop", "Hidden", "NoDisplay=true\n");
    // The same file name as in the first folder. The first folder keeps its id, so this entry's
    // name never shows.
    entry(dir / "b" / "zeta.desktop", "Zeta from b");
    entry(dir / "b" / "beta.desktop", "Beta");
    DesktopApps::Environment environment;
    // The folder order sets which folder wins when two hold the same id.
    environment.folders = {(dir / "a").string(), (dir / "b").string()};
    QStringList scanned;
    for (const InstalledApp& app : InstalledApps::scan(environment))
        scanned.push_back(app.bundle + QLatin1Char('=') + app.name);
    // The entry in a subfolder takes the subfolder as a dash-joined prefix, giving "vendor-tool".
    EXPECT_EQ(scanned, (QStringList{QStringLiteral("vendor-tool=Alpha Tool"), QStringLiteral("beta=Beta"),
                                    QStringLiteral("zeta=zeta")}))
        << "the first folder decides an id, no hidden entries, sorted by name";
}

// A picker whose scan the app's full workers refuse stays loading and scans
// once there is room: never loading for good with nothing to show.
TEST(InstalledAppsModel, AScanTheBusyWorkersRefuseWaitsForRoom)
{
    // The cache outlives each test, so it is emptied first to force a real scan, and emptied again
    // at the end for the tests that follow.
    InstalledAppsModel::cached().reset();
    InstalledAppsModel model;
    {
        // HeldPool fills the shared workers, so the scan load starts is refused and waits in line:
        // the model stays loading with one job waiting for room.
        corvel::test::HeldPool held;
        held.fill();
        model.load();
        EXPECT_TRUE(model.loading());
        EXPECT_EQ(BackgroundWork::shared().waitingForRoom(), 1);
        // Room is freed here. The checks after the block expect the waiting scan to have run and
        // to have filled the cache by the time held leaves scope.
        held.release();
    }
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(InstalledAppsModel::cached().has_value());
    InstalledAppsModel::cached().reset();
}

// MARK: views

TEST_F(ShieldViewsTest, ANewUserSeesTheReviewBoxUntilTheListIsUsed)
{
    // A starting book on a desktop where nothing is installed: the list has not been reviewed, so
    // deep focus stays unavailable.
    Engine e(ShieldBook::starting([](const QString&) { return false; }));
    auto view = card(*e.engine);
    ShieldCardModel* m = model(*view);
    EXPECT_TRUE(shows(*view, "reviewBox"));
    QQuickItem* deepRow = view->find(QStringLiteral("deepRow"));
    ASSERT_NE(deepRow, nullptr);
    EXPECT_FALSE(deepRow->isEnabled());
    // The disabled deep row is drawn at half opacity.
    EXPECT_DOUBLE_EQ(deepRow->opacity(), 0.5);
    EXPECT_EQ(m->deepDetail(), QStringLiteral("Look over your list below first."));
    EXPECT_EQ(text(*view, "chipText"), QStringLiteral("Not blocking"));
    EXPECT_FALSE(shows(*view, "blocksToday"));
    // A longer settle before each save, so the image shows the view after it has settled.
    view->settle(400);
    view->save(QStringLiteral("shield-card-new-user"));

    // Using the list marks it reviewed: the box goes and the deep row comes on. Its detail now
    // counts the 8 sites of the starting list.
    tap(*view, "useThisList");
    EXPECT_FALSE(shows(*view, "reviewBox"));
    EXPECT_TRUE(deepRow->isEnabled());
    EXPECT_TRUE(m->deepDetail().startsWith(QStringLiteral("Blocks 8 sites")));
}

TEST_F(ShieldViewsTest, TheListsWithOneEditorAtATime)
{
    Engine e(twoLists());
    // Block-now is set before the card exists, so the chip must pick it up on first show.
    e.engine->setBlockNow(true);
    auto view = card(*e.engine);
    ShieldCardModel* m = model(*view);
    EXPECT_EQ(text(*view, "chipText"), QStringLiteral("Blocking now"));
    EXPECT_TRUE(shows(*view, "strictTag"));
    EXPECT_FALSE(shows(*view, "scheduleSwitch")) << "the first list has no schedule, so no switch";
    EXPECT_EQ(text(*view, "blocksToday"), QStringLiteral("Held back 3 times today."));
    view->settle(400);
    view->save(QStringLiteral("shield-card-lists"));

    // Editing the second list, then adding closes it, and back.
    m->edit(e.engine->book().rules[1].id.toString(QUuid::WithoutBraces));
    view->settle(60);
    EXPECT_TRUE(view->find(QStringLiteral("nameField")));
    EXPECT_EQ(view->find(QStringLiteral("nameField"))->property("text").toString(), QStringLiteral("Work"));
    EXPECT_TRUE(shows(*view, "scheduleEditor"));
    EXPECT_TRUE(shows(*view, "deleteButton"));
    EXPECT_TRUE(view->find(QStringLiteral("doneButton"))->isEnabled()) << "a scheduled list is usable";
    view->settle(400);
    view->save(QStringLiteral("shield-card-editing"));
    // Adding while another list is being edited closes that editor, so only one editor is open at
    // a time.
    m->add();
    view->settle(60);
    EXPECT_TRUE(m->editing().isEmpty());
    EXPECT_TRUE(shows(*view, "unusableWarning")) << "a new list has neither deep focus nor a schedule";
    QQuickItem* done = view->find(QStringLiteral("doneButton"));
    ASSERT_NE(done, nullptr);
    // The new draft is unusable, so Done is disabled and faded to 0.45; a list not yet saved has
    // no Delete button.
    EXPECT_FALSE(done->isEnabled());
    EXPECT_DOUBLE_EQ(done->opacity(), 0.45);
    EXPECT_FALSE(shows(*view, "deleteButton"));
    view->settle(400);
    view->save(QStringLiteral("shield-card-new-list"));
    tap(*view, "cancelButton");
    EXPECT_FALSE(m->adding());

    // A scheduled list's switch keeps it what it was.
    m->setRuleEnabled(e.engine->book().rules[1].id.toString(QUuid::WithoutBraces), false);
    EXPECT_FALSE(e.engine->book().rules[1].enabled);
    EXPECT_EQ(e.engine->book().prefs.deepRuleID, e.engine->book().rules[0].id);
}

TEST_F(ShieldViewsTest, TheEditorDrawsEveryPart)
{
    ShieldBook book = twoLists();
    // Allow-only, quit and an overnight weekend schedule, 22:00 to 06:00 on days 6 and 7, so that
    // every optional part of the editor is drawn. The card is taller to fit them.
    book.rules[0].mode = ShieldMode::allowOnly;
    book.rules[0].appAction = AppAction::quit;
    book.rules[0].schedule = ShieldSchedule{{6, 7}, 1320, 360};
    Engine e(book);
    auto view = card(*e.engine, 1900);
    ShieldCardModel* m = model(*view);
    m->edit(e.engine->book().rules[0].id.toString(QUuid::WithoutBraces));
    view->settle(80);
    EXPECT_TRUE(shows(*view, "allowOnlyNote"));
    EXPECT_TRUE(shows(*view, "strictRow"));
    EXPECT_TRUE(shows(*view, "nextMorning"));
    // The popular tile for a site already on the list is drawn switched on.
    EXPECT_TRUE(shows(*view, "popular_reddit.com"));
    EXPECT_EQ(view->find(QStringLiteral("popular_reddit.com"))->property("on").toBool(), true);
    // Day 7 is in the schedule and day 2 is not, so their toggles differ.
    EXPECT_EQ(view->find(QStringLiteral("day7"))->property("on").toBool(), true);
    EXPECT_EQ(view->find(QStringLiteral("day2"))->property("on").toBool(), false);
    view->settle(400);
    view->save(QStringLiteral("shield-editor"));

    // The app picker opens below the apps.
    InstalledAppsModel::cached() = QList<InstalledApp>{
        {QStringLiteral("org.telegram.desktop"), QStringLiteral("Telegram"), {}, {}},
        {QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator"), {}, {}},
        {QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"), {}, {}},
    };
    tap(*view, "pickApps");
    view->settle(80);
    ASSERT_TRUE(shows(*view, "appsGrid"));
    EXPECT_EQ(text(*view, "appsCount"), QStringLiteral("3 apps"));
    view->settle(400);
    view->save(QStringLiteral("shield-editor-picker"));
    InstalledAppsModel::cached().reset();
}

TEST_F(ShieldViewsTest, SitesAndDoNotDisturb)
{
    ShieldBook book = twoLists();
    // One browser is allowed and one denied, on a desktop with no Do Not Disturb switch.
    Engine e(book, {{QStringLiteral("chromium"), AutomationState::allowed},
                    {QStringLiteral("firefox-esr"), AutomationState::denied}},
             false);
    auto view = card(*e.engine);
    ShieldCardModel* m = model(*view);
    // Turning sites on first shows the explanation. "Not now" closes it with the engine unchanged;
    // only "Continue" switches site blocking on.
    EXPECT_TRUE(shows(*view, "sitesTurnOn"));
    EXPECT_FALSE(shows(*view, "explainBox"));
    tap(*view, "sitesTurnOn");
    EXPECT_TRUE(shows(*view, "explainBox"));
    tap(*view, "notNow");
    EXPECT_FALSE(shows(*view, "explainBox"));
    EXPECT_FALSE(e.engine->book().prefs.siteBlocking) << "nothing changes in the engine";
    tap(*view, "sitesTurnOn");
    tap(*view, "continueSites");
    view->settle(60);
    EXPECT_TRUE(e.engine->book().prefs.siteBlocking);
    EXPECT_TRUE(shows(*view, "browserStates"));
    // The denied browser in the map brings up the note.
    EXPECT_TRUE(shows(*view, "deniedNote"));

    // Silencing on a desktop without a switch: the set-up box, and after a
    // set-up whose wait runs out, the steps by hand.
    m->setSilence(true);
    QTest::qWait(0);
    view->settle(60);
    EXPECT_TRUE(shows(*view, "setupBox"));
    QCoro::waitFor(e.engine->notifications().setUp());
    view->settle(60);
    EXPECT_TRUE(shows(*view, "manual"));
    EXPECT_EQ(e.engine->notifications().message(), QStringLiteral("There are no notification settings to open here."));
    view->settle(400);
    view->save(QStringLiteral("shield-card-sites-and-silence"));

    // Site blocking off again: the browsers go.
    m->turnOffSites();
    view->settle(60);
    EXPECT_FALSE(shows(*view, "browserStates"));
    EXPECT_EQ(m->sitesDetail(), QStringLiteral("Off. Apps are still hidden. Sites need a one-time permission from your browser."));
}

TEST_F(ShieldViewsTest, TheStartUpWorkRunsOncePerCard)
{
    ShieldBook book = twoLists();
    // Both are on so that the card's start-up work has browsers to check and notifications to
    // prepare.
    book.prefs.siteBlocking = true;
    book.prefs.silence = true;
    Engine e(book, {{QStringLiteral("chromium"), AutomationState::allowed}});
    auto view = card(*e.engine);
    // These hold right after card() returns, so the start-up ran while the card was first
    // settling.
    EXPECT_EQ(e.engine->automation().value(QStringLiteral("chromium")), AutomationState::allowed)
        << "the browsers were checked when the card showed";
    EXPECT_EQ(e.engine->notifications().state(), FocusModeHelper::State::ready);
    ShieldCardModel* m = model(*view);
    // The state is forced off, then start is called again on the same model; it stays off, so the
    // start-up work did not run a second time.
    e.engine->notifications().turnedOff();
    m->start();
    EXPECT_EQ(e.engine->notifications().state(), FocusModeHelper::State::off) << "not again for the same card";
}
