#pragma once

#include "Base/Delays.h"
#include "Modules/Mail/MailState.h"
#include "Modules/Planner/PlannerStore.h"
#include "UI/PanelParts/Plan/PlanTaskList.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class PlanMade;

// The panel's plan page: its three lists (today, upcoming by day, inbox) with
// their rows' chips, the quick-add preview and submit, a row's two-step tick
// and its scheduling, and the mail list's rows and their making into tasks.
// Time and the calendar are the planner's; deferred steps run on `delays`.
// Sound cues are asked for through cue(). GUI thread.
class PlanPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlannerStore* planner READ planner WRITE setPlanner NOTIFY plannerChanged FINAL)
    Q_PROPERTY(MailState* mail READ mail WRITE setMail NOTIFY mailChanged FINAL)
    Q_PROPERTY(PlanTaskList* today READ today CONSTANT FINAL)
    Q_PROPERTY(PlanTaskList* upcoming READ upcoming CONSTANT FINAL)
    Q_PROPERTY(PlanTaskList* inbox READ inbox CONSTANT FINAL)
    // "list", "loading", "notConnected", "reconnect" or "failed".
    Q_PROPERTY(QString mailView READ mailView NOTIFY mailRowsChanged FINAL)
    // The first 12 unread messages: { id, sender, subject, time }.
    Q_PROPERTY(QVariantList mailRows READ mailRows NOTIFY mailRowsChanged FINAL)
public:
    static constexpr double tickSeconds = 0.45;
    static constexpr int mailRowLimit = 12;

    using Opener = std::function<bool(const QUrl&)>;

    explicit PlanPageModel(QObject* parent = nullptr);
    ~PlanPageModel() override;

    // For tests: deferred steps on their own delays, links to their own opener.
    void setDelays(Delays* delays) { m_delays = delays; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    PlannerStore* planner() const { return m_planner; }
    void setPlanner(PlannerStore* planner);
    MailState* mail() const { return m_mail; }
    void setMail(MailState* mail);
    PlanTaskList* today() const { return m_today.get(); }
    PlanTaskList* upcoming() const { return m_upcoming.get(); }
    PlanTaskList* inbox() const { return m_inbox.get(); }
    QString mailView() const;
    QVariantList mailRows() const;

    // The chips of a typed line as it stands (untrimmed); none for blank text.
    Q_INVOKABLE QVariantList preview(const QString& text) const;
    // Whether the text has anything but spaces and tabs.
    Q_INVOKABLE static bool hasText(const QString& text);
    // Makes a task of the trimmed line; false (and no cue) for a blank one.
    Q_INVOKABLE bool submit(const QString& text);
    // A click on a row's check: a done task reopens at once; an open one is
    // ticked now and completed after tickSeconds, if still open as it was.
    Q_INVOKABLE void tick(const QString& taskId);
    // An inbox row's buttons: today (the moment of the click) or tomorrow.
    Q_INVOKABLE void schedule(const QString& taskId, bool tomorrow);
    Q_INVOKABLE bool exists(const QString& taskId) const;
    // Recomputes the lists (the clock moved on).
    Q_INVOKABLE void refresh();

    // The mail list's add button: a task from the message's subject, unless
    // it was just made (`made` marks it) or the subject is blank.
    Q_INVOKABLE bool addMail(const QString& mailId, PlanMade* made);
    Q_INVOKABLE void openMail(const QString& mailId);
    Q_INVOKABLE void retryMail();

    // Whether a link may be handed to the desktop: http, https or mailto.
    static std::optional<QUrl> safeLink(const QString& text);

Q_SIGNALS:
    void plannerChanged();
    void mailChanged();
    void mailRowsChanged();
    // A sound cue by its name ("on", "success").
    void cue(const QString& name);

private:
    void rebuild();
    PlanTaskList::Row row(const PlannerStore::Task& task, bool inbox, corvel::SysTime now,
                          const corvel::Calendar& calendar) const;
    const MailState::Mail* findMail(const QString& id) const;

    QPointer<PlannerStore> m_planner;
    QPointer<MailState> m_mail;
    std::unique_ptr<PlanTaskList> m_today;
    std::unique_ptr<PlanTaskList> m_upcoming;
    std::unique_ptr<PlanTaskList> m_inbox;
    QSet<QString> m_flashing;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    // A ticked task waiting for its completion, as it was when clicked.
    struct Tick {
        PlannerStore::Task clicked;
        std::shared_ptr<Delays::Pending> pending;
    };
    void complete(const PlannerStore::Task& clicked);
    QHash<QString, Tick> m_ticks;
    Opener m_opener;
};
