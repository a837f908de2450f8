#pragma once

#include <CorvelCore/Json.h>

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The one-line live summary beside a connected account: which catalog
// action to run for it and how to count its answer.
namespace ConnectionLive {

struct Plan {
    QString action;       // the catalog action's id
    QStringList path;     // keys from the top of the answer to the list; empty: the answer itself
    QString noun;         // for several items, and for none
    std::optional<QString> singular; // for exactly one; absent: the noun
};

// The plans by app id.
const QHash<QString, Plan>& plans();

// "3 channels", "1 channel", "Balance $1,234.56", or nothing when the app has
// no plan or the answer has not the plan's shape. Money is formatted for
// `locale` in its currency's own minor unit (cents, but whole yen).
std::optional<QString> summary(const QString& appID, const std::optional<corvel::Json>& json,
                               const QLocale& locale = QLocale());

// `amount` in the currency's minor unit, as a currency value for `locale`.
QString money(qint64 amount, const QString& currency, const QLocale& locale);

} // namespace ConnectionLive
