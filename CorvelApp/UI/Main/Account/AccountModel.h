#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class IntegrationsState;
class MainContext;
struct UsageLedger;
namespace corvel {
class Calendar;
}

// What the Account page shows and does beyond the account's own operations:
// the Google apps with their connections, the connect and reconnect flows,
// the usage figures, and the two-tap erase of everything.
class AccountModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("UI/Main/Window/MainContext.h")
    Q_MOC_INCLUDE("Modules/Integrations/IntegrationsState.h")
    Q_PROPERTY(MainContext* context READ context WRITE setContext NOTIFY contextChanged FINAL)
    Q_PROPERTY(IntegrationsState* integrations READ integrations NOTIFY contextChanged FINAL)
    // One map per Google app of the catalog: id, name, soon, brand, status,
    // warn (the status in coral), connection (its id, or empty), reconnect.
    Q_PROPERTY(QVariantList googleApps READ googleApps NOTIFY appsChanged FINAL)
    // The Google apps that can be connected now.
    Q_PROPERTY(QStringList connectable READ connectable NOTIFY appsChanged FINAL)
    Q_PROPERTY(bool googleConfigured READ googleConfigured NOTIFY appsChanged FINAL)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged FINAL)
    Q_PROPERTY(QString message READ message NOTIFY connectingChanged FINAL)
    // 0 idle, 1 armed, 2 erasing.
    Q_PROPERTY(int erase READ erase NOTIFY eraseChanged FINAL)
    // Why the last erase did not finish; empty when it did or none ran.
    Q_PROPERTY(QString eraseError READ eraseError NOTIFY eraseChanged FINAL)
    // today, week, allTime (texts), caption, days (label, fraction, text).
    Q_PROPERTY(QVariantMap usage READ usage NOTIFY usageChanged FINAL)
public:
    static constexpr std::chrono::milliseconds eraseWindow{4000};

    explicit AccountModel(QObject* parent = nullptr);

    MainContext* context() const { return m_context; }
    void setContext(MainContext* context);
    IntegrationsState* integrations() const { return m_integrations; }

    QVariantList googleApps() const;
    QStringList connectable() const;
    bool googleConfigured() const;
    bool connecting() const { return m_connecting; }
    QString message() const { return m_message; }
    int erase() const { return m_erase; }
    QString eraseError() const { return m_eraseError; }
    QVariantMap usage() const;

    // The usage figures of a ledger, for this page and the home page.
    static QVariantMap usageFigures(const UsageLedger& ledger, std::chrono::system_clock::time_point now,
                                    const corvel::Calendar& calendar);
    // "Read only · account · summary", the parts that are not empty.
    static QString readOnlyLine(const QString& account, const QString& live);

    // The page came on screen: the login item is read and the connections refreshed.
    Q_INVOKABLE void appear();
    // Connects the apps in one Google sign-in; nothing while a flow runs.
    Q_INVOKABLE void connectApps(const QStringList& ids);
    // Signs in again for a connection; the old one stays until that worked.
    Q_INVOKABLE void reconnect(const QString& connectionID);
    Q_INVOKABLE void tapErase();
    // The armed erase's window ends (its timer, or a test).
    Q_INVOKABLE void disarm();

    // The erase's work; the standard eraser unless a test says.
    std::function<QCoro::Task<bool>()> eraser;
    QTimer& disarmTimer() { return m_disarm; }

Q_SIGNALS:
    void contextChanged();
    void appsChanged();
    void connectingChanged();
    void eraseChanged();
    void usageChanged();

private:
    void startFlow(std::function<QCoro::Task<std::optional<QString>>()> flow);
    void setErase(int erase);

    QPointer<MainContext> m_context;
    QPointer<IntegrationsState> m_integrations;
    bool m_connecting = false;
    QString m_message;
    int m_erase = 0;
    QString m_eraseError;
    QTimer m_disarm;
};
