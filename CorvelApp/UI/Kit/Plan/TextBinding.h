#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Two-way access to the text in another object's `value` property (a view's
// editing box): reading `text` gives the value as text, writing it stores the
// text there, and a change of the value elsewhere is told as textChanged.
// With no owner (or one without a `value` property) the text is empty and
// writes go nowhere.
class TextBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* field READ field WRITE setField NOTIFY fieldChanged FINAL)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
public:
    using QObject::QObject;

    QObject* field() const { return m_field; }
    void setField(QObject* field);

    QString text() const;
    void setText(const QString& text);

Q_SIGNALS:
    void fieldChanged();
    void textChanged();

private:
    QPointer<QObject> m_field;
    QMetaObject::Connection m_watch;
    QMetaObject::Connection m_gone;
};
