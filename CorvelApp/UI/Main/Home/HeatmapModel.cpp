/*
 * Turns the garden's usage ledger into the heatmap that QML draws. Each setter ignores a repeated
 * value, stores the new one and recomputes through refresh, and the garden's ledgerChanged signal
 * also triggers refresh. refresh asks AnalyticsText::heat for the week count, month starts, row
 * weekdays and per-day cells for the current width, side and gap. It then formats month labels,
 * odd-row weekday labels and one map per cell into the CardRows, and emits changed.
 */
#include "UI/Main/Home/HeatmapModel.h"

#include "UI/Main/Home/AnalyticsText.h"
#include "UI/Main/Home/DayFormat.h"

#include "Modules/Garden/GardenState.h"

HeatmapModel::HeatmapModel(QObject* parent)
    : QObject(parent), m_cells(new CardRows({"week", "row", "level", "shown", "tip"}, this))
{}

void HeatmapModel::setGarden(GardenState* garden)
{
    if (m_garden == garden)
        return;
    // Drops every connection from the old garden to this model, so a replaced garden's ledger no
    // longer triggers refresh.
    if (m_garden)
        disconnect(m_garden, nullptr, this, nullptr);
    m_garden = garden;
    if (m_garden)
        connect(m_garden, &GardenState::ledgerChanged, this, &HeatmapModel::refresh);
    // Runs even for a null garden, which empties the cells.
    refresh();
    Q_EMIT gardenChanged();
}

void HeatmapModel::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    refresh();
    Q_EMIT widthChanged();
}

void HeatmapModel::setSide(double side)
{
    // The !(side > 0) form also rejects NaN, because every comparison with NaN is false. A zero or
    // negative side is dropped silently.
    if (m_side == side || !(side > 0))
        return;
    m_side = side;
    refresh();
    Q_EMIT widthChanged();
}

void HeatmapModel::setGap(double gap)
{
    if (m_gap == gap || gap < 0)
        return;
    m_gap = gap;
    refresh();
    Q_EMIT widthChanged();
}

void HeatmapModel::refresh()
{
    // With no garden only the cells are cleared; weeks, months and row labels keep their last
    // values.
    if (!m_garden) {
        m_cells->set({});
        Q_EMIT changed();
        return;
    }
    const corvel::Calendar& calendar = m_garden->calendar();
    const AnalyticsText::Heat heat =
        AnalyticsText::heat(m_garden->ledger(), m_garden->now(), calendar, m_width, m_side, m_gap);
    m_weeks = heat.weeks;
    const DayFormat month(calendar, "MMM");
    const DayFormat full(calendar, "EEEdMMM");
    m_months.clear();
    // One entry per week: a week flagged as a month start gets the name of its first day's month,
    // and every other week gets "".
    for (int w = 0; w < heat.weeks; ++w)
        m_months << (heat.monthStarts[std::size_t(w)] ? month(heat.weekFirst[std::size_t(w)]) : QString());
    const std::vector<QString> shortNames = DayFormat::weekdays(calendar, DayFormat::Width::abbreviated);
    m_rowLabels.clear();
    // Only rows 1, 3 and 5 get labels. rowWeekdays counts from 1, hence the -1, so a row weekday
    // of 2 reads shortNames[1].
    for (int r = 0; r < 7; ++r)
        m_rowLabels << (r % 2 == 1 ? shortNames[std::size_t(heat.rowWeekdays[std::size_t(r)] - 1)].left(3)
                                   : QString());
    std::vector<QVariantMap> cells;
    cells.reserve(heat.cells.size());
    // "shown" is true only for cells with a value. Such a cell's tip joins the full date (empty
    // without a date), ": " and the duration; a cell without a value gets an empty tip.
    for (const AnalyticsText::HeatCell& cell : heat.cells)
        cells.push_back({{QStringLiteral("week"), cell.week},
                         {QStringLiteral("row"), cell.row},
                         {QStringLiteral("level"), cell.level},
                         {QStringLiteral("shown"), cell.value.has_value()},
                         {QStringLiteral("tip"), cell.value ? (cell.date ? full(*cell.date) : QString()) +
                                                                  QStringLiteral(": ") +
                                                                  AnalyticsText::duration(*cell.value)
                                                            : QString()}});
    m_cells->set(std::move(cells));
    Q_EMIT changed();
}
