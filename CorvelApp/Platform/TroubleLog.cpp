/*
 * Rate-limits log lines by kind. The first line of a kind goes to the sink at once; repeats within
 * the span only raise a counter and replace the latest text. When that kind's single-shot timer
 * fires, one summary line reports how many were held back. into() builds a sink that writes to a
 * Qt logging category.
 */
#include "Platform/TroubleLog.h"

#include <QTimer>

TroubleLog::TroubleLog(Sink sink, std::chrono::milliseconds span, QObject* parent)
    : QObject(parent), m_sink(std::move(sink)), m_span(span)
{}

TroubleLog::Sink TroubleLog::into(Category category)
{
    return [category](QtMsgType type, const QString& line) {
        const QLoggingCategory& to = category();
        // The category is looked up on each line, and lines of a disabled type are dropped.
        if (!to.isEnabled(type))
            return;
        const QMessageLogger logger(nullptr, 0, nullptr, to.categoryName());
        // Only QtInfoMsg goes out as info; every other type goes out as a warning.
        if (type == QtInfoMsg)
            logger.info("%s", qUtf8Printable(line));
        else
            logger.warning("%s", qUtf8Printable(line));
    };
}

void TroubleLog::say(QtMsgType type, const QString& kind, const QString& line)
{
    if (const auto it = m_said.find(kind); it != m_said.end()) {
        ++it->second.more;
        it->second.latest = line;
        return;
    }
    m_said.emplace(kind, Said{type, line, 0});
    if (m_sink)
        m_sink(type, line);
    // One timer per kind, and only for a minute after it was said.
    QTimer::singleShot(m_span, this, [this, kind] { minuteOver(kind); });
}

void TroubleLog::minuteOver(const QString& kind)
{
    const auto it = m_said.find(kind);
    if (it == m_said.end())
        return;
    // Erased before reporting, so the next line of this kind is printed at once. Example: three
    // lines in one span give the first, then "2 more like this in the last minute: " and the
    // third.
    const Said said = it->second;
    m_said.erase(it);
    if (said.more > 0 && m_sink)
        m_sink(said.type,
               QStringLiteral("%1 more like this in the last minute: %2").arg(said.more).arg(said.latest));
}
