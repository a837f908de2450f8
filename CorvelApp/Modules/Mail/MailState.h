#pragma once

#include "Base/Published.h"

#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// The unread inbox of the first Gmail connection: its status, the messages
// in the order fetched and their count. Fields and a demonstration only for
// now: fetching comes with the accounts feature, so outside a demonstration
// a refresh reports that no account is connected.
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

    using QObject::QObject;

    const std::vector<Mail>& unread() const { return m_unread; }
    int unreadCount() const { return int(m_unread.size()); }
    void setUnread(std::vector<Mail> unread);

    // Asks for a fetch: nothing in a demonstration; without a live source
    // (until accounts can connect Gmail) the inbox is not connected.
    Q_INVOKABLE void refresh();
    // Five unread messages around `now`, ready; never fetched over.
    void loadDemo(corvel::SysTime now);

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
    Status m_status = Status::idle;
    int m_total = 0;
    bool m_demo = false;
    std::vector<Mail> m_unread;
};
