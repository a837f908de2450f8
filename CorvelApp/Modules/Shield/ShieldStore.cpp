/*
 * Loads and saves the blocking book through a versioned file, remembering what the load found.
 * Each save trims old day counts from a copy and queues it to be written off the GUI thread. The
 * written signal records each write's error in lastError.
 */
#include "Modules/Shield/ShieldStore.h"

#include "Base/Logging.h"
#include "Modules/Garden/DayKey.h"

ShieldStore::ShieldStore(const std::filesystem::path& file, Clock clock) : m_file(file, 1, std::move(clock))
{
    QObject::connect(&m_writes, &QueuedWrites::written, &m_writes,
                     [this](std::error_code error) { m_lastError = error; });
}

std::optional<ShieldBook> ShieldStore::load()
{
    LoadResult<ShieldBook> result;
    try {
        result = m_file.load();
    } catch (const std::exception&) {
        // Out of memory on a huge file: nothing loaded, and nothing may be written over it.
        result = {std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::not_enough_memory)};
        // Holding the file keeps later saves from writing over a file that exists but could not be
        // loaded.
        m_file.hold(corvel::FileError::heldReadOnly);
    }
    m_status = result.status;
    if (m_status == LoadStatus::newer || m_status == LoadStatus::unreadable)
        qCWarning(lcStorage) << "shield.json is kept read-only for this run:" << m_file.url().c_str();
    if (m_status == LoadStatus::damaged)
        qCWarning(lcStorage) << "shield.json could not be read and was set aside:" << m_file.url().c_str();
    return std::move(result.payload);
}

void ShieldStore::save(const ShieldBook& book, corvel::SysTime now, const corvel::Calendar& calendar)
{
    if (m_file.held())
        return;
    ShieldBook written = book;
    // Day entries whose key sorts before the key of the day 30 days back are dropped. When the
    // calendar cannot work out that day, nothing is trimmed.
    if (const std::optional<corvel::SysTime> cutoff = calendar.adding(corvel::CalendarUnit::day, -30, now)) {
        const std::string first = DayKey::of(*cutoff, calendar);
        std::erase_if(written.blocks, [&first](const auto& entry) { return entry.first < first; });
    }
    m_file.queueSave(std::move(written), m_writes);
    // Once a save is queued, a fresh or damaged status becomes ok; any other status is left as it
    // is.
    if (m_status == LoadStatus::fresh || m_status == LoadStatus::damaged)
        m_status = LoadStatus::ok;
}

void ShieldStore::flush()
{
    m_writes.flush();
}
