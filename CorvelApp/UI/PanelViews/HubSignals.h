#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How the hub header's add button asks the open page to start adding an
// item. One per QML engine, owned by it; GUI thread only.
class HubSignals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // One request to add.
    Q_INVOKABLE void add() { Q_EMIT addRequested(); }

Q_SIGNALS:
    void addRequested();
};
