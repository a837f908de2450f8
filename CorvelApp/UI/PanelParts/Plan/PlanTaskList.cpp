/*
 * Backs each list of the plan page as a flat Qt list model over a vector of rows, where each row
 * carries a key, header flag, task data and chips. A caller hands apply() a whole new list, which
 * is reconciled against the current one by row key. First rows whose keys are gone are removed,
 * then surviving rows are moved into the new order, then new rows are inserted and changed rows
 * updated in place. When the survivors cannot be brought into order with a few moves, the list is
 * reset instead and the reset is counted.
 */
#include "UI/PanelParts/Plan/PlanTaskList.h"

#include <QSet>

#include <algorithm>

int PlanTaskList::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so only the invalid root has rows.
    return parent.isValid() ? 0 : count();
}

int PlanTaskList::tasks() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return !r.header; }));
}

QVariant PlanTaskList::data(const QModelIndex& index, int role) const
{
    // An out-of-range index yields an empty QVariant, not a crash.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case KeyRole:
        return row.key;
    case HeaderRole:
        return row.header;
    case TaskIdRole:
        return row.taskId;
    // Views that use the plain display role get the same title text.
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case CheckedRole:
        return row.checked;
    case DoneRole:
        return row.done;
    case TintRole:
        return row.tint;
    case ChipsRole:
        return row.chips;
    case InboxRole:
        return row.inbox;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlanTaskList::roleNames() const
{
    return {{KeyRole, "key"},     {HeaderRole, "header"},   {TaskIdRole, "taskId"},
            {TitleRole, "title"}, {CheckedRole, "checked"}, {DoneRole, "done"},
            {TintRole, "tint"},   {ChipsRole, "chips"},     {InboxRole, "inbox"}};
}

void PlanTaskList::apply(std::vector<Row> rows)
{
    bool reshaped = false;
    QSet<QString> wanted;
    for (const Row& row : rows)
        wanted.insert(row.key);
    // Removing from the back keeps the indexes of the rows still to be checked valid.
    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(m_rows[std::size_t(i)].key))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
        reshaped = true;
    }
    // What is left takes the new order by moving rows, a few at most (a
    // task whose priority or date changed); a larger reordering starts over.
    QSet<QString> kept;
    for (const Row& row : m_rows)
        kept.insert(row.key);
    // The survivors' keys in their new order; they are the same keys as `current`, possibly in a
    // different order.
    std::vector<QString> order;
    for (const Row& row : rows)
        if (kept.contains(row.key))
            order.push_back(row.key);
    // The moves that bring the kept rows into the new order: a row that went
    // down moves down to its place, else the next wanted row comes up.
    std::vector<QString> current;
    current.reserve(m_rows.size());
    for (const Row& row : m_rows)
        current.push_back(row.key);
    struct Move {
        int from;
        int to; // its index once moved
    };
    std::vector<Move> moves;
    constexpr std::size_t moveLimit = 16;
    // Stops once more than moveLimit moves are recorded (17), which skips applying them below and
    // leads to a reset.
    for (std::size_t i = 0; i < order.size() && i < current.size() && moves.size() <= moveLimit; ++i) {
        if (current[i] == order[i])
            continue;
        const auto begin = current.begin();
        // Here the row at i went down. For example, A B C becoming B C A: A is found at order
        // index 2, giving the move {0, 2}, and current becomes B C A.
        if (i + 1 < current.size() && current[i + 1] == order[i]) {
            const auto to = std::find(order.begin() + std::ptrdiff_t(i), order.end(), current[i]);
            const int target = int(to - order.begin());
            moves.push_back({int(i), target});
            std::rotate(begin + std::ptrdiff_t(i), begin + std::ptrdiff_t(i) + 1, begin + target + 1);
        } else {
            // Otherwise the wanted row comes up. For example, A B C becoming C A B: C is found at
            // index 2, giving the move {2, 0}.
            const auto from = std::find(begin + std::ptrdiff_t(i) + 1, current.end(), order[i]);
            // The wanted key is not among the later rows; the order check below then sees the
            // mismatch and resets.
            if (from == current.end())
                break;
            moves.push_back({int(from - begin), int(i)});
            std::rotate(begin + std::ptrdiff_t(i), from, from + 1);
        }
    }
    if (moves.size() <= moveLimit) {
        for (const Move& move : moves) {
            const auto rows = m_rows.begin();
            if (move.to < move.from) {
                beginMoveRows({}, move.from, move.from, {}, move.to);
                std::rotate(rows + move.to, rows + move.from, rows + move.from + 1);
            } else {
                // Qt's destination for a downward move is the index past the row's new place, so
                // moving 0 to 2 passes 3.
                beginMoveRows({}, move.from, move.from, {}, move.to + 1);
                std::rotate(rows + move.from, rows + move.from + 1, rows + move.to + 1);
            }
            endMoveRows();
        }
    }
    // True only if every survivor now stands in its new relative order.
    bool sameOrder = order.size() == m_rows.size();
    for (std::size_t i = 0; sameOrder && i < order.size(); ++i)
        sameOrder = order[i] == m_rows[i].key;
    if (!sameOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        ++m_resets;
        reshaped = true;
    } else {
        // The survivors already stand in the new order, so each new key met at i is inserted there
        // and m_rows ends equal to `rows`.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i < m_rows.size() && m_rows[i].key == rows[i].key) {
                // Only a row whose content differs tells the views, and only for that one index.
                if (!(m_rows[i] == rows[i])) {
                    m_rows[i] = std::move(rows[i]);
                    const QModelIndex at = index(int(i));
                    Q_EMIT dataChanged(at, at);
                }
                continue;
            }
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), std::move(rows[i]));
            endInsertRows();
            reshaped = true;
        }
    }
    // In-place updates alone leave count and tasks unchanged, so no signal is sent for them.
    if (reshaped)
        Q_EMIT countChanged();
}
