/*
 * Runs one clipboard rewrite at a time through the model client and publishes busy, result and
 * failure as notifying properties. run takes the busy slot, raises a generation counter and
 * creates a fresh ticket object that it hands to the client. cancel raises the counter and drops
 * the ticket, so an earlier run's late answer is thrown away. Each setter emits only when the
 * value really changes.
 */
#include "Modules/AI/ClipboardAI.h"

#include <CorvelCore/Text.h>

ClipboardAI::ClipboardAI(QObject* parent) : QObject(parent) {}

// Whatever is in flight is aborted with the ticket.
ClipboardAI::~ClipboardAI() = default;

void ClipboardAI::setClient(AIClient* client)
{
    if (client == m_client)
        return;
    m_client = client;
    Q_EMIT clientChanged();
}

QString ClipboardAI::busyTitle() const
{
    return m_busy ? ClipboardAction::title(*m_busy) + QChar(0x2026) : QString();
}

QStringList ClipboardAI::titles()
{
    QStringList out;
    // The list follows allCases, so a title's position equals its action's value because the enum
    // counts from 0 in that same order.
    for (ClipboardAction::Value action : ClipboardAction::allCases)
        out.append(ClipboardAction::title(action));
    return out;
}

QStringList ClipboardAI::symbols()
{
    QStringList out;
    for (ClipboardAction::Value action : ClipboardAction::allCases)
        out.append(ClipboardAction::symbol(action));
    return out;
}

QCoro::Task<void> ClipboardAI::run(ClipboardAction::Value action, QString text)
{
    // A request that arrives while another runs is dropped, not queued.
    if (m_busy)
        co_return;
    // This run's generation. Any later cancel or run raises the counter past it.
    const quint64 generation = ++m_generation;
    m_ticket = std::make_unique<QObject>();
    setBusy(action);
    setResult({});
    setFailure({});
    const std::string utf8 = text.toStdString();
    // The text goes through UTF-8 so that graphemePrefix can cut it to maxCharacters.
    const QString user = QString::fromStdString(corvel::Text::graphemePrefix(utf8, maxCharacters));
    QPointer<ClipboardAI> self(this);
    // With no client the answer stays the "off" failure, so the run still ends with a failure
    // sentence and clears busy.
    AIClient::Result answer = AIClient::Failure::off();
    if (m_client)
        answer =
            co_await m_client->complete(ClipboardAction::prompt(action), user, maxTokens, m_ticket.get());
    // Cancelled, replaced or gone while the model answered: nothing changes.
    if (!self || self->m_generation != generation)
        co_return;
    if (answer)
        setResult(answer.value());
    else
        setFailure(AIClient::sentence(answer.failure()));
    m_ticket.reset();
    setBusy(std::nullopt);
}

void ClipboardAI::start(int action, const QString& text)
{
    // Turns QML's int back into an enum by matching against allCases, so a value outside the five
    // never reaches run. The returned task is not awaited.
    for (ClipboardAction::Value known : ClipboardAction::allCases)
        if (int(known) == action)
            run(known, text);
}

void ClipboardAI::cancel()
{
    if (!m_busy)
        return;
    // The counter is raised first, so the suspended run sees a newer generation and returns
    // without publishing anything.
    ++m_generation;
    m_ticket.reset(); // aborts the request
    setBusy(std::nullopt);
}

void ClipboardAI::dismiss()
{
    setResult({});
    setFailure({});
}

void ClipboardAI::setBusy(std::optional<ClipboardAction::Value> busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ClipboardAI::setResult(const QString& result)
{
    if (result == m_result)
        return;
    m_result = result;
    Q_EMIT resultChanged();
}

void ClipboardAI::setFailure(const QString& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}
