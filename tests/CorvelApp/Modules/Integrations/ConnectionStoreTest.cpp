// The sealed store of connections on real files: the file layout, its
// permissions, damaged and foreign files, and a key that cannot be had.
#include "Modules/Integrations/ConnectionStore.h"
#include "Base/QueuedWrites.h"

#include "TempDir.h"

#include <CorvelCore/AtomicFile.h>

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace std::chrono;

namespace {

SecretVault::SymmetricKey keyOf(std::uint8_t fill)
{
    // Filling every byte with the same value gives a distinct key for each fill, so fixed(1) and
    // fixed(2) cannot open each other's files.
    SecretVault::SymmetricKey key;
    key.fill(fill);
    return key;
}

ConnectionStore::KeyProvider fixed(std::uint8_t fill)
{
    // The provider returns the same key every time it is called.
    return [fill] { return std::optional(keyOf(fill)); };
}

Connection github()
{
    Connection c;
    c.id = QStringLiteral("4C8F0C61-0E4B-4B1B-9E62-3D0C2A1F7B10");
    c.app = QStringLiteral("github");
    c.alias = QStringLiteral("@octo");
    c.auth = QStringLiteral("token");
    c.token = QStringLiteral("ghp_secret");
    c.account = QStringLiteral("@octo");
    // This createdAt is checked in its written text form by RoundTripLayoutAndPermissions.
    c.createdAt = system_clock::time_point(seconds(1'750'000'000));
    return c;
}

Connection gmail()
{
    // This record starts from github(), including its token, and also sets the refresh token,
    // expiry, last use, scopes, access and needsReconnect.
    Connection c = github();
    c.id = QStringLiteral("second");
    c.app = QStringLiteral("gmail");
    c.auth = QStringLiteral("google");
    c.refreshToken = QStringLiteral("1//refresh");
    c.expiresAt = system_clock::time_point(seconds(1'750'003'600));
    c.lastUsedAt = system_clock::time_point(seconds(1'750'000'100));
    c.scopes = QStringList{QStringLiteral("https://www.googleapis.com/auth/gmail.readonly")};
    c.access = QStringLiteral("read");
    c.needsReconnect = true;
    return c;
}

QByteArray bytes(const std::filesystem::path& file)
{
    QueuedWrites::waitForAll(); // the writes are made off the GUI thread
    QFile f(QString::fromStdString(file.string()));
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const std::filesystem::path& file, const QByteArray& data)
{
    std::filesystem::create_directories(file.parent_path());
    // The bytes are written as given, with no sealing, and any missing parent folders are created
    // first.
    std::ofstream(file, std::ios::binary).write(data.constData(), data.size());
}

mode_t modeOf(const std::filesystem::path& file)
{
    QueuedWrites::waitForAll(); // the writes are made off the GUI thread
    struct stat st {};
    ::stat(file.c_str(), &st);
    // Only the permission bits are kept, so the result compares directly against 0600.
    return st.st_mode & 0777;
}

// A file sealed under `key` holding this plaintext.
QByteArray sealedText(const QByteArray& plain, std::uint8_t key)
{
    // Seals arbitrary plaintext directly with SecretVault, bypassing ConnectionStore::seal, so
    // tests can plant records and layouts the store's own writer never produces.
    return *SecretVault::seal(plain, keyOf(key));
}

} // namespace

TEST(ConnectionStore, RoundTripLayoutAndPermissions)
{
    corvel::test::TempDir dir;
    const auto file = dir / "Quelby" / "connections.v1";
    // The path lies inside a folder that does not exist yet.
    ConnectionStore store(file, fixed(7));
    EXPECT_TRUE(store.connections().isEmpty());
    EXPECT_FALSE(store.damaged());
    EXPECT_FALSE(store.reconnectNeeded());
    EXPECT_FALSE(std::filesystem::exists(dir / "Quelby")) << "a read makes no folder: most users never connect";

    ASSERT_TRUE(store.persist({github(), gmail()})) << "creates the folder and the file";
    // Only the owner may read and write the file.
    EXPECT_EQ(modeOf(file), 0600u);
    const QByteArray sealed = bytes(file);
    const std::optional<QByteArray> plain = SecretVault::open(sealed, keyOf(7));
    ASSERT_TRUE(plain);
    EXPECT_EQ(sealed.size(), plain->size() + 28) << "nonce, ciphertext, tag";
    EXPECT_FALSE(sealed.contains("ghp_secret"));
    EXPECT_TRUE(plain->contains(R"("createdAt":"2025-06-15T15:06:40Z")")) << plain->toStdString();
    EXPECT_FALSE(plain->contains("\"token\":null"));

    QueuedWrites::waitForAll();
    // A second store on the same file reads the list back in the same order.
    ConnectionStore again(file, fixed(7));
    EXPECT_EQ(again.connections(), (QList<Connection>{github(), gmail()}));
    EXPECT_EQ(again.connections(QStringLiteral("gmail")).size(), 1);
    // Filtering by app is case-sensitive.
    EXPECT_TRUE(again.connections(QStringLiteral("Gmail")).isEmpty());

    ASSERT_TRUE(again.persist(again.connections()));
    // Saving the same list again still changes the bytes.
    EXPECT_NE(bytes(file), sealed) << "a new nonce at every write";

    // A record with every optional field absent keeps them absent.
    Connection bare = github();
    bare.token.reset();
    ASSERT_TRUE(again.persist({bare}));
    EXPECT_FALSE(SecretVault::open(bytes(file), keyOf(7))->contains("\"token\":"));
    EXPECT_EQ(ConnectionStore(file, fixed(7)).connections(), QList<Connection>{bare});
}

TEST(ConnectionStore, RemovingKeepsOrder)
{
    corvel::test::TempDir dir;
    ConnectionStore store(dir / "connections.v1", fixed(1));
    Connection third = github();
    third.id = QStringLiteral("third");
    ASSERT_TRUE(store.persist({github(), gmail(), third}));
    // Removing an id that is not stored reports success and leaves all three records.
    EXPECT_TRUE(store.remove(QStringLiteral("not stored")));
    EXPECT_EQ(store.connections().size(), 3);
    EXPECT_TRUE(store.remove(gmail().id));
    EXPECT_EQ(store.connections(), (QList<Connection>{github(), third}));
}

// A file that reads but does not open here is moved to "connections.v1.old",
// replacing an earlier copy there: one copy is kept, not one more per failure.
TEST(ConnectionStore, FilesThatDoNotOpenAreSetAsideAndKept)
{
    const QByteArray good = *ConnectionStore::seal({github()}, keyOf(1));
    QByteArray tampered = good;
    // Flips the lowest bit of the final byte, so the sealed file no longer opens even though its
    // length is unchanged.
    tampered[tampered.size() - 1] = char(tampered.back() ^ 1);
    struct Row {
        const char* name;
        QByteArray contents;
    };
    // Every row holds bytes that read from disk but do not open as connections. Some are sealed
    // under the wrong key or altered, and some open but hold a record or layout this reader
    // rejects.
    const Row rows[] = {
        {"written under another machine's key", *ConnectionStore::seal({github()}, keyOf(2))},
        {"its last byte changed", tampered},
        {"shorter than a nonce and a tag", good.left(27)},
        {"a record without needsReconnect",
         sealedText(R"([{"id":"a","app":"x","alias":"a","auth":"token","account":"","createdAt":"2025-06-01T00:00:00Z"}])",
                    1)},
        {"a date with fractional seconds",
         sealedText(R"([{"id":"a","app":"x","alias":"a","auth":"token","account":"","createdAt":"2025-06-01T00:00:00.5Z","needsReconnect":false}])",
                    1)},
        {"a newer layout this version cannot read", sealedText(R"({"version":2,"connections":[]})", 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        const auto file = dir / "connections.v1";
        put(file, row.contents);
        // An earlier set-aside file already exists, so the move must replace it.
        put(dir / "connections.v1.old", "an earlier set-aside file");

        ConnectionStore store(file, fixed(1));
        EXPECT_TRUE(store.connections().isEmpty());
        // A set-aside file counts as recovered, not damaged. Instead the store reports that the
        // user must reconnect.
        EXPECT_FALSE(store.damaged());
        EXPECT_TRUE(store.reconnectNeeded());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(store.setAside(), dir / "connections.v1.old");
        EXPECT_EQ(bytes(dir / "connections.v1.old"), row.contents) << "the earlier copy is replaced";
        EXPECT_FALSE(std::filesystem::exists(dir / "connections.v1.old-2"));

        ASSERT_TRUE(store.persist({gmail()})) << "the user connects again";
        // The reconnect flag belongs to this store instance and stays set after a good save.
        EXPECT_TRUE(store.reconnectNeeded()) << "until the next start";
        QueuedWrites::waitForAll();
        ConnectionStore next(file, fixed(1));
        // A fresh store on the now-valid file no longer asks the user to reconnect.
        EXPECT_FALSE(next.reconnectNeeded());
        EXPECT_EQ(next.connections(), QList<Connection>{gmail()});
    }
}

// Nothing is lost when the copy cannot be made: a folder holding the ".old"
// name leaves the file in place and the store locked.
TEST(ConnectionStore, AFileThatCannotBeMovedAsideIsKept)
{
    corvel::test::TempDir dir;
    const auto file = dir / "connections.v1";
    const QByteArray contents = *ConnectionStore::seal({github()}, keyOf(2));
    put(file, contents);
    // A non-empty folder holding the ".old" name makes the move fail, so the store keeps the file
    // and locks itself.
    std::filesystem::create_directories(dir / "connections.v1.old" / "inside");
    ConnectionStore store(file, fixed(1));
    EXPECT_TRUE(store.damaged());
    EXPECT_FALSE(store.reconnectNeeded());
    EXPECT_FALSE(store.setAside());
    EXPECT_EQ(bytes(file), contents);
}

TEST(ConnectionStore, LockedWhenTheFileOrTheKeyCannotBeHad)
{
    corvel::test::TempDir dir;
    const auto file = dir / "connections.v1";
    ConnectionStore writer(file, fixed(3));
    ASSERT_TRUE(writer.persist({github()}));
    const QByteArray before = bytes(file);

    // No key (a vault that cannot make its key material): locked, file untouched.
    ConnectionStore noKey(file, [] { return std::optional<SecretVault::SymmetricKey>(); });
    // Without a key the store is locked: the list is empty and both remove and persist fail.
    EXPECT_TRUE(noKey.damaged());
    EXPECT_TRUE(noKey.connections().isEmpty());
    EXPECT_FALSE(noKey.remove(github().id));
    EXPECT_FALSE(noKey.persist({gmail()}));
    EXPECT_EQ(bytes(file), before);

}

TEST(ConnectionStore, AnUnreadableFileLocksTheStore)
{
    corvel::test::TempDir dir;
    const auto file = dir / "connections.v1";
    ConnectionStore writer(file, fixed(3));
    ASSERT_TRUE(writer.persist({github()}));
    const QByteArray before = bytes(file);
    ::chmod(file.c_str(), 0);
    // If the file is still readable with no permissions, as it is for root, the test restores the
    // mode and skips.
    if (::access(file.c_str(), R_OK) == 0) {
        ::chmod(file.c_str(), 0600);
        GTEST_SKIP() << "running as root, which reads any file";
    }
    ConnectionStore unreadable(file, fixed(3));
    EXPECT_TRUE(unreadable.damaged());
    // An unreadable file is left in place and not moved to ".old".
    EXPECT_FALSE(unreadable.reconnectNeeded()) << "kept where it is, not set aside";
    EXPECT_FALSE(unreadable.remove(github().id));
    EXPECT_FALSE(std::filesystem::exists(dir / "connections.v1.old"));
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(bytes(file), before);
}

// Another program's file put in the place of the one written: the first
// save is refused and holds the store; later changes are refused at once,
// without the writer, and the damaged flag stays the load's report.
TEST(ConnectionStore, AFileThatTookTheWrittenOnesPlaceHoldsTheStore)
{
    corvel::test::TempDir dir;
    const auto file = dir / "connections.v1";
    ConnectionStore store(file, fixed(3));
    ASSERT_TRUE(store.persist({github()}));
    store.flush();
    // An empty result from lastSave means the flushed save succeeded.
    ASSERT_FALSE(store.lastSave().result());
    const QByteArray theirs = sealedText(R"([])", 3);
    // AtomicFile::write returns no error on success, and here it replaces the store's file with
    // different bytes.
    ASSERT_FALSE(corvel::AtomicFile::write(file, std::string_view(theirs.constData(), std::size_t(theirs.size())),
                                           0600)); // another file, other bytes

    // persist only queues the save, so the replaced file is found only when the queued write runs.
    ASSERT_TRUE(store.persist({github(), gmail()})) << "not known to be held until the writer looks";
    store.flush();
    // The write notices the file changed since it was read and refuses to overwrite it, and the
    // store then holds at that error.
    EXPECT_EQ(store.lastSave().result(), corvel::FileError::changedSinceRead);
    EXPECT_EQ(store.held(), corvel::FileError::changedSinceRead);
    EXPECT_FALSE(store.damaged());

    // Once held, persist and remove fail at once, and the list stays at the refused save's
    // contents.
    EXPECT_FALSE(store.persist({gmail()})) << "no save asked for once held";
    EXPECT_FALSE(store.remove(github().id));
    EXPECT_EQ(store.connections(), (QList<Connection>{github(), gmail()})) << "the list of the refused save";
    // The other program's bytes are left untouched.
    EXPECT_EQ(bytes(file), theirs);
}

TEST(ConnectionStore, AVaultThatCannotMakeItsKeyWritesNothing)
{
    corvel::test::TempDir dir;
    // Without a machine identity the vault needs a device key of its own, and
    // its folder a link to a disk not mounted keeps it from making one (for any user).
    const auto vaultFolder = dir / "vault";
    // The link points into a folder that does not exist, so nothing can be created through it.
    std::filesystem::create_directory_symlink(dir / "disk" / "vault", vaultFolder);
    const SecretVault vault(vaultFolder, std::nullopt, 1000);
    // Each call for a key goes to the vault, which fails here.
    ConnectionStore store(dir / "Quelby" / "connections.v1", [vault] { return vault.key("connections"); });
    EXPECT_FALSE(store.damaged()) << "no file yet";
    // Without a key, persist fails before any folder or file is made.
    EXPECT_FALSE(store.persist({github()}));
    EXPECT_TRUE(store.connections().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Quelby" / "connections.v1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "disk")) << "nothing made where the link leads";
}

TEST(ConnectionStore, DatesReadOnlyInTheirOneForm)
{
    EXPECT_EQ(Connection::parseDate(QStringLiteral("2025-06-15T15:06:40Z")),
              system_clock::time_point(seconds(1'750'000'000)));
    // Only whole seconds with a "Z" suffix and a "T" separator are accepted. Fractional seconds, a
    // numeric offset, an impossible day, a space separator and empty text all give nothing.
    for (const char* text : {"2025-06-15T15:06:40.000Z", "2025-06-15T15:06:40+00:00", "2025-02-30T00:00:00Z",
                             "2025-06-15 15:06:40Z", ""})
        EXPECT_EQ(Connection::parseDate(QString::fromLatin1(text)), std::nullopt) << text;
}
