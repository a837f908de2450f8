/*
 * Defines the app's logging categories and formats numbers and points for diagnostic lines.
 */
#include "Base/Logging.h"

#include <QLocale>

#include <cmath>

// Each category starts with info messages and above turned on; debug messages need a logging rule.
Q_LOGGING_CATEGORY(lcApp, "quelby.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPanel, "quelby.panel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcViews, "quelby.views", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "quelby.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "quelby.sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVoice, "quelby.voice", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccounts, "quelby.accounts", QtInfoMsg)

QString DiagnosticText::number(double value)
{
    // The shortest text that reads back as the same double; ".0" is added only to finite values
    // with neither '.' nor 'e', so 512 becomes "512.0" while "1e+20" and "inf" stay as they are.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString DiagnosticText::point(QPointF point)
{
    return QLatin1Char('(') + number(point.x()) + QLatin1String(", ") + number(point.y()) + QLatin1Char(')');
}
