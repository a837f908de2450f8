#include "Modules/Mail/MailState.h"

#include <chrono>

QString MailState::Mail::webLink() const
{
    if (!link.isEmpty())
        return link;
    return QStringLiteral("https://mail.google.com/mail/u/0/#inbox/") + thread;
}

void MailState::setUnread(std::vector<Mail> unread)
{
    if (unread == m_unread)
        return;
    m_unread = std::move(unread);
    Q_EMIT unreadChanged();
}

void MailState::refresh()
{
    if (m_demo)
        return;
    setUnread({});
    setTotal(0);
    setStatus(Status::notConnected);
}

void MailState::loadDemo(corvel::SysTime now)
{
    using std::chrono::minutes;
    const auto mail = [&](const char* id, const char* sender, const char* subject, const char* preview,
                          minutes age) {
        return Mail{QString::fromLatin1(id),
                    QStringLiteral("t-") + QString::fromLatin1(id),
                    QString::fromUtf8(sender),
                    QString::fromUtf8(subject),
                    QString::fromUtf8(preview),
                    now - age,
                    QString()};
    };
    setDemo(true);
    setUnread({
        mail("m1", "Robin Vale", "Contract draft for review friday", "Two clauses changed since last week.",
             minutes(12)),
        mail("m2", "Priya Nair", "Pricing page copy #work", "The annual toggle still confuses people.",
             minutes(95)),
        mail("m3", "GitHub", "Your pull request was approved", "One approving review, ready to merge.",
             minutes(240)),
        mail("m4", "Dentist office", "Appointment reminder tomorrow 9am", "Please arrive ten minutes early.",
             minutes(26 * 60)),
        mail("m5", "Sam Ortiz", "Lunch next week?", "I'm free Tuesday or Thursday.", minutes(3 * 24 * 60)),
    });
    setTotal(5);
    setStatus(Status::ready);
}
