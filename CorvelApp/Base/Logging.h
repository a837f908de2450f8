#pragma once

#include <QLoggingCategory>
#include <QPointF>
#include <QString>

// One logging category per area of the app, named "quelby.<area>". Warnings
// show by default; debug messages only when a rule turns them on (for example
// QT_LOGGING_RULES="quelby.*.debug=true"). The diagnostic lines the app
// prints on request (launch trace, timer trace, geometry, day clock, pointer
// lines) are not log messages and keep their own switches.
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // start-up, single instance, composition
Q_DECLARE_LOGGING_CATEGORY(lcPanel)    // the panel model, window and geometry
Q_DECLARE_LOGGING_CATEGORY(lcViews)    // QML views and the design kit
Q_DECLARE_LOGGING_CATEGORY(lcStorage)  // defaults, documents, the vault
Q_DECLARE_LOGGING_CATEGORY(lcSound)    // sound cues
Q_DECLARE_LOGGING_CATEGORY(lcVoice)    // the assistant: listening, speech
Q_DECLARE_LOGGING_CATEGORY(lcAccounts) // sign-in, connected services, brand logos

// Numbers in diagnostic lines: the shortest text that reads back as the same
// double, with ".0" on whole numbers ("512.0", "37.5"); a point as "(x, y)".
namespace DiagnosticText {
QString number(double value);
QString point(QPointF point);
} // namespace DiagnosticText
