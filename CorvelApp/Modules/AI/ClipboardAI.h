#pragma once

#include "Modules/AI/AIClient.h"
#include "Modules/AI/ClipboardAction.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// One rewrite of copied text at a time, for the clipboard pane that owns it:
// publishes the action under way, then its result or the failure's sentence
// (after a run exactly one of the two is set). Independent of the planning
// assistant. A cancelled or abandoned rewrite's request is aborted and its
// late answer changes nothing. GUI thread only.
class ClipboardAI : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AIClient* client READ client WRITE setClient NOTIFY clientChanged FINAL)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged FINAL)
    // The running action's ClipboardAction value; -1 when idle.
    Q_PROPERTY(int busyAction READ busyAction NOTIFY busyChanged FINAL)
    // The running action's title and "…" ("Summarize…"); empty when idle.
    Q_PROPERTY(QString busyTitle READ busyTitle NOTIFY busyChanged FINAL)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged FINAL)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged FINAL)
    // The menu, in ClipboardAction order (a title's index is its action's value).
    Q_PROPERTY(QStringList titles READ titles CONSTANT FINAL)
    Q_PROPERTY(QStringList symbols READ symbols CONSTANT FINAL)
public:
    // The most of a text that is sent, in characters as a reader counts them.
    static constexpr int maxCharacters = 4000;
    static constexpr int maxTokens = 500;

    explicit ClipboardAI(QObject* parent = nullptr);
    ~ClipboardAI() override;

    AIClient* client() const { return m_client; }
    void setClient(AIClient* client);
    const std::optional<ClipboardAction::Value>& busy() const { return m_busy; }
    bool isBusy() const { return m_busy.has_value(); }
    int busyAction() const { return m_busy ? int(*m_busy) : -1; }
    QString busyTitle() const;
    QString result() const { return m_result; }
    QString failure() const { return m_failure; }
    static QStringList titles();
    static QStringList symbols();

    // Runs the action on the first 4000 characters of `text` as it is (an
    // empty text included); nothing while another runs. Never fails to the
    // caller: the outcome is in `result` or `failure`.
    QCoro::Task<void> run(ClipboardAction::Value action, QString text);
    // The views' start: does not wait (an unknown action does nothing).
    Q_INVOKABLE void start(int action, const QString& text);
    // Stops the running rewrite; its request is aborted.
    Q_INVOKABLE void cancel();
    // Forgets the result and the failure (the strip was copied, pasted or closed).
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void clientChanged();
    void busyChanged();
    void resultChanged();
    void failureChanged();

private:
    void setBusy(std::optional<ClipboardAction::Value> busy);
    void setResult(const QString& result);
    void setFailure(const QString& failure);

    QPointer<AIClient> m_client;
    std::optional<ClipboardAction::Value> m_busy;
    quint64 m_generation = 0;
    std::unique_ptr<QObject> m_ticket;
    QString m_result;
    QString m_failure;
};
