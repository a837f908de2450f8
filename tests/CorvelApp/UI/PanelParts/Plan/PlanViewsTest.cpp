// The plan page offscreen over a real planner store on a fixed clock, in
// each state (empty, full, long titles, upcoming, inbox hovered, the editor,
// the mail list and its strips), with typing, ticking and the editor acting
// on the store. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "QuickRender.h"

#include "ManualDelays.h"
#include "PlannerHarness.h"

#include "Modules/Mail/MailState.h"
#include "UI/PanelParts/Plan/PlanMade.h"
#include "UI/PanelParts/Plan/PlanNav.h"
#include "UI/PanelParts/Plan/PlanPageModel.h"
#include "UI/PanelParts/Plan/TaskEdit.h"

#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <filesystem>

// Renders the plan page offscreen in a QuickView over a PlannerStore from PlannerHarness and a
// MailState. Each test then drives the page with clicks, key presses, PlanNav calls and store
// changes, and checks both what is visible and what the store holds. The QML plugins are imported
// statically so the inline Quelby.PanelParts import resolves. The fixture's open() must run after
// the store and mail are ready, because it passes both to the QML root and then reads the page's
// model and nav back out by property. Timed steps run on ManualDelays, so they only move when a
// test advances them.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace corvel::test;

namespace {

// Searches depth-first by objectName through childItems, checking each child before descending
// into it. Returns the first match in that order, or nullptr when in is null or nothing matches.
QQuickItem* below(QQuickItem* in, const QString& name)
{
    if (!in)
        return nullptr;
    for (QQuickItem* item : in->childItems()) {
        if (item->objectName() == name)
            return item;
        if (QQuickItem* found = below(item, name))
            return found;
    }
    return nullptr;
}

class PlanViews : public ::testing::Test {
protected:
    // Each test starts from a fresh store; the held-folder test later replaces it with
    // harness.open() after pointing the harness at another file.
    void SetUp() override { store = harness.open(false); }

    // Puts a PlanPage inset 8px inside a black root and passes the store and mail as initial
    // properties. It then pulls the PlanPageModel and PlanNav out of the page. setDelays must come
    // after find so the page's timed steps wait on delays; without it, tick tests would not
    // control when completion happens.
    std::unique_ptr<QuickView> open()
    {
        auto view = std::make_unique<QuickView>(
            *kit.services, QStringLiteral(R"(
import Quelby.PanelParts
import QtQuick
Rectangle {
    color: "black"
    property QtObject planner
    property QtObject mail
    property alias page: page
    PlanPage { id: page; objectName: "planPage"; x: 8; y: 8; width: 376; height: 204; live: false; planner: parent.planner; mail: parent.mail }
})"),
            QVariantMap{{QStringLiteral("planner"), QVariant::fromValue(store.get())},
                        {QStringLiteral("mail"), QVariant::fromValue(&mail)}},
            QSize(392, 220));
        // Comparing the error string with an empty one makes a QML load failure print its message
        // in the test output.
        EXPECT_EQ(view->error().toStdString(), "");
        page = view->find(QStringLiteral("planPage"));
        parts = page->property("parts").value<PlanPageModel*>();
        parts->setDelays(&delays);
        nav = page->property("nav").value<PlanNav*>();
        view->settle(120);
        return view;
    }
    // True only when the named item exists below the page and isVisible() holds, which in Qt Quick
    // also needs every ancestor visible, so a hidden parent makes this false.
    bool shows(const char* name) const
    {
        const QQuickItem* item = below(page, QString::fromLatin1(name));
        return item && item->isVisible();
    }
    // A negative x in at means no point was given, and the item's centre is used instead. For
    // example, a 40x20 item is clicked at local (20,10), mapped to scene coordinates. The ASSERT
    // returns early when the item is missing.
    void click(QuickView& view, QQuickItem* item, QPointF at = {-1, -1})
    {
        ASSERT_TRUE(item);
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }
    // Sends one key click per character through toLatin1, so only Latin-1 text can be typed this
    // way.
    void type(QuickView& view, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&view.window(), c.toLatin1());
    }
    // Adds eight tasks that cover the states the lists draw: a doing task with one of two subtasks
    // done, a daily recurring task, tasks on later days, and two with no due value. Order matters,
    // because FullListsTickAndTabs reads the first one added as tasks()[0].
    void fill()
    {
        store->add(PlannerHarness::task(QStringLiteral("Review the quarterly numbers"), ny(2025, 3, 7, 14),
                                        true, 3));
        auto doing = PlannerHarness::task(QStringLiteral("Draft launch email"), ny(2025, 3, 7), false, 2);
        doing.status = PlannerStore::Status::doing;
        doing.subtasks = {{QUuid::createUuid(), QStringLiteral("outline"), true},
                          {QUuid::createUuid(), QStringLiteral("copy"), false}};
        store->add(doing);
        auto late = PlannerHarness::task(QStringLiteral("Pay rent"), ny(2025, 3, 6), false, 4);
        store->add(late);
        auto repeating = PlannerHarness::task(QStringLiteral("Stretch"), ny(2025, 3, 7), false, 1);
        repeating.recurrence = corvel::Recurrence::daily;
        store->add(repeating);
        store->add(PlannerHarness::task(QStringLiteral("Dentist"), ny(2025, 3, 8, 9), true));
        store->add(PlannerHarness::task(QStringLiteral("Call Ana about the offsite"), ny(2025, 3, 10)));
        store->add(PlannerHarness::task(QStringLiteral("Pick a new notebook")));
        store->add(PlannerHarness::task(QStringLiteral("Read the long article about quiet software")));
    }

    // kit supplies the services the QuickView is built with; page, parts and nav stay null until
    // open() sets them.
    TestKit kit;
    PlannerHarness harness;
    std::unique_ptr<PlannerStore> store;
    MailState mail;
    ManualDelays delays;
    QQuickItem* page = nullptr;
    PlanPageModel* parts = nullptr;
    PlanNav* nav = nullptr;
};

TEST_F(PlanViews, EmptyListsSayWhatToDo)
{
    auto view = open();
    EXPECT_DOUBLE_EQ(page->width(), 376);
    EXPECT_TRUE(shows("todayList"));
    EXPECT_TRUE(shows("emptyState"));
    EXPECT_TRUE(shows("quickAddPlaceholder"));
    EXPECT_FALSE(shows("quickChips"));
    EXPECT_FALSE(shows("planError")) << "the tasks are kept";
    // The content takes what the 204px page has left after the fixed amounts: 204 - 32 - 28 - 12 =
    // 132.
    EXPECT_DOUBLE_EQ(below(page, QStringLiteral("planContent"))->height(), 204 - 32 - 28 - 2 * 6);
    view->save(QStringLiteral("plan-empty"));
}

// Opened after the launch banner has gone, the page itself says that tasks
// added now are not kept, over the empty state or the list, in full.
TEST_F(PlanViews, AHeldTasksFolderIsSaidOverTheListOrItsEmptyState)
{
    // Must match store->error() exactly, both for the ASSERT and for the text shown on the page.
    const QString held = QStringLiteral("Your tasks folder could not be used when Quelby started, "
                                        "so changes made here are kept only until Quelby quits.");
    // The tasks folder a link to a disk not mounted when the tasks load.
    std::filesystem::create_directory_symlink(harness.dir.path() / "disk", harness.dir.path() / "Corvel");
    // Putting the store file under the link means every open in the loop meets the same unusable
    // folder.
    harness.file = harness.dir.path() / "Corvel" / "planner.json";
    struct Row {
        const char* name;
        bool full;
        const char* shown;
    } rows[] = {{"no tasks", false, "emptyState"}, {"a full day", true, "rows"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reopened on each pass so every row starts from a fresh store that reports the held
        // folder.
        store = harness.open();
        ASSERT_EQ(store->error(), held);
        if (row.full)
            fill();
        auto view = open();
        view->save(QStringLiteral("plan-held-") + QString::fromLatin1(row.full ? "full" : "empty"));
        ASSERT_TRUE(shows("planError"));
        const QQuickItem* error = below(page, QStringLiteral("planError"));
        EXPECT_EQ(error->property("text").toString(), held);
        EXPECT_FALSE(error->property("truncated").toBool()) << "the whole sentence shows";
        EXPECT_LE(error->property("lineCount").toInt(), 2);
        const QQuickItem* list =
            below(below(page, QStringLiteral("todayList")), QString::fromLatin1(row.shown));
        ASSERT_TRUE(list && list->isVisible());
        // Maps an item's origin into page coordinates so that items under different parents can be
        // compared by y.
        const auto top = [&](const QQuickItem* item) { return item->mapToItem(page, QPointF()).y(); };
        EXPECT_LE(top(error) + error->height(), top(below(page, QStringLiteral("planTabs"))))
            << "above the tabs";
        const QQuickItem* content = below(page, QStringLiteral("planContent"));
        // The content's bottom must meet the page's 204px height, so the error takes its space
        // above the tabs instead of pushing the lists past the page.
        EXPECT_DOUBLE_EQ(top(content) + content->height(), 204) << "the lists end with the page";
        // The view goes first, then the store, so the page never outlives the planner it was
        // given.
        view.reset();
        store.reset();
    }
}

TEST_F(PlanViews, TypingShowsChipsAndReturnMakesATask)
{
    auto view = open();
    QQuickItem* input = below(page, QStringLiteral("quickAddInput"));
    click(*view, input);
    // The title expected below keeps only "Pay rent", so the date words, the tag and the bangs
    // must be taken out of the typed line and shown as the three chips instead.
    type(*view, QStringLiteral("Pay rent tomorrow 5pm #home !!!"));
    view->settle(300);
    EXPECT_TRUE(shows("quickChips"));
    EXPECT_EQ(below(page, QStringLiteral("quickChips"))->property("items").toList().size(), 3);
    view->save(QStringLiteral("plan-typing"));
    QTest::keyClick(&view->window(), Qt::Key_Return);
    view->settle(300);
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->tasks().front().title, QStringLiteral("Pay rent"));
    EXPECT_EQ(store->tasks().front().due, ny(2025, 3, 8, 17));
    EXPECT_EQ(store->tasks().front().tags, QStringList{QStringLiteral("home")});
    EXPECT_EQ(input->property("text").toString(), QString()) << "the field is emptied";
    EXPECT_FALSE(shows("quickChips"));
    EXPECT_EQ(nav->view(), PlanNav::View::Today) << "the tab stays";

    // Three spaces followed by Return must add nothing and leave the field as it was, unlike a
    // used line, which is cleared.
    type(*view, QStringLiteral("   "));
    QTest::keyClick(&view->window(), Qt::Key_Return);
    view->settle(60);
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("   ")) << "a blank line stays as typed";
}

TEST_F(PlanViews, FullListsTickAndTabs)
{
    fill();
    auto view = open();
    EXPECT_FALSE(shows("emptyState"));
    view->save(QStringLiteral("plan-today-full"));

    // Ticking a row checks it at once and completes it after the delay.
    QQuickItem* row = below(page, QStringLiteral("row:Review the quarterly numbers"));
    ASSERT_TRUE(row);
    click(*view, below(row, QStringLiteral("rowCheck")));
    view->settle(60);
    EXPECT_TRUE(row->property("checked").toBool());
    EXPECT_EQ(store->tasks()[0].status, PlannerStore::Status::todo);
    delays.advance(0.5);
    view->settle(400);
    EXPECT_EQ(store->tasks()[0].status, PlannerStore::Status::done);

    nav->pick(PlanNav::View::Upcoming);
    view->settle(200);
    EXPECT_TRUE(shows("upcomingList"));
    view->save(QStringLiteral("plan-upcoming"));

    nav->pick(PlanNav::View::Inbox);
    view->settle(200);
    QQuickItem* inboxRow =
        below(below(page, QStringLiteral("inboxList")), QStringLiteral("row:Pick a new notebook"));
    ASSERT_TRUE(inboxRow);
    // The mouse only moves onto the row here; the schedule offer is checked after hovering, before
    // any click.
    QTest::mouseMove(&view->window(), inboxRow->mapToScene(QPointF(100, 16)).toPoint());
    view->settle(300);
    EXPECT_TRUE(inboxRow->property("offersSchedule").toBool());
    view->save(QStringLiteral("plan-inbox-hover"));
    click(*view, below(inboxRow, QStringLiteral("scheduleTomorrow")));
    view->settle(400);
    // Looked up by title rather than by index.
    const auto notebook = std::find_if(store->tasks().begin(), store->tasks().end(), [](const auto& t) {
        return t.title == QLatin1String("Pick a new notebook");
    });
    EXPECT_EQ(notebook->due, ny(2025, 3, 8));
}

TEST_F(PlanViews, EditorOpensEditsAndCloses)
{
    fill();
    // Notes, tags, subtasks and a link give the editor every section to draw, including linkChip.
    auto link = PlannerHarness::task(QStringLiteral("A task with a rather long title that keeps going"),
                                     ny(2025, 3, 7, 9), true, 4);
    link.link = QStringLiteral("https://example.org/spec");
    link.notes = QStringLiteral("Ask about the budget first.");
    link.tags = {QStringLiteral("work"), QStringLiteral("q1")};
    link.subtasks = {{QUuid::createUuid(), QStringLiteral("Find the numbers"), true},
                     {QUuid::createUuid(), QStringLiteral("Write a summary"), false}};
    store->add(link);
    auto view = open();
    view->save(QStringLiteral("plan-long-titles"));
    // Clicking rowTitleHit, not the check box, selects the task; nav->selected then holds its id
    // without braces.
    click(*view, below(below(page, QStringLiteral("row:") + link.title), QStringLiteral("rowTitleHit")));
    view->settle(200);
    EXPECT_EQ(nav->selected(), link.id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(shows("taskDetail"));
    EXPECT_FALSE(shows("planLists"));
    EXPECT_TRUE(shows("linkChip"));
    view->save(QStringLiteral("plan-editor"));

    auto* edit = below(page, QStringLiteral("taskDetail"))->property("edit").value<TaskEdit*>();
    ASSERT_TRUE(edit);
    // The store is read right after the click, with no separate save step in between.
    click(*view, below(page, QStringLiteral("priority4")));
    view->settle(60);
    EXPECT_EQ(store->task(link.id)->priority, 4);
    click(*view, below(page, QStringLiteral("backButton")));
    view->settle(200);
    EXPECT_TRUE(shows("planLists"));
    EXPECT_EQ(nav->view(), PlanNav::View::Today) << "back on the same tab";

    // The header's add button closes an open editor and puts the cursor in quick add.
    nav->setSelected(link.id.toString(QUuid::WithoutBraces));
    view->settle(100);
    // invokeMethod reaches startAdding by name, so the page must keep it invokable from C++.
    QMetaObject::invokeMethod(page, "startAdding");
    view->settle(100);
    EXPECT_TRUE(shows("planLists"));
    EXPECT_TRUE(below(page, QStringLiteral("quickAddInput"))->hasActiveFocus());

    // A task deleted elsewhere closes its editor.
    nav->setSelected(link.id.toString(QUuid::WithoutBraces));
    view->settle(100);
    // No nav call is made here; only the store change takes the page back to planLists.
    store->remove(link.id);
    view->settle(100);
    EXPECT_TRUE(shows("planLists"));
}

TEST_F(PlanViews, MailListAndItsStrips)
{
    // The demo mail is built from the harness clock, and mail:m1 used below comes from it.
    mail.loadDemo(harness.now);
    auto view = open();
    nav->setView(PlanNav::View::Mail);
    view->settle(200);
    ASSERT_TRUE(shows("mailList"));
    view->save(QStringLiteral("plan-mail"));
    auto* made = page->property("made").value<PlanMade*>();
    // made gets the same delays as the page model so its timing is under the test's control too.
    made->setDelays(&delays);
    QQuickItem* first = below(page, QStringLiteral("mail:m1"));
    ASSERT_TRUE(first);
    click(*view, below(first, QStringLiteral("mailAdd")));
    view->settle(200);
    EXPECT_EQ(store->count(), 1);
    // Adding from mail creates one store task and records m1 in made.
    EXPECT_TRUE(made->contains(QStringLiteral("m1")));
    view->save(QStringLiteral("plan-mail-added"));

    for (const auto& [status, name] :
         {std::pair{MailState::Status::notConnected, "notConnected"},
          std::pair{MailState::Status::reconnect, "reconnect"},
          std::pair{MailState::Status::failed, "failed"}, std::pair{MailState::Status::loading, "loading"}}) {
        // Unread is cleared on each pass so that only the status decides what shows; every status
        // in the list must bring up mailStrip.
        mail.setUnread({});
        mail.setStatus(status);
        view->settle(100);
        EXPECT_TRUE(shows("mailStrip")) << name;
        view->save(QStringLiteral("plan-mail-") + QString::fromLatin1(name));
    }
    // Back to ready with nothing unread, the list shows inboxZero instead of a strip.
    mail.setStatus(MailState::Status::ready);
    view->settle(100);
    EXPECT_TRUE(shows("inboxZero"));
    view->save(QStringLiteral("plan-mail-zero"));
}

} // namespace
