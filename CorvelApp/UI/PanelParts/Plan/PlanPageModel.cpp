#include "UI/PanelParts/Plan/PlanPageModel.h"

#include "UI/PanelParts/Plan/PlanChips.h"
#include "UI/PanelParts/Plan/PlanDates.h"
#include "UI/PanelParts/Plan/PlanMade.h"

#include <QDesktopServices>
#include <QVariantMap>

using corvel::SysTime;

namespace {

std::optional<QUuid> uuid(const QString& text)
{
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

QString key(SysTime day)
{
    return QStringLiteral("d:") +
           QString::number(std::chrono::duration_cast<std::chrono::seconds>(day.time_since_epoch()).count());
}

} // namespace

PlanPageModel::PlanPageModel(QObject* parent)
    : QObject(parent), m_today(std::make_unique<PlanTaskList>()),
      m_upcoming(std::make_unique<PlanTaskList>()), m_inbox(std::make_unique<PlanTaskList>()),
      m_ownDelays(std::make_unique<TimerDelays>()), m_delays(m_ownDelays.get()),
      m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{}

// A row ticked just before the page goes (the panel closed) is completed
// now rather than lost; the handles go before the delays they wait on.
PlanPageModel::~PlanPageModel()
{
    const auto ticks = std::exchange(m_ticks, {});
    for (const Tick& tick : ticks)
        complete(tick.clicked);
}

void PlanPageModel::complete(const PlannerStore::Task& clicked)
{
    // Only the task as it was clicked: one completed, reopened or moved on
    // by another view meanwhile is left as it now is.
    const std::optional<PlannerStore::Task> current = m_planner ? m_planner->task(clicked.id) : std::nullopt;
    if (current && current->isOpen() && current->due == clicked.due &&
        current->lastCompleted == clicked.lastCompleted)
        m_planner->toggleDone(clicked.id);
}

void PlanPageModel::setPlanner(PlannerStore* planner)
{
    if (planner == m_planner)
        return;
    if (m_planner)
        disconnect(m_planner, nullptr, this, nullptr);
    m_planner = planner;
    if (planner)
        connect(planner, &PlannerStore::tasksChanged, this, &PlanPageModel::rebuild);
    rebuild();
    Q_EMIT plannerChanged();
}

void PlanPageModel::setMail(MailState* mail)
{
    if (mail == m_mail)
        return;
    if (m_mail)
        disconnect(m_mail, nullptr, this, nullptr);
    m_mail = mail;
    if (mail) {
        connect(mail, &MailState::unreadChanged, this, &PlanPageModel::mailRowsChanged);
        connect(mail, &MailState::statusChanged, this, &PlanPageModel::mailRowsChanged);
    }
    Q_EMIT mailChanged();
    Q_EMIT mailRowsChanged();
}

PlanTaskList::Row PlanPageModel::row(const PlannerStore::Task& task, bool inbox, SysTime now,
                                     const corvel::Calendar& calendar) const
{
    PlanTaskList::Row row;
    row.key = task.id.toString(QUuid::WithoutBraces);
    row.taskId = row.key;
    row.title = task.title;
    row.done = task.status == PlannerStore::Status::done;
    row.checked = row.done || m_flashing.contains(row.key);
    row.tint = task.priorityColor();
    row.chips = PlanChips::toVariant(PlanChips::row(task, now, calendar));
    row.inbox = inbox;
    return row;
}

void PlanPageModel::rebuild()
{
    if (!m_planner) {
        m_today->apply({});
        m_upcoming->apply({});
        m_inbox->apply({});
        return;
    }
    const SysTime now = m_planner->now();
    const corvel::Calendar calendar = m_planner->calendar();
    const PlannerStore::Views& views = m_planner->views(now);
    std::vector<PlanTaskList::Row> rows;
    rows.reserve(views.today.size());
    for (const auto& task : views.today)
        rows.push_back(row(task, false, now, calendar));
    m_today->apply(std::move(rows));

    rows = {};
    for (const auto& [day, tasks] : views.upcoming) {
        if (tasks.empty())
            continue;
        PlanTaskList::Row header;
        header.key = key(day);
        header.header = true;
        header.title = PlanDates::day(day, now, calendar).toUpper();
        rows.push_back(std::move(header));
        for (const auto& task : tasks)
            rows.push_back(row(task, false, now, calendar));
    }
    m_upcoming->apply(std::move(rows));

    rows = {};
    rows.reserve(views.inbox.size());
    for (const auto& task : views.inbox)
        rows.push_back(row(task, true, now, calendar));
    m_inbox->apply(std::move(rows));
}

void PlanPageModel::refresh()
{
    rebuild();
}

QVariantList PlanPageModel::preview(const QString& text) const
{
    if (!m_planner || !hasText(text))
        return {};
    const SysTime now = m_planner->now();
    const corvel::Calendar calendar = m_planner->calendar();
    return PlanChips::toVariant(
        PlanChips::quick(corvel::QuickAdd::parse(text.toStdString(), now, calendar), now, calendar));
}

bool PlanPageModel::hasText(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    return false;
}

bool PlanPageModel::submit(const QString& text)
{
    if (!m_planner)
        return false;
    const auto task = PlanChips::fromLine(text, m_planner->now(), m_planner->calendar());
    if (!task)
        return false;
    m_planner->add(*task);
    Q_EMIT cue(QStringLiteral("on"));
    return true;
}

void PlanPageModel::tick(const QString& taskId)
{
    const auto id = uuid(taskId);
    if (!m_planner || !id || m_flashing.contains(taskId))
        return;
    const std::optional<PlannerStore::Task> clicked = m_planner->task(*id);
    if (!clicked)
        return;
    if (clicked->status == PlannerStore::Status::done) {
        m_planner->toggleDone(*id);
        return;
    }
    m_flashing.insert(taskId);
    rebuild();
    Q_EMIT cue(QStringLiteral("success"));
    auto pending = m_delays->after(tickSeconds, [this, taskId] {
        const Tick tick = m_ticks.take(taskId);
        m_flashing.remove(taskId);
        complete(tick.clicked);
        // A repeating task stays open: its check is cleared again.
        rebuild();
    });
    m_ticks.insert(taskId, Tick{*clicked, std::move(pending)});
}

void PlanPageModel::schedule(const QString& taskId, bool tomorrow)
{
    const auto id = uuid(taskId);
    if (!m_planner || !id)
        return;
    // The moment of the click, not of the row's last drawing.
    const SysTime now = m_planner->now();
    m_planner->schedule(*id, tomorrow ? PlanDates::tomorrow(now, m_planner->calendar()) : now);
}

bool PlanPageModel::exists(const QString& taskId) const
{
    const auto id = uuid(taskId);
    return m_planner && id && m_planner->task(*id).has_value();
}

QString PlanPageModel::mailView() const
{
    if (!m_mail)
        return QStringLiteral("loading");
    switch (m_mail->status()) {
    case MailState::Status::notConnected:
        return QStringLiteral("notConnected");
    case MailState::Status::reconnect:
        return QStringLiteral("reconnect");
    case MailState::Status::failed:
        return QStringLiteral("failed");
    case MailState::Status::ready:
        return QStringLiteral("list");
    case MailState::Status::idle:
    case MailState::Status::loading:
        break;
    }
    return m_mail->unread().empty() ? QStringLiteral("loading") : QStringLiteral("list");
}

QVariantList PlanPageModel::mailRows() const
{
    QVariantList rows;
    if (!m_mail)
        return rows;
    const SysTime now = m_planner ? m_planner->now() : std::chrono::system_clock::now();
    const corvel::Calendar calendar = m_planner ? m_planner->calendar() : corvel::Calendar::current();
    int shown = 0;
    for (const MailState::Mail& mail : m_mail->unread()) {
        if (shown++ == mailRowLimit)
            break;
        rows.append(QVariantMap{{QStringLiteral("id"), mail.id},
                                {QStringLiteral("sender"), mail.sender},
                                {QStringLiteral("subject"), mail.subject},
                                {QStringLiteral("time"), PlanChips::mailTime(mail.date, now, calendar)}});
    }
    return rows;
}

const MailState::Mail* PlanPageModel::findMail(const QString& id) const
{
    if (!m_mail)
        return nullptr;
    for (const MailState::Mail& mail : m_mail->unread())
        if (mail.id == id)
            return &mail;
    return nullptr;
}

bool PlanPageModel::addMail(const QString& mailId, PlanMade* made)
{
    const MailState::Mail* mail = findMail(mailId);
    if (!mail || !m_planner || (made && made->contains(mailId)))
        return false;
    std::optional<PlannerStore::Task> task =
        PlanChips::fromLine(mail->subject, m_planner->now(), m_planner->calendar());
    // A blank subject makes nothing, so nothing sounds or shows as made.
    if (!task)
        return false;
    task->notes = QStringLiteral("From ") + mail->sender;
    task->link = mail->webLink();
    m_planner->add(*task);
    Q_EMIT cue(QStringLiteral("on"));
    if (made)
        made->mark(mailId);
    return true;
}

void PlanPageModel::openMail(const QString& mailId)
{
    const MailState::Mail* mail = findMail(mailId);
    if (!mail)
        return;
    if (const auto url = safeLink(mail->webLink()))
        m_opener(*url);
}

void PlanPageModel::retryMail()
{
    if (m_mail)
        m_mail->refresh();
}

std::optional<QUrl> PlanPageModel::safeLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")
            ? url.path().isEmpty()
            : (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}
