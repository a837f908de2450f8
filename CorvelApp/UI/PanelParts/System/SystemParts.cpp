/*
 * Pure formatting and timing helpers for the system page, its animated moments and the unlock
 * greeting; QML calls each as a static function on the singleton. Figures are formatted from raw
 * numbers. The moment helpers derive eased progress and frame times from elapsed seconds. The
 * greeting reads the user's full name from the passwd database once per process.
 */
#include "UI/PanelParts/System/SystemParts.h"

#include "Modules/Stats/StatsState.h"

#include <QLocale>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

QString SystemParts::cpuText(double cpu)
{
    // `cpu` is a fraction, e.g. 0.456 rounds to "46%".
    return QString::number(std::lround(cpu * 100)) + QLatin1Char('%');
}

QString SystemParts::memoryText(double usedBytes, double totalBytes)
{
    auto part = [](double bytes) {
        // Binary gigabytes. Values of 10 and more drop the decimal, and a ".0" is removed below
        // that: 4 GiB used of 16 GiB gives "4" and "16 GB", read as "4 of 16 GB".
        const double g = bytes / 1073741824.0;
        if (g >= 10)
            return QString::asprintf("%.0f GB", g);
        return QString::asprintf("%.1f GB", g).replace(QLatin1String(".0 GB"), QLatin1String(" GB"));
    };
    return part(usedBytes).remove(QLatin1String(" GB")) + QLatin1String(" of ") + part(totalBytes);
}

QString SystemParts::diskText(double freeBytes)
{
    return StatsState::gigabytes(freeBytes) + QLatin1String(" free");
}

QString SystemParts::networkText(double bytesPerSecond)
{
    const StatsState::Speed speed = StatsState::speedText(bytesPerSecond);
    return speed.value + QLatin1Char(' ') + speed.unit;
}

QString SystemParts::uptimeText(double seconds)
{
    // Negative input counts as zero. Values under an hour show minutes only, e.g. 3540 gives
    // "59m". Under a day they show hours and minutes, e.g. 11520 gives "3h 12m". Longer values
    // show days and hours, e.g. 190800 gives "2d 5h".
    const long long s = std::max(0LL, (long long)(seconds));
    if (s < 3600)
        return QString::number(s / 60) + QLatin1Char('m');
    if (s < 86400)
        return QString::number(s / 3600) + QLatin1String("h ") + QString::number(s % 3600 / 60) + QLatin1Char('m');
    return QString::number(s / 86400) + QLatin1String("d ") + QString::number(s % 86400 / 3600) + QLatin1Char('h');
}

QString SystemParts::figuresHelp(double uptimeSeconds, const QString& systemVersion)
{
    return QLatin1String("Up ") + uptimeText(uptimeSeconds) + QString::fromUtf8(" \u00B7 ") + systemVersion;
}

QString SystemParts::percentText(double value)
{
    return QString::number(std::lround(value * 100)) + QLatin1String(" percent");
}

double SystemParts::momentProgress(double elapsed, double duration, double delay, double factor, bool reduced)
{
    // A non-positive factor counts as 1.
    const double f = factor > 0 ? factor : 1;
    // Delay and duration are both stretched by the factor. E.g. elapsed 0.75, delay 0.5, duration
    // 0.5, factor 1 gives x = 0.5, eased to 1 − 0.5³ = 0.875.
    double x = (elapsed - delay * f) / (duration * f);
    if (x <= 0)
        x = 0;
    else if (x > 1)
        x = 1;
    if (reduced)
        return x > 0 ? 1 : 0;
    return 1 - std::pow(1 - x, 3);
}

std::vector<double> SystemParts::momentFrames(double begin, double interval, double from, double factor)
{
    std::vector<double> out;
    // A moment lasts 2 × factor seconds. E.g. begin 0, interval 0.5, from 1.2, factor 1 gives 1.2,
    // 1.7 and then the end 2.
    const double end = begin + 2 * (factor > 0 ? factor : 1);
    const double first = std::max(begin, from);
    // A non-positive interval yields no frames, which also keeps the loop below from running
    // forever.
    if (first >= end || interval <= 0)
        return out;
    for (double t = first; t < end; t += interval)
        out.push_back(t);
    // The exact end is always appended, so the last frame lands on it even when the interval does
    // not divide the span.
    out.push_back(end);
    return out;
}

QString SystemParts::audioSymbol(const QString& name)
{
    struct Row {
        const char* word;
        const char* symbol;
    };
    static const Row rows[] = {
        {"airpods max", "airpodsmax"},   {"airpods pro", "airpodspro"},     {"airpods", "airpods.gen3"},
        {"beats", "headphones"},         {"headphone", "headphones"},       {"headset", "headphones"},
        {"homepod", "hifispeaker.fill"}, {"speaker", "hifispeaker.fill"},   {"airplay", "hifispeaker.fill"},
        {"tv", "hifispeaker.fill"},
    };
    const QString lower = name.toLower();
    // The first row whose word occurs in the lowercased name wins, so longer words sit before the
    // shorter words they contain. A name matching none falls back to the headphones symbol.
    for (const Row& row : rows) {
        if (lower.contains(QLatin1String(row.word)))
            return QLatin1String(row.symbol);
    }
    return QStringLiteral("headphones");
}

QString SystemParts::firstName(const QString& fullName)
{
    const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // Every word inside the piece starts with a capital ("jean-luc" reads "Jean-Luc").
    QString word = words.constFirst().toLower();
    bool start = true;
    for (QChar& c : word) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    return word;
}

QString SystemParts::userFirstName()
{
    // Computed once: the passwd entry's full name, the first field of its comment.
    static const QString name = [] {
        const passwd* entry = ::getpwuid(::getuid());
        if (!entry || !entry->pw_gecos)
            return QString();
        // The comment field may hold further comma-separated fields; only the part before the
        // first comma is the name.
        return firstName(QString::fromUtf8(entry->pw_gecos).section(QLatin1Char(','), 0, 0));
    }();
    return name;
}

QString SystemParts::greeting(const QString& firstName)
{
    return firstName.isEmpty() ? QStringLiteral("Welcome back") : QLatin1String("Welcome back, ") + firstName;
}
