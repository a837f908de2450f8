#pragma once

#include "Base/QueuedWrites.h"
#include "Base/SecretVault.h"
#include "Base/StoreFile.h"
#include "Modules/Integrations/Connection.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

// The connected accounts, kept as one sealed file: a random 12-byte nonce,
// the AES-256-GCM ciphertext of the compact JSON list, the 16-byte tag; mode
// 0600. The key comes from the vault at every read and write and is never
// kept. A file that cannot be read, or no key, locks the store for the run
// (changes are refused, the file stays as it is); a file that reads but does
// not open or decode is set aside beside itself (".old", then ".old-2", ...,
// never replacing an earlier one) and the user is asked to connect again.
// GUI thread only; no network.
class ConnectionStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The integrations make their store.")
    Q_PROPERTY(QList<Connection> connections READ connections NOTIFY connectionsChanged FINAL)
    Q_PROPERTY(bool damaged READ damaged NOTIFY damagedChanged FINAL)
    Q_PROPERTY(bool reconnectNeeded READ reconnectNeeded NOTIFY reconnectNeededChanged FINAL)
public:
    using KeyProvider = std::function<std::optional<SecretVault::SymmetricKey>()>;

    // "Quelby/connections.v1" in $XDG_DATA_HOME (or ~/.local/share).
    static std::filesystem::path defaultFile();
    // The key of purpose "connections" of the vault in the support folder.
    static KeyProvider defaultKey(const std::filesystem::path& supportDirectory);

    // Reads the file at once.
    ConnectionStore(std::filesystem::path file, KeyProvider key, QObject* parent = nullptr);

    const QList<Connection>& connections() const { return m_connections; }
    // What the load found: a file that could not be read or opened, or no key.
    bool damaged() const { return m_damaged; }
    // Why changes are not saved this run (damaged at the load, its folder
    // refused, or another file found in its place since); empty while they are.
    std::error_code held() const { return m_store.held(); }
    bool reconnectNeeded() const { return m_reconnectNeeded; }
    const std::filesystem::path& file() const { return m_file; }
    // Where an unopenable file was moved this run, for the report.
    const std::optional<std::filesystem::path>& setAside() const { return m_setAside; }

    void reload();
    // In stored order, by exact app id.
    QList<Connection> connections(const QString& appID) const;
    std::optional<Connection> connection(const QString& id) const;
    // Seals `list`, publishes it and has it written atomically off the GUI
    // thread (lastSave() tells how that went); false (and nothing changed)
    // when there is no key, it cannot be sealed or the store is held (a held
    // store is never written; callers check held() first to say why).
    bool persist(const QList<Connection>& list);
    // The outcome of the latest persist()'s write (or of a newer one that
    // replaced it before it began); a write that failed keeps the list for this run only.
    QFuture<std::error_code> lastSave() const { return m_lastSave; }
    // Waits for the writes asked for so far.
    void flush();
    // False while held; otherwise persist() of the list without `id`.
    bool remove(const QString& id);

    // The bytes of a sealed list, and the list of sealed bytes (tests and the
    // store itself).
    static std::optional<QByteArray> seal(const QList<Connection>& list, const SecretVault::SymmetricKey& key);
    static std::optional<QList<Connection>> open(const QByteArray& bytes, const SecretVault::SymmetricKey& key);

Q_SIGNALS:
    void connectionsChanged();
    void damagedChanged();
    void reconnectNeededChanged();

private:
    void setConnections(const QList<Connection>& list);
    void setDamaged(bool damaged);
    void setReconnectNeeded(bool needed);

    std::filesystem::path m_file;
    StoreFile m_store; // what a save may replace; shared with the writes under way
    KeyProvider m_key;
    QList<Connection> m_connections;
    bool m_damaged = false;
    bool m_reconnectNeeded = false;
    std::optional<std::filesystem::path> m_setAside;
    QFuture<std::error_code> m_lastSave;
    QueuedWrites m_writes;
};
