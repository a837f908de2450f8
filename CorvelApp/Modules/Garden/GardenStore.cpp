/*
 * Loads and saves the garden ledger through a DocumentFile and runs saves on a QueuedWrites queue.
 * load sorts the file into four outcomes: missing (fresh), present but unreadable (held
 * read-only), a parsed ledger (ok), or anything else, which is set aside or held. save refuses
 * once the store is held. Otherwise it queues serialisation and replacement of the file, and each
 * finished write records its error in m_lastError.
 */
#include "Modules/Garden/GardenStore.h"

#include "Base/Logging.h"

#include <system_error>

GardenStore::GardenStore(std::filesystem::path url, DocumentFile::Clock clock)
    : m_file(std::move(url), 1, std::move(clock))
{
    // m_writes is also the connection's context, so the handler is disconnected when the queue is
    // destroyed.
    QObject::connect(&m_writes, &QueuedWrites::written, &m_writes,
                     [this](std::error_code error) { m_lastError = error; });
}

GardenStore::Load GardenStore::load()
{
    const StoreFile& store = m_file.store();
    // A store that uses a folder gives no ledger and reports unreadable.
    if (store.useFolder())
        return {std::nullopt, LoadStatus::unreadable};
    std::string bytes;
    if (const std::error_code error = store.read(bytes)) {
        // A missing file, or a missing folder along its path, means the garden starts fresh.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return {std::nullopt, LoadStatus::fresh};
        // Something is there that cannot be read now: saving would lose it.
        store.hold(corvel::FileError::heldReadOnly);
        qCWarning(lcStorage) << "garden.json cannot be read and is kept read-only:" << url().c_str();
        return {std::nullopt, LoadStatus::unreadable};
    }
    if (const std::optional<corvel::Json> json = corvel::JsonText::parse(bytes)) {
        try {
            // get throws when the JSON does not have a ledger's shape; both that and text that is
            // not JSON fall through to setting the file aside.
            return {json->get<GardenLedger>(), LoadStatus::ok};
        } catch (const std::exception&) {
            // Not a garden: set aside below.
        }
    }
    std::error_code error;
    const LoadStatus status = m_file.setAside(error);
    // setAside reports damaged only when the file was moved; any other status means it is still in
    // place, so it is held rather than overwritten.
    if (status != LoadStatus::damaged) {
        store.hold(corvel::FileError::heldReadOnly);
        qCWarning(lcStorage) << "garden.json is damaged and could not be set aside; kept read-only:"
                             << url().c_str();
    } else {
        qCWarning(lcStorage) << "garden.json was damaged and has been set aside:" << url().c_str();
    }
    return {std::nullopt, status};
}

bool GardenStore::save(GardenLedger ledger)
{
    if (isReadOnly())
        return false;
    // The init-captures copy the store and the ledger, so the queued job does not read m_file or
    // the caller's ledger.
    m_writes.submit([store = m_file.store(), ledger = std::move(ledger)]() -> std::error_code {
        std::string text;
        try {
            text = corvel::Json(ledger).dump(); // object keys come out sorted
        } catch (const std::exception&) {
            // A ledger that cannot be serialised is reported through lastError as
            // illegal_byte_sequence, and nothing is written.
            return std::make_error_code(std::errc::illegal_byte_sequence);
        }
        // Private like every other document: the folder 0700, a new file 0600.
        return store.replace(text);
    });
    return true;
}

void GardenStore::flush()
{
    m_writes.flush();
}
