/*
 * Derives a 32-byte key for each purpose with HKDF-SHA256. The input is the platform identity, or
 * else a random key file kept in the folder, joined with the user id. Data is sealed with
 * AES-256-GCM into a box laid out as nonce, ciphertext, tag. write and read check the file name,
 * prepare the folder and call the purpose-keyed seal or open; derived keys and plaintext buffers
 * are cleansed before returning. The device key file is shared state: a process-wide mutex keeps
 * two threads from creating it at once, and a key already on disk is used over a new one.
 */
#include "Base/SecretVault.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/PrivateFiles.h>

#include <QByteArrayView>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// One salt for every purpose; the purpose, as HKDF's info, separates the keys.
constexpr std::string_view salt = "net.tidewise.harbor.keyring.kdf.v2";
constexpr const char* deviceKeyName = "device.key";
// A box is the nonce, the ciphertext and the tag, so it is 28 bytes longer than what it seals: a
// 100-byte secret becomes a 128-byte box.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr std::size_t keySize = std::tuple_size_v<SecretVault::SymmetricKey>;
// A sealed secret is a token or a small profile; anything larger is not one of ours.
constexpr std::size_t maxBoxBytes = 1u << 20;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// Wipes key material when it goes out of scope, whichever way the function leaves.
class Wipe {
public:
    // Keeps only the address and size, not a copy, so it must be declared after the buffer holds
    // its final contents and must not outlive that buffer; copying is deleted so no two guards
    // cleanse the same bytes.
    Wipe(void* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    Wipe(const Wipe&) = delete;
    Wipe& operator=(const Wipe&) = delete;
    ~Wipe() { OPENSSL_cleanse(m_bytes, m_size); }

private:
    void* m_bytes;
    std::size_t m_size;
};

// Passes the material as HKDF's input key, the fixed salt, and the purpose as info, and derives
// exactly 32 bytes. A failure to fetch the algorithm, make a context or derive gives nothing, and
// a partly derived key is cleansed first.
std::optional<SecretVault::SymmetricKey> hkdfSha256(std::string_view material, std::string_view info)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(kdf));
    EVP_KDF_free(kdf);
    if (!context)
        return std::nullopt;
    // A writable array because the parameter constructor takes a non-const pointer; size 0 lets
    // OpenSSL take the length from the terminating nul.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(material.data()),
                                          material.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    SecretVault::SymmetricKey key{};
    if (EVP_KDF_derive(context.get(), key.data(), key.size(), params) != 1) {
        OPENSSL_cleanse(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

// Accepts only a single entry directly inside the folder. Empty, ".", "..", anything with a slash
// or nul byte, and the device key's own name are refused, so "../x" or "device.key" can never be
// written, read or removed as a secret.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name != deviceKeyName &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string_view bytesOf(const QByteArray& data)
{
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

} // namespace

SecretVault::SecretVault(std::filesystem::path directory, std::optional<std::string> platformID,
                         std::uint32_t userID)
    : m_directory(std::move(directory)), m_platformID(std::move(platformID)), m_userID(userID)
{}

// Trailing newlines, spaces and tabs are trimmed, so a 32-digit id followed by a newline (33
// bytes) trims to 32 and passes. Leading whitespace is not trimmed and fails the length check; hex
// digits may be in either case.
std::optional<std::string> SecretVault::machineID(const std::filesystem::path& source)
{
    std::string text;
    if (corvel::AtomicFile::read(source, text))
        return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // systemd writes "uninitialized" before the first boot completes; only a real id identifies the machine.
    if (text.size() != 32)
        return std::nullopt;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    }
    return text;
}

// The input is the platform identity when there is one, else the device-key bytes (copied, then
// cleansed in the optional), followed by "|uid:" and the decimal user id, as in "<id>|uid:1000".
// The purpose goes in as HKDF info, so each purpose gets a different key.
std::optional<SecretVault::SymmetricKey> SecretVault::key(std::string_view purpose) const
{
    std::string material;
    if (m_platformID) {
        material = *m_platformID;
    } else {
        std::optional<SymmetricKey> device = deviceKey();
        if (!device)
            return std::nullopt;
        material.assign(reinterpret_cast<const char*>(device->data()), device->size());
        OPENSSL_cleanse(device->data(), device->size());
    }
    material += "|uid:" + std::to_string(m_userID);
    // Placed after the append: a guard made earlier would hold the old buffer address if `+=`
    // reallocated.
    const Wipe wipe{material.data(), material.size()};
    return hkdfSha256(material, purpose);
}

std::optional<SecretVault::SymmetricKey> SecretVault::deviceKey() const
{
    const std::filesystem::path file = m_directory / deviceKeyName;
    std::string bytes;
    // Called only once `bytes` holds exactly keySize bytes, so the copy fills the whole key; the
    // read buffer is cleansed before the key is returned.
    const auto take = [&bytes]() -> std::optional<SymmetricKey> {
        SymmetricKey key{};
        std::copy(bytes.begin(), bytes.end(), key.begin());
        OPENSSL_cleanse(bytes.data(), bytes.size());
        return key;
    };

    // A longer file is not a key either; reading stops one byte past the size.
    const auto isNoKey = [](const std::error_code& error) {
        return error == std::errc::no_such_file_or_directory || error == std::errc::file_too_large;
    };
    // Not through a link the folder rule does not follow.
    if (!prepareDirectory())
        return std::nullopt;
    std::error_code error = corvel::AtomicFile::read(file, bytes, keySize);
    // A file shorter than the key reads without error but fails the size check, and falls through
    // to be replaced.
    if (!error && bytes.size() == keySize)
        return take();
    // Every secret of the vault depends on this key: one that exists but cannot
    // be read right now, or is no regular file, is never replaced.
    if (error && !isNoKey(error))
        return std::nullopt;

    // Two threads must not both replace a bad key and each seal under its own.
    static std::mutex creating;
    // Read again under the lock: another thread may have created the key while this one waited.
    const std::lock_guard lock(creating);
    error = corvel::AtomicFile::read(file, bytes, keySize);
    if (!error && bytes.size() == keySize)
        return take();
    if (error && !isNoKey(error))
        return std::nullopt;
    // A key of another length could never have sealed anything, so nothing is lost by replacing it.
    if (error != std::errc::no_such_file_or_directory && ::unlink(file.c_str()) != 0 && errno != ENOENT)
        return std::nullopt;

    SymmetricKey fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        return std::nullopt;
    // Created with mode 0600; file_exists only means another process got there first, and is not a
    // failure.
    error = corvel::AtomicFile::create(
        file, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()), 0600);
    // Cleansed whatever the outcome; the key used from here on is the one read back from disk.
    OPENSSL_cleanse(fresh.data(), fresh.size());
    if (error && error != std::errc::file_exists)
        return std::nullopt;
    // Another process may have created it first: the key on disk is the one to use.
    if (corvel::AtomicFile::read(file, bytes, keySize) || bytes.size() != keySize)
        return std::nullopt;
    return take();
}

// False when the folder cannot be made. Otherwise lstat, which does not follow links, must find a
// directory, so a link in the folder's place fails even if it points at a directory.
bool SecretVault::prepareDirectory() const
{
    if (corvel::PrivateFiles::makeFolder(m_directory))
        return false;
    // The vault's own folder is never a link to somewhere else.
    struct stat status {};
    return ::lstat(m_directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::filesystem::path> SecretVault::fileOf(const std::string& name) const
{
    if (!isPlainName(name))
        return std::nullopt;
    return m_directory / name;
}

// Checks that data plus 28 bytes fits an int, fills a fresh random 12-byte nonce and sets the IV
// length before the key and nonce. It then encrypts into the space after the nonce and writes the
// 16-byte tag at the end. A new nonce each call means the same data seals to a different box each
// time.
std::optional<QByteArray> SecretVault::seal(const QByteArray& data, const SymmetricKey& key)
{
    if (data.size() > INT_MAX - nonceSize - tagSize)
        return std::nullopt;
    QByteArray box(nonceSize + data.size() + tagSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    if (RAND_bytes(out, nonceSize) != 1)
        return std::nullopt;

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finished = 0;
    // GCM is a stream mode, so the output must be exactly as long as the input; any other count,
    // or any failed step, gives nothing.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), out) != 1 ||
        EVP_EncryptUpdate(context.get(), out + nonceSize, &written,
                          reinterpret_cast<const unsigned char*>(data.constData()),
                          static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + nonceSize + written, &finished) != 1 ||
        written + finished != data.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + nonceSize + data.size()) != 1)
        return std::nullopt;
    return box;
}

// Anything under 28 bytes cannot be a box, and exactly 28 opens to empty data. The tag is set
// before the final step, which fails when it does not match.
std::optional<QByteArray> SecretVault::open(const QByteArray& box, const SymmetricKey& key)
{
    if (box.size() < nonceSize + tagSize)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(box.constData());
    const int length = static_cast<int>(box.size()) - nonceSize - tagSize;
    QByteArray plain(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finished = 0;
    // OpenSSL takes the expected tag through a non-const pointer but only reads it.
    auto* tag = const_cast<unsigned char*>(in + nonceSize + length);
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), in) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &written, in + nonceSize, length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + written, &finished) != 1 || written + finished != length) {
        // Decryption writes bytes before the tag is checked, so a rejected box's partial output is
        // cleansed.
        OPENSSL_cleanse(plain.data(), static_cast<std::size_t>(plain.size()));
        return std::nullopt;
    }
    return plain;
}

// Derives the purpose's key, uses it once and cleanses it when this returns; nothing when no key
// can be derived.
std::optional<QByteArray> SecretVault::seal(const QByteArray& data, std::string_view purpose) const
{
    std::optional<SymmetricKey> derived = key(purpose);
    if (!derived)
        return std::nullopt;
    const Wipe wipe{derived->data(), derived->size()};
    return seal(data, *derived);
}

std::optional<QByteArray> SecretVault::open(const QByteArray& box, std::string_view purpose) const
{
    std::optional<SymmetricKey> derived = key(purpose);
    if (!derived)
        return std::nullopt;
    const Wipe wipe{derived->data(), derived->size()};
    return open(box, *derived);
}

// Checks the name, then the folder, then seals, so a failure to seal leaves any existing file
// untouched. The UTF-8 copy of the text is cleansed on return whatever the outcome.
bool SecretVault::write(const std::string& name, const QString& text, std::string_view purpose) const
{
    const std::optional<std::filesystem::path> file = fileOf(name);
    if (!file)
        return false;
    QByteArray plain = text.toUtf8();
    const Wipe wipe{plain.data(), static_cast<std::size_t>(plain.size())};
    if (!prepareDirectory())
        return false;
    const std::optional<QByteArray> box = seal(plain, purpose);
    if (!box)
        return false;
    if (corvel::AtomicFile::write(*file, bytesOf(*box), 0600))
        return false;
    // A file that replaced an older one keeps that one's mode until now.
    return ::chmod(file->c_str(), 0600) == 0;
}

std::optional<QString> SecretVault::read(const std::string& name, std::string_view purpose) const
{
    const std::optional<std::filesystem::path> file = fileOf(name);
    if (!file)
        return std::nullopt;
    // Not through a link the folder rule does not follow.
    if (!prepareDirectory())
        return std::nullopt;
    std::string bytes;
    if (corvel::AtomicFile::read(*file, bytes, maxBoxBytes))
        return std::nullopt;
    std::optional<QByteArray> plain =
        open(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), purpose);
    if (!plain)
        return std::nullopt;
    // The opened bytes are cleansed after the returned QString is built from them, and also when
    // they fail the UTF-8 check.
    const Wipe wipe{plain->data(), static_cast<std::size_t>(plain->size())};
    if (!QByteArrayView(*plain).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

void SecretVault::remove(const std::string& name) const
{
    if (const std::optional<std::filesystem::path> file = fileOf(name))
        ::unlink(file->c_str());
}
