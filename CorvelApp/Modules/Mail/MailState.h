#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The mail page's unread inbox. Fields only for now: fetching comes with the
// mail feature.
class MailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged FINAL)
    Q_PROPERTY(int total READ total WRITE setTotal NOTIFY totalChanged FINAL)
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged FINAL)
public:
    enum class Status { idle, loading, ready, notConnected, reconnect, failed };
    Q_ENUM(Status)

    using QObject::QObject;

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
    void statusChanged();
    void totalChanged();
    void demoChanged();

private:
    Status m_status = Status::idle;
    int m_total = 0;
    bool m_demo = false;
};
