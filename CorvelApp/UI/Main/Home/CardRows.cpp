/*
 * Backs CardRows, a list model whose role ids run from Qt::UserRole + 1 in the order of the role
 * names given at construction, while data() and at() look a value up in the row's map by that
 * name. set() resets the whole model when the row count changes, and otherwise emits dataChanged
 * only for rows whose maps differ.
 */
#include "UI/Main/Home/CardRows.h"

CardRows::CardRows(QByteArrayList roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{}

int CardRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CardRows::data(const QModelIndex& index, int role) const
{
    // Role ids map to columns in roleNames() order, so Qt::UserRole + 1 is column 0; a lower role
    // gives a negative column and an empty QVariant.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows[std::size_t(index.row())].value(QString::fromLatin1(m_roles[column]));
}

QHash<int, QByteArray> CardRows::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}

QVariant CardRows::at(int row, const QString& role) const
{
    if (row < 0 || row >= count())
        return {};
    return m_rows[std::size_t(row)].value(role);
}

void CardRows::set(std::vector<QVariantMap> rows)
{
    // Only a change in length resets the model and signals count; an equal length keeps the
    // delegates and updates rows in place.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}
