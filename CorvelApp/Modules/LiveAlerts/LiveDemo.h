#pragma once

#include "Modules/Integrations/Connection.h"
#include "Modules/LiveAlerts/LiveSource.h"

#include <QNetworkAccessManager>

#include <memory>
#include <optional>
#include <vector>

class ConnectionRunner;

// One scripted step of a demonstration source: an item shown `after` seconds.
struct DemoStep {
    double after = 0;
    LiveItem item;
};

// A made-up account that delivers its script: nothing at the first poll
// (the baseline), then every step whose time has come, once each.
class DemoSource final : public LiveSource {
public:
    DemoSource(QString connectionID, LiveKind kind, LiveTime started, std::vector<DemoStep> items)
        : m_connectionID(std::move(connectionID)), m_kind(kind), m_started(started), m_items(std::move(items))
    {}

    LiveKind kind() const override { return m_kind; }
    QCoro::Task<LivePollResult> poll(LiveCursor cursor, LiveTime now) override;
    // The same, without waiting for anything.
    LivePoll pollNow(const LiveCursor& cursor, LiveTime now) const;

private:
    QString m_connectionID;
    LiveKind m_kind;
    LiveTime m_started;
    std::vector<DemoStep> m_items;
};

// Live alerts without any account, token or network ("--live-demo").
namespace LiveDemo {

// "default" for "--live-demo" or an empty value after "--live-demo=", else
// the text after it; none without the option.
std::optional<QString> mode(const std::vector<std::string>& arguments);
// The made-up Gmail, Google Calendar and GitHub connections.
QList<Connection> connections(LiveTime now);
// A runner that answers every request here with 200 and "{}".
std::unique_ptr<ConnectionRunner> runner();
// Each demonstration connection's script; burst: four mails at once.
QMap<QString, std::vector<DemoStep>> schedule(bool burst, LiveTime now);
// The source of a demonstration connection; none for other apps.
std::unique_ptr<LiveSource> source(const Connection& connection, LiveTime started,
                                   const QMap<QString, std::vector<DemoStep>>& script);

// The network access of the demonstration runner: every request gets 200
// with a JSON "{}" body, without leaving the process.
class Net final : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};

} // namespace LiveDemo
