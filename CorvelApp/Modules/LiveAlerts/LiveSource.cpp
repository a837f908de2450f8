/*
 * Parses and prints service date-times, the display name in a From header, and string members of
 * service JSON, for the live sources. Date parsing checks the form with a regular expression and
 * gives whole seconds plus zone to DocumentDate::parse, then adds any fraction.
 */
#include "Modules/LiveAlerts/LiveSource.h"

#include <QRegularExpression>

#include <cmath>

namespace LiveParse {

std::optional<LiveTime> date(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Date, "T", time with colons, optional fraction, then "Z" or "+hh:mm".
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch match = form.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    // Example: "2026-03-02T09:30:00.250+01:00" is parsed as "2026-03-02T09:30:00+01:00", and the
    // ".250" then adds 0.25 seconds.
    const std::optional<LiveTime> whole =
        DocumentDate::parse(QString(match.captured(1) + match.captured(3)).toStdString());
    if (!whole)
        return std::nullopt;
    const QString fraction = match.captured(2);
    if (fraction.isEmpty())
        return whole;
    const double seconds = QString(QStringLiteral("0") + fraction).toDouble();
    // The cast truncates the fraction to the clock's tick size.
    return *whole + std::chrono::duration_cast<LiveTime::duration>(std::chrono::duration<double>(seconds));
}

QString format(LiveTime time)
{
    return QString::fromStdString(DocumentDate::format(time));
}

QString senderName(const QString& from)
{
    static const QString quoteAndSpace = QStringLiteral(" \"");
    static const QString bracketsToo = QStringLiteral("<> \"");
    const auto trim = [](QString text, const QString& set) {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && set.contains(text[start]))
            ++start;
        while (end > start && set.contains(text[end - 1]))
            --end;
        return text.mid(start, end - start);
    };
    // A From made only of an angle-bracketed address leaves an empty name, so the whole text is
    // instead trimmed of brackets, spaces and quotes at both ends.
    const qsizetype bracket = from.indexOf(QLatin1Char('<'));
    if (bracket >= 0) {
        const QString name = trim(from.left(bracket), quoteAndSpace);
        if (!name.isEmpty())
            return name;
    }
    return trim(from, bracketsToo);
}

std::optional<QString> text(const corvel::Json& object, const char* key)
{
    const std::optional<std::string> value = corvel::JsonText::string(object, key);
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

} // namespace LiveParse
