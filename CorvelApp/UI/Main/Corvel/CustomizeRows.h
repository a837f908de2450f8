#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// One list of the editor for a Repeater: rows of named fields, one of them
// "key". A new list is applied as moves, insertions, removals and changed
// fields by key, so a tile that only moves keeps its delegate (and the
// positioner animates the move).
class CustomizeRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The editing state makes its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    // `fields` are the row fields the delegates read, "key" among them.
    explicit CustomizeRows(QList<QByteArray> fields, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap>& rows() const { return m_rows; }

    void set(const QVariantList& rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> m_fields;
    QList<QVariantMap> m_rows;
};
