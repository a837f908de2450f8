#pragma once

#include "Base/StoreFile.h"

#include <CorvelCore/Calendar.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Seconds of one calendar day.
struct DayUsage {
    double active = 0; // the user was at the machine
    double corvel = 0; // of those, the panel was open
    bool operator==(const DayUsage&) const = default;
};

// One day for display: its key, its first moment and its seconds.
struct DayTotal {
    std::string key;
    corvel::SysTime date;
    double active = 0;
    double corvel = 0;
    bool operator==(const DayTotal&) const = default;
};

// Active time per calendar day, keyed by the day key. A plain value: the
// usage tracker owns the one that counts and saves it. Every rule takes its
// calendar (Gregorian, in the user's zone), so days of 23 or 25 hours split
// where the wall clock says.
struct UsageLedger {
    std::map<std::string, DayUsage> days;

    // "yyyy-MM-dd" of the moment's Gregorian date in the calendar's zone: the
    // one name of a day in the whole app.
    static std::string key(corvel::SysTime moment, const corvel::Calendar& calendar);

    // Adds the interval to each day it covers; nothing unless `active` and `to` is after `from`.
    void record(corvel::SysTime from, corvel::SysTime to, bool active, bool corvel,
                const corvel::Calendar& calendar);
    // Keeps today and the 399 days before it.
    void prune(corvel::SysTime now, const corvel::Calendar& calendar);
    // `count` days ending today, oldest first, zeros for days without time.
    std::vector<DayTotal> recent(int count, corvel::SysTime now, const corvel::Calendar& calendar) const;
    struct Sums {
        double active = 0;
        double corvel = 0;
    };
    // Today and the six days before it.
    Sums week(corvel::SysTime now, const corvel::Calendar& calendar) const;
    double allTime() const;
    // The last 30 days with at least a second: whole seconds, at most a day's worth.
    std::map<std::string, int> upload(corvel::SysTime now, const corvel::Calendar& calendar) const;
    // Fourteen days of made-up use ending today.
    static UsageLedger demo(corvel::SysTime now, const corvel::Calendar& calendar);

    bool operator==(const UsageLedger&) const = default;
};

// "usage.json": {"days": {"<key>": {"active": s, "corvel": s}, ...}}, one line,
// keys sorted. Reading keeps every day it can read; a file with anything it
// cannot read is moved aside first, so no day is ever lost to a damaged one.
class UsageStore {
public:
    using Clock = std::function<corvel::SysTime()>;

    // What a load found.
    enum class Status {
        fresh,      // no file
        ok,         // every day read
        damaged,    // moved aside to `asideTo`; the days it could read are kept
        unreadable, // something at the path could not be read or moved; nothing kept, and
                    // saves go on replacing it only once it could be moved (never silently)
    };
    struct Loaded {
        UsageLedger ledger;
        Status status = Status::fresh;
        std::filesystem::path asideTo;
        std::error_code error;
    };

    explicit UsageStore(std::filesystem::path url, Clock clock = {});

    const std::filesystem::path& url() const { return m_url; }
    // Why saves write nothing (the load could not read the file, or the
    // writer found another in its place); empty while they write. Shared by copies.
    std::error_code held() const { return m_file.held(); }

    Loaded load() const;
    // Prunes a copy at the clock's now, then writes it atomically (a new file
    // 0600, its folder created 0700) when the file there is still the one
    // last read or written (StoreFile). The reason when nothing was written.
    std::error_code save(const UsageLedger& ledger, const corvel::Calendar& calendar) const;

    // The file's text of a ledger, and the days a text holds (none for a text
    // that is not such a document; `complete` false when some day was dropped).
    static std::string encode(const UsageLedger& ledger);
    static std::optional<UsageLedger> decode(const std::string& text, bool* complete = nullptr);

private:
    std::filesystem::path m_url;
    Clock m_clock;
    StoreFile m_file; // shared by copies
};

namespace UsageFormat {

// "0m", "<1m", "45m", "2h", "1h 30m".
std::string duration(double seconds);

} // namespace UsageFormat
