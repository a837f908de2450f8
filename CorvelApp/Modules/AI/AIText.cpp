/*
 * Cleans a model's answer for display and cuts the one JSON object out of it. Both functions work
 * on their own copies and keep no state.
 */
#include "Modules/AI/AIText.h"

namespace AIText {

QString clean(const QString& text)
{
    static const QString open = QStringLiteral("<think>");
    static const QString close = QStringLiteral("</think>");
    QString out = text;
    // Each pass removes one block, from its opening tag through the first closing tag after it.
    // When no opening tag is left, or none has a closing tag after it, the loop stops.
    for (;;) {
        const qsizetype start = out.indexOf(open);
        if (start < 0)
            break;
        const qsizetype end = out.indexOf(close, start + open.size());
        if (end < 0)
            break;
        out.remove(start, end + close.size() - start);
    }
    // The spaced form is replaced first, so "a — b" becomes "a, b" and not "a , b".
    out.replace(QStringLiteral(" \u2014 "), QStringLiteral(", "));
    out.replace(QChar(0x2014), QStringLiteral(", "));
    out.replace(QChar(0x2013), QLatin1Char('-'));
    return out.trimmed();
}

std::optional<corvel::Json> object(const QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char('{'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
    if (first < 0 || last < 0 || last <= first)
        return std::nullopt;
    // The slice runs from the first brace through the last, both included: "ok {"a":1} done" gives
    // {"a":1}.
    const QByteArray slice = text.mid(first, last - first + 1).toUtf8();
    return corvel::JsonText::parseObject(std::string_view(slice.constData(), std::size_t(slice.size())));
}

} // namespace AIText
