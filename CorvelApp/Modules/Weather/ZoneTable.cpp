/*
 * Builds a list of cities with coordinates from the tz zone table file and answers which city lies
 * nearest to a position. parseLine reads each line on its own, and angle turns its packed degree
 * fields into decimal degrees. nearest then scans every entry by great-circle angle.
 */
#include "Modules/Weather/ZoneTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <numbers>

namespace {

// "+4230" or "-0012345": sign, degrees (2 or 3 digits), minutes, optional seconds.
std::optional<double> angle(const QString& text, int degreeDigits)
{
    // The digits after the sign and the degrees: 2 for minutes only, 4 with seconds. "+4230" with
    // 2 degree digits gives 42 + 30/60 = 42.5; "-0012345" with 3 gives -(1 + 23/60 + 45/3600) ≈
    // -1.3958.
    const int rest = int(text.size()) - 1 - degreeDigits;
    if (rest != 2 && rest != 4)
        return std::nullopt;
    bool ok = true;
    const double degrees = text.mid(1, degreeDigits).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const double minutes = text.mid(1 + degreeDigits, 2).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const double seconds = rest == 4 ? text.mid(3 + degreeDigits, 2).toInt(&ok) : 0;
    if (!ok)
        return std::nullopt;
    const double value = degrees + minutes / 60 + seconds / 3600;
    // The sign applies to the whole value, so "-0030" is -0.5 even though its degrees are zero.
    return text.startsWith(QLatin1Char('-')) ? -value : value;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

ZoneTable::ZoneTable(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    // A file that cannot be opened leaves the table empty, and nearest then answers none.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    while (!in.atEnd()) {
        if (std::optional<Entry> entry = parseLine(in.readLine()))
            m_entries.push_back(std::move(*entry));
    }
}

std::optional<ZoneTable::Entry> ZoneTable::parseLine(const QString& line)
{
    // Comment lines start with '#'; lines with fewer than three tab fields are skipped too.
    if (line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 3)
        return std::nullopt;
    // Latitude takes 4 or 6 digits and longitude 5 or 7, matching the degree digits passed to
    // angle below.
    static const QRegularExpression shape(QStringLiteral("^([+-]\\d{4}(?:\\d{2})?)([+-]\\d{5}(?:\\d{2})?)$"));
    const QRegularExpressionMatch match = shape.match(fields.at(1));
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<double> latitude = angle(match.captured(1), 2);
    const std::optional<double> longitude = angle(match.captured(2), 3);
    const QString zone = fields.at(2);
    // The city is the last path segment: "America/Argentina/Buenos_Aires" gives "Buenos Aires". A
    // zone with no slash, or one ending in a slash, is skipped.
    const qsizetype slash = zone.lastIndexOf(QLatin1Char('/'));
    if (!latitude || !longitude || slash < 0 || slash + 1 >= zone.size())
        return std::nullopt;
    QString city = zone.mid(slash + 1);
    city.replace(QLatin1Char('_'), QLatin1Char(' '));
    return Entry{*latitude, *longitude, city};
}

std::optional<QString> ZoneTable::nearest(double latitude, double longitude) const
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    const Entry* best = nullptr;
    double bestAngle = 0;
    // Every entry is visited. When two angles are equal the earlier entry stays, because the test
    // is strict.
    for (const Entry& e : m_entries) {
        // The central angle by the haversine formula; the sphere's radius does not matter.
        const double dLat = radians(e.latitude - latitude);
        const double dLon = radians(e.longitude - longitude);
        const double a = std::pow(std::sin(dLat / 2), 2) + std::cos(radians(latitude)) *
                                                               std::cos(radians(e.latitude)) *
                                                               std::pow(std::sin(dLon / 2), 2);
        // This gives the angle from 0 to pi. It is proportional to distance on the sphere, so it
        // orders entries as distance would.
        const double central = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
        if (!best || central < bestAngle) {
            best = &e;
            bestAngle = central;
        }
    }
    if (!best)
        return std::nullopt;
    return best->city;
}
