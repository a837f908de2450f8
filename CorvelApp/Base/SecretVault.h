#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small secrets sealed with AES-256-GCM, one file each (nonce, ciphertext, tag)
// in a private 0700 folder, files 0600. Keys are never stored: each use derives
// one with HKDF-SHA256 from the machine identity (or, without one, the random
// "device.key" in the folder) and the user id, one key per purpose, so a file
// does not open on another machine, for another user or for another purpose.
// A value that caches nothing; usable from any thread. Failures are nothing or
// false, and no secret is ever logged or written anywhere else.
class SecretVault {
public:
    using SymmetricKey = std::array<std::uint8_t, 32>;

    SecretVault(std::filesystem::path directory, std::optional<std::string> platformID, std::uint32_t userID);

    const std::filesystem::path& directory() const { return m_directory; }
    const std::optional<std::string>& platformID() const { return m_platformID; }
    std::uint32_t userID() const { return m_userID; }

    // The machine identity in `source` (32 hexadecimal digits, as systemd
    // writes it); nothing when the file is missing, unreadable or not in that form.
    static std::optional<std::string> machineID(const std::filesystem::path& source = "/etc/machine-id");

    // Nothing when no identity and no device key can be had.
    std::optional<SymmetricKey> key(std::string_view purpose) const;

    std::optional<QByteArray> seal(const QByteArray& data, std::string_view purpose) const;
    // Nothing on any failure: a changed byte, another machine, user or purpose.
    std::optional<QByteArray> open(const QByteArray& box, std::string_view purpose) const;

    // The same sealing under a key the caller derived, for stores that keep their own files.
    static std::optional<QByteArray> seal(const QByteArray& data, const SymmetricKey& key);
    static std::optional<QByteArray> open(const QByteArray& box, const SymmetricKey& key);

    // `name` is a plain file name inside the folder ("account.v1"); true only
    // when the file was written and its permissions set.
    bool write(const std::string& name, const QString& text, std::string_view purpose) const;
    // Nothing for a missing file, a box that does not open or text that is not UTF-8.
    std::optional<QString> read(const std::string& name, std::string_view purpose) const;
    // Removes the file; a missing one is no failure.
    void remove(const std::string& name) const;

private:
    bool prepareDirectory() const;
    std::optional<SymmetricKey> deviceKey() const;
    std::optional<std::filesystem::path> fileOf(const std::string& name) const;

    std::filesystem::path m_directory;
    std::optional<std::string> m_platformID;
    std::uint32_t m_userID;
};
