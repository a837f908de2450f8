#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// How the hub header's add button asks the open page to start adding an
// item: each change of addTick is one request (its value means nothing).
// One instance for the process; GUI thread only.
class HubSignals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 addTick READ addTick NOTIFY addTickChanged FINAL)
public:
    static HubSignals& shared();
    static HubSignals* create(QQmlEngine*, QJSEngine*);

    qint64 addTick() const { return m_addTick; }
    // One request to add.
    Q_INVOKABLE void add();

Q_SIGNALS:
    void addTickChanged();

private:
    HubSignals() = default;

    qint64 m_addTick = 0;
};
