/*
 * Tests the vault that seals strings into per-name files in a folder. Each file's key is derived
 * from a machine identity, or a generated `device.key` when there is none, together with a user
 * number and a purpose string. Reference keys computed outside the code pin the derivation.
 * Single-byte changes and truncation must make reads fail. Unsafe names, FIFOs, device links and
 * oversized files must be neither read nor replaced. The tests also check that folder and file
 * modes end up 0700 and 0600, and that the machine-id file is parsed strictly.
 */
#include "Base/SecretVault.h"
#include "FifoWatchdog.h"
#include "TempDir.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Thirty-two lowercase hex digits, the form `machineID` accepts in the last test.
const std::string machine = "0123456789abcdef0123456789abcdef";

// HKDF-SHA256 worked out independently (Python's hmac module) for the inputs the tests use.
const char* const accountKeyOfMachine = "d55bee78f10571f52d63284b0130eb80004d877d6914c38175e6ad3ab8210064";
// Reference key for the device key `bytes0to31` with purpose "connections".
const char* const connectionsKeyOfDeviceKey0to31 =
    "ba53e6bb48d949f8a3b08750b008dadbd6d26f23a8b67d65c78145e8357f691b";

// Renders a key as lowercase hex so it can be compared with the reference constants.
std::string hex(const SecretVault::SymmetricKey& key)
{
    return QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()))
        .toHex()
        .toStdString();
}

// The key starts zeroed, so hex shorter than the key leaves its tail at zero.
SecretVault::SymmetricKey keyFromHex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    SecretVault::SymmetricKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

QByteArray bytesIn(const fs::path& path)
{
    return QByteArray::fromStdString(corvel::test::read(path));
}

void putBytes(const fs::path& path, const QByteArray& bytes)
{
    corvel::test::write(path, bytes.toStdString());
}

// Masking with 07777 drops the file-type bits and keeps the permission bits plus setuid, setgid
// and sticky. A failed stat is recorded as a test failure.
unsigned modeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A set, so comparisons ignore directory iteration order.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A valid-length device key with known contents: bytes 0 through 31.
QByteArray bytes0to31()
{
    QByteArray bytes;
    for (char i = 0; i < 32; ++i)
        bytes.append(i);
    return bytes;
}

} // namespace

TEST(SecretVault, RoundTripWithMachineIdentity)
{
    corvel::test::TempDir dir;
    const fs::path folder = dir / "support" / "vault";
    // The last argument separates users; the same folder opened with 1001 cannot read these files.
    const SecretVault vault(folder, machine, 1000);
    // Non-ASCII text checks the UTF-8 round trip; é takes two bytes and the CJK character three.
    const QString token = QStringLiteral("refresh-token \u00e9/\u4e2d");

    ASSERT_TRUE(vault.write("account.v1", token, "account"));
    EXPECT_EQ(vault.read("account.v1", "account"), token);

    const QByteArray box = bytesIn(folder / "account.v1");
    // Fixed overhead of 28 bytes; for example "secret" (6 bytes) gives a 34-byte file.
    EXPECT_EQ(box.size(), token.toUtf8().size() + 28);
    EXPECT_FALSE(box.contains(token.toUtf8()));
    EXPECT_EQ(modeOf(folder / "account.v1"), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    // With a machine identity given, no `device.key` is created.
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"account.v1"}); // no device.key with a machine identity

    // The file is nonce, ciphertext and tag under the HKDF key of the documented inputs.
    ASSERT_TRUE(vault.key("account"));
    EXPECT_EQ(hex(*vault.key("account")), accountKeyOfMachine);
    // The static `open` decrypts with a raw key and needs no vault, which confirms the file format
    // on its own.
    EXPECT_EQ(SecretVault::open(box, keyFromHex(accountKeyOfMachine)), token.toUtf8());

    ASSERT_TRUE(vault.write("account.v1", token, "account"));
    // Sealing the same text again must give different bytes.
    EXPECT_NE(bytesIn(folder / "account.v1"), box) << "every seal takes a fresh nonce";

    ASSERT_TRUE(vault.write("account-profile.v1", QString(), "account"));
    // An empty string still gives a 28-byte file, and it reads back as an empty QString rather
    // than `nullopt`.
    EXPECT_EQ(bytesIn(folder / "account-profile.v1").size(), 28);
    EXPECT_EQ(vault.read("account-profile.v1", "account"), QString());
}

TEST(SecretVault, SealedFileOpensOnlyWhereItWasSealed)
{
    corvel::test::TempDir dir;
    const SecretVault vault(dir.path(), machine, 1000);
    ASSERT_TRUE(vault.write("account.v1", QStringLiteral("secret"), "account"));
    const QByteArray box = bytesIn(dir / "account.v1");

    // Each reader is a vault held by value; "another purpose" reuses a copy of the writing vault.
    struct Case {
        const char* name;
        SecretVault reader;
        const char* purpose;
    };
    // Each case differs from the writer in exactly one input, and every one of them must fail to
    // open the file.
    const Case cases[] = {
        {"another purpose", vault, "connections"},
        {"another user", SecretVault(dir.path(), machine, 1001), "account"},
        {"another machine", SecretVault(dir.path(), "fedcba9876543210fedcba9876543210", 1000), "account"},
        {"no machine identity", SecretVault(dir.path(), std::nullopt, 1000), "account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reader.read("account.v1", c.purpose), std::nullopt);
    }

    // Flips the low bit at the first byte, at byte 12 and at the last byte; each change must make
    // the read fail.
    for (const qsizetype position : {qsizetype(0), qsizetype(12), box.size() - 1}) {
        SCOPED_TRACE(position);
        QByteArray changed = box;
        changed[position] = static_cast<char>(changed[position] ^ 0x01);
        putBytes(dir / "account.v1", changed);
        EXPECT_EQ(vault.read("account.v1", "account"), std::nullopt);
    }
    // 27 bytes, one short of the 28-byte minimum.
    putBytes(dir / "account.v1", box.left(27));
    EXPECT_EQ(vault.read("account.v1", "account"), std::nullopt);
    // Putting the original back and reading it successfully shows the earlier failures came from
    // the changes.
    putBytes(dir / "account.v1", box);
    EXPECT_EQ(vault.read("account.v1", "account"), QStringLiteral("secret"));
}

TEST(SecretVault, MissingNamesDeletionAndUnsafeNames)
{
    corvel::test::TempDir dir;
    const fs::path folder = dir / "vault";
    const SecretVault vault(folder, machine, 1000);

    EXPECT_EQ(vault.read("account.v1", "account"), std::nullopt);
    // Removing a name that does not exist must be harmless.
    vault.remove("account.v1");
    ASSERT_TRUE(vault.write("account.v1", QStringLiteral("s"), "account"));
    vault.remove("account.v1");
    EXPECT_EQ(vault.read("account.v1", "account"), std::nullopt);
    // The folder stays after removal, but it is empty.
    EXPECT_TRUE(namesIn(folder).empty());

    // Empty names, dot names, traversal, a path separator, and the device key's own name are all
    // refused, for both write and read.
    for (const char* name : {"", ".", "..", "../escape", "a/b", "device.key"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(vault.write(name, QStringLiteral("s"), "account"));
        EXPECT_EQ(vault.read(name, "account"), std::nullopt);
    }
    // Nothing was created outside the vault folder.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"vault"});
    EXPECT_TRUE(namesIn(folder).empty());
}

TEST(SecretVault, DeviceKeyStandsInForAMissingMachineIdentity)
{
    corvel::test::TempDir dir;
    const fs::path folder = dir / "vault";
    // Without a machine identity the first write generates a device key.
    const SecretVault vault(folder, std::nullopt, 1000);

    ASSERT_TRUE(vault.write("account.v1", QStringLiteral("secret"), "account"));
    const QByteArray deviceKey = bytesIn(folder / "device.key");
    EXPECT_EQ(deviceKey.size(), 32);
    EXPECT_EQ(modeOf(folder / "device.key"), 0600u);
    EXPECT_EQ(vault.read("account.v1", "account"), QStringLiteral("secret"));
    // Reading must not regenerate the key.
    EXPECT_EQ(bytesIn(folder / "device.key"), deviceKey);
    // The same device key with another user number still fails, so the user enters the derivation.
    EXPECT_EQ(SecretVault(folder, std::nullopt, 1001).read("account.v1", "account"), std::nullopt);

    // The existing vault picks up the replaced file, so the key is not kept from the earlier
    // write.
    putBytes(folder / "device.key", bytes0to31());
    ASSERT_TRUE(vault.key("connections"));
    EXPECT_EQ(hex(*vault.key("connections")), connectionsKeyOfDeviceKey0to31);
}

TEST(SecretVault, DeviceKeyOfAnotherLengthIsReplaced)
{
    // Empty, one byte short and one byte long; each is replaced by a fresh 32-byte key.
    for (const int length : {0, 31, 33}) {
        SCOPED_TRACE(length);
        corvel::test::TempDir dir;
        const QByteArray bad(length, 'k');
        putBytes(dir / "device.key", bad);
        const SecretVault vault(dir.path(), std::nullopt, 1000);

        ASSERT_TRUE(vault.write("account.v1", QStringLiteral("secret"), "account"));
        const QByteArray replaced = bytesIn(dir / "device.key");
        EXPECT_EQ(replaced.size(), 32);
        EXPECT_EQ(modeOf(dir / "device.key"), 0600u);
        EXPECT_EQ(vault.read("account.v1", "account"), QStringLiteral("secret"));
        // The replacement stays stable across a read.
        EXPECT_EQ(bytesIn(dir / "device.key"), replaced);
    }
}

TEST(SecretVault, DeviceKeyThatCannotBeReadIsNeverReplaced)
{
    corvel::test::TempDir dir;
    const SecretVault vault(dir.path(), std::nullopt, 1000);
    {
        SCOPED_TRACE("a folder in its place");
        // A directory at the key's path makes key derivation and writes fail, and the directory is
        // left in place.
        fs::create_directory(dir / "device.key");
        EXPECT_EQ(vault.key("account"), std::nullopt);
        EXPECT_FALSE(vault.write("account.v1", QStringLiteral("secret"), "account"));
        EXPECT_TRUE(fs::is_directory(dir / "device.key"));
        fs::remove(dir / "device.key");
    }
    // Root ignores file permissions, so the unreadable-file case cannot be set up.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    {
        SCOPED_TRACE("no read permission");
        putBytes(dir / "device.key", bytes0to31());
        // An unreadable key gives no key; once permissions are restored, the content is shown to
        // be untouched.
        fs::permissions(dir / "device.key", fs::perms::none);
        EXPECT_EQ(vault.key("account"), std::nullopt);
        fs::permissions(dir / "device.key", fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(bytesIn(dir / "device.key"), bytes0to31());
    }
}

TEST(SecretVault, WhatIsNoFileIsNeitherReadNorReplaced)
{
    // A FIFO, a symlink to /dev/zero, and a regular file of 2 << 20 = 2,097,152 bytes.
    enum class Kind { fifo, devZero, oversized };
    struct Case {
        const char* name;
        const char* file;
        Kind kind;
        bool replaced; // a new secret takes its place
    };
    const Case cases[] = {
        {"a FIFO as the device key", "device.key", Kind::fifo, false},
        {"a link to /dev/zero as the device key", "device.key", Kind::devZero, false},
        {"a FIFO as a sealed file", "account.v1", Kind::fifo, false},
        {"a link to /dev/zero as a sealed file", "account.v1", Kind::devZero, false},
        // A regular file at a sealed name is the vault's own to replace, but not to read whole.
        {"a sealed file far larger than any secret", "account.v1", Kind::oversized, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        ::chmod(dir.path().c_str(), 0700);
        const bool deviceKey = std::string(c.file) == "device.key";
        // With the device key under test there is no machine identity, so every key depends on it.
        const SecretVault vault(dir.path(), deviceKey ? std::nullopt : std::optional(machine), 1000);
        const fs::path path = dir / c.file;
        // `finish()` returning true is treated as the vault having opened the FIFO and waited on
        // it.
        std::optional<corvel::test::FifoWatchdog> watchdog;
        switch (c.kind) {
        case Kind::fifo:
            watchdog.emplace(path);
            ASSERT_TRUE(watchdog->made());
            break;
        case Kind::devZero:
            fs::create_symlink("/dev/zero", path);
            break;
        case Kind::oversized:
            putBytes(path, QByteArray(2 << 20, 's'));
            break;
        }
        // `symlink_status` reports a link as a link and does not follow it to /dev/zero.
        const auto before = fs::symlink_status(path).type();

        if (deviceKey) {
            EXPECT_EQ(vault.key("account"), std::nullopt);
        }
        EXPECT_EQ(vault.read("account.v1", "account"), std::nullopt);
        // Only the oversized regular file is replaced by the write.
        EXPECT_EQ(vault.write("account.v1", QStringLiteral("secret"), "account"), c.replaced);
        if (watchdog) {
            EXPECT_FALSE(watchdog->finish()) << "the vault waited for a writer";
        }
        // The entry type must stay the same; for example, a FIFO is not swapped for a regular
        // file.
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "what was there is still there";
        EXPECT_EQ(vault.read("account.v1", "account"),
                  c.replaced ? std::optional(QStringLiteral("secret")) : std::nullopt);
    }
}

TEST(SecretVault, PermissionsAreSetBack)
{
    corvel::test::TempDir dir;
    const fs::path folder = dir / "vault";
    fs::create_directory(folder);
    // The folder starts at 0755 and the file at 0644; one write must tighten both.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    putBytes(folder / "account.v1", "old");
    fs::permissions(folder / "account.v1", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);

    ASSERT_TRUE(SecretVault(folder, machine, 1000).write("account.v1", QStringLiteral("s"), "account"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "account.v1"), 0600u);
}

TEST(SecretVault, MachineIdentityFile)
{
    struct Case {
        const char* name;
        std::optional<std::string> contents;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"as systemd writes it", machine + "\n", machine},
        {"without a newline", machine, machine},
        {"missing", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"not yet initialised", "uninitialized\n", std::nullopt},
        {"too short", machine.substr(1) + "\n", std::nullopt},
        {"not hexadecimal", std::string(32, 'z'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        if (c.contents)
            putBytes(dir / "machine-id", QByteArray::fromStdString(*c.contents));
        // Accepts 32 hex digits with or without a trailing newline; a missing file, empty
        // contents, 31 digits, a placeholder word or non-hex text gives `nullopt`.
        EXPECT_EQ(SecretVault::machineID(dir / "machine-id"), c.expected);
    }
}
