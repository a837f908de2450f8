#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

// A list a garden or analytics card draws with a Repeater: each row a map of
// named values, the names (the roles) fixed when the list is made. A new list
// of the same length only updates the rows that changed, so delegates stay.
class CardRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The garden cards make their lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    explicit CardRows(QByteArrayList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const std::vector<QVariantMap>& rows() const { return m_rows; }
    // One row's value by role name, for tests; invalid outside the list.
    Q_INVOKABLE QVariant at(int row, const QString& role) const;

    void set(std::vector<QVariantMap> rows);

Q_SIGNALS:
    void countChanged();

private:
    QByteArrayList m_roles;
    std::vector<QVariantMap> m_rows;
};
