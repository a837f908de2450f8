#pragma once

#include "Base/Delays.h"
#include "Modules/Planner/PlannerStore.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// The plan page's editor of one task: a working copy the fields edit, written
// back as a patch of only the fields the user changed onto the store's
// current task, so what another view changed meanwhile (focus seconds, a
// completion) stays. Typing is saved saveSeconds after the last keystroke
// and when the editor goes; clicks are saved at once. Fields the user has
// not changed follow the store. GUI thread.
class TaskEdit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlannerStore* planner READ planner WRITE setPlanner NOTIFY plannerChanged FINAL)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY taskIdChanged FINAL)
    Q_PROPERTY(bool exists READ exists NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed FINAL)
    Q_PROPERTY(QString tagsText READ tagsText WRITE setTags NOTIFY changed FINAL)
    Q_PROPERTY(QString subDraft READ subDraft WRITE setSubDraft NOTIFY changed FINAL)
    Q_PROPERTY(int status READ status NOTIFY changed FINAL)
    Q_PROPERTY(int priority READ priority NOTIFY changed FINAL)
    // -1 none, else the repetition's index (day, weekday, week, month).
    Q_PROPERTY(int recurrence READ recurrence NOTIFY changed FINAL)
    Q_PROPERTY(QString repeatTitle READ repeatTitle NOTIFY changed FINAL)
    // [{ id, title, done }]
    Q_PROPERTY(QVariantList subtasks READ subtasks NOTIFY changed FINAL)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed FINAL)
    Q_PROPERTY(bool dueToday READ dueToday NOTIFY changed FINAL)
    Q_PROPERTY(bool dueTomorrow READ dueTomorrow NOTIFY changed FINAL)
    Q_PROPERTY(bool dueNextWeek READ dueNextWeek NOTIFY changed FINAL)
    Q_PROPERTY(bool dueOther READ dueOther NOTIFY changed FINAL)
    Q_PROPERTY(bool dueNone READ dueNone NOTIFY changed FINAL)
    Q_PROPERTY(QString otherDay READ otherDay NOTIFY changed FINAL)
public:
    static constexpr double saveSeconds = 0.5;
    using Opener = std::function<bool(const QUrl&)>;

    explicit TaskEdit(QObject* parent = nullptr);
    // Saves what is still waiting.
    ~TaskEdit() override;

    void setDelays(Delays* delays) { m_delays = delays; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    PlannerStore* planner() const { return m_planner; }
    void setPlanner(PlannerStore* planner);
    const QString& taskId() const { return m_taskId; }
    void setTaskId(const QString& taskId);

    bool exists() const { return m_exists; }
    const PlannerStore::Task& task() const { return m_task; }
    QString title() const { return m_task.title; }
    void setTitle(const QString& title);
    QString notes() const { return m_task.notes; }
    void setNotes(const QString& notes);
    QString tagsText() const { return m_tagsText; }
    // Keeps the text as typed; the tags are its pieces (PlanChips::tags).
    void setTags(const QString& text);
    QString subDraft() const { return m_subDraft; }
    void setSubDraft(const QString& text);
    int status() const { return int(m_task.status); }
    int priority() const { return m_task.priority; }
    int recurrence() const { return m_task.recurrence ? int(*m_task.recurrence) : -1; }
    QString repeatTitle() const;
    QVariantList subtasks() const;
    bool hasLink() const;
    bool dueToday() const;
    bool dueTomorrow() const;
    bool dueNextWeek() const;
    bool dueOther() const;
    bool dueNone() const { return !m_task.due; }
    QString otherDay() const;

    // A priority dot's colour and name.
    Q_INVOKABLE static QColor priorityColor(int priority);
    Q_INVOKABLE static QString priorityName(int priority);

    Q_INVOKABLE void setPriority(int priority);
    // -1 for none; a repetition on an undated task dates it today.
    Q_INVOKABLE void setRepeat(int recurrence);
    Q_INVOKABLE void setStatus(int status);
    // "today", "tomorrow", "nextWeek" or "none".
    Q_INVOKABLE void scheduleOn(const QString& which);
    Q_INVOKABLE bool addSubtask();
    Q_INVOKABLE void toggleSubtask(const QString& subtaskId);
    Q_INVOKABLE void remove();
    // Opens the link when it is http, https or mailto.
    Q_INVOKABLE bool openLink();
    // Writes the typing still waiting now.
    Q_INVOKABLE void flush();

Q_SIGNALS:
    void plannerChanged();
    void taskIdChanged();
    void changed();

private:
    enum Field : unsigned { TitleField = 1, NotesField = 2, TagsField = 4 };
    void load();
    void typed(Field field);
    // Applies `change` to the store's current task and writes it back.
    void patch(const std::function<void(PlannerStore::Task&)>& change);
    std::optional<QUuid> id() const;

    QPointer<PlannerStore> m_planner;
    QString m_taskId;
    bool m_exists = false;
    PlannerStore::Task m_task;
    QString m_tagsText;
    QString m_subDraft;
    unsigned m_dirty = 0;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    std::unique_ptr<Delays::Pending> m_save;
    Opener m_opener;
};
