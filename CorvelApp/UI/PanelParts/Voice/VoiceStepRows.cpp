/*
 * Keeps a list model whose rows follow the given steps by key, so each step's delegate and tick
 * survive updates. setSteps drops duplicate keys, removes rows whose keys are gone, then walks the
 * wanted order and inserts, moves or refreshes rows with the matching model signals. rowCount and
 * data read only the rows; steps() returns the list last given.
 */
#include "UI/PanelParts/Voice/VoiceStepRows.h"

#include <QSet>

int VoiceStepRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VoiceStepRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case StepRole:
        return row.step;
    case StepIdRole:
        return row.key;
    default:
        return {};
    }
}

QHash<int, QByteArray> VoiceStepRows::roleNames() const
{
    return {{StepRole, "step"}, {StepIdRole, "stepId"}};
}

QString VoiceStepRows::keyOf(const QVariantMap& step)
{
    const QString id = step.value(QStringLiteral("id")).toString();
    // A step without an id is keyed "text:" plus its text, so two id-less steps with equal text
    // share one key and setSteps keeps only the first.
    return id.isEmpty() ? QStringLiteral("text:") + step.value(QStringLiteral("text")).toString() : id;
}

void VoiceStepRows::setSteps(const QVariantList& steps)
{
    // An equal list returns at once with no signal, so rebinding the same value from QML does
    // nothing.
    if (steps == m_given)
        return;
    m_given = steps;
    QList<Row> wanted;
    QSet<QString> keys;
    for (const QVariant& step : steps) {
        Row row{keyOf(step.toMap()), step.toMap()};
        // A key given twice keeps its first row.
        if (keys.contains(row.key))
            continue;
        keys.insert(row.key);
        wanted.push_back(std::move(row));
    }
    const int before = count();

    // Rows of steps no longer listed go.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (keys.contains(m_rows.at(i).key))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Then, place by place: a row already there stays (moved when it must
    // be), a step new to the list gets a row.
    for (int i = 0; i < wanted.size(); ++i) {
        const Row& want = wanted.at(i);
        int at = -1;
        // The search starts at i because rows before i already match the wanted order. Example:
        // rows [a, b, c], wanted [c, a]: b is removed, leaving [a, c]; at i = 0 c is found at 1
        // and moved to 0; at i = 1 a is already in place.
        for (int j = i; j < m_rows.size(); ++j) {
            if (m_rows.at(j).key == want.key) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, want);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        // The key matched, so only the step's map can differ; only StepRole is reported changed.
        if (m_rows.at(i).step != want.step) {
            m_rows[i].step = want.step;
            Q_EMIT dataChanged(index(i), index(i), {StepRole});
        }
    }
    Q_EMIT stepsChanged();
    if (count() != before)
        Q_EMIT countChanged();
}
