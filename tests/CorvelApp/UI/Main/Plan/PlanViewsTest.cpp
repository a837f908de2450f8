// The Plan section drawn offscreen over the app's real states in each state a
// user meets: the empty plan card, the picker, the planned list, the evening
// review, the tasks card's tabs with quick add and the board (long titles),
// the task menu, the settings, and the AI card without a key, at work and
// failed (a scripted chat-completions server on 127.0.0.1). Texts, sizes and
// clicks as laid out; CORVEL_RENDER_DIR=<folder> writes each state as a PNG.
#include "MainFixture.h"

#include "UI/Kit/Tokens/Palette.h"
#include "UI/Main/Plan/PlanSectionModel.h"

#include "Modules/AI/AIAssistant.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Tasks/TasksState.h"

#include "ScriptedServer.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

// Renders the Plan section on its own in an offscreen QuickView bound to a MainContext built over
// the fixture's states, and drives it with Qt's synthetic mouse and key events. Each test seeds
// tasks or plan state through the feature APIs and builds the view with section(). It then checks
// the texts, sizes, colours and visibility of items found by objectName, along with the
// PlanSectionModel exposed as the root's body and the states behind it. AI behaviour is checked
// against a ScriptedServer whose address SetUp sets as the AI base. That server can queue replies
// or hold a request open until the test answers it. save() names the picture of each state.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using corvel::test::QuickView;
using corvel::test::ScopedEnv;
using Mode = DailyPlanState::Mode;

namespace {

// Converts to std::string so that gtest failure messages print the text readably.
std::string str(const QString& text)
{
    return text.toStdString();
}

// Wraps the text as a chat-completions reply body: one choice whose assistant message carries it,
// as JSON.
QByteArray answer(const std::string& content)
{
    const corvel::Json body = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

// A home of the test's own, so no key file of this machine is read, and no key in the environment.
struct NoKeyHere {
    corvel::test::TempDir home;
    ScopedEnv homeVariable{"HOME", home.path().string()};
    ScopedEnv key{"QB_AI_KEY", std::nullopt};
};

// NoKeyHere comes first, so HOME and the key variable are set before MainFixture builds the
// states. The server member is built after all the bases, so SetUp passes its address instead of a
// member initializer.
class PlanViews : private NoKeyHere, public ::testing::Test, public corvel::test::MainFixture {
protected:
    void SetUp() override
    {
        // A fresh MainContext is built for each test from the fixture's states and prefs, after
        // the AI base points at the scripted server.
        features.ai().defaults().setString(QStringLiteral("ai.base"), server.base());
        context = std::make_unique<MainContext>(states(), MainPrefs(*defaults), false);
    }

    // Builds a QuickView from inline QML that imports Quelby.Main, at the given size, with
    // `context` passed as a context property. An empty error string means the QML loaded. settle
    // lets bindings and layout run before the test reads any item.
    std::unique_ptr<QuickView> section(QSize size = QSize(900, 1500))
    {
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.Main\nPlanSection { width: %1; height: %2 }")
                .arg(size.width())
                .arg(size.height()),
            QVariantMap{{QStringLiteral("context"), QVariant::fromValue(context.get())}}, size);
        EXPECT_EQ(str(view->error()), "");
        view->settle(80);
        return view;
    }
    // The section's model is the root's body property. It is dereferenced without a check, so the
    // section must have loaded.
    PlanSectionModel& body(QuickView& view)
    {
        return *view.root()->property("body").value<PlanSectionModel*>();
    }
    // With the defaults, the task has no date (it lands in the inbox), no time, priority 0 and no
    // tags.
    QUuid add(const QString& title, std::optional<corvel::SysTime> due = std::nullopt, bool hasTime = false,
              int priority = 0, QStringList tags = {})
    {
        PlannerStore::Task task;
        task.title = title;
        task.due = due;
        task.hasTime = hasTime;
        task.priority = priority;
        task.tags = std::move(tags);
        features.planner().add(task);
        return task.id;
    }
    // Today at hour:minute, set on the current time. With no arguments it is today's midnight, the
    // due value that a task kept during the review still has.
    corvel::SysTime today(int hour = 0, int minute = 0)
    {
        const corvel::Calendar calendar = corvel::Calendar::current();
        return *calendar.settingTime(hour, minute, 0, std::chrono::system_clock::now());
    }
    // Midnight `days` away from today; a negative count goes back. For example, -1 is yesterday's
    // midnight, which the tasks card shows as overdue.
    corvel::SysTime daysFromToday(int days)
    {
        const corvel::Calendar calendar = corvel::Calendar::current();
        return *calendar.adding(corvel::CalendarUnit::day, days,
                                calendar.startOfDay(std::chrono::system_clock::now()));
    }
    // Sets a key in the AI defaults and rechecks so the AI state sees it without a restart. Views
    // show the change after a settle.
    void giveKey()
    {
        features.ai().defaults().setString(QStringLiteral("ai.key"), QStringLiteral("sk-test"));
        features.ai().recheck();
    }

    static QString text(QQuickItem* item)
    {
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // A null item counts as not shown.
    static bool shown(QQuickItem* item) { return item && item->isVisible(); }
    // The first item below `item` with this name, through the drawn items (a
    // repeater's rows) as well as the object tree.
    static QQuickItem* inside(QQuickItem* item, const char* name)
    {
        if (!item)
            return nullptr;
        const QString wanted = QString::fromLatin1(name);
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == wanted)
                return child;
            if (QQuickItem* deeper = inside(child, name))
                return deeper;
        }
        return item->findChild<QQuickItem*>(wanted);
    }
    // Clicks the item's centre in scene coordinates through QTest. Nothing is scrolled and there
    // is no wait for animations. settle(60) lets the click's effects run.
    void click(QuickView& view, QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
        view.settle(60);
    }
    // Types a line into a field and presses Return, as the user does.
    void type(QuickView& view, QQuickItem* field, const QString& line)
    {
        QQuickItem* input = inside(field, "quickInput");
        ASSERT_NE(input, nullptr);
        click(view, input);
        ASSERT_TRUE(input->hasActiveFocus());
        for (const QChar c : line)
            QTest::sendKeyEvent(QTest::Click, &view.window(), Qt::Key_unknown, c, Qt::NoModifier);
        QTest::keyClick(&view.window(), Qt::Key_Return);
        view.settle(60);
    }

    // When `holds` is set, the server keeps requests open until answerHeld replies. Otherwise it
    // sends the queued replies.
    corvel::test::ScriptedServer server;
    std::unique_ptr<MainContext> context;
};

} // namespace

TEST_F(PlanViews, AnEmptyDayThenPickingAndStartingIt)
{
    auto view = section();
    EXPECT_EQ(str(view->root()->property("title").toString()), "Plan");
    EXPECT_FALSE(view->root()->property("subtitle").toString().isEmpty()) << "today's date";
    EXPECT_EQ(str(text(view->find(QStringLiteral("emptyTitle")))), "What needs doing today?");
    EXPECT_EQ(str(text(view->find(QStringLiteral("emptyWaiting")))),
              "Nothing is waiting. Add what matters and start from there.");
    QQuickItem* planCard = view->find(QStringLiteral("planCard"));
    ASSERT_NE(planCard, nullptr);
    EXPECT_EQ(planCard->x(), 0);
    view->save(QStringLiteral("plan-section-empty"));

    add(QStringLiteral("Write the quarterly report"), today());
    add(QStringLiteral("Go to the gym"), today(18), true);
    view->settle(40);
    // The waiting count follows the store: both new tasks are due today.
    EXPECT_EQ(str(text(view->find(QStringLiteral("emptyWaiting")))),
              "2 tasks are waiting. Pick the few that matter.");

    click(*view, view->find(QStringLiteral("planMyDay")));
    EXPECT_EQ(features.plan().mode(), Mode::planning) << "no AI key: the picker at once";
    EXPECT_TRUE(shown(view->find(QStringLiteral("pickerTitle"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("aiPlanStatus")))) << "no AI row without a key";
    // Both tasks due today start out picked.
    EXPECT_EQ(features.plan().pickedCount(), 2);

    // Blanks and Return: nothing, the text stays.
    QQuickItem* field = view->find(QStringLiteral("pickerField"));
    type(*view, field, QStringLiteral("   "));
    EXPECT_EQ(str(text(inside(field, "quickInput"))), "   ");
    EXPECT_EQ(features.planner().tasks().size(), 2u);
    // Ctrl+A then Backspace clear the blanks before the real line.
    QTest::keyClick(&view->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view->window(), Qt::Key_Backspace);
    // The date and time words are read as the due date and taken off the title, which gives the
    // shorter title that the candidate search below looks for.
    type(*view, field, QStringLiteral("Call Tovi tomorrow 6pm"));
    EXPECT_EQ(str(text(inside(field, "quickInput"))), "") << "made: the field is emptied";
    EXPECT_TRUE(inside(field, "quickInput")->hasActiveFocus())
        << "the field keeps the keyboard for the next line";
    QTest::keyClick(&view->window(), Qt::Key_Escape);
    EXPECT_FALSE(inside(field, "quickInput")->hasActiveFocus()) << "Escape leaves the field";
    EXPECT_EQ(features.planner().tasks().size(), 3u);
    EXPECT_EQ(features.plan().pickedCount(), 3) << "a typed task comes in picked";
    QQuickItem* tovi = nullptr;
    for (const PlanRow& row : body(*view).candidates()->rows())
        if (row.title == QStringLiteral("Call Tovi"))
            tovi = view->find(QStringLiteral("candidate:") + row.key);
    ASSERT_NE(tovi, nullptr);
    EXPECT_TRUE(str(text(inside(tovi, "candidateDue"))).starts_with("Tomorrow, 6:00"));
    view->save(QStringLiteral("plan-section-picker"));

    // Unpicking a row: the gym stays offered, unticked; tomorrow's call, no longer picked, leaves the list.
    QPointer<QQuickItem> gym;
    for (const PlanRow& row : body(*view).candidates()->rows())
        if (row.title == QStringLiteral("Go to the gym"))
            gym = view->find(QStringLiteral("candidate:") + row.key);
    ASSERT_TRUE(gym);
    click(*view, gym);
    EXPECT_EQ(features.plan().pickedCount(), 2);
    ASSERT_TRUE(gym);
    EXPECT_FALSE(inside(gym, "candidateCheck")->property("on").toBool());
    // The second click picks the gym again. Unpicking the typed task, which is due tomorrow,
    // removes it from the candidates, leaving the report and the gym.
    click(*view, gym);
    QPointer<QQuickItem> call(tovi);
    click(*view, call);
    EXPECT_EQ(features.plan().pickedCount(), 2);
    EXPECT_EQ(body(*view).candidates()->count(), 2);

    click(*view, view->find(QStringLiteral("startDay")));
    EXPECT_EQ(features.plan().mode(), Mode::none);
    EXPECT_TRUE(shown(view->find(QStringLiteral("plannedList"))));
    EXPECT_EQ(str(text(view->find(QStringLiteral("progressText")))), "0 of 2 done");
    EXPECT_FALSE(shown(view->find(QStringLiteral("wrapUp")))) << "the wrap-up is off";
    // The progress bar is 5 points high.
    EXPECT_EQ(view->find(QStringLiteral("planProgress"))->height(), 5);
    view->save(QStringLiteral("plan-section-planned"));
}

TEST_F(PlanViews, ThePlannedListAndTheEveningReview)
{
    const QUuid report = add(QStringLiteral("Write the quarterly report"), today());
    const QUuid gym = add(QStringLiteral("Go to the gym"), today());
    // The demo reminders let a reminder ("demo-3") be planned alongside the two planner tasks.
    features.tasks().loadDemo();
    features.plan().setReviewOn(true);
    features.plan().setPicks(
        {TaskRef::planner(report), TaskRef::planner(gym), TaskRef::reminder(QStringLiteral("demo-3"))});
    features.plan().commitPicked();
    auto view = section();
    PlanSectionModel& model = body(*view);
    ASSERT_EQ(model.planned()->count(), 3);

    QQuickItem* first = view->find(QStringLiteral("planned:") + model.planned()->rows()[0].key);
    // Clicking the first planned entry ticks it off, which moves the progress to one of three.
    click(*view, first);
    EXPECT_EQ(str(text(view->find(QStringLiteral("progressText")))), "1 of 3 done");
    EXPECT_FALSE(first->isEnabled()) << "a finished entry is not reopened here";
    EXPECT_TRUE(shown(view->find(QStringLiteral("wrapUp"))));
    view->save(QStringLiteral("plan-section-planned-progress"));

    click(*view, view->find(QStringLiteral("wrapUp")));
    EXPECT_EQ(features.plan().mode(), Mode::review);
    EXPECT_EQ(str(text(view->find(QStringLiteral("reviewLine")))), "You finished 1 of 3.");
    EXPECT_TRUE(shown(view->find(QStringLiteral("reviewQuestion"))));
    // Three planned minus one done leaves two.
    ASSERT_EQ(model.leftOver()->count(), 2);
    // Every open entry, reminders too, has its switch, on at first.
    for (const PlanRow& row : model.leftOver()->rows()) {
        QQuickItem* line = view->find(QStringLiteral("leftOver:") + row.key);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(shown(inside(line, "carrySwitch"))) << str(row.title);
        EXPECT_TRUE(inside(line, "carrySwitch")->property("checked").toBool()) << str(row.title);
    }
    view->save(QStringLiteral("plan-section-review"));

    // Unticking the gym keeps it today.
    const PlanRow* gymRow = nullptr;
    for (const PlanRow& row : model.leftOver()->rows())
        if (row.title == QStringLiteral("Go to the gym"))
            gymRow = &row;
    ASSERT_NE(gymRow, nullptr);
    click(*view, inside(view->find(QStringLiteral("leftOver:") + gymRow->key), "carrySwitch"));
    EXPECT_FALSE(features.plan().carry().contains(TaskRef::planner(gym)));
    click(*view, view->find(QStringLiteral("finishReview")));
    EXPECT_EQ(features.plan().mode(), Mode::none);
    EXPECT_EQ(features.planner().task(gym)->due, today());
    EXPECT_FALSE(shown(view->find(QStringLiteral("wrapUp")))) << "reviewed";
}

TEST_F(PlanViews, AReviewWithNothingLeft)
{
    const QUuid one = add(QStringLiteral("One"), today());
    features.plan().setPicks({TaskRef::planner(one)});
    features.plan().commitPicked();
    // The one planned entry is marked done after the commit, before the view is built, so the view
    // opens with everything finished.
    features.planner().toggleDone(one);
    auto view = section();
    EXPECT_EQ(str(text(view->find(QStringLiteral("progressText")))), "All done");
    EXPECT_EQ(view->find(QStringLiteral("progressText"))->property("color").value<QColor>(), Palette::lime());
    // The review is opened through the model, because this test never switches the review on.
    body(*view).beginReview();
    view->settle(40);
    EXPECT_TRUE(shown(view->find(QStringLiteral("nothingLeft"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("reviewQuestion"))));
    view->save(QStringLiteral("plan-section-review-nothing-left"));
    // notNow leaves review mode without recording a review on today's plan.
    click(*view, view->find(QStringLiteral("notNow")));
    EXPECT_EQ(features.plan().mode(), Mode::none);
    EXPECT_FALSE(features.plan().todayPlan()->review);
}

TEST_F(PlanViews, TheTasksCardTabsQuickAddAndTheBoard)
{
    // Due yesterday with priority 4 and three tags, this task exercises the overdue colour, the
    // priority dot and the tag limit.
    add(QStringLiteral("Overdue taxes"), daysFromToday(-1), false, 4,
        {QStringLiteral("money"), QStringLiteral("home"), QStringLiteral("hidden")});
    add(QStringLiteral("Standup"), today(9), true, 3);
    features.tasks().loadDemo();
    auto view = section();
    QQuickItem* card = view->find(QStringLiteral("tasksCard"));
    ASSERT_NE(card, nullptr);
    PlanSectionModel& model = body(*view);

    QQuickItem* taxes = nullptr;
    for (const PlanRow& row : model.today()->rows())
        if (row.title == QStringLiteral("Overdue taxes"))
            taxes = view->find(QStringLiteral("line:") + row.key);
    ASSERT_NE(taxes, nullptr);
    EXPECT_EQ(str(text(inside(taxes, "lineDue"))), "Yesterday");
    EXPECT_EQ(inside(taxes, "lineDue")->property("color").value<QColor>(), Palette::coral());
    EXPECT_EQ(inside(taxes, "priorityDot")->property("color").value<QColor>(), Palette::coral());
    int tags = 0;
    for (QQuickItem* child : inside(taxes, "lineTags")->childItems())
        tags += child->objectName() == QStringLiteral("lineTag");
    EXPECT_EQ(tags, 2) << "the first two tags";
    EXPECT_TRUE(shown(inside(taxes, "taskMenu")));
    EXPECT_EQ(taxes->height(), 24 + 14) << "the menu's 24-point frame and 7 above and below";
    // Reminder rows are keyed "r:" plus the reminder's id.
    QQuickItem* reminder = view->find(QStringLiteral("line:r:demo-2"));
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(str(text(inside(reminder, "lineSource"))), "Reminders");
    EXPECT_EQ(inside(reminder, "taskMenu"), nullptr) << "no menu on a reminder";
    EXPECT_EQ(str(text(view->find(QStringLiteral("remindersText")))), "Show reminders due today");
    view->save(QStringLiteral("plan-section-tasks-today"));

    // Turning Reminders off hides them at once.
    click(*view, view->find(QStringLiteral("remindersSwitch")));
    EXPECT_FALSE(model.showReminders());
    EXPECT_EQ(view->find(QStringLiteral("line:r:demo-2")), nullptr);

    // Quick add: blanks do nothing; a line becomes a task in its tab.
    QQuickItem* field = view->find(QStringLiteral("taskField"));
    type(*view, field, QStringLiteral("  "));
    EXPECT_EQ(features.planner().tasks().size(), 2u);
    EXPECT_EQ(str(text(inside(field, "quickInput"))), "  ");
    QTest::keyClick(&view->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view->window(), Qt::Key_Backspace);
    type(*view, field,
         QStringLiteral("Read the whole design document before the review and take notes #work"));
    EXPECT_EQ(features.planner().tasks().size(), 3u);
    EXPECT_EQ(str(text(inside(field, "quickInput"))), "");

    // segmentN inside the task tabs: as the checks below show, 1 is upcoming, 2 the inbox, 3 the
    // board and 4 done.
    const auto tab = [&](int index) {
        click(*view,
              inside(view->find(QStringLiteral("taskTabs")), ("segment" + std::to_string(index)).c_str()));
    };
    tab(2);
    EXPECT_TRUE(shown(view->find(QStringLiteral("inboxList"))));
    // The typed task has no date, so it is the only one in the inbox.
    EXPECT_EQ(model.inbox()->count(), 1);
    view->save(QStringLiteral("plan-section-tasks-inbox"));

    tab(1);
    EXPECT_TRUE(shown(view->find(QStringLiteral("listEmpty"))));
    EXPECT_EQ(str(text(view->find(QStringLiteral("listEmptyTitle")))), "Nothing coming up.");
    view->save(QStringLiteral("plan-section-tasks-upcoming-empty"));

    tab(3);
    QQuickItem* board = view->find(QStringLiteral("taskBoard"));
    ASSERT_NE(board, nullptr);
    QQuickItem* todo = view->find(QStringLiteral("boardColumn0"));
    QQuickItem* done = view->find(QStringLiteral("boardColumn2"));
    EXPECT_EQ(str(text(inside(todo, "columnTitle"))), "To do");
    // To do holds three: the two dated tasks and the typed one.
    EXPECT_EQ(str(text(inside(todo, "columnCount"))), "3");
    EXPECT_EQ(str(text(inside(done, "columnCount"))), "0");
    EXPECT_TRUE(shown(inside(done, "columnEmpty")));
    // Three equal columns share the board's width after 24 points of gaps. For example, a board
    // 852 wide gives (852 − 24) / 3 = 276 per column.
    EXPECT_NEAR(todo->width(), (board->width() - 24) / 3, 0.5);
    QQuickItem* longCard = nullptr;
    for (const PlanRow& row : model.boardTodo()->rows())
        if (row.title.startsWith(QLatin1String("Read the whole")))
            longCard = view->find(QStringLiteral("boardCard:") + row.key);
    ASSERT_NE(longCard, nullptr);
    QQuickItem* longTitle = inside(longCard, "boardCardTitle");
    EXPECT_EQ(longTitle->property("lineCount").toInt(), 2) << "a long title takes two lines";
    EXPECT_TRUE(longTitle->property("truncated").toBool());
    view->save(QStringLiteral("plan-section-board"));

    // Moving through the store: to done.
    const QString id = model.boardTodo()->rows().front().taskId;
    // The second argument is the column index; 2 is Done, as the counts that follow show.
    model.setStatus(id, 2);
    view->settle(40);
    EXPECT_EQ(str(text(inside(done, "columnCount"))), "1");
    EXPECT_EQ(str(text(inside(todo, "columnCount"))), "2");

    tab(4);
    EXPECT_EQ(model.done()->count(), 1);
    QQuickItem* doneLine = view->find(QStringLiteral("line:") + model.done()->rows().front().key);
    ASSERT_NE(doneLine, nullptr);
    EXPECT_TRUE(shown(inside(doneLine, "strikeLine")));
    QQuickItem* check = inside(doneLine, "lineCheck")->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->property("on").toBool()) << "a finished task's check is ticked";
    view->save(QStringLiteral("plan-section-tasks-done"));
    // Clicking the check reopens the task, so the Done tab empties.
    click(*view, inside(doneLine, "lineCheck"));
    EXPECT_EQ(model.done()->count(), 0) << "unticking reopens it";
}

TEST_F(PlanViews, UpcomingByDay)
{
    add(QStringLiteral("Dentist"), daysFromToday(2));
    add(QStringLiteral("Send the invoice"), daysFromToday(2), false, 3);
    add(QStringLiteral("Call the bank"), daysFromToday(5));
    add(QStringLiteral("Someday"), daysFromToday(30));
    auto view = section();
    click(*view, inside(view->find(QStringLiteral("taskTabs")), "segment1"));
    PlanSectionModel& model = body(*view);
    // Only the tasks 2 and 5 days out are listed. The rows run: header, two tasks for day 2,
    // header, one task for day 5.
    ASSERT_EQ(model.upcoming()->count(), 5) << "two day headers and three tasks; a month ahead is not here";
    int headers = 0;
    // Counts the visible dayHeader items among the list's drawn children.
    for (QQuickItem* item : view->find(QStringLiteral("upcomingList"))->childItems())
        if (QQuickItem* header = inside(item, "dayHeader"); header && header->isVisible())
            ++headers;
    EXPECT_EQ(headers, 2);
    // On day 2, the priority-3 invoice comes before the dentist at priority 0.
    EXPECT_EQ(str(model.upcoming()->rows()[1].title), "Send the invoice") << "higher priority first";
    view->save(QStringLiteral("plan-section-tasks-upcoming"));
}

TEST_F(PlanViews, TheTaskMenu)
{
    const QUuid id = add(QStringLiteral("Call the landlord"), today());
    auto view = section(QSize(900, 900));
    const QString key = TodayItem::key(TaskRef::planner(id));
    // The visible menu items' texts, top to bottom, and how many separators show.
    const auto items = [&](int* separators) {
        QStringList texts;
        *separators = 0;
        QQuickItem* overlay = view->window().contentItem()->parentItem();
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (!child->isVisible() || child->height() <= 0)
                    continue;
                const QByteArray type = child->metaObject()->className();
                if (type.contains("MenuItem"))
                    texts << child->property("text").toString();
                else if (type.contains("MenuSeparator"))
                    ++*separators;
                else
                    walk(child);
            }
        };
        walk(overlay ? overlay : view->window().contentItem());
        return texts;
    };
    QQuickItem* menu = inside(view->find(QStringLiteral("line:") + key), "taskMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->width(), 24);
    click(*view, menu);
    view->settle(200);
    int separators = 0;
    EXPECT_EQ(items(&separators),
              (QStringList{QStringLiteral("Today"), QStringLiteral("Tomorrow"), QStringLiteral("Next week"),
                           QStringLiteral("No date"), QStringLiteral("Delete")}));
    EXPECT_EQ(separators, 1) << "no AI item without a key";
    view->save(QStringLiteral("plan-section-task-menu"));
    // Escape closes the menu before the key is given, so the next click opens it afresh.
    QTest::keyClick(&view->window(), Qt::Key_Escape);
    view->settle(200);

    giveKey();
    view->settle(40);
    click(*view, menu);
    view->settle(200);
    // With a key, one more item and a second separator show, making 6 items.
    EXPECT_EQ(items(&separators).size(), 6);
    EXPECT_EQ(separators, 2);
    view->save(QStringLiteral("plan-section-task-menu-ai"));
}

TEST_F(PlanViews, TheSettingsCard)
{
    auto view = section();
    // The wrap-up time stays hidden until the review switch is turned on.
    EXPECT_FALSE(shown(view->find(QStringLiteral("wrapUpAt"))));
    click(*view, inside(view->find(QStringLiteral("reviewSwitch")), "rowSwitch"));
    EXPECT_TRUE(features.plan().book().prefs.reviewOn);
    EXPECT_TRUE(shown(view->find(QStringLiteral("wrapUpAt"))));
    // The prompt switch starts on, so this click turns it off.
    click(*view, inside(view->find(QStringLiteral("promptSwitch")), "rowSwitch"));
    EXPECT_FALSE(features.plan().book().prefs.promptOn);
    EXPECT_EQ(view->find(QStringLiteral("reviewTime"))->width(), 96);
    view->save(QStringLiteral("plan-section-settings"));
}

TEST_F(PlanViews, TheAICardWithoutAKeyAtWorkAndFailed)
{
    auto view = section();
    EXPECT_EQ(str(text(view->find(QStringLiteral("aiUnavailable")))),
              "The AI helper has no key on this computer yet. Everything else works without it.");
    EXPECT_FALSE(shown(view->find(QStringLiteral("brainDump"))));
    view->save(QStringLiteral("plan-section-ai-no-key"));

    add(QStringLiteral("Write the quarterly report"), today());
    giveKey();
    view->settle(40);
    EXPECT_FALSE(shown(view->find(QStringLiteral("aiUnavailable"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("brainDump"))));
    QQuickItem* addTasks = view->find(QStringLiteral("addTasks"));
    EXPECT_FALSE(addTasks->isEnabled()) << "nothing typed";

    // At work: the spinner, the actions and "Add tasks" disabled.
    server.holds = true;
    click(*view, view->find(QStringLiteral("scheduleDay")));
    ASSERT_TRUE(features.plan().ai().isBusy());
    EXPECT_TRUE(shown(view->find(QStringLiteral("aiBusy"))));
    EXPECT_FALSE(view->find(QStringLiteral("aiActions"))->isEnabled());
    view->save(QStringLiteral("plan-section-ai-busy"));
    // Failed: the tip says so and the controls come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() > 0; }, 5000));
    server.answerHeld({500, "{}"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features.plan().ai().isBusy(); }, 10000));
    view->settle(60);
    EXPECT_EQ(str(text(view->find(QStringLiteral("aiTip")))), "The AI helper is not reachable right now.");
    EXPECT_TRUE(view->find(QStringLiteral("aiActions"))->isEnabled());
    EXPECT_FALSE(shown(view->find(QStringLiteral("aiBusy"))));
    view->save(QStringLiteral("plan-section-ai-failed"));

    // Time blocks, a note and an answer.
    server.holds = false;
    // One slot for task 0 at 23:00 lasting 60 minutes, with a note and a tip.
    server.queue(
        200,
        answer(
            R"({"slots":[{"task":0,"start":"23:00","minutes":60,"note":"while it is quiet"}],"tip":"One thing at a time."})"));
    click(*view, view->find(QStringLiteral("scheduleDay")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features.plan().ai().isBusy(); }, 10000));
    server.queue(200, answer("A calm day: the report got its hour."));
    click(*view, view->find(QStringLiteral("eveningNote")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features.plan().ai().isBusy(); }, 10000));
    server.queue(200, answer("Start with the report, then take a walk."));
    type(*view, view->find(QStringLiteral("questionField")), QStringLiteral("What first?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features.plan().ai().isBusy(); }, 10000));
    view->settle(80);
    EXPECT_EQ(str(text(inside(view->find(QStringLiteral("questionField")), "quickInput"))), "What first?")
        << "the question stays";
    EXPECT_TRUE(shown(view->find(QStringLiteral("noteBlock"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("answerBox"))));
    QQuickItem* block = view->find(QStringLiteral("block:slot:0"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(inside(block, "blockBar")->height(), 33);
    // The 60 minutes show as "1h", followed by the slot's note.
    EXPECT_EQ(str(text(inside(block, "blockDetail"))), "1h, while it is quiet");
    view->save(QStringLiteral("plan-section-ai-results"));
}

TEST_F(PlanViews, ThePickerAIRowAndTheChoice)
{
    add(QStringLiteral("Write the quarterly report"), today());
    giveKey();
    auto view = section();
    click(*view, view->find(QStringLiteral("planMyDay")));
    // With a key, Plan my day first offers a choice between typing and talking instead of opening
    // the picker.
    EXPECT_EQ(features.plan().mode(), Mode::choose);
    EXPECT_TRUE(shown(view->find(QStringLiteral("planChoiceCard")))) << "the choice between typing and talking";
    EXPECT_TRUE(shown(view->find(QStringLiteral("typeItTile"))));
    view->save(QStringLiteral("plan-section-choose"));
    // typeIt is called through the model and leads to the picker, which now shows the AI row.
    body(*view).typeIt();
    view->settle(40);
    EXPECT_TRUE(shown(view->find(QStringLiteral("aiPlanStatus"))));
    EXPECT_EQ(str(view->find(QStringLiteral("planWithAI"))->property("title").toString()),
              "Plan it again with AI");
    server.holds = true;
    click(*view, view->find(QStringLiteral("planWithAI")));
    EXPECT_EQ(str(view->find(QStringLiteral("planWithAI"))->property("title").toString()),
              "Planning your day…");
    EXPECT_TRUE(shown(view->find(QStringLiteral("planSpinner"))));
    view->save(QStringLiteral("plan-section-picker-ai-busy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() > 0; }, 5000));
    // A 200 whose content is not JSON counts as an unusable answer, which gives a different tip
    // from the unreachable case.
    server.answerHeld({200, answer("not json at all")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !features.plan().ai().isBusy(); }, 10000));
    view->settle(60);
    EXPECT_FALSE(shown(view->find(QStringLiteral("planSpinner"))));
    EXPECT_EQ(str(text(view->find(QStringLiteral("aiTip")))),
              "The AI helper gave an answer that could not be used. Try again.");
    view->save(QStringLiteral("plan-section-picker-ai-failed"));
}
