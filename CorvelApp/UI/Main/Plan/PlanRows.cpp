/*
 * Serves a flat list of plan rows to QML views, one role per PlanRow field. set replaces the list:
 * when the keys stay the same and in the same order, rows are updated in place; anything else
 * resets the model.
 */
#include "UI/Main/Plan/PlanRows.h"

#include <algorithm>

int PlanRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PlanRows::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows and unknown roles give an invalid QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const PlanRow& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case KeyRole:
        return row.key;
    case TaskIdRole:
        return row.taskId;
    case TitleRole:
        return row.title;
    case DueRole:
        return row.due;
    case OverdueRole:
        return row.overdue;
    case PriorityRole:
        return row.priority;
    case TagsRole:
        return row.tags;
    case DoneRole:
        return row.done;
    case SourceRole:
        return row.source;
    case HeaderRole:
        return row.header;
    case OnRole:
        return row.on;
    case DetailRole:
        return row.detail;
    case BarRole:
        return row.bar;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlanRows::roleNames() const
{
    // These names are the delegate properties QML reads each role by.
    return {{KeyRole, "key"},       {TaskIdRole, "taskId"},   {TitleRole, "title"},
            {DueRole, "due"},       {OverdueRole, "overdue"}, {PriorityRole, "priority"},
            {TagsRole, "tags"},     {DoneRole, "done"},       {SourceRole, "source"},
            {HeaderRole, "header"}, {OnRole, "on"},           {DetailRole, "detail"},
            {BarRole, "bar"}};
}

void PlanRows::set(std::vector<PlanRow> rows)
{
    // Only keys are compared here, position by position: keys a,b,c going to a,b,c updates in
    // place, while a,b,c going to a,c,b resets.
    const bool sameKeys = rows.size() == m_rows.size() &&
                          std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                     [](const PlanRow& a, const PlanRow& b) { return a.key == b.key; });
    if (sameKeys) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Unchanged rows emit nothing, so only edited rows' delegates update.
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = std::move(rows[i]);
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at);
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Emitted after every reset, even when the size stayed the same.
    Q_EMIT countChanged();
}
