/*
 * Turns the garden's ledger and streak into the plain values, colour lists and CardRows the
 * analytics page binds to. setGarden, setRange and the garden's ledgerChanged and streakChanged
 * signals all end in refresh. refresh recomputes a GardenSummary for the chosen range and rebuilds
 * every property before emitting changed once. The CardRows objects are made once in the
 * constructor and only refilled, so QML can keep holding them, while the other lists are replaced
 * on each refresh. Texts come from AnalyticsText, colours from GardenTone and Palette, and app
 * names are cached per id in m_appNames.
 */
#include "UI/Main/Home/AnalyticsModel.h"

#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Main/Home/AnalyticsText.h"
#include "UI/Main/Home/DayFormat.h"

#include "Modules/Agents/AgentIcons.h"
#include "Modules/Apps/AppIcons.h"
#include "Modules/Apps/DesktopApps.h"
#include "Modules/Garden/GardenState.h"

#include <CorvelCore/AgentRegistry.h>

using namespace AnalyticsText;

namespace {

// Maps a tile's tint to its colour; the return after the switch covers a value outside the listed
// ones.
QColor tintOf(Tint tint)
{
    switch (tint) {
    case Tint::leaf:
        return GardenTone::leaf();
    case Tint::pemble:
        return GardenTone::pemble();
    case Tint::sun:
        return GardenTone::sun();
    case Tint::plum:
        return Palette::plum();
    case Tint::leafLight:
        return GardenTone::leafLight();
    case Tint::coral:
        return GardenTone::coral();
    }
    return GardenTone::leaf();
}

// Copies each number into a QVariantList so QML can read the values.
QVariantList numbers(const std::vector<double>& values)
{
    QVariantList out;
    for (const double v : values)
        out << v;
    return out;
}

} // namespace

AnalyticsModel::AnalyticsModel(QObject* parent)
    : QObject(parent), m_stats(new CardRows({"label", "value", "detail", "tint"}, this)),
      m_weekdayLabels(new CardRows({"weekday", "label", "best"}, this)),
      m_agents(new CardRows({"id", "name", "icon", "countText", "fraction", "first"}, this)),
      m_apps(new CardRows({"id", "name", "icon", "countText", "fraction", "first"}, this)),
      m_history(new CardRows({"span", "best", "lengthText", "ongoing", "fraction"}, this)),
      m_icons(std::make_unique<AppIcons>())
{
    // With no garden yet this only sets the empty header.
    refresh();
}

AnalyticsModel::~AnalyticsModel() = default;

void AnalyticsModel::setGarden(GardenState* garden)
{
    if (m_garden == garden)
        return;
    // Drops every connection from the previous garden so it no longer triggers refresh.
    if (m_garden)
        disconnect(m_garden, nullptr, this, nullptr);
    m_garden = garden;
    if (m_garden) {
        connect(m_garden, &GardenState::ledgerChanged, this, &AnalyticsModel::refresh);
        connect(m_garden, &GardenState::streakChanged, this, &AnalyticsModel::refresh);
    }
    refresh();
    Q_EMIT gardenChanged();
}

void AnalyticsModel::setRange(int range)
{
    // Ranges below 1 are ignored, as is setting the same range again, so refresh and rangeChanged
    // run only on a real change.
    if (m_range == range || range < 1)
        return;
    m_range = range;
    refresh();
    Q_EMIT rangeChanged();
}

QString AnalyticsModel::appTitle(const QString& id)
{
    auto it = m_appNames.find(id);
    // The desktop lookup runs once per id; the resulting name, whether an entry was found or not,
    // is stored and returned from then on.
    if (it == m_appNames.end()) {
        std::optional<QString> entryName;
        if (const auto entry = DesktopApps::find(id, DesktopApps::Environment::current()))
            entryName = QString::fromStdString(entry->localizedName);
        it = m_appNames.insert(id, appName(id, entryName));
    }
    return it.value();
}

void AnalyticsModel::refresh()
{
    // Only the header is reset here; the rows and card values keep what they last held.
    if (!m_garden) {
        m_hasData = false;
        m_subtitle = AnalyticsText::subtitle(false, 0, m_range);
        Q_EMIT changed();
        return;
    }
    const corvel::Calendar& calendar = m_garden->calendar();
    const corvel::SysTime now = m_garden->now();
    const GardenSummary summary =
        GardenAnalytics::summary(m_garden->ledger(), m_garden->streak(), m_range, now, calendar);
    // hasData looks at the last 90 days whatever the range, so a quiet week still shows its cards
    // when earlier days had activity; for a 90-day range the first summary is reused instead of
    // computed twice.
    const GardenSummary recent =
        m_range == 90 ? summary
                      : GardenAnalytics::summary(m_garden->ledger(), m_garden->streak(), 90, now, calendar);
    m_hasData = AnalyticsText::hasData(recent);
    m_subtitle = AnalyticsText::subtitle(m_hasData, summary.grownDays, m_range);
    // At least 1, so the per-day figures below never divide by zero.
    const double counted = std::max(summary.countedDays, 1);
    const DayFormat full(calendar, "EEEdMMM");
    const DayFormat dayMonth(calendar, "dMMM");

    std::vector<QVariantMap> tiles;
    // The best day's date text is formatted only when the summary has a best day.
    for (const Stat& stat :
         AnalyticsText::stats(summary, m_range, summary.bestDay ? full(summary.bestDay->date) : QString()))
        tiles.push_back({{QStringLiteral("label"), stat.label},
                         {QStringLiteral("value"), stat.value},
                         {QStringLiteral("detail"), stat.detail},
                         {QStringLiteral("tint"), tintOf(stat.tint)}});
    m_stats->set(std::move(tiles));

    m_dayValues.clear();
    m_dayColors.clear();
    m_dayTips.clear();
    // Grown days use the pemble tone and every other day the faded leaf.
    const QColor other = GardenTone::faded(GardenTone::leaf(), 0.6);
    for (const DayStat& day : summary.days) {
        m_dayValues << day.activeMinutes;
        m_dayColors << (day.status == DayStatus::grown ? GardenTone::pemble() : other);
        m_dayTips << full(day.date) + QStringLiteral(": ") + duration(day.activeMinutes);
    }
    // -1 tells the page to draw no average line.
    m_dayAverage = summary.averageActiveMinutes > 0 ? summary.averageActiveMinutes : -1;
    m_firstDay = summary.days.empty() ? QString() : dayMonth(summary.days.front().date);

    // Mended: the weekday is named by the locale as it is; no English plural
    // ending is added to a word of another language.
    const std::vector<QString> wide = DayFormat::weekdays(calendar, DayFormat::Width::wide);
    const std::vector<QString> narrow = DayFormat::weekdays(calendar, DayFormat::Width::narrow);
    // Weekdays are numbered 1 to 7 and index the names from 0; anything else gives an empty name.
    const auto nameOf = [](const std::vector<QString>& names, int weekday) {
        return weekday >= 1 && weekday <= 7 ? names[std::size_t(weekday - 1)] : QString();
    };
    const QColor faint = GardenTone::faded(GardenTone::leaf(), 0.5);
    m_weekdayTitle.clear();
    m_weekdayDetail.clear();
    m_weekdayValues = numbers(summary.weekdayAverages);
    m_weekdayColors.clear();
    m_weekdayTips.clear();
    std::vector<QVariantMap> labels;
    // weekdayOrder and weekdayAverages are read by the same index i; a missing average counts as
    // 0.
    for (std::size_t i = 0; i < summary.weekdayOrder.size(); ++i) {
        const int w = summary.weekdayOrder[i];
        const bool best = summary.bestWeekday == w;
        const double average = i < summary.weekdayAverages.size() ? summary.weekdayAverages[i] : 0;
        // Only the best weekday fills the title and detail; with no best weekday both stay empty.
        if (best) {
            m_weekdayTitle = nameOf(wide, w);
            m_weekdayDetail = duration(average) + QStringLiteral(" on average");
        }
        m_weekdayColors << (best ? GardenTone::pemble() : faint);
        m_weekdayTips << nameOf(wide, w) + QStringLiteral(": ") + duration(average) +
                             QStringLiteral(" a day");
        labels.push_back({{QStringLiteral("weekday"), w},
                          {QStringLiteral("label"), nameOf(narrow, w)},
                          {QStringLiteral("best"), best}});
    }
    m_weekdayLabels->set(std::move(labels));

    m_hourValues = numbers(summary.hourMinutes);
    m_hourColors.clear();
    m_hourTips.clear();
    m_hourTitle.clear();
    m_hourDetail.clear();
    // The bound check keeps the best hour from reading past hourMinutes.
    if (summary.bestHour && std::size_t(*summary.bestHour) < summary.hourMinutes.size()) {
        m_hourTitle = hourLabel(*summary.bestHour);
        // The busiest hour's minutes over the whole range are divided by the counted days, so 300
        // minutes over 10 days reads as 30 minutes a day.
        m_hourDetail = QStringLiteral("your busiest hour, ") +
                       duration(summary.hourMinutes[std::size_t(*summary.bestHour)] / counted) +
                       QStringLiteral(" a day");
    }
    for (std::size_t h = 0; h < summary.hourMinutes.size(); ++h) {
        // A missing bestHour compares unequal to every hour, so then all bars are faint.
        m_hourColors << (summary.bestHour == int(h) ? GardenTone::pemble() : faint);
        // Tips show totals over the range, unlike the detail above, which is per day.
        m_hourTips << hourLabel(int(h)) + QStringLiteral(": ") + duration(summary.hourMinutes[h]) +
                          QStringLiteral(" in total");
    }

    std::vector<QVariantMap> agents;
    for (const Share& share : shares(summary.agents)) {
        // An id that names no known agent kind gets an empty icon.
        const auto kind = corvel::agentKindFromRaw(share.id.toStdString());
        agents.push_back({{QStringLiteral("id"), share.id},
                          {QStringLiteral("name"), agentName(share.id)},
                          {QStringLiteral("icon"), kind ? AgentIcons::shared().icon(*kind) : QString()},
                          {QStringLiteral("countText"), share.countText},
                          {QStringLiteral("fraction"), share.fraction},
                          {QStringLiteral("first"), share.first}});
    }
    m_agents->set(std::move(agents));
    std::vector<QVariantMap> apps;
    // App names go through appTitle's cache and icons through m_icons.
    for (const Share& share : shares(summary.apps))
        apps.push_back({{QStringLiteral("id"), share.id},
                        {QStringLiteral("name"), appTitle(share.id)},
                        {QStringLiteral("icon"), m_icons->icon(share.id)},
                        {QStringLiteral("countText"), share.countText},
                        {QStringLiteral("fraction"), share.fraction},
                        {QStringLiteral("first"), share.first}});
    m_apps->set(std::move(apps));

    std::vector<QVariantMap> runs;
    // The lambda borrows dayMonth, which lives until refresh returns, well after history is done
    // with it.
    for (const Run& run :
         AnalyticsText::history(m_garden->streak(), [&](corvel::SysTime t) { return dayMonth(t); }))
        runs.push_back({{QStringLiteral("span"), run.span},
                        {QStringLiteral("best"), run.best},
                        {QStringLiteral("lengthText"), run.lengthText},
                        {QStringLiteral("ongoing"), run.ongoing},
                        {QStringLiteral("fraction"), run.fraction}});
    m_history->set(std::move(runs));
    // One changed signal covers every property updated above.
    Q_EMIT changed();
}
