// The Tray on real files in a temporary folder: the shelf's list and what it
// deletes, the image storage's names and modes, copies and moves that never
// replace a file, the destination folders and the temporary-file rule.
#include "Base/Defaults.h"
#include "Modules/Shelf/FolderDestinations.h"
#include "Modules/Shelf/ShelfState.h"
#include "Modules/Shelf/TrayStorage.h"

#include "TempDir.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/Calendar.h>

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Built once per process and shared by every test that names images.
const corvel::Calendar& lisbon()
{
    static const corvel::Calendar calendar = *corvel::Calendar::make("Europe/Lisbon", "en_GB");
    return calendar;
}

// 5 March 2025, 14:07:09 in Lisbon (UTC+0 in winter).
const corvel::SysTime march5 = sys_days{year{2025} / 3 / 5} + hours{14} + minutes{7} + seconds{9};

// Creates the parent folders first, then writes the text, replacing any earlier content.
void touch(const fs::path& path, const std::string& text = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Reads the whole file through AtomicFile into a string, for comparing contents.
std::string read(const fs::path& path)
{
    std::string bytes;
    corvel::AtomicFile::read(path, bytes);
    return bytes;
}

// Keeps only the permission bits, so 0600 compares directly. A path that cannot be stat'ed gives
// 0.
unsigned mode(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

QUrl url(const fs::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// A 4×3 red image encoded by TrayStorage itself, as a small valid PNG to keep.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return TrayStorage::png(image);
}

class Shelf : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    fs::path support = dir.path() / "support";
    fs::path tray = support / "Tray";
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::vector<SoundKit::Cue> cues;

    // With no sender given, the setup gets an empty QString. send defaults to an empty function.
    std::unique_ptr<ShelfState> make(std::optional<QString> sender = std::nullopt,
                                     std::function<bool(const QString&, const QStringList&)> send = {})
    {
        ShelfState::Setup setup;
        setup.defaults = defaults.get();
        setup.supportDirectory = support;
        setup.cue = [this](SoundKit::Cue cue) { cues.push_back(cue); };
        setup.clock = [] { return march5; };
        setup.sender = sender ? sender : std::optional<QString>(QString());
        setup.send = std::move(send);
        auto shelf = std::make_unique<ShelfState>(setup);
        return shelf;
    }
    // Reads the persisted shelf.files list, or an empty list when the key is absent.
    QStringList stored() const
    {
        return defaults->stringList(QStringLiteral("shelf.files")).value_or(QStringList());
    }
};

TEST(TrayStorage, NamesAndNumbering)
{
    // The name comes from the clock's time in the calendar's zone: 14:07:09 on 5 March gives "at
    // 14.07.09".
    EXPECT_EQ(TrayStorage::imageName(march5, lisbon()), "Image 2025-03-05 at 14.07.09.png");
    // n = 1 keeps the name unchanged. Otherwise the number goes before the last extension only, so
    // "archive.tar.gz" with 2 becomes "archive.tar 2.gz".
    const std::tuple<const char*, int, const char*> rows[] = {
        {"Report.pdf", 1, "Report.pdf"},
        {"Report.pdf", 3, "Report 3.pdf"},
        {"Notes", 2, "Notes 2"},
        {"archive.tar.gz", 2, "archive.tar 2.gz"},
    };
    for (const auto& [name, n, expected] : rows)
        EXPECT_EQ(TrayStorage::numberedName(name, n), expected) << name << " " << n;
}

TEST(TrayStorage, StoredMeansBelowTheTrayFolder)
{
    const fs::path tray = "/home/u/.local/share/Corvel/Tray";
    // Only paths strictly below the folder count, after ".." is resolved. "Tray/../Tray/c" is
    // inside, "Tray/../e" is outside, and "Tray2" only shares a prefix.
    EXPECT_FALSE(TrayStorage::isStored(tray, tray)) << "the folder itself";
    EXPECT_FALSE(TrayStorage::isStored("/home/u/.local/share/Corvel/Tray/", tray));
    EXPECT_TRUE(TrayStorage::isStored(tray / "a.png", tray));
    EXPECT_TRUE(TrayStorage::isStored(tray / "sub" / "b.txt", tray));
    EXPECT_TRUE(TrayStorage::isStored("/home/u/.local/share/Corvel/Tray/../Tray/c", tray));
    EXPECT_FALSE(TrayStorage::isStored("/home/u/.local/share/Corvel/Tray2/d", tray));
    EXPECT_FALSE(TrayStorage::isStored("/home/u/.local/share/Corvel/Tray/../e", tray));
}

TEST_F(Shelf, KeptImagesAreDatedPrivateFilesThatNeverReplaceEachOther)
{
    auto shelf = make();
    const std::optional<QUrl> first = shelf->keep(pngBytes());
    const std::optional<QUrl> second = shelf->keep(pngBytes());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->toLocalFile().toStdString(), (tray / "Image 2025-03-05 at 14.07.09.png").string());
    // Both keeps happen at the same clock time, so the second name collides and is numbered " 2"
    // instead of replacing the first.
    EXPECT_EQ(second->toLocalFile().toStdString(), (tray / "Image 2025-03-05 at 14.07.09 2.png").string());
    // The Tray folder is private to its owner (0700), and kept files get 0600.
    EXPECT_EQ(mode(tray), 0700u);
    EXPECT_EQ(mode(tray / "Image 2025-03-05 at 14.07.09.png"), 0600u);
    EXPECT_FALSE(QImage(first->toLocalFile()).isNull()) << "a PNG that reads back";
    EXPECT_EQ(shelf->files(), (QList<QUrl>{*first, *second}));
    // Each successful keep plays one "on" cue.
    EXPECT_EQ(cues, (std::vector{SoundKit::Cue::on, SoundKit::Cue::on}));

    // Empty bytes and a null image write nothing, and the count stays at 2.
    EXPECT_FALSE(shelf->keep(QByteArray())) << "nothing to write";
    EXPECT_FALSE(shelf->keep(QImage()));
    EXPECT_EQ(shelf->count(), 2);
}

TEST_F(Shelf, ImagesSavedToAUsersFolderAreReadable)
{
    const std::optional<fs::path> saved =
        TrayStorage::saveImage(pngBytes(), dir.path() / "Pictures", march5, lisbon(), false);
    ASSERT_TRUE(saved);
    // Saved outside the Tray, the image gets 0644 rather than the Tray's 0600.
    EXPECT_EQ(mode(*saved), 0644u);
}

TEST_F(Shelf, AddKeepsOrderSkipsKnownFilesAndSavesOnce)
{
    auto shelf = make();
    const fs::path a = dir.path() / "Desktop" / "a.txt";
    const fs::path b = dir.path() / "Desktop" / "b.txt";
    touch(a);
    touch(b);
    QSignalSpy changed(shelf.get(), &ShelfState::filesChanged);
    shelf->add({url(a), url(b)});
    EXPECT_EQ(shelf->files(), (QList<QUrl>{url(a), url(b)}));
    EXPECT_EQ(stored(), (QStringList{url(a).toLocalFile(), url(b).toLocalFile()}));
    // Adding two files at once plays one cue and sends one change signal.
    EXPECT_EQ(cues.size(), 1u);
    EXPECT_EQ(changed.count(), 1);

    // The first URL is already on the shelf and the second is not a local file, so nothing
    // changes: no cue and no signal.
    shelf->add({url(a), QUrl(QStringLiteral("https://example.org/x"))});
    EXPECT_EQ(shelf->count(), 2) << "known files and non-files add nothing";
    EXPECT_EQ(cues.size(), 1u);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Shelf, RemoveAndClearDeleteOnlyTrayFiles)
{
    auto shelf = make();
    const fs::path mine = dir.path() / "Desktop" / "mine.txt";
    touch(mine);
    const QUrl kept = *shelf->keep(pngBytes());
    shelf->add({url(mine)});

    // Not on the shelf, but in the Tray folder: deleted all the same.
    const fs::path stray = tray / "stray.txt";
    touch(stray);
    // A path inside the Tray is deleted even though it was never on the shelf.
    shelf->remove(url(stray));
    EXPECT_FALSE(fs::exists(stray));

    cues.clear();
    shelf->clear();
    EXPECT_FALSE(fs::exists(kept.toLocalFile().toStdString()));
    EXPECT_TRUE(fs::exists(mine)) << "the user's own file is never touched";
    EXPECT_TRUE(shelf->files().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
    // Clearing deletes the kept Tray file, leaves the user's file in place and plays a single
    // "off" cue.
    EXPECT_EQ(cues, std::vector{SoundKit::Cue::off});

    shelf->add({url(mine)});
    // Removing a file from outside the Tray takes it off the shelf only.
    shelf->remove(url(mine));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(shelf->files().isEmpty());
}

TEST_F(Shelf, VanishedFilesAreNotShownAtLaunch)
{
    const fs::path gone = dir.path() / "gone.txt";
    const fs::path here = dir.path() / "here.txt";
    touch(here);
    // The stored list holds a missing file before the shelf starts. It is hidden from files() but
    // stays stored until the next change writes the list.
    defaults->setStringList(QStringLiteral("shelf.files"),
                            {QString::fromStdString(gone.string()), QString::fromStdString(here.string())});
    auto shelf = make();
    EXPECT_EQ(shelf->files(), QList<QUrl>{url(here)});
    EXPECT_EQ(stored().size(), 2) << "the stored list waits for the next change";
}

TEST_F(Shelf, KeepCopiesPutsNumberedCopiesOnTheShelf)
{
    auto shelf = make();
    const fs::path original = dir.path() / "Downloads" / "notes";
    touch(original, "hello");
    // The Tray already holds "notes", so the copy is numbered "notes 2" and the older file keeps
    // its content.
    touch(tray / "notes", "older");
    const QList<QUrl> copies = shelf->keepCopies({url(original)});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].toLocalFile().toStdString(), (tray / "notes 2").string());
    EXPECT_EQ(read(tray / "notes"), "older");
    EXPECT_EQ(read(tray / "notes 2"), "hello");
    EXPECT_TRUE(fs::exists(original));
    EXPECT_EQ(shelf->files(), copies);
}

TEST_F(Shelf, SendingGoesToTheNearbySenderWhenThereIsOne)
{
    QStringList sent;
    auto shelf = make(QStringLiteral("/usr/bin/bluetooth-sendto"),
                      [&](const QString& program, const QStringList& files) {
                          // Records the program followed by the files, so the check sees exactly
                          // what would be launched.
                          sent = QStringList{program} + files;
                          return true;
                      });
    EXPECT_TRUE(shelf->canSend());
    // An empty shelf sends nothing, even with a sender present.
    EXPECT_FALSE(shelf->send()) << "nothing to send";
    const fs::path a = dir.path() / "a.txt";
    touch(a);
    shelf->add({url(a)});
    EXPECT_TRUE(shelf->send());
    EXPECT_EQ(sent, (QStringList{QStringLiteral("/usr/bin/bluetooth-sendto"), url(a).toLocalFile()}));

    // An empty sender path makes canSend false and send() refuse.
    auto none = make(QString());
    none->add({url(a)});
    EXPECT_FALSE(none->canSend()) << "no Bluetooth sender on this desktop: the button is hidden";
    EXPECT_FALSE(none->send());
}

TEST_F(Shelf, RelocateKeepsTheEntryInPlace)
{
    auto shelf = make();
    const fs::path a = dir.path() / "a", b = dir.path() / "b", c = dir.path() / "c";
    for (const fs::path& p : {a, b, c})
        touch(p);
    shelf->add({url(a), url(b)});
    // The new URL takes the old entry's position, both in the list and in the stored setting.
    shelf->relocate(url(a), url(c));
    EXPECT_EQ(shelf->files(), (QList<QUrl>{url(c), url(b)}));
    EXPECT_EQ(stored().first(), url(c).toLocalFile());
}

TEST(TrayPlace, CopiesAndMovesNeverReplace)
{
    corvel::test::TempDir dir;
    const fs::path target = dir.path() / "Desktop";
    touch(target / "Report.pdf", "one");
    touch(target / "Report 2.pdf", "two");
    const fs::path dropped = dir.path() / "in" / "Report.pdf";
    touch(dropped, "three");

    std::error_code error;
    // The third argument chooses move over copy. A failure is reported through error.
    const std::optional<fs::path> copied = TrayStorage::place(dropped, target, false, &error);
    ASSERT_TRUE(copied) << error.message();
    // "Report.pdf" and "Report 2.pdf" are taken, so the copy becomes "Report 3.pdf". The move that
    // follows finds 3 taken too and gets 4.
    EXPECT_EQ(copied->filename(), "Report 3.pdf");
    EXPECT_EQ(read(*copied), "three");
    EXPECT_TRUE(fs::exists(dropped)) << "a copy leaves the original";
    EXPECT_EQ(read(target / "Report.pdf"), "one");

    const std::optional<fs::path> moved = TrayStorage::place(dropped, target, true, &error);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->filename(), "Report 4.pdf");
    EXPECT_FALSE(fs::exists(dropped)) << "a move takes it away";

    // A folder is copied with what it holds.
    touch(dir.path() / "in" / "album" / "1.jpg", "jpg");
    touch(target / "album" / "old.txt");
    const std::optional<fs::path> folder =
        TrayStorage::place(dir.path() / "in" / "album", target, false, &error);
    ASSERT_TRUE(folder) << error.message();
    // "album" exists at the target, so the folder lands as "album 2" with its files.
    EXPECT_EQ(folder->filename(), "album 2");
    EXPECT_EQ(read(*folder / "1.jpg"), "jpg");

    // No partial copies are left behind.
    for (const auto& entry : fs::directory_iterator(target))
        EXPECT_NE(entry.path().filename().string().rfind(".quelby-partial", 0), 0u) << entry.path();
}

TEST(TrayPlace, FailuresLeaveEverythingAsItWas)
{
    corvel::test::TempDir dir;
    std::error_code error;
    // A missing source gives no_such_file_or_directory.
    EXPECT_FALSE(TrayStorage::place(dir.path() / "missing.txt", dir.path() / "out", false, &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    // A destination folder that disappeared and cannot be made again.
    const fs::path blocked = dir.path() / "file-not-folder";
    touch(blocked);
    touch(dir.path() / "a.txt");
    // The destination lies below a regular file, so it cannot be created. The source stays where
    // it was.
    EXPECT_FALSE(TrayStorage::place(dir.path() / "a.txt", blocked / "sub", false, &error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(fs::exists(dir.path() / "a.txt"));

    // A folder that vanished is made again.
    const fs::path vanished = dir.path() / "Gone";
    EXPECT_TRUE(TrayStorage::place(dir.path() / "a.txt", vanished, false, &error));

    // A FIFO is refused rather than read forever.
    const fs::path fifo = dir.path() / "pipe";
    // A FIFO at the source must be refused with operation_not_supported instead of being read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TrayStorage::place(fifo, dir.path() / "out", false, &error));
    EXPECT_EQ(error, std::errc::operation_not_supported);
}

class Destinations : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    fs::path home = dir.path() / "home";
    // The user-dirs file sits under the temporary home, so the test can write its own XDG entries.
    fs::path userDirs = home / ".config" / "user-dirs.dirs";
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};

    QStringList names(const FolderDestinations& d) const
    {
        QStringList list;
        for (const FolderDestination& f : d.folders())
            list.append(f.name);
        return list;
    }
    QStringList list(const char* key) const
    {
        return defaults->stringList(QString::fromLatin1(key)).value_or(QStringList());
    }
};

TEST_F(Destinations, StandardFoldersFollowXdgUserDirs)
{
    for (const char* name : {"Desktop", "Documents", "Downloads", "Bilder", "Videos"})
        fs::create_directories(home / name);
    // Music points at the home folder itself and Templates at a folder that does not exist, and
    // neither is expected. Documents, Downloads and Videos have no line here yet still appear, as
    // their folders exist under home.
    touch(userDirs, "# written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                    "XDG_MUSIC_DIR=\"$HOME/\"\n"
                    "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
    FolderDestinations destinations(*defaults, home, userDirs);
    // Music points at the home folder (unused) and there is no cloud drive.
    EXPECT_EQ(names(destinations), (QStringList{"Desktop", "Documents", "Downloads", "Bilder", "Videos"}));
    EXPECT_EQ(destinations.entries().size(), 5);
    // The fourth entry's path is the Pictures folder renamed through XDG, home/Bilder.
    EXPECT_EQ(destinations.entries().at(3).toMap().value(QStringLiteral("path")).toString().toStdString(),
              (home / "Bilder").string());
}

TEST_F(Destinations, PinnedAndRecentFoldersFollowInOrderOnce)
{
    fs::create_directories(home / "Desktop");
    const fs::path a = dir.path() / "A", b = dir.path() / "B", c = dir.path() / "C", d = dir.path() / "D";
    for (const fs::path& p : {a, b, c, d})
        fs::create_directories(p);
    FolderDestinations destinations(*defaults, home, userDirs);
    QSignalSpy changed(&destinations, &FolderDestinations::foldersChanged);

    // Desktop is already a standard destination. Pinning it stores it but does not list it twice.
    destinations.pin(url(home / "Desktop"));
    EXPECT_EQ(list("tray.folders").size(), 1) << "stored";
    EXPECT_EQ(names(destinations), QStringList{"Desktop"}) << "but shown once";
    destinations.pin(url(a));
    destinations.pin(url(a));
    EXPECT_EQ(list("tray.folders").size(), 2) << "pinned once";

    for (const fs::path& p : {a, b, c, d})
        destinations.used(url(p));
    EXPECT_EQ(list("tray.recentFolders"),
              (QStringList{url(d).toLocalFile(), url(c).toLocalFile(), url(b).toLocalFile()}));
    destinations.used(url(b));
    EXPECT_EQ(list("tray.recentFolders"),
              (QStringList{url(b).toLocalFile(), url(d).toLocalFile(), url(c).toLocalFile()}));
    // A recent folder that is also pinned shows in its pinned place.
    EXPECT_EQ(names(destinations), (QStringList{"Desktop", "A", "B", "D", "C"}));
    EXPECT_GE(changed.count(), 3);

    // A folder that went is skipped at the next rebuild and stays stored.
    fs::remove_all(d);
    // After d is deleted, a reload drops it from the list shown but keeps it among the three
    // stored recent folders.
    destinations.reload();
    EXPECT_EQ(names(destinations), (QStringList{"Desktop", "A", "B", "C"}));
    EXPECT_EQ(list("tray.recentFolders").size(), 3);
}

TEST(FolderTransferRule, TemporaryFiles)
{
    // The three places are the temporary folder, a per-user runtime folder and the Tray.
    const FolderTransfer::Places places{"/tmp", "/run/user/1000/Corvel", "/home/u/.local/share/Corvel/Tray"};
    // A path below any place counts, and so does one inside a ".TemporaryItems" folder anywhere.
    // "/tmpfiles" only shares a prefix, and the Tray folder itself is not below it.
    const std::pair<const char*, bool> rows[] = {
        {"/tmp/drop/a.png", true},
        {"/run/user/1000/Corvel/Quelby-drop/Image.png", true},
        {"/home/u/.local/share/Corvel/Tray/kept.png", true},
        {"/media/x/.TemporaryItems/TemporaryItems/b.txt", true},
        {"/home/u/Desktop/c.txt", false},
        {"/tmpfiles/c.txt", false},
        {"/home/u/.local/share/Corvel/Tray", false},
    };
    for (const auto& [path, temporary] : rows)
        EXPECT_EQ(FolderTransfer::isTemporary(path, places), temporary) << path;
}

} // namespace
