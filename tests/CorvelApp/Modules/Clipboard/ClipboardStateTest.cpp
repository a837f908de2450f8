// The clipboard history on a clipboard of this process: what is recorded
// and how, the app's own writes, concealed content, the away gate, pasting
// back, saving, dragging and keeping in the Tray. The same rules against
// the real X clipboard are in ClipboardX11Test.
#include "Modules/Clipboard/ClipboardState.h"
#include "Base/Defaults.h"
#include "Base/PowerGate.h"
#include "Modules/Shelf/ShelfState.h"
#include "Modules/Shelf/TrayStorage.h"
#include "Platform/DisplayPower.h"
#include "Platform/PasteKeys.h"
#include "Platform/Pasteboard.h"
#include "Platform/PowerProfile.h"
#include "Platform/SessionEvents.h"

#include "ManualDelays.h"
#include "TempDir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = ClipboardState::Kind;

namespace {

// Wraps the text in a new QMimeData owned by the caller; copy() moves it into the pasteboard as if
// another application had copied it.
std::unique_ptr<QMimeData> textData(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// A solid image of one colour in ARGB32; tests change only the colour to get images of equal size
// but different bytes.
QImage picture(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Offers the image only as image/png, encoded by TrayStorage::png, so tests can compare the
// recorded bytes against the same call.
std::unique_ptr<QMimeData> pngData(const QImage& image)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/png"), TrayStorage::png(image));
    return data;
}

// Builds a ClipboardState on an in-memory pasteboard, manual paste keys and manual delays, plus
// demo session, display and power sources, so each test triggers copies, locks and timed
// keystrokes itself.
class Clipboard : public ::testing::Test {
protected:
    // Must stay declared before runtime, whose initializer reads dir.path(), because members are
    // built in declaration order.
    corvel::test::TempDir dir;
    // Drag files go to the runtime folder: the test's own.
    corvel::test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (dir.path() / "run").string()};
    // Kept outside the clipboard, so settings such as clipboard.recording survive the make() calls
    // that rebuild it.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    MemoryPasteboard pasteboard;
    ManualPasteKeys keys;
    corvel::test::ManualDelays delays;
    DemoSessionEvents session;
    DemoDisplayPower display;
    DemoPowerProfile profile;
    // Reads the wall clock and the three demo sources; locking the demo session is how the away
    // test stops reads.
    PowerGate gate{[] { return std::chrono::system_clock::now(); }, session, display, profile};
    std::unique_ptr<ClipboardState> clipboard;
    // Every item passed to onCopied, in order; tests count it to see which kinds raise an offer.
    std::vector<ClipboardState::Item> offered;

    // The front application is set before make(), so every item recorded in a test carries it as
    // its source.
    void SetUp() override
    {
        keys.setFront(QStringLiteral("Gedit"));
        make();
    }
    // Builds the state from the fixture's members, collects offers through onCopied, then calls
    // updateWatch; tests call it again to act as a restart over the same defaults and pasteboard.
    void make()
    {
        ClipboardState::Setup setup;
        setup.pasteboard = &pasteboard;
        setup.keys = &keys;
        setup.defaults = defaults.get();
        setup.powerGate = &gate;
        setup.delays = &delays;
        clipboard = std::make_unique<ClipboardState>(setup);
        clipboard->onCopied = [this](const ClipboardState::Item& item) { offered.push_back(item); };
        clipboard->updateWatch();
    }
    // Another application copies; the queued change is looked at.
    void copy(std::unique_ptr<QMimeData> data)
    {
        pasteboard.set(std::move(data));
        // Without this the change notice would still be queued, and a check right after copy()
        // would see the old history.
        QCoreApplication::processEvents();
    }
    QStringList texts() const
    {
        // History texts in items() order, which is newest first.
        QStringList list;
        for (const auto& item : clipboard->items())
            list.append(item.text);
        return list;
    }
};

TEST_F(Clipboard, WhatIsThereAtLaunchIsNotRecorded)
{
    // Set before make(), so the content is already there when the state is built.
    pasteboard.set(textData(QStringLiteral("before")));
    make();
    QCoreApplication::processEvents();
    // Even after the queued events run, content present at construction counts as no new copy.
    EXPECT_TRUE(clipboard->items().isEmpty());
    // Switching recording off and on records it.
    clipboard->setRecording(false);
    clipboard->setRecording(true);
    EXPECT_EQ(texts(), QStringList{"before"});
    // setRecording stores the switch under clipboard.recording.
    EXPECT_EQ(defaults->boolean(QStringLiteral("clipboard.recording")), true);
}

TEST_F(Clipboard, KindsAndTextsOfItems)
{
    struct Row {
        const char* name;
        QString text;
        std::optional<Kind> kind; // none: nothing recorded
    };
    // Only http and https make a link, so ftp stays text; white space around the text is ignored
    // when choosing the kind but kept in the stored text, and all-white-space text records
    // nothing.
    const Row rows[] = {
        {"plain word", QStringLiteral("hello"), Kind::text},
        {"secure web address", QStringLiteral("https://example.org/a?b=1"), Kind::link},
        {"plain web address with spaces around", QStringLiteral("  http://example.org \n"), Kind::link},
        {"file transfer address", QStringLiteral("ftp://example.org/x"), Kind::text},
        {"leading spaces kept", QStringLiteral("   indented"), Kind::text},
        {"only white space", QStringLiteral(" \n\t "), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Counted per row because the rows share one history; each row's text differs from the
        // newest, so every recorded row should add exactly one.
        const qsizetype before = clipboard->items().size();
        copy(textData(row.text));
        if (!row.kind) {
            EXPECT_EQ(clipboard->items().size(), before);
            continue;
        }
        ASSERT_EQ(clipboard->items().size(), before + 1);
        const auto& item = clipboard->items().first();
        EXPECT_EQ(item.kind, *row.kind);
        EXPECT_EQ(item.text, row.text) << "as copied, not trimmed";
        EXPECT_EQ(item.source, QStringLiteral("Gedit"));
    }
    EXPECT_TRUE(offered.empty()) << "text and links raise no offer";
}

TEST_F(Clipboard, OnlyTheNewestItemIsComparedAndThirtyAreKept)
{
    // A, A, B, A: the second A equals the newest and is dropped, while the last A matches only an
    // older entry and is kept.
    copy(textData(QStringLiteral("A")));
    copy(textData(QStringLiteral("A")));
    copy(textData(QStringLiteral("B")));
    copy(textData(QStringLiteral("A")));
    EXPECT_EQ(texts(), (QStringList{"A", "B", "A"}));

    // 40 more distinct copies overflow the history; the newest remain, 39 down to 10 (40 - 30 =
    // 10).
    for (int i = 0; i < 40; ++i)
        copy(textData(QString::number(i)));
    EXPECT_EQ(clipboard->items().size(), ClipboardState::limit);
    EXPECT_EQ(texts().first(), QStringLiteral("39"));
    EXPECT_EQ(texts().last(), QStringLiteral("10"));
    // The history model shows the same 30 rows as items().
    EXPECT_EQ(clipboard->history()->rowCount(), 30);
}

TEST_F(Clipboard, ImagesAreComparedByTheirBytesAndKeepOnlyAThumbnail)
{
    copy(pngData(picture(1440, 900, Qt::red)));
    // The same size, other pixels: a second entry (a size text alone used to merge them).
    copy(pngData(picture(1440, 900, Qt::blue)));
    // This repeat equals the newest bytes and is dropped, leaving two entries.
    copy(pngData(picture(1440, 900, Qt::blue)));
    ASSERT_EQ(clipboard->items().size(), 2);
    const auto& item = clipboard->items().first();
    EXPECT_EQ(item.kind, Kind::image);
    // The text gives the copied image's full width and height, while the stored thumbnail is 66 by
    // 66.
    EXPECT_EQ(item.text, QStringLiteral("Image 1440\u00D7900"));
    EXPECT_EQ(item.thumbnail.size(), QSize(66, 66));
    // thumbnail() finds the picture by the item's id written as a UUID without braces.
    EXPECT_EQ(clipboard->thumbnail(item.id.toString(QUuid::WithoutBraces)).size(), QSize(66, 66));
    EXPECT_EQ(offered.size(), 2u) << "each new image is offered";

    // An image in another format is recorded as PNG.
    QByteArray bmpBytes;
    QBuffer buffer(&bmpBytes);
    buffer.open(QIODevice::WriteOnly);
    picture(10, 20, Qt::green).save(&buffer, "BMP");
    auto bmp = std::make_unique<QMimeData>();
    bmp->setData(QStringLiteral("image/bmp"), bmpBytes);
    copy(std::move(bmp));
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("Image 10\u00D720"));
    EXPECT_FALSE(QImage::fromData(clipboard->imageBytes(clipboard->items().first()), "PNG").isNull());
}

TEST_F(Clipboard, FileListsInEitherForm)
{
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/home/u/a.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/home/u/b c.pdf"))};
    auto uris = std::make_unique<QMimeData>();
    uris->setUrls(files);
    copy(std::move(uris));
    ASSERT_EQ(clipboard->items().size(), 1);
    EXPECT_EQ(clipboard->items().first().kind, Kind::files);
    EXPECT_EQ(clipboard->items().first().files, files);
    // The text lists only the file names, comma separated, in the order of the list.
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("a.txt, b c.pdf"));

    auto gnome = std::make_unique<QMimeData>();
    // In the gnome-copied-files form the first line is the verb, here cut, and each further line
    // is one URL.
    gnome->setData(QStringLiteral("x-special/gnome-copied-files"), "cut\nfile:///srv/x.iso\n");
    copy(std::move(gnome));
    EXPECT_EQ(clipboard->items().first().files, QList<QUrl>{QUrl(QStringLiteral("file:///srv/x.iso"))});
    EXPECT_EQ(offered.size(), 2u);

    // A web address in a URI list is not a file.
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("https://example.org/"))});
    web->setText(QStringLiteral("https://example.org/"));
    copy(std::move(web));
    EXPECT_EQ(clipboard->items().first().kind, Kind::link);
}

TEST_F(Clipboard, OffersFollowTheSetting)
{
    // With the setting false, even a file copy raises no offer.
    defaults->setBool(QStringLiteral("clipboard.offer"), false);
    auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/x"))});
    copy(std::move(files));
    EXPECT_TRUE(offered.empty());
    defaults->setString(QStringLiteral("clipboard.offer"), QStringLiteral("yes")); // not a Boolean: on
    copy(pngData(picture(3, 3, Qt::red)));
    EXPECT_EQ(offered.size(), 1u);
}

TEST_F(Clipboard, ConcealedContentIsNeverRecordedAndBringsNothingBack)
{
    copy(textData(QStringLiteral("older")));
    copy(textData(QStringLiteral("newer")));
    // With either marker beside the text, the whole copy is ignored and the history is unchanged
    // after each one.
    for (const char* mark : {"x-kde-passwordManagerHint", "org.nspasteboard.ConcealedType"}) {
        auto secret = textData(QStringLiteral("hunter2"));
        secret->setData(QString::fromLatin1(mark), "secret");
        copy(std::move(secret));
        EXPECT_EQ(texts(), (QStringList{"newer", "older"})) << mark;
    }
}

TEST_F(Clipboard, OwnWritesAreSkippedExactlyOnce)
{
    copy(textData(QStringLiteral("A")));
    copy(textData(QStringLiteral("B")));
    clipboard->pasteAt(1); // "A" back on the clipboard and to the top
    // Runs the notice raised by pasteAt's own write; skipping it is what keeps A from being added
    // a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList{"A", "B"}));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("A"));

    // With false, use() writes the text without sending a paste keystroke.
    clipboard->use(QStringLiteral("a summary"), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList{"A", "B"})) << "the app's own write is not recorded";

    // Our write followed by another application's copy before the change is
    // looked at: the other copy is recorded (a stuck skip flag used to lose it).
    clipboard->use(QStringLiteral("ours"), false);
    // No events run between our write and this one, so the skip meant for our write must not
    // swallow theirs.
    pasteboard.set(textData(QStringLiteral("theirs")));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().first(), QStringLiteral("theirs"));
    // And the next copy after that is recorded too.
    copy(textData(QStringLiteral("next")));
    EXPECT_EQ(texts().first(), QStringLiteral("next"));
}

TEST_F(Clipboard, PasteMovesTheItemUpAndSendsTheKeystrokeAfterAMoment)
{
    copy(textData(QStringLiteral("line one\nline two")));
    copy(textData(QStringLiteral("other")));
    // The id is taken before pasting, to show the same entry moves rather than a new one being
    // made.
    const QUuid id = clipboard->items().at(1).id;
    clipboard->pasteAt(1);
    EXPECT_EQ(clipboard->items().first().id, id) << "the same entry, moved";
    EXPECT_EQ(pasteboard.text(), QStringLiteral("line one\nline two")) << "line feeds kept";
    // LineRole shows the text on one line, with the line feed turned into a space.
    EXPECT_EQ(
        clipboard->history()->data(clipboard->history()->index(0), ClipboardHistory::LineRole).toString(),
        QStringLiteral("line one line two"));
    // No keystroke yet: it waits on the manual delays.
    EXPECT_EQ(keys.pastes(), 0);
    delays.advance(0.15);
    EXPECT_EQ(keys.pastes(), 1);

    // With true, use() writes and then pastes after the same wait.
    clipboard->use(QStringLiteral("AI text"), true);
    delays.advance(0.15);
    EXPECT_EQ(keys.pastes(), 2);
}

TEST_F(Clipboard, NothingIsReadWhileAwayAndOnlyTheLatestAfterwards)
{
    copy(textData(QStringLiteral("before")));
    session.setLocked(true);
    // Counted after locking, so only reads made during the lock are compared.
    const int reads = pasteboard.reads();
    copy(textData(QStringLiteral("one")));
    copy(textData(QStringLiteral("two")));
    EXPECT_EQ(pasteboard.reads(), reads) << "no look while the screen is locked";
    // Unlocking looks once at the current content: two is recorded and one is never seen.
    session.setLocked(false);
    EXPECT_EQ(texts(), (QStringList{"two", "before"}));
}

TEST_F(Clipboard, RecordingOffStopsWatchingAndKeepsTheHistory)
{
    copy(textData(QStringLiteral("kept")));
    clipboard->setRecording(false);
    // Turning recording off also stops the watch, not only the recording.
    EXPECT_FALSE(clipboard->watching());
    copy(textData(QStringLiteral("missed")));
    EXPECT_EQ(texts(), QStringList{"kept"});
    EXPECT_EQ(defaults->boolean(QStringLiteral("clipboard.recording")), false);
    make();
    EXPECT_FALSE(clipboard->recording()) << "the switch is remembered";
}

TEST_F(Clipboard, NoClipboardMeansBlocked)
{
    // An unavailable pasteboard at construction makes the state report blocked.
    pasteboard.setAvailable(false);
    make();
    EXPECT_TRUE(clipboard->blocked());
    pasteboard.setAvailable(true);
    // A copy read once the pasteboard is available clears blocked.
    copy(textData(QStringLiteral("x")));
    EXPECT_FALSE(clipboard->blocked());
}

TEST_F(Clipboard, SaveDragAndKeepInTray)
{
    const fs::path folder = dir.path() / "Saved";
    const fs::path a = dir.path() / "a.txt", b = dir.path() / "b.txt", c = dir.path() / "c.txt";
    // Three real files, so save has something to copy.
    for (const fs::path& p : {a, b, c})
        std::ofstream(p) << "x";
    auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile(QString::fromStdString(a.string())),
                    QUrl::fromLocalFile(QString::fromStdString(b.string())),
                    QUrl::fromLocalFile(QString::fromStdString(c.string()))});
    copy(std::move(files));
    const ClipboardState::Item fileItem = clipboard->items().first();
    // save copies each listed file into the folder and returns how many, here 3.
    EXPECT_EQ(clipboard->save(fileItem, folder), 3);
    EXPECT_TRUE(fs::exists(folder / "c.txt"));
    EXPECT_EQ(clipboard->dragData(fileItem)->urls(), QList<QUrl>{fileItem.files.first()})
        << "the first file only";

    copy(pngData(picture(8, 8, Qt::red)));
    const ClipboardState::Item image = clipboard->items().first();
    EXPECT_EQ(clipboard->save(image, folder), 1);
    const std::unique_ptr<QMimeData> drag = clipboard->dragData(image);
    // The drag carries the PNG bytes and also a URL to a file written for the drag.
    EXPECT_EQ(drag->data(QStringLiteral("image/png")), clipboard->imageBytes(image));
    EXPECT_FALSE(drag->data(QStringLiteral("image/png")).isEmpty());
    ASSERT_EQ(drag->urls().size(), 1);
    const fs::path dragged = drag->urls().first().toLocalFile().toStdString();
    EXPECT_TRUE(fs::exists(dragged));
    // The drag file goes to Corvel/Quelby-drag under XDG_RUNTIME_DIR, which the fixture points at
    // the test folder.
    EXPECT_EQ(dragged.parent_path(), dir.path() / "run" / "Corvel" / "Quelby-drag");
    EXPECT_EQ(fs::status(dragged.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all)
        << "a private folder, not a predictable one in the shared /tmp";

    copy(textData(QStringLiteral("words")));
    const ClipboardState::Item text = clipboard->items().first();
    // Text saves no file, so the count is 0.
    EXPECT_EQ(clipboard->save(text, folder), 0);
    EXPECT_EQ(clipboard->dragData(text)->text(), QStringLiteral("words"));

    ShelfState::Setup setup;
    setup.defaults = defaults.get();
    setup.supportDirectory = dir.path() / "support";
    setup.sender = QString();
    ShelfState shelf(setup);
    // Items are now text, image, file item; the image adds 1 Tray entry and the file item 3, hence
    // 4, each stored.
    EXPECT_FALSE(clipboard->keepAt(0, &shelf)) << "text stays out of the Tray";
    EXPECT_TRUE(clipboard->keepAt(1, &shelf));
    EXPECT_TRUE(clipboard->keepAt(2, &shelf));
    ASSERT_EQ(shelf.count(), 4);
    for (const QUrl& url : shelf.files())
        EXPECT_TRUE(shelf.isStored(url)) << url.toString().toStdString();
}

// The process's picture folder inside the test's runtime folder.
fs::path pictureFolder(const fs::path& dir)
{
    // folderName takes the process id, so each process writes its pictures into a folder of its
    // own.
    return dir / "run" / "Corvel" / ClipboardImages::folderName(long(::getpid()));
}

// Lists a folder's entries; a missing folder gives an empty list, since the error_code overload
// reports the failure instead of throwing.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        files.push_back(entry.path());
    return files;
}

TEST_F(Clipboard, PicturesWaitInPrivateFilesThatGoWithTheirItems)
{
    const QImage red = picture(300, 200, Qt::red);
    copy(pngData(red));
    ASSERT_EQ(clipboard->items().size(), 1);
    const ClipboardState::Item item = clipboard->items().first();
    // The item holds a file path instead of the picture bytes.
    EXPECT_TRUE(item.image.isEmpty()) << "no picture bytes in memory";
    EXPECT_EQ(item.imageFile.parent_path(), pictureFolder(dir.path()));
    // The file is readable and writable by the owner only, and its folder is owner-only too.
    EXPECT_EQ(fs::status(item.imageFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(item.imageFile.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(clipboard->imageBytes(item), TrayStorage::png(red)) << "the bytes as copied";
    EXPECT_EQ(item.thumbnail.size(), QSize(66, 66));

    // A repeat of the newest picture writes nothing.
    copy(pngData(red));
    // A repeat of the newest picture adds no file, so the folder still holds one.
    EXPECT_EQ(filesIn(pictureFolder(dir.path())).size(), 1u);

    // Each way out of the history takes the file along: removal, and being
    // pushed out by newer items.
    clipboard->remove(item);
    // remove deletes the picture's file along with the item.
    EXPECT_FALSE(fs::exists(item.imageFile));
    // limit + 5 pictures with distinct red values; as older ones are pushed out, the folder keeps
    // exactly limit files.
    for (int i = 0; i < ClipboardState::limit + 5; ++i)
        copy(pngData(picture(4, 4, QColor(i, 0, 0))));
    EXPECT_EQ(filesIn(pictureFolder(dir.path())).size(), std::size_t(ClipboardState::limit));
    // One text pushes out the oldest picture, leaving limit - 1 files.
    copy(textData(QStringLiteral("words")));
    EXPECT_EQ(filesIn(pictureFolder(dir.path())).size(), std::size_t(ClipboardState::limit - 1));
    // The oldest remaining picture is now last, so the next text must take its file along.
    const fs::path oldest = clipboard->items().last().imageFile;
    EXPECT_TRUE(fs::exists(oldest));
    copy(textData(QStringLiteral("more words")));
    EXPECT_FALSE(fs::exists(oldest));

    // The history ends with the app: so do its pictures.
    clipboard.reset();
    EXPECT_FALSE(fs::exists(pictureFolder(dir.path())));
}

TEST_F(Clipboard, PicturesOfProcessesThatEndedAreRemovedAtStart)
{
    const fs::path runtime = dir.path() / "run" / "Corvel";
    // Past the largest process id the system hands out: no such process runs.
    const fs::path gone = runtime / ClipboardImages::folderName(4194305);
    const fs::path goneWithOther = runtime / ClipboardImages::folderName(4194306);
    // Process 1 always runs on Linux, so its folder counts as alive.
    const fs::path alive = runtime / ClipboardImages::folderName(1);
    // One UUID-named .png is shared by all three folders, so only the folder's process decides
    // whether it goes.
    const std::string picture = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".png";
    for (const fs::path& folder : {gone, goneWithOther, alive}) {
        fs::create_directories(folder);
        std::ofstream(folder / picture) << "png";
    }
    std::ofstream(goneWithOther / "notes.txt") << "not ours";
    // A loose file directly under Corvel, outside any process folder, must be left alone.
    std::ofstream(runtime / "Quelby-clipboard-x.png") << "not ours either";

    // The sweep of ended processes' folders happens when the state is built.
    make();
    EXPECT_FALSE(fs::exists(gone)) << "a folder of ours, of a process that ended";
    EXPECT_FALSE(fs::exists(goneWithOther / picture));
    EXPECT_TRUE(fs::exists(goneWithOther / "notes.txt")) << "a file we did not make stays";
    EXPECT_TRUE(fs::exists(alive / picture)) << "a running process's pictures stay";
    EXPECT_TRUE(fs::exists(runtime / "Quelby-clipboard-x.png"));
}

TEST_F(Clipboard, WithoutAUsableRuntimeFolderPicturesStayInMemory)
{
    // The session's runtime folder is no folder at all (the app's own in it
    // would be moved aside and made again).
    std::ofstream(dir.path() / "run") << "in the way";
    make();
    const QImage blue = picture(20, 10, Qt::blue);
    copy(pngData(blue));
    ASSERT_EQ(clipboard->items().size(), 1);
    const ClipboardState::Item item = clipboard->items().first();
    // With no usable folder there is no file path, and the bytes stay with the item.
    EXPECT_TRUE(item.imageFile.empty());
    EXPECT_EQ(clipboard->imageBytes(item), TrayStorage::png(blue)) << "nothing lost";
    // save still writes one file, from the bytes in memory.
    EXPECT_EQ(clipboard->save(item, dir.path() / "Saved"), 1);
}

TEST(ClipboardFileList, ReadsBothForms)
{
    // uri-list form: comment lines are skipped, CRLF endings handled, %20 decoded into a local
    // path, and non-file URLs dropped.
    EXPECT_EQ(ClipboardState::fileList("# comment\r\nfile:///a%20b\r\nhttp://x/\r\n", ""),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a b"))});
    // The second argument is the gnome-copied-files form: a verb line, then URLs.
    EXPECT_EQ(ClipboardState::fileList("", "copy\nfile:///c\nfile:///d"),
              (QList<QUrl>{QUrl(QStringLiteral("file:///c")), QUrl(QStringLiteral("file:///d"))}));
    // A list with only one line yields nothing, because that line is taken as the verb.
    EXPECT_TRUE(ClipboardState::fileList("", "file:///only-a-verb-line").isEmpty());
}

} // namespace
