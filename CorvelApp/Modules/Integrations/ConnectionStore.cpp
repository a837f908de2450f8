#include "Modules/Integrations/ConnectionStore.h"

#include "Base/Logging.h"
#include "Base/Published.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Nonce and tag around the ciphertext: nothing shorter can be a sealed list.
constexpr qsizetype minimumBytes = 12 + 16;

std::string_view bytesOf(const QByteArray& data)
{
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

} // namespace

std::filesystem::path ConnectionStore::defaultFile()
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else
        base = corvel::CorvelPaths::homeDirectory() / ".local" / "share";
    return base / "Quelby" / "connections.v1";
}

ConnectionStore::KeyProvider ConnectionStore::defaultKey(const std::filesystem::path& supportDirectory)
{
    return [vault = SecretVault(supportDirectory / "vault", SecretVault::machineID(),
                                static_cast<std::uint32_t>(::getuid()))] { return vault.key("connections"); };
}

ConnectionStore::ConnectionStore(std::filesystem::path file, KeyProvider key, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_store(m_file), m_key(std::move(key))
{
    connect(&m_writes, &QueuedWrites::written, this, [this](std::error_code error) {
        if (error)
            qCWarning(lcAccounts,
                      "the connected accounts could not be saved (%s); they are kept for this run",
                      error.message().c_str());
    });
    reload();
}

std::optional<QByteArray> ConnectionStore::seal(const QList<Connection>& list, const SecretVault::SymmetricKey& key)
{
    corvel::Json array = corvel::Json::array();
    for (const Connection& connection : list)
        array.push_back(connection.toJson());
    const std::string plain = corvel::JsonText::dump(array);
    return SecretVault::seal(QByteArray(plain.data(), static_cast<qsizetype>(plain.size())), key);
}

std::optional<QList<Connection>> ConnectionStore::open(const QByteArray& bytes, const SecretVault::SymmetricKey& key)
{
    if (bytes.size() < minimumBytes)
        return std::nullopt;
    const std::optional<QByteArray> plain = SecretVault::open(bytes, key);
    if (!plain)
        return std::nullopt;
    const std::optional<corvel::Json> array = corvel::JsonText::parse(bytesOf(*plain));
    if (!array || !array->is_array())
        return std::nullopt;
    QList<Connection> list;
    for (const corvel::Json& item : *array) {
        // One record that does not read fails the whole file.
        std::optional<Connection> connection = Connection::fromJson(item);
        if (!connection)
            return std::nullopt;
        list.append(std::move(*connection));
    }
    return list;
}

void ConnectionStore::reload()
{
    setReconnectNeeded(false);
    // A folder that cannot be used now may hold sealed connections: they are
    // neither read through it nor replaced this run, as an unreadable file.
    // A missing one is left to the first save: most users never connect.
    if (m_store.useFolder(StoreFile::Missing::leave)) {
        setConnections({});
        setDamaged(true);
        return;
    }
    std::error_code error;
    std::string bytes;
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_file, error))) {
        m_store.read(bytes); // notes that there is none
        setConnections({});
        setDamaged(false);
        return;
    }
    if (m_store.read(bytes)) {
        m_store.hold(corvel::FileError::heldReadOnly);
        qCWarning(lcAccounts, "the saved connections cannot be read; they are kept and not changed this run");
        setConnections({});
        setDamaged(true);
        return;
    }
    const std::optional<SecretVault::SymmetricKey> key = m_key ? m_key() : std::nullopt;
    if (!key) {
        m_store.hold(corvel::FileError::heldReadOnly);
        qCWarning(lcAccounts, "no key for the saved connections; they are kept and not changed this run");
        setConnections({});
        setDamaged(true);
        return;
    }
    if (std::optional<QList<Connection>> list =
            open(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), *key)) {
        setConnections(*list);
        setDamaged(false);
        return;
    }
    // Another key, a changed byte or a layout this version cannot read: the
    // file is moved to "connections.v1.old", replacing an earlier one there, so
    // one copy is kept however often this happens. A file that cannot be moved
    // stays where it is and the store is locked.
    std::filesystem::path movedTo = m_file;
    movedTo += ".old";
    if (std::filesystem::rename(m_file, movedTo, error); error) {
        m_store.hold(corvel::FileError::heldReadOnly);
        qCWarning(lcAccounts, "the saved connections do not open and could not be moved aside; they are kept");
        setConnections({});
        setDamaged(true);
        return;
    }
    m_store.noteCurrent();
    m_setAside = movedTo;
    qCWarning(lcAccounts, "the saved connections do not open here; they were moved to %s", movedTo.c_str());
    setConnections({});
    setDamaged(false);
    setReconnectNeeded(true);
}

QList<Connection> ConnectionStore::connections(const QString& appID) const
{
    QList<Connection> out;
    for (const Connection& connection : m_connections) {
        if (connection.app == appID)
            out.append(connection);
    }
    return out;
}

std::optional<Connection> ConnectionStore::connection(const QString& id) const
{
    for (const Connection& connection : m_connections) {
        if (connection.id == id)
            return connection;
    }
    return std::nullopt;
}

bool ConnectionStore::persist(const QList<Connection>& list)
{
    // A held store is never written, whoever asks: what the writer would find
    // there is not the store's to replace.
    if (held())
        return false;
    const std::optional<SecretVault::SymmetricKey> key = m_key ? m_key() : std::nullopt;
    if (!key)
        return false;
    const std::optional<QByteArray> box = seal(list, *key);
    if (!box)
        return false;
    m_lastSave = m_writes.submit([store = m_store, sealed = *box]() -> std::error_code {
        if (const std::error_code error = store.replace(bytesOf(sealed)))
            return error;
        // A file that replaced an older one keeps that one's mode until now.
        ::chmod(store.path().c_str(), 0600);
        return {};
    });
    setConnections(list);
    return true;
}

void ConnectionStore::flush()
{
    m_writes.flush();
}

bool ConnectionStore::remove(const QString& id)
{
    if (held())
        return false;
    QList<Connection> kept;
    for (const Connection& connection : m_connections) {
        if (connection.id != id)
            kept.append(connection);
    }
    return persist(kept);
}

void ConnectionStore::setConnections(const QList<Connection>& list)
{
    if (assignIfChanged(m_connections, list))
        Q_EMIT connectionsChanged();
}

void ConnectionStore::setDamaged(bool damaged)
{
    if (assignIfChanged(m_damaged, damaged))
        Q_EMIT damagedChanged();
}

void ConnectionStore::setReconnectNeeded(bool needed)
{
    if (assignIfChanged(m_reconnectNeeded, needed))
        Q_EMIT reconnectNeededChanged();
}
