#pragma once

#include "Base/Delays.h"
#include "Base/Outcome.h"
#include "Base/Published.h"
#include "Modules/Integrations/ConnectionRunner.h"
#include "Modules/Mail/GoogleLink.h"

#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LiveHTTP;

// The unread inbox of the first usable Gmail connection: its status, the
// newest unread messages in the order listed and their count. Fetches only
// while the mail list shows (on showing when older than 120 s, then every
// 300 s). GUI thread only.
class MailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged FINAL)
    Q_PROPERTY(int total READ total WRITE setTotal NOTIFY totalChanged FINAL)
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged FINAL)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadChanged FINAL)
public:
    enum class Status { idle, loading, ready, notConnected, reconnect, failed };
    Q_ENUM(Status)

    struct Mail {
        QString id;
        QString thread;
        QString sender;
        QString subject;
        QString preview;
        std::optional<corvel::SysTime> date;
        QString link;
        // `link`, else the thread's address in Gmail's web inbox.
        QString webLink() const;
        bool operator==(const Mail&) const = default;
    };

    using Clock = std::function<corvel::SysTime()>;
    static constexpr int listLimit = 8;
    static constexpr double staleSeconds = 120;
    static constexpr double everySeconds = 300;
    static constexpr int previewLimit = 140;

    explicit MailState(QObject* parent = nullptr);
    ~MailState() override;

    const std::vector<Mail>& unread() const { return m_unread; }
    int unreadCount() const { return int(m_unread.size()); }
    void setUnread(std::vector<Mail> unread);
    const std::optional<corvel::SysTime>& updated() const { return m_updated; }
    // A fetch is under way.
    bool fetching() const { return m_running; }

    // The Google services; none (or a provider answering none): not connected.
    std::function<std::optional<GoogleLink>()> link;
    // Opens a message's link in the browser; none: nothing is opened.
    std::function<void(const QUrl&)> openUrl;
    // Whether the machine is in use (the periodic fetch skips otherwise).
    std::function<bool()> awake = [] { return true; };
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setDelays(Delays* delays) { m_delays = delays; }

    // The mail list shows or hides.
    void setActive(bool on);
    // Starts a fetch unless one runs or this is a demonstration.
    Q_INVOKABLE void refresh();
    void open(const Mail& mail) const;

    // The unread list and the inbox's unread count of one connection.
    struct Fetched {
        std::vector<Mail> mail;
        int total = 0;
    };
    static QCoro::Task<Outcome<Fetched, RunFailure>> fetch(LiveHTTP& http, Connection account, corvel::SysTime now);
    // White space runs made one space, cut to 140 characters.
    static QString preview(const QString& snippet);

    // Four unread messages around `now`, ready; never fetched over.
    void loadDemo(corvel::SysTime now);
    // The demonstration of connecting Google: no account, nothing fetched.
    void loadDemoNotConnected();

    Status status() const { return m_status; }
    void setStatus(Status status)
    {
        if (assignIfChanged(m_status, status))
            Q_EMIT statusChanged();
    }

    // Unread messages in the inbox.
    int total() const { return m_total; }
    void setTotal(int total)
    {
        if (assignIfChanged(m_total, total))
            Q_EMIT totalChanged();
    }

    bool demo() const { return m_demo; }
    void setDemo(bool demo)
    {
        if (assignIfChanged(m_demo, demo))
            Q_EMIT demoChanged();
    }

Q_SIGNALS:
    void unreadChanged();
    void statusChanged();
    void totalChanged();
    void demoChanged();

private:
    void armTimer();

    Status m_status = Status::idle;
    int m_total = 0;
    bool m_demo = false;
    std::vector<Mail> m_unread;
    std::optional<corvel::SysTime> m_updated;
    Clock m_clock = [] { return std::chrono::system_clock::now(); };
    TimerDelays m_ownDelays;
    Delays* m_delays = &m_ownDelays;
    std::unique_ptr<Delays::Pending> m_timer;
    bool m_active = false;
    bool m_running = false;
};
