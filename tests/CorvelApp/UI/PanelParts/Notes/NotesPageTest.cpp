// The notes page: the rows' lines and relative times as tables, the note
// buffer's saves on a driven clock (one per pause, one as the editor goes,
// one as the app quits, the pending text before a copy or a send), the
// page's actions, and the page offscreen in each state over real notes on
// real files. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "QuickRender.h"

#include "ManualDelays.h"
#include "TempDir.h"

#include "Modules/Notes/NotesState.h"
#include "Platform/Pasteboard.h"
#include "UI/PanelParts/Notes/NoteBuffer.h"
#include "UI/PanelParts/Notes/NotesPageModel.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace std::chrono;
using namespace std::chrono_literals;
using corvel::test::ManualDelays;
using corvel::test::QuickView;
using corvel::test::TempDir;

namespace {

// Each row maps a note's text to its first two non-blank lines. Lines made only of spaces and tabs
// are skipped, but kept lines keep their whitespace, and CRLF splits like LF. With no non-blank
// line, the result is "Empty note" and nullopt.
TEST(NoteRows, LinesTable)
{
    using Lines = NotesPageModel::Lines;
    struct Row {
        const char* name;
        QString text;
        Lines lines;
    } rows[] = {
        {"one line", QStringLiteral("Call Ana"), {QStringLiteral("Call Ana"), std::nullopt}},
        {"three lines",
         QStringLiteral("Offsite\nRoadmap\nDinner"),
         {QStringLiteral("Offsite"), QStringLiteral("Roadmap")}},
        {"blank lines are skipped",
         QStringLiteral("\n \t\nOffsite\n\n  \nRoadmap"),
         {QStringLiteral("Offsite"), QStringLiteral("Roadmap")}},
        {"kept lines are shown as written",
         QStringLiteral("  indented\n\tsecond  "),
         {QStringLiteral("  indented"), QStringLiteral("\tsecond  ")}},
        {"only blank lines", QStringLiteral("\n  \n\t\n"), {QStringLiteral("Empty note"), std::nullopt}},
        {"empty", QString(), {QStringLiteral("Empty note"), std::nullopt}},
        {"Windows line ends", QStringLiteral("One\r\nTwo"), {QStringLiteral("One"), QStringLiteral("Two")}},
    };
    for (const Row& row : rows) {
        // Names the row in any failure message, since every row runs the same assertion.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NotesPageModel::lines(row.text), row.lines);
    }
}

TEST(NoteRows, RelativeTimesTable)
{
    // A fixed instant keeps the results independent of the wall clock.
    const corvel::SysTime now = system_clock::from_time_t(1741359600);
    struct Row {
        corvel::SysTime::duration age;
        QString text;
    } rows[] = {{10s, QStringLiteral("now")},           {5min, QStringLiteral("5 min. ago")},
                {59min, QStringLiteral("59 min. ago")}, {3h, QStringLiteral("3 hr. ago")},
                {49h, QStringLiteral("2 days ago")},    {15 * 24h, QStringLiteral("2 wk. ago")}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // The en_US locale fixes the wording. For example, 49 h gives "2 days ago" and 15 days
        // gives "2 wk. ago", so both round down.
        EXPECT_EQ(NotesPageModel::relative(now - row.age, now, "en_US"), row.text);
    }
    // A time after now is clamped to "now" instead of giving a negative age.
    EXPECT_EQ(NotesPageModel::relative(now + 5min, now, "en_US"), QStringLiteral("now"))
        << "a clock set back";
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Notes on notes.json in a temporary folder, on a hand-set clock; each save
// of the file is counted by the notes' change signal (every change saves).
class Notes : public ::testing::Test {
protected:
    // By this point the members declared before note (dir, now, pasteboard and notes via open())
    // already exist. The note is added at the start time, and the clock then moves on one hour, so
    // any later save gets an updated time different from note.updated. The buffer's pause timer
    // runs only when delays.advance is called.
    Notes()
    {
        note = *notes->add(QStringLiteral("Groceries"));
        now += 1h;
        buffer.setDelays(&delays);
    }
    // Called again in QuittingSavesThePendingText to read the same file the way a restart would.
    std::unique_ptr<NotesState> open()
    {
        NotesState::Setup setup;
        setup.file = dir.path() / "notes.json";
        setup.clock = [this] { return now; };
        setup.pasteboard = &pasteboard;
        return std::make_unique<NotesState>(setup);
    }
    // Reads the text from the state by id, not from the buffer, so it shows what was actually
    // saved; "<gone>" once the note is removed.
    QString stored() const
    {
        for (const NotesState::Note& n : notes->notes())
            if (n.id == note.id)
                return n.text;
        return QStringLiteral("<gone>");
    }
    // Sets the text, then moves the manual clock by pause seconds, which fires any delay that
    // falls due within that time.
    void type(const QString& text, double pause)
    {
        buffer.setText(text);
        delays.advance(pause);
    }

    TempDir dir;
    // Declared before notes because open(), run in notes' initialiser, reads dir, now and
    // pasteboard.
    corvel::SysTime now = system_clock::from_time_t(1741359600);
    MemoryPasteboard pasteboard;
    std::unique_ptr<NotesState> notes = open();
    NotesState::Note note;
    ManualDelays delays;
    // Declared last, so it is destroyed first, while the delays and the notes it was given still
    // exist.
    NoteBuffer buffer;
};

TEST_F(Notes, BindingIsNotAnEdit)
{
    // The spy is attached before bind, so any save from binding would be counted.
    QSignalSpy saves(notes.get(), &NotesState::notesChanged);
    buffer.bind(note.id, note.text, notes.get());
    EXPECT_EQ(buffer.text(), QStringLiteral("Groceries"));
    // Even past the pause and after a flush, binding alone saves nothing, and the note's updated
    // time stays unchanged.
    delays.advance(5);
    buffer.flush();
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(notes->notes().front().updated, note.updated) << "opening a note does not touch its time";
}

TEST_F(Notes, OneSavePerPause)
{
    buffer.bind(note.id, note.text, notes.get());
    QSignalSpy saves(notes.get(), &NotesState::notesChanged);
    // Three keystrokes 0.2 s apart: one save, 0.5 s after the third.
    type(QStringLiteral("Groceries:"), 0.2);
    type(QStringLiteral("Groceries: "), 0.2);
    type(QStringLiteral("Groceries: m"), 0.49);
    EXPECT_EQ(saves.count(), 0);
    delays.advance(0.01);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(stored(), QStringLiteral("Groceries: m"));
    // A second burst after the pause: a second save.
    type(QStringLiteral("Groceries: mi"), 0.1);
    type(QStringLiteral("Groceries: milk"), 0.6);
    EXPECT_EQ(saves.count(), 2);
    EXPECT_EQ(stored(), QStringLiteral("Groceries: milk"));
    // Waits for the file write before reading the file back.
    notes->flush(); // saved off the GUI thread
    EXPECT_NE(slurp(dir.path() / "notes.json").find("Groceries: milk"), std::string::npos) << "on the file";
    // No delay is left waiting once the save has run.
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(Notes, RetypingTheStoredTextSavesNothing)
{
    buffer.bind(note.id, note.text, notes.get());
    QSignalSpy saves(notes.get(), &NotesState::notesChanged);
    type(QStringLiteral("Groceries!"), 0.1);
    // The text goes back to the stored value before the pause ends, so the save finds nothing
    // changed and the updated time stays as it was.
    type(QStringLiteral("Groceries"), 1);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(notes->notes().front().updated, note.updated);
}

TEST_F(Notes, OneSaveWhenTheEditorGoesAndNoLateOne)
{
    {
        NoteBuffer editing;
        editing.setDelays(&delays);
        editing.bind(note.id, note.text, notes.get());
        QSignalSpy saves(notes.get(), &NotesState::notesChanged);
        editing.setText(QStringLiteral("Groceries: eggs"));
        delays.advance(0.2);
        // flush saves at once and cancels the pending delay, so advancing 1 s afterwards saves
        // nothing more.
        editing.flush(); // the back button
        EXPECT_EQ(saves.count(), 1);
        EXPECT_EQ(stored(), QStringLiteral("Groceries: eggs"));
        delays.advance(1);
        EXPECT_EQ(saves.count(), 1) << "the pending save does not run a second time";
        // This edit is still pending when editing leaves the scope. Destruction saves it and
        // leaves no delay behind.
        editing.setText(QStringLiteral("Groceries: eggs, bread"));
    }
    // Freed with an edit pending (the window torn down): the edit is kept.
    EXPECT_EQ(stored(), QStringLiteral("Groceries: eggs, bread"));
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(Notes, QuittingSavesThePendingText)
{
    buffer.bind(note.id, note.text, notes.get());
    QSignalSpy saves(notes.get(), &NotesState::notesChanged);
    buffer.setText(QStringLiteral("Groceries: tea"));
    delays.advance(0.1);
    // flushEdits on the state saves the pending text of the buffer bound to it, without waiting
    // for the pause, and clears the buffer's pending flag.
    notes->flushEdits(); // what the app's quit sequence calls
    EXPECT_EQ(saves.count(), 1);
    EXPECT_FALSE(buffer.pending());
    notes->flush(); // as the quit sequence waits for every save
    // What a restart reads.
    const std::unique_ptr<NotesState> reopened = open();
    ASSERT_EQ(reopened->count(), 1);
    EXPECT_EQ(reopened->notes().front().text, QStringLiteral("Groceries: tea"));
}

TEST_F(Notes, CopyAndSendTakeTheTextJustTyped)
{
    buffer.bind(note.id, note.text, notes.get());
    buffer.setText(QStringLiteral("Groceries: oat milk"));
    delays.advance(0.1);
    // Only 0.1 s after typing, before the pause ends: the copy takes the typed text and stores it
    // too.
    notes->copy(note.id);
    ASSERT_TRUE(pasteboard.text());
    EXPECT_EQ(*pasteboard.text(), QStringLiteral("Groceries: oat milk"))
        << "not the text of before the last pause";
    EXPECT_EQ(stored(), QStringLiteral("Groceries: oat milk"));

    QString sent;
    // Replaces the notes app with a lambda that records the sent text and reports success.
    notes->notesApp = [&](const QString&, const QString& text) {
        sent = text;
        return true;
    };
    buffer.setText(QStringLiteral("Groceries: oat milk, rye"));
    delays.advance(0.1);
    notes->sendToNotesApp(note.id);
    EXPECT_EQ(sent, QStringLiteral("Groceries: oat milk, rye"));
}

TEST_F(Notes, AFlushForADeletedNoteChangesNothing)
{
    buffer.bind(note.id, note.text, notes.get());
    buffer.setText(QStringLiteral("Groceries: gone"));
    // The note is removed while the buffer still holds an edit for it.
    notes->remove(note.id);
    QSignalSpy saves(notes.get(), &NotesState::notesChanged);
    buffer.flush();
    delays.advance(1);
    // Neither the explicit flush nor the pending delay saves anything, and the note is not
    // recreated.
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(notes->count(), 0) << "the deleted note does not come back";
}

TEST_F(Notes, PageActions)
{
    NotesPageModel page;
    // The fixture's clock is an hour past the note's creation, which gives the "1 hr. ago"
    // subtitle below.
    page.setClock([this] { return now; }, "en_US");
    page.setNotes(notes.get());
    QSignalSpy cues(&page, &NotesPageModel::cueWanted);

    // Whitespace-only input is refused: submit returns false, no note, no cue, and the page stays
    // on the list.
    EXPECT_FALSE(page.submit(QStringLiteral("   \t ")));
    EXPECT_EQ(notes->count(), 1) << "blank: no note";
    EXPECT_EQ(cues.count(), 0) << "and no cue";
    EXPECT_FALSE(page.editing());

    // Input is trimmed before it is stored. The new note opens in the editor, and one cueWanted is
    // emitted with "on".
    ASSERT_TRUE(page.submit(QStringLiteral("  Call Ana  ")));
    EXPECT_EQ(notes->count(), 2);
    EXPECT_TRUE(page.editing()) << "the new note opens";
    EXPECT_EQ(page.currentText(), QStringLiteral("Call Ana"));
    ASSERT_EQ(cues.count(), 1);
    EXPECT_EQ(cues.at(0).at(0).toString(), QStringLiteral("on"));

    // Pinning the open note puts it at row 0; Groceries moves to row 1 with its one-hour age.
    page.togglePin();
    EXPECT_TRUE(page.currentPinned());
    EXPECT_EQ(page.data(page.index(0), NotesPageModel::TitleRole).toString(), QStringLiteral("Call Ana"));
    EXPECT_TRUE(page.data(page.index(0), NotesPageModel::PinnedRole).toBool());
    EXPECT_EQ(page.data(page.index(1), NotesPageModel::SubtitleRole).toString(), QStringLiteral("1 hr. ago"));

    QSignalSpy capture(&page, &NotesPageModel::captureWanted);
    // startAdding leaves the editor and asks once for the capture field.
    page.startAdding();
    EXPECT_FALSE(page.editing());
    EXPECT_EQ(capture.count(), 1);

    // open takes the id without braces. remove deletes the open note and returns to the list,
    // leaving one note.
    page.open(note.id.toString(QUuid::WithoutBraces));
    page.remove();
    EXPECT_FALSE(page.editing()) << "back to the list";
    EXPECT_EQ(notes->count(), 1);
    EXPECT_EQ(page.emptySubtitle(),
              QStringLiteral("Type above and press Return. Or ask Pemble: take a note…"));
}

// MARK: the page offscreen

class NotesView : public Notes {
protected:
    // Builds the page over the fixture's notes at 376 by 204. The page model, read from the root's
    // parts property, gets the fixture's clock only when the load succeeded; otherwise the
    // caller's error assertion reports the failure.
    void make()
    {
        view = std::make_unique<QuickView>(
            *kit.services, "import Quelby.PanelParts\nNotesPage { width: 376 }",
            QVariantMap{{"notes", QVariant::fromValue(notes.get())}}, QSize(376, 204));
        if (view->error().isEmpty())
            view->root()->property("parts").value<NotesPageModel*>()->setClock([this] { return now; },
                                                                               "en_US");
    }
    bool shown(const char* name) const
    {
        const QQuickItem* item = view->find(QString::fromLatin1(name));
        // An item faded to zero opacity counts as not shown, as does a missing one.
        return item && item->isVisible() && item->opacity() > 0;
    }
    // Key by key, as a user types (Qt's test keys take a window one character at a time).
    void typeKeys(const char* text)
    {
        // A newline is sent as the Return key and any other character as its own key click, one at
        // a time.
        for (const char* c = text; *c; ++c) {
            if (*c == '\n')
                QTest::keyClick(&view->window(), Qt::Key_Return);
            else
                QTest::keyClick(&view->window(), *c);
        }
    }
    void click(const char* name)
    {
        QQuickItem* item = view->find(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        // Clicks the item's centre in scene coordinates, then allows 400 ms for the page to react.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centre.toPoint());
        view->settle(400);
    }

    // Notes whose folder is a link to a disk not mounted when they load:
    // held for the run, kept in memory only.
    std::unique_ptr<NotesState> openHeld()
    {
        // The link points to a disk folder that is never created, so the notes file's folder
        // cannot be used. No pasteboard is set on this state.
        std::filesystem::create_directory_symlink(dir.path() / "disk", dir.path() / "Corvel");
        NotesState::Setup setup;
        setup.file = dir.path() / "Corvel" / "notes.json";
        setup.clock = [this] { return now; };
        return std::make_unique<NotesState>(setup);
    }
    // Where an item's top and bottom edges fall on the page.
    double top(const char* name) const
    {
        const QQuickItem* item = view->find(QString::fromLatin1(name));
        // Both helpers map into root coordinates and give -1 for a missing item.
        return item ? item->mapToItem(view->root(), QPointF()).y() : -1;
    }
    double bottom(const char* name) const
    {
        const QQuickItem* item = view->find(QString::fromLatin1(name));
        return item ? item->mapToItem(view->root(), QPointF(0, item->height())).y() : -1;
    }

    corvel::test::TestKit kit;
    // Declared after kit, so the view is destroyed before the services it was built on.
    std::unique_ptr<QuickView> view;
};

TEST_F(NotesView, EmptyList)
{
    // Removing the only note before make opens the page on its empty state.
    notes->remove(note.id);
    make();
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(300);
    view->save(QStringLiteral("notes-empty"));
    EXPECT_TRUE(shown("notesEmpty"));
    EXPECT_FALSE(shown("notesListCard"));
    EXPECT_EQ(view->find(QStringLiteral("captureField"))->height(), 32);
}

TEST_F(NotesView, FullListWithLongTexts)
{
    notes->add(QStringLiteral(
        "Ideas for the offsite that is planned for the second week of the coming quarter\n"
        "Workshop on the roadmap, one long dinner, and a half day without any screens at all"));
    // A note of blank lines only, which lists as "Empty note".
    notes->add(QStringLiteral("\n\n  \n"));
    const auto pinned = notes->add(QStringLiteral("Wi-Fi at the cabin\nnetwork: pinecone"));
    // The pinned note was added third but is expected in the first row.
    notes->togglePin(pinned->id);
    notes->add(QStringLiteral("Books to read"));
    make();
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(300);
    view->save(QStringLiteral("notes-full"));
    EXPECT_TRUE(shown("notesListCard"));
    EXPECT_TRUE(shown("notePin"));
    EXPECT_EQ(view->find(QStringLiteral("noteRow"))->height(), 42);
    EXPECT_EQ(view->find(QStringLiteral("noteTitle"))->property("text").toString(),
              QStringLiteral("Wi-Fi at the cabin"))
        << "the pinned note first";
}

// Opened after the launch banner has gone, the page itself says that notes
// written now are not kept, above the empty state or the list, in full.
TEST_F(NotesView, AHeldFolderIsSaidAboveTheListOrItsEmptyState)
{
    const QString held = QStringLiteral("Your notes folder could not be used when Quelby started, "
                                        "so changes made here are kept only until Quelby quits.");
    struct Row {
        const char* name;
        int notes;
        const char* shownList;
    } rows[] = {{"no notes", 0, "notesEmpty"}, {"four notes", 4, "notesListCard"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The view is dropped before the state it binds to. The old link is removed because
        // creating a symlink that already exists would throw.
        view.reset();
        notes.reset();
        std::filesystem::remove(dir.path() / "Corvel");
        notes = openHeld();
        // The held state reports its error from the moment it loads.
        ASSERT_EQ(notes->error(), held);
        for (int i = 0; i < row.notes; ++i)
            notes->add(QStringLiteral("Kept in memory %1\nuntil Quelby quits").arg(i + 1));
        make();
        ASSERT_EQ(view->error().toStdString(), "");
        view->settle(300);
        view->save(QStringLiteral("notes-held-%1").arg(row.notes));
        ASSERT_TRUE(shown("notesError"));
        const QQuickItem* error = view->find(QStringLiteral("notesError"));
        EXPECT_EQ(error->property("text").toString(), held);
        EXPECT_FALSE(error->property("truncated").toBool()) << "the whole sentence shows";
        EXPECT_LE(error->property("lineCount").toInt(), 2);
        EXPECT_TRUE(shown(row.shownList));
        // The field ends at 32, the error sits between the field and the list, and the list still
        // ends at the page's bottom edge of 204.
        EXPECT_DOUBLE_EQ(bottom("captureField"), 32);
        EXPECT_LE(bottom("captureField"), top("notesError")) << "below the field";
        EXPECT_LE(bottom("notesError"), top(row.shownList)) << "above the list";
        EXPECT_DOUBLE_EQ(bottom(row.shownList), 204) << "the list ends with the page";
    }
}

// The line follows the notes' error as it comes and goes, and the list takes
// back the room once it has gone.
TEST_F(NotesView, TheErrorLineFollowsTheNotesError)
{
    make();
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(200);
    EXPECT_FALSE(shown("notesError"));
    // With no error, the list card is 204 minus 32 for the field minus a 6 gap, which is 166.
    EXPECT_DOUBLE_EQ(view->find(QStringLiteral("notesListCard"))->height(), 204 - 32 - 6);

    // With no notes app set, sending fails with an error, and the list ends at 204 again.
    notes->sendToNotesApp(note.id); // no notes app connected
    view->settle(100);
    ASSERT_TRUE(shown("notesError"));
    EXPECT_EQ(view->find(QStringLiteral("notesError"))->property("text").toString(),
              QStringLiteral("No notes app is connected, so the note stays here."));
    EXPECT_DOUBLE_EQ(bottom("notesListCard"), 204);

    // A successful send clears the error, so the line hides and the list takes back its 166.
    notes->notesApp = [](const QString&, const QString&) { return true; };
    notes->sendToNotesApp(note.id);
    view->settle(100);
    EXPECT_FALSE(shown("notesError"));
    EXPECT_DOUBLE_EQ(view->find(QStringLiteral("notesListCard"))->height(), 204 - 32 - 6);
}

TEST_F(NotesView, ATypedLineOpensTheEditorWhichSavesAsItGoes)
{
    make();
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(200);
    QQuickItem* capture = view->find(QStringLiteral("captureInput"));
    ASSERT_TRUE(capture);
    // Keys go to the window's focused item, so the capture input must hold focus first.
    capture->forceActiveFocus();
    typeKeys("   ");
    QTest::keyClick(&view->window(), Qt::Key_Return);
    view->settle(100);
    EXPECT_EQ(notes->count(), 1) << "spaces make no note";
    EXPECT_EQ(capture->property("text").toString(), QStringLiteral("   ")) << "and stay in the field";

    // Three backspaces erase the three spaces left in the field.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&view->window(), Qt::Key_Backspace);
    typeKeys("Plan the trip");
    QTest::keyClick(&view->window(), Qt::Key_Return);
    // Enough time for the editor to open and take focus.
    view->settle(500);
    EXPECT_EQ(notes->count(), 2);
    EXPECT_EQ(capture->property("text").toString(), QString()) << "the field is emptied";
    ASSERT_TRUE(shown("notePane")) << "the new note is open";
    QQuickItem* area = view->find(QStringLiteral("noteArea"));
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->hasActiveFocus()) << "the caret is in the text shortly after";
    EXPECT_EQ(area->property("text").toString(), QStringLiteral("Plan the trip"));
    // 13 is the length of "Plan the trip", so the caret sits at the end.
    EXPECT_EQ(area->property("cursorPosition").toInt(), 13) << "at the end of the text";

    // What is typed next follows the text, as the user goes on writing.
    typeKeys("\nbook the train");
    // 50 ms is well short of the save pause, so the store still holds the first text.
    view->settle(50);
    view->save(QStringLiteral("notes-editor"));
    EXPECT_EQ(notes->notes().front().text, QStringLiteral("Plan the trip")) << "not saved on every key";
    // Back within the pause: saved at once.
    click("backButton");
    EXPECT_TRUE(shown("notesList"));
    EXPECT_EQ(notes->notes().front().text, QStringLiteral("Plan the trip\nbook the train"));
    // The row's subtitle is the note's second line.
    EXPECT_EQ(view->find(QStringLiteral("noteSubtitle"))->property("text").toString(),
              QStringLiteral("book the train"));
}

TEST_F(NotesView, EditorToolbarActs)
{
    notes->add(QStringLiteral("A note with a first line long enough to run past the editor's width easily\n"
                              "and a second line"));
    make();
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(200);
    // find returns the first noteRow. The later checks pin and delete the first note, not
    // Groceries, which shows this is the new note.
    click("noteRow");
    ASSERT_TRUE(shown("notePane"));
    view->save(QStringLiteral("notes-editor-long"));
    QQuickItem* pin = view->find(QStringLiteral("pinButton"));
    EXPECT_EQ(pin->property("help").toString(), QStringLiteral("Pin"));
    click("pinButton");
    EXPECT_TRUE(notes->notes().front().pinned);
    // After pinning, the button's symbol and help text switch to unpin.
    EXPECT_EQ(pin->property("symbol").toString(), QStringLiteral("pin.slash.fill"));
    EXPECT_EQ(pin->property("help").toString(), QStringLiteral("Unpin"));

    click("copyButton");
    ASSERT_TRUE(pasteboard.text());
    EXPECT_TRUE(pasteboard.text()->startsWith(QStringLiteral("A note with")));

    click("deleteButton");
    EXPECT_TRUE(shown("notesList"));
    EXPECT_EQ(notes->count(), 1);
    EXPECT_EQ(notes->notes().front().text, QStringLiteral("Groceries")) << "the open note went, not another";
}

TEST_F(NotesView, TheAddButtonReturnsToTheListWithTheKeyboardInTheCaptureField)
{
    make();
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(200);
    click("noteRow");
    ASSERT_TRUE(shown("notePane"));
    // Invoked directly on the root instead of clicking the header's add button.
    QMetaObject::invokeMethod(view->root(), "startAdding"); // what the header's add button calls
    view->settle(400);
    EXPECT_TRUE(shown("notesList"));
    EXPECT_FALSE(shown("notePane"));
    // Back on the list, keyboard focus goes to the capture input.
    EXPECT_TRUE(view->find(QStringLiteral("captureInput"))->hasActiveFocus());
}

} // namespace
