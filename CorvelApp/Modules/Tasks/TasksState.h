#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Today's reminders from the desktop's task store. Fields only for now: the
// store reader comes with the tasks feature.
class TasksState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int doneToday READ doneToday WRITE setDoneToday NOTIFY doneTodayChanged FINAL)
    Q_PROPERTY(bool allowed READ allowed WRITE setAllowed NOTIFY allowedChanged FINAL)
public:
    using QObject::QObject;

    // Reminders completed today.
    int doneToday() const { return m_doneToday; }
    void setDoneToday(int count)
    {
        if (assignIfChanged(m_doneToday, count))
            Q_EMIT doneTodayChanged();
    }

    // The task store can be read.
    bool allowed() const { return m_allowed; }
    void setAllowed(bool allowed)
    {
        if (assignIfChanged(m_allowed, allowed))
            Q_EMIT allowedChanged();
    }

Q_SIGNALS:
    void doneTodayChanged();
    void allowedChanged();

private:
    int m_doneToday = 0;
    bool m_allowed = false;
};
