#pragma once

#include "Base/Delays.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class MainContext;
class StopConfirm;

// What the Home page shows, read from the app's states at each change: the
// greeting, the four tiles of the day, the agents card and the tip; and what
// its buttons do. The clock is the system's unless a test gives one.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("UI/Main/Window/MainContext.h")
    Q_PROPERTY(MainContext* context READ context WRITE setContext NOTIFY contextChanged FINAL)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    // kind ("event", "none", "off"), title, detail, live (now running).
    Q_PROPERTY(QVariantMap event READ event NOTIFY changed FINAL)
    // allowed, count, detail, overdue.
    Q_PROPERTY(QVariantMap tasks READ tasks NOTIFY changed FINAL)
    // minutes ("25m"), detail, fraction.
    Q_PROPERTY(QVariantMap focus READ focus NOTIFY changed FINAL)
    // today, week ("… this week").
    Q_PROPERTY(QVariantMap usage READ usage NOTIFY changed FINAL)
    // dot ("sun", "accent", "faint"), summary, tools, sessions [{id, project, step, status}].
    Q_PROPERTY(QVariantMap agents READ agents NOTIFY changed FINAL)
    Q_PROPERTY(QString tip READ tip NOTIFY changed FINAL)
    Q_PROPERTY(bool focusIdle READ focusIdle NOTIFY changed FINAL)
    Q_PROPERTY(bool stopArmed READ stopArmed NOTIFY changed FINAL)
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit HomeModel(QObject* parent = nullptr);
    ~HomeModel() override;

    MainContext* context() const { return m_context; }
    void setContext(MainContext* context);

    QString greeting() const;
    QString subtitle() const;
    QVariantMap event() const;
    QVariantMap tasks() const;
    QVariantMap focus() const;
    QVariantMap usage() const;
    QVariantMap agents() const;
    QString tip() const;
    bool focusIdle() const;
    bool stopArmed() const;

    // The page came on screen: reminders watched (when allowed), the agent
    // tools rescanned, the streak recomputed.
    Q_INVOKABLE void appear();
    // The start/stop button: a stop asks twice when stopping costs the tree.
    Q_INVOKABLE void startOrStop();
    // The garden card's start: only while nothing runs.
    Q_INVOKABLE void startFocusIfIdle();
    // Saves a quick note; false (and nothing changed) for blank text.
    Q_INVOKABLE bool saveNote(const QString& text);
    Q_INVOKABLE void allowCalendar();
    Q_INVOKABLE void allowReminders();

    Clock clock;
    // Delays of the stop button's arming; the GUI thread's timers unless a test says.
    void setDelays(Delays& delays);

Q_SIGNALS:
    void contextChanged();
    void changed();

private:
    std::chrono::system_clock::time_point now() const;

    QPointer<MainContext> m_context;
    TimerDelays m_timerDelays;
    Delays* m_delays = &m_timerDelays;
    std::unique_ptr<StopConfirm> m_stop;
};
