#pragma once

#include "Modules/LiveAlerts/LiveSource.h"

#include <CorvelCore/Json.h>

// New unread inbox mail of one Gmail connection, read from the mailbox's
// change history since the cursor's history id; mail read since is reported
// as dropped so its waiting banner goes.
class GmailSource final : public LiveSource {
public:
    static constexpr int fetchLimit = 3; // metadata requests per poll
    static constexpr int pageLimit = 3;  // history pages per poll

    // The host of Gmail's web app, in item links.
    static QString webHost();

    GmailSource(QString connectionID, QString account, LiveHTTP& http)
        : m_connectionID(std::move(connectionID)), m_account(std::move(account)), m_http(http)
    {}

    LiveKind kind() const override { return LiveKind::gmail; }
    QCoro::Task<LivePollResult> poll(LiveCursor cursor, LiveTime now) override;

    // One item from a message's metadata; none unless it is unread in the inbox.
    std::optional<LiveItem> item(const corvel::Json& message, const QString& fallbackID,
                                 const QString& fallbackThread, LiveTime now) const;

    static QList<QueryItem> metadataQuery();

private:
    QCoro::Task<LivePollResult> baseline(LiveCursor cursor);

    QString m_connectionID;
    QString m_account;
    LiveHTTP& m_http;
};
