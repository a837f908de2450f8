#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The planner views' helpers as QML calls them: two-way access to an editing
// box's text, the time-of-day field's text and reading, and the window
// colours the planner's kit views draw with.
class PlanKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor dim READ dim CONSTANT FINAL)
    Q_PROPERTY(QColor line READ line CONSTANT FINAL)
public:
    using QObject::QObject;

    static QColor dim();
    static QColor line();

    // A TextBinding onto `field`'s `value` (a Field of the main window, or
    // any object with such a property). One per field, owned by it: asking
    // again gives the same binding. None for no field.
    Q_INVOKABLE static QObject* bind(QObject* field);

    // Minutes since midnight as the time field shows them, today, in the
    // session's calendar and the default locale.
    Q_INVOKABLE static QString clockText(int minutes);
    // A typed time as minutes since midnight; -1 when it is not a time.
    Q_INVOKABLE static int minutesFromText(const QString& typed);
};

// The planner's short duration text ("45m", "1h 30m", "2h") for views.
class PlanFormatter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlanFormat)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString duration(int minutes);
};
