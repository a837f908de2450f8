#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// A view's own editing value (a switch, a draft text, a chosen tab), kept by
// the view that makes it and gone with it.
class Field : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged FINAL)
public:
    explicit Field(QObject* parent = nullptr) : QObject(parent) {}
    explicit Field(QVariant value, QObject* parent = nullptr) : QObject(parent), m_value(std::move(value)) {}

    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT valueChanged();
    }

Q_SIGNALS:
    void valueChanged();

private:
    QVariant m_value;
};
