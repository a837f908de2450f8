/*
 * Presents a list of variant maps to QML, with one role per field name. set() compares the new
 * list with the current one by "key" and reports only removals, moves, inserts and changed rows,
 * so delegates whose key stays are kept.
 */
#include "UI/Main/Corvel/CustomizeRows.h"

namespace {

QString keyOf(const QVariantMap& row)
{
    return row.value(QStringLiteral("key")).toString();
}

} // namespace

CustomizeRows::CustomizeRows(QList<QByteArray> fields, QObject* parent)
    : QAbstractListModel(parent), m_fields(std::move(fields))
{}

int CustomizeRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CustomizeRows::data(const QModelIndex& index, int role) const
{
    // Roles start at Qt::UserRole + 1 in field order. With the fields {"key","title"}, role
    // UserRole+2 maps to field 1 and reads "title" from the row's map.
    const int field = role - (Qt::UserRole + 1);
    if (!index.isValid() || index.row() >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_fields[field]));
}

QHash<int, QByteArray> CustomizeRows::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_fields.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_fields[i]);
    return names;
}

void CustomizeRows::set(const QVariantList& list)
{
    QList<QVariantMap> wanted;
    QStringList keys;
    for (const QVariant& row : list) {
        wanted.append(row.toMap());
        keys.append(keyOf(wanted.last()));
    }
    const int before = int(m_rows.size());
    // Rows whose key is gone leave first, from the end.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (keys.contains(keyOf(m_rows[i])))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Then, place by place: a changed row, a row moved up from further down, or a new one.
    for (int i = 0; i < wanted.size(); ++i) {
        const QString key = keys[i];
        if (i < m_rows.size() && keyOf(m_rows[i]) == key) {
            if (m_rows[i] != wanted[i]) {
                m_rows[i] = wanted[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < m_rows.size(); ++j)
            if (keyOf(m_rows[j]) == key) {
                from = j;
                break;
            }
        if (from >= 0) {
            // A row is only moved upward from a later index, so the destination i is never from or
            // from+1, which beginMoveRows does not allow.
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
            if (m_rows[i] != wanted[i]) {
                m_rows[i] = wanted[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        beginInsertRows({}, i, i);
        m_rows.insert(i, wanted[i]);
        endInsertRows();
    }
    // Moves and field changes keep the size, so countChanged follows only net removals or
    // insertions.
    if (int(m_rows.size()) != before)
        Q_EMIT countChanged();
}
