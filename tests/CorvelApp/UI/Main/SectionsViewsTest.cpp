// The Home and Account sections and the panel's sign-in view drawn offscreen
// over the app's real states: Home empty and with a running focus session,
// reminders, meetings, live agent sessions and usage; Account signed out,
// signed in with usage, the legal sheet, and the two-tap erase that either
// quits or says it failed; the sign-in view idle, waiting and failed.
// CORVEL_RENDER_DIR=<folder> writes each state as a PNG.
#include "MainFixture.h"

#include "Modules/Account/AccountUser.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Tasks/TasksState.h"
#include "UI/Main/Account/AccountModel.h"
#include "UI/Main/Home/HomeModel.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Links the static QML plugins so each page's inline `import Quelby.Main` and the Panel,
// PanelParts and Modules types it uses resolve.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)

using corvel::test::QuickView;
using namespace std::chrono_literals;

namespace {

// Converts to std::string so gtest can print the value when an expectation fails.
std::string str(const QString& text)
{
    return text.toStdString();
}

QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool shown(QQuickItem* item)
{
    return item && item->isVisible();
}

// Sends a real left click to the window at the item's centre, mapped to scene coordinates. What is
// hit is therefore whatever is on top at that point. A failed ASSERT here returns only from this
// helper.
void click(QuickView& view, QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    view.settle(40);
}

// Fixture over the app's real states from MainFixture. The context's open and erased hooks only
// bump counters, so tests can see that they fired without a window opening or the app quitting.
class Sections : public ::testing::Test, public corvel::test::MainFixture {
protected:
    Sections()
    {
        context = std::make_unique<MainContext>(states(), MainPrefs(*defaults), false);
        context->openCorvelAction = [this] { ++corvelOpened; };
        context->erasedAction = [this] { ++erased; };
    }

    // Loads the named section at the given size, with the context passed in as the `context`
    // initial property. A load error shows up as a non-empty error string.
    std::unique_ptr<QuickView> page(const char* type, QSize size)
    {
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.Main\n%1 { width: %2; height: %3 }")
                .arg(QLatin1String(type))
                .arg(size.width())
                .arg(size.height()),
            QVariantMap{{QStringLiteral("context"), QVariant::fromValue(context.get())}}, size);
        EXPECT_EQ(str(view->error()), "");
        view->settle(120);
        return view;
    }

    std::unique_ptr<MainContext> context;
    int corvelOpened = 0;
    int erased = 0;
};

// With no account adopted, the greeting has no comma and name, and every counter reads zero.
TEST_F(Sections, HomeOnAnEmptyDay)
{
    auto view = page("HomeSection", QSize(1100, 900));
    const QString title = view->root()->property("title").toString();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Good "))) << str(title);
    EXPECT_FALSE(title.contains(QLatin1Char(','))) << "no user, no name";
    EXPECT_EQ(text(view->find(QStringLiteral("focusMinutes"))), QStringLiteral("0m"));
    EXPECT_EQ(text(view->find(QStringLiteral("usageToday"))), QStringLiteral("0m"));
    EXPECT_EQ(text(view->find(QStringLiteral("usageWeek"))), QStringLiteral("0m this week"));
    EXPECT_EQ(text(view->find(QStringLiteral("agentsSummary"))), QStringLiteral("No live sessions"));
    EXPECT_EQ(view->find(QStringLiteral("focusButton"))->property("title").toString(),
              QStringLiteral("Start focus"));
    // Four tiles in one row, each at least 124 high.
    for (const char* name : {"eventTile", "taskTile", "focusTile", "usageTile"}) {
        // Each tile must share the event tile's y, which is what keeps all four on one row.
        QQuickItem* tile = view->find(QString::fromLatin1(name));
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_GE(tile->height(), 124) << name;
        EXPECT_EQ(tile->y(), view->find(QStringLiteral("eventTile"))->y()) << name;
    }
    EXPECT_GE(view->find(QStringLiteral("agentsCard"))->height(), 170);
    // openCorvel only calls the context's hook, while customizeCorvel switches the context's
    // section to Corvel.
    click(*view, view->find(QStringLiteral("openCorvel")));
    EXPECT_EQ(corvelOpened, 1);
    click(*view, view->find(QStringLiteral("customizeCorvel")));
    EXPECT_EQ(context->section(), MainSection::Corvel);
    view->save(QStringLiteral("home-empty"));
}

TEST_F(Sections, HomeWithADayUnderWay)
{
    const auto now = std::chrono::system_clock::now();
    // The display name has leading and doubled spaces, and the title must still end in ", Ada".
    // The greeting therefore uses a trimmed first name.
    account.adopt(QStringLiteral("refresh"),
                  AccountUser{QStringLiteral("u1"), QStringLiteral("ada@example.com"),
                              QStringLiteral("  Ada  Lovelace"), std::nullopt});
    // The meeting runs from 30 minutes ago to 30 minutes ahead, so it is the current event and its
    // detail begins "Now, until ".
    CalendarNext::Event meeting;
    meeting.id = QStringLiteral("m1");
    meeting.title = QStringLiteral("Design review");
    meeting.start = now - 30min;
    meeting.end = now + 30min;
    features.calendar().setEvents({meeting});
    features.tasks().loadDemo();
    agents.loadDemo(std::nullopt, now);
    features.focus().loadDemo(1200, 1500, false);
    auto view = page("HomeSection", QSize(1100, 900));
    EXPECT_TRUE(view->root()->property("title").toString().endsWith(QStringLiteral(", Ada")));
    EXPECT_EQ(text(view->find(QStringLiteral("eventTitle"))), QStringLiteral("Design review"));
    EXPECT_TRUE(text(view->find(QStringLiteral("eventDetail"))).startsWith(QStringLiteral("Now, until ")));
    EXPECT_TRUE(shown(view->find(QStringLiteral("taskCount"))));
    EXPECT_EQ(view->find(QStringLiteral("focusButton"))->property("title").toString(),
              QStringLiteral("Stop focus"));
    EXPECT_NE(text(view->find(QStringLiteral("agentsSummary"))), QStringLiteral("No live sessions"));
    view->save(QStringLiteral("home-day"));

    // The quick note: blank text saves nothing; a line saves, empties the field and says so.
    click(*view, view->find(QStringLiteral("newNote")));
    ASSERT_TRUE(shown(view->find(QStringLiteral("noteCard"))));
    const auto before = features.notes().notes().size();
    QQuickItem* field = view->find(QStringLiteral("noteField"));
    // Setting `text` from code does not emit textEdited, which fires only on user edits, so the
    // signal is invoked by hand. This lets the card see the change. Whitespace alone must save
    // nothing and show no confirmation.
    field->setProperty("text", QStringLiteral("   "));
    QMetaObject::invokeMethod(field, "textEdited");
    click(*view, view->find(QStringLiteral("saveNote")));
    EXPECT_EQ(features.notes().notes().size(), before);
    EXPECT_FALSE(shown(view->find(QStringLiteral("noteSaved"))));
    field->setProperty("text", QStringLiteral("Call the printer shop"));
    QMetaObject::invokeMethod(field, "textEdited");
    click(*view, view->find(QStringLiteral("saveNote")));
    EXPECT_EQ(features.notes().notes().size(), before + 1);
    EXPECT_TRUE(shown(view->find(QStringLiteral("noteSaved"))));
    EXPECT_EQ(text(field), QString());
    view->save(QStringLiteral("home-note-saved"));
    // Fires the card's reset timer at once rather than waiting for it to run out, then checks that
    // the confirmation is hidden.
    QMetaObject::invokeMethod(view->root()->findChild<QObject*>(QStringLiteral("savedReset")), "triggered");
    view->settle(20);
    EXPECT_FALSE(shown(view->find(QStringLiteral("noteSaved"))));
}

TEST_F(Sections, AccountSignedOut)
{
    auto view = page("AccountSection", QSize(900, 900));
    // Signed out, the profile falls back to the app name, and the sign-in and privacy cards are
    // the only account cards shown.
    EXPECT_EQ(text(view->find(QStringLiteral("profileName"))), QStringLiteral("Quelby"));
    EXPECT_EQ(text(view->find(QStringLiteral("profileLine"))), QStringLiteral("Not signed in"));
    EXPECT_FALSE(shown(view->find(QStringLiteral("profileGoogle"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("signInCard"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("googleAppsCard"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("usageCard"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("privacyCard"))));
    // A build without a Google client says so when asked to sign in.
    click(*view, view->find(QStringLiteral("googleSignIn")));
    EXPECT_EQ(text(view->find(QStringLiteral("signInError"))),
              QStringLiteral("Sign-in is not set up in this build yet."));
    view->save(QStringLiteral("account-signed-out"));
}

TEST_F(Sections, AccountSignedInWithUsageAndTheLegalSheet)
{
    // The user has an email but an empty name, so the profile shows "Your account" with the email
    // as its line.
    account.adopt(
        QStringLiteral("refresh"),
        AccountUser{QStringLiteral("u1"), QStringLiteral("ada@example.com"), QString(), std::nullopt});
    auto view = page("AccountSection", QSize(900, 1300));
    EXPECT_EQ(text(view->find(QStringLiteral("profileName"))), QStringLiteral("Your account"));
    EXPECT_EQ(text(view->find(QStringLiteral("profileLine"))), QStringLiteral("ada@example.com"));
    EXPECT_TRUE(shown(view->find(QStringLiteral("googleAppsCard"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("thisMacCard"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("googleNotSetUp"))));
    EXPECT_EQ(
        text(view->find(QStringLiteral("usageCaption"))),
        QStringLiteral(
            "Corvel open: 0m today, 0m this week. Counted on this computer only, while you are at it."));
    view->save(QStringLiteral("account-signed-in"));
    click(*view, view->find(QStringLiteral("privacyAndTerms")));
    view->settle(300);
    QObject* sheet = view->root()->findChild<QObject*>(QStringLiteral("legalSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->property("visible").toBool());
    view->save(QStringLiteral("account-legal-sheet"));
    // The sheet is closed by calling close() and then given time to settle, so its visible
    // property can be read as false.
    QMetaObject::invokeMethod(sheet, "close");
    view->settle(300);
    EXPECT_FALSE(sheet->property("visible").toBool());
    click(*view, view->find(QStringLiteral("signOut")));
    EXPECT_FALSE(account.signedIn());
}

TEST_F(Sections, EraseNeedsTwoTapsAndAFailureIsSaidNotHidden)
{
    auto view = page("AccountSection", QSize(900, 900));
    AccountModel* body = view->root()->findChild<AccountModel*>();
    ASSERT_NE(body, nullptr);
    bool answer = false;
    int runs = 0;
    // The eraser is replaced by a coroutine that counts its runs and returns whatever `answer`
    // holds, so the test can pick failure or success.
    body->eraser = [&]() -> QCoro::Task<bool> {
        ++runs;
        co_return answer;
    };
    QQuickItem* button = view->find(QStringLiteral("deleteAll"));
    // One tap only arms the button. disarm() puts its title back without running the eraser.
    click(*view, button);
    EXPECT_EQ(button->property("title").toString(), QStringLiteral("Tap again to delete"));
    body->disarm();
    view->settle(20);
    EXPECT_EQ(button->property("title").toString(), QStringLiteral("Delete all my data…"));
    EXPECT_EQ(runs, 0);
    // Two taps run the eraser once. A false result must leave the erased hook uncalled, show the
    // error and re-arm nothing.
    click(*view, button);
    click(*view, button);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(erased, 0) << "a failed erase does not quit";
    EXPECT_TRUE(shown(view->find(QStringLiteral("eraseError"))));
    EXPECT_EQ(button->property("title").toString(), QStringLiteral("Delete all my data…"));
    view->save(QStringLiteral("account-erase-failed"));
    // With success, the second pair of taps runs the eraser again and fires the erased hook once.
    // It also hides the earlier error.
    answer = true;
    click(*view, button);
    click(*view, button);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(erased, 1);
    EXPECT_FALSE(shown(view->find(QStringLiteral("eraseError"))));
}

TEST_F(Sections, TheEraseWindowIsNeverCutShort)
{
    auto view = page("AccountSection", QSize(900, 900));
    AccountModel* body = view->root()->findChild<AccountModel*>();
    ASSERT_NE(body, nullptr);
    QQuickItem* button = view->find(QStringLiteral("deleteAll"));
    // Armed 150 ms past a whole second of the monotonic clock, the window's
    // end is 150 ms past one too, where a coarse timer would round it down to
    // the second and close it early.
    const auto phase = [] { return QDeadlineTimer::current(Qt::PreciseTimer).deadline() % 1000; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return phase() >= 140 && phase() <= 160; }, 2000));
    QElapsedTimer since;
    since.start();
    body->tapErase();
    // erase() reads 1 while armed and 0 once the window has closed.
    ASSERT_EQ(body->erase(), 1);
    const qint64 window = std::chrono::milliseconds(AccountModel::eraseWindow).count();
    // Sleeps until about 60 ms before the window's end, measured from the tap. For example, a 3000
    // ms window with 5 ms gone sleeps 2935 ms. At that point the button must still be armed.
    QTest::qWait(int(window - 60 - since.elapsed()));
    EXPECT_EQ(body->erase(), 1) << "still armed " << since.elapsed() << " ms after the first tap";
    // The window must then close within a second and no sooner than its full length after the tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->erase() == 0; }, 1000));
    EXPECT_GE(since.elapsed(), window);
    view->settle(20);
    EXPECT_EQ(button->property("title").toString(), QStringLiteral("Delete all my data…"));
}

TEST_F(Sections, ThePanelsSignInViewInEachState)
{
    // Builds a 460×200 sign-in view for a notch size. It shows the fixture's account unless
    // another AccountState is passed.
    const auto make = [&](QSizeF notch, AccountState* shownAccount = nullptr) {
        auto view = std::make_unique<QuickView>(
            *kit.services, QStringLiteral("import Quelby.PanelParts\nSignInView { }"),
            QVariantMap{
                {QStringLiteral("account"), QVariant::fromValue(shownAccount ? shownAccount : &account)},
                {QStringLiteral("notch"), QVariant::fromValue(notch)}},
            QSize(460, 200));
        EXPECT_EQ(str(view->error()), "");
        view->settle(60);
        return view;
    };
    auto narrow = make(QSizeF(200, 32));
    // The view's width follows the notch: a 200-wide notch gives 408 and a 260-wide one gives 452.
    // That is 44 more for 60 more notch.
    EXPECT_EQ(narrow->root()->implicitWidth(), 408);
    EXPECT_EQ(make(QSizeF(260, 32))->root()->implicitWidth(), 452);
    // Notch height 32 plus 6 gives the row's y of 38.
    EXPECT_EQ(narrow->find(QStringLiteral("signInRow"))->y(), 38) << "the content starts 6 below the notch";
    EXPECT_TRUE(shown(narrow->find(QStringLiteral("signInContinue"))));
    narrow->save(QStringLiteral("signin-idle"));
    // An error set on the account after loading must reach the open view's error label.
    account.setError(QStringLiteral("Sign-in took too long. Try again."));
    narrow->settle(20);
    EXPECT_EQ(text(narrow->find(QStringLiteral("signInError"))),
              QStringLiteral("Sign-in took too long. Try again."));
    narrow->save(QStringLiteral("signin-error"));

    // A separate demo-mode account in the waiting state, whose files go in the fixture's folder
    // and are not kept. It shows the waiting row in place of Continue.
    AccountState::Setup setup;
    setup.mode = AccountState::Mode::demo(QStringLiteral("waiting"));
    setup.supportDirectory = dir.path();
    setup.keepsFiles = false;
    AccountState waiting(setup);
    auto busy = make(QSizeF(200, 32), &waiting);
    EXPECT_TRUE(shown(busy->find(QStringLiteral("signInWaiting"))));
    EXPECT_FALSE(shown(busy->find(QStringLiteral("signInContinue"))));
    busy->save(QStringLiteral("signin-waiting"));
    // In a demonstration, Cancel leaves the waiting on screen.
    click(*busy, busy->find(QStringLiteral("signInCancel")));
    EXPECT_TRUE(waiting.signingIn());
}

} // namespace
