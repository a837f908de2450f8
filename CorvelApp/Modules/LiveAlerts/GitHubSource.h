#pragma once

#include "Modules/LiveAlerts/LiveSource.h"

// Unread notifications of threads the user takes part in, asked with
// If-Modified-Since so an unchanged list costs a 304; the service's poll
// interval header is handed on to the centre.
class GitHubSource final : public LiveSource {
public:
    static QString apiHost();
    static QString webHost();

    GitHubSource(QString connectionID, LiveHTTP& http) : m_connectionID(std::move(connectionID)), m_http(http)
    {}

    LiveKind kind() const override { return LiveKind::github; }
    QCoro::Task<LivePollResult> poll(LiveCursor cursor, LiveTime now) override;

    static QString type(const QString& reason);
    static QString heading(const QString& reason);
    // The web page of a pull request, issue or commit from its API address;
    // else the repository's page (possibly none).
    static std::optional<QString> webURL(const std::optional<QString>& apiURL,
                                         const std::optional<QString>& repoURL);

private:
    QString m_connectionID;
    LiveHTTP& m_http;
};
