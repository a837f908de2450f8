#pragma once

#include <QObject>
#include <QVariant>

namespace corvel::test {

// An editing box of the main window's shape (one `value`), for the kit's
// tests, which do not link the main window; counts its writes.
class ValueBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
public:
    QVariant value() const { return m_value; }
    void setValue(const QVariant& v)
    {
        if (v == m_value)
            return;
        m_value = v;
        ++writes;
        Q_EMIT valueChanged();
    }
    int writes = 0;

Q_SIGNALS:
    void valueChanged();

private:
    QVariant m_value;
};

} // namespace corvel::test
