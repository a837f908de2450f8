#pragma once

#include "Base/Outcome.h"
#include "Modules/Integrations/ConnectionRunner.h"
#include "Modules/LiveAlerts/LiveRecords.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// The authorised GET on a connection: the integrations state adds the
// service's host and the connection's credential.
class LiveHTTP {
public:
    virtual ~LiveHTTP() = default;
    virtual QCoro::Task<Outcome<HTTPReply, RunFailure>>
    get(QString connectionID, QString path, QList<QueryItem> query, QMap<QString, QString> headers) = 0;
};

// What one poll of a source found.
struct LivePoll {
    std::vector<LiveItem> items;       // new, in the source's order
    int more = 0;                      // further new things not made into items (mail only)
    LiveCursor cursor;                 // to store for the connection
    std::optional<double> minInterval; // seconds the service asks to wait
    QStringList dropped;               // ids delivered earlier that are no longer new
    bool operator==(const LivePoll&) const = default;
};

using LivePollResult = Outcome<LivePoll, RunFailure>;

// A polled service of one connection. A source keeps nothing between polls:
// what it must remember goes into the cursor it returns, a copy of the one
// it was given with `lastPoll` set to `now`. A failed poll returns nothing,
// so the centre keeps the old cursor.
class LiveSource {
public:
    virtual ~LiveSource() = default;
    virtual LiveKind kind() const = 0;
    virtual QCoro::Task<LivePollResult> poll(LiveCursor cursor, LiveTime now) = 0;
};

namespace LiveParse {
// Internet date-time ("2026-03-02T09:30:00Z", an offset, optional fractions).
std::optional<LiveTime> date(const std::optional<QString>& text);
// The same form, whole seconds in UTC: "2026-03-02T09:30:00Z".
QString format(LiveTime time);
// The display name of a From header, else the address without brackets.
QString senderName(const QString& from);
// A member of a service's JSON object that is a string; none when it is missing or another type.
std::optional<QString> text(const corvel::Json& object, const char* key);
} // namespace LiveParse
