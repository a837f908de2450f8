#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// One observable Boolean a view keeps as its own hover or drop-target state.
class Flag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged FINAL)
public:
    using QObject::QObject;

    bool on() const { return m_on; }
    void setOn(bool on)
    {
        if (on == m_on)
            return;
        m_on = on;
        Q_EMIT onChanged();
    }

Q_SIGNALS:
    void onChanged();

private:
    bool m_on = false;
};
