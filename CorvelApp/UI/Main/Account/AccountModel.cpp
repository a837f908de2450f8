/*
 * Backs the account page in QML: the Google apps with their connection status, usage totals,
 * connecting and reconnecting apps, and a two-tap erase of all data. setContext binds the model to
 * a main context and its integrations state; their signals re-emit appsChanged and usageChanged,
 * and the getters rebuild QVariant maps on each call. Connect flows run as coroutines, one at a
 * time, guarded by m_connecting. The erase state goes 0 to 1 on a first tap, back to 0 when the
 * precise timer fires, and to 2 on a second tap in time, where it stays while erasing.
 */
#include "UI/Main/Account/AccountModel.h"

#include "Modules/Account/AccountState.h"
#include "Modules/Account/DataEraser.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Features.h"
#include "Modules/Integrations/IntegrationsState.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/CorvelModel.h"
#include "UI/Main/Window/MainContext.h"

#include <CorvelCore/Calendar.h>

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

AccountModel::AccountModel(QObject* parent) : QObject(parent)
{
    // Single shot: one timeout returns an armed erase to 0.
    m_disarm.setSingleShot(true);
    // The user races this window: a coarse timer may close it 5 % early.
    m_disarm.setTimerType(Qt::PreciseTimer);
    m_disarm.setInterval(eraseWindow);
    connect(&m_disarm, &QTimer::timeout, this, &AccountModel::disarm);
}

void AccountModel::setContext(MainContext* context)
{
    if (context == m_context)
        return;
    // Drops the old integrations state's connections to this model before binding the new one.
    if (m_integrations)
        disconnect(m_integrations, nullptr, this, nullptr);
    m_context = context;
    m_integrations = context ? &context->model()->features().configureIntegrations() : nullptr;
    if (m_integrations) {
        connect(&m_integrations->store(), &ConnectionStore::connectionsChanged, this,
                &AccountModel::appsChanged);
        connect(m_integrations, &IntegrationsState::liveChanged, this, &AccountModel::appsChanged);
        connect(m_integrations, &IntegrationsState::confirmRemoveChanged, this, &AccountModel::appsChanged);
    }
    if (context)
        connect(context->tracker(), &UsageTracker::ledgerChanged, this, &AccountModel::usageChanged);
    Q_EMIT contextChanged();
    // All three signals fire, so QML rereads everything from the new context, or gets empty values
    // without one.
    Q_EMIT appsChanged();
    Q_EMIT usageChanged();
}

QString AccountModel::readOnlyLine(const QString& account, const QString& live)
{
    QString line = QStringLiteral("Read only");
    // Parts join with a spaced middle dot, and empty parts are skipped: account "work" with no
    // live text gives "Read only · work".
    const QString separator = QStringLiteral(" \u00b7 ");
    if (!account.isEmpty())
        line += separator + account;
    if (!live.isEmpty())
        line += separator + live;
    return line;
}

QVariantList AccountModel::googleApps() const
{
    QVariantList list;
    if (!m_integrations)
        return list;
    for (const AppSpec& app : m_integrations->catalog().apps()) {
        if (IntegrationCategories::of(app.id) != IntegrationCategory::google)
            continue;
        const QList<Connection> connections = m_integrations->store().connections(app.id);
        // Only an app's first connection is shown; an app without one gets null.
        const Connection* connection = connections.isEmpty() ? nullptr : &connections.front();
        QString status;
        // Not-yet-available apps say so whatever their connection; then come no connection, then a
        // stale sign-in, and otherwise the read-only line with that connection's live text.
        if (app.isSoon())
            status = QStringLiteral("Not available yet");
        else if (!connection)
            status = QStringLiteral("Not connected");
        else if (connection->needsReconnect)
            status = QStringLiteral("Needs a new sign-in");
        else
            status = readOnlyLine(connection->account, m_integrations->live().value(connection->id));
        QString brand = app.id;
        // The id without hyphens: "a-b" gives "ab".
        brand.remove(QLatin1Char('-'));
        // "warn" and "reconnect" carry the same flag; "confirming" is true only for the connection
        // whose removal awaits confirmation.
        list.append(QVariantMap{
            {QStringLiteral("id"), app.id},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("soon"), app.isSoon()},
            {QStringLiteral("brand"), brand},
            {QStringLiteral("status"), status},
            {QStringLiteral("warn"), connection && connection->needsReconnect},
            {QStringLiteral("connection"), connection ? connection->id : QString()},
            {QStringLiteral("reconnect"), connection && connection->needsReconnect},
            {QStringLiteral("confirming"),
             connection && m_integrations->confirmRemove() == std::optional<QString>(connection->id)}});
    }
    return list;
}

QStringList AccountModel::connectable() const
{
    QStringList ids;
    // Rebuilds the full list and keeps ids that are available and have no connection yet.
    for (const QVariant& entry : googleApps()) {
        const QVariantMap app = entry.toMap();
        if (!app.value(QStringLiteral("soon")).toBool() &&
            app.value(QStringLiteral("connection")).toString().isEmpty())
            ids << app.value(QStringLiteral("id")).toString();
    }
    return ids;
}

bool AccountModel::googleConfigured() const
{
    return m_integrations && m_integrations->google().config().has_value();
}

QVariantMap AccountModel::usageFigures(const UsageLedger& ledger, std::chrono::system_clock::time_point now,
                                       const corvel::Calendar& calendar)
{
    // Today is the ledger's most recent single day; an empty result counts as 0 for both active
    // and open time.
    const std::vector<DayTotal> today = ledger.recent(1, now, calendar);
    const UsageLedger::Sums week = ledger.week(now, calendar);
    const double todayActive = today.empty() ? 0 : today.front().active;
    const double todayCorvel = today.empty() ? 0 : today.front().corvel;
    return {{QStringLiteral("today"), text(UsageFormat::duration(todayActive))},
            {QStringLiteral("week"), text(UsageFormat::duration(week.active))},
            {QStringLiteral("allTime"), text(UsageFormat::duration(ledger.allTime()))},
            {QStringLiteral("caption"),
             QStringLiteral(
                 "Corvel open: %1 today, %2 this week. Counted on this computer only, while you are at it.")
                 .arg(text(UsageFormat::duration(todayCorvel)), text(UsageFormat::duration(week.corvel)))}};
}

QVariantMap AccountModel::usage() const
{
    if (!m_context)
        return {};
    // The clock and calendar are passed in here, so usageFigures depends only on its arguments.
    return usageFigures(m_context->tracker()->ledger(), std::chrono::system_clock::now(),
                        corvel::Calendar::current());
}

void AccountModel::appear()
{
    if (!m_context)
        return;
    m_context->loginItem()->refresh();
    // A detached coroutine; the QPointer copy lets it skip the refresh when the state is already
    // gone.
    if (m_integrations)
        [](QPointer<IntegrationsState> integrations) -> QCoro::Task<> {
            if (integrations)
                co_await integrations->refreshAll();
        }(m_integrations);
}

void AccountModel::startFlow(std::function<QCoro::Task<std::optional<QString>>()> flow)
{
    // Ignored while a flow runs or without integrations, so only one flow is active at a time.
    if (m_connecting || !m_integrations)
        return;
    m_connecting = true;
    m_message.clear();
    Q_EMIT connectingChanged();
    [](QPointer<AccountModel> self,
       std::function<QCoro::Task<std::optional<QString>>()> run) -> QCoro::Task<> {
        const std::optional<QString> sentence = co_await run();
        // The model may be destroyed while the flow is awaited; the QPointer turns that into a
        // quiet exit.
        if (!self)
            co_return;
        self->m_connecting = false;
        // A flow returning no sentence leaves the message empty.
        self->m_message = sentence.value_or(QString());
        Q_EMIT self->connectingChanged();
        Q_EMIT self->appsChanged();
    }(this, std::move(flow));
}

void AccountModel::connectApps(const QStringList& ids)
{
    // The flow captures a QPointer, so a state destroyed before it runs ends it with no message.
    const QPointer<IntegrationsState> integrations(m_integrations);
    startFlow([integrations, ids]() -> QCoro::Task<std::optional<QString>> {
        if (!integrations)
            co_return std::nullopt;
        co_return co_await integrations->connectGoogleApps(ids);
    });
}

void AccountModel::reconnect(const QString& connectionID)
{
    const QPointer<IntegrationsState> integrations(m_integrations);
    startFlow([integrations, connectionID]() -> QCoro::Task<std::optional<QString>> {
        if (!integrations)
            co_return std::nullopt;
        co_return co_await integrations->reconnectGoogleApp(connectionID);
    });
}

void AccountModel::setErase(int erase)
{
    if (erase == m_erase)
        return;
    m_erase = erase;
    Q_EMIT eraseChanged();
}

void AccountModel::disarm()
{
    // Only an armed erase falls back; a late timeout during erasing (2) changes nothing.
    if (m_erase == 1)
        setErase(0);
}

void AccountModel::tapErase()
{
    // Without a context, or while erasing, taps do nothing.
    if (!m_context || m_erase == 2)
        return;
    // A first tap arms and starts the timer. A second tap within eraseWindow erases; after that,
    // the timer has reset to 0 and the tap arms again.
    if (m_erase == 0) {
        m_eraseError.clear();
        setErase(1);
        m_disarm.start();
        return;
    }
    // Stopped so no timeout is left pending once erasing starts.
    m_disarm.stop();
    setErase(2);
    [](QPointer<AccountModel> self) -> QCoro::Task<> {
        MainContext* context = self->m_context;
        bool erased = false;
        // An eraser set on the model replaces the standard erase of the account, integrations,
        // login item, AI defaults and standard places.
        if (self->eraser) {
            erased = co_await self->eraser();
        } else {
            erased = co_await DataEraser::eraseAll(
                *context->account(), self->m_integrations, context->loginItem(),
                &context->model()->features().ai().defaults(), DataEraser::Places::standard());
        }
        if (!self)
            co_return;
        // A failure returns to 0 with an error text, which the next arming tap clears.
        if (!erased) {
            // Never quit as if it had worked: say so and let the user try again.
            self->m_eraseError =
                QStringLiteral("Some of Quelby's files could not be deleted. Try again, or remove "
                               "them from Quelby's data folder yourself.");
            self->setErase(0);
            Q_EMIT self->eraseChanged();
            co_return;
        }
        // On success the state stays at 2, and the context is told the data is gone.
        if (self->m_context)
            self->m_context->dataErased();
    }(this);
}
