#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// One list of the plan page: task rows, and in the upcoming list a day header
// before each day's rows. A new list is applied as removals, insertions and
// changes by each row's key, so the views animate rows in and out instead of
// rebuilding; a reordering resets the list. GUI thread.
class PlanTaskList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The plan page's model makes its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(int tasks READ tasks NOTIFY countChanged FINAL)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        HeaderRole,  // bool: a day header, not a task
        TaskIdRole,  // the task's identifier as text
        TitleRole,   // the task's title, or the header's text
        CheckedRole, // done, or ticked and waiting for its completion
        DoneRole,
        TintRole,  // the task's priority colour
        ChipsRole, // [{ symbol, text, color }]
        InboxRole, // rows of the inbox, which offer scheduling
    };

    struct Row {
        QString key;
        bool header = false;
        QString taskId;
        QString title;
        bool checked = false;
        bool done = false;
        QColor tint;
        QVariantList chips;
        bool inbox = false;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    // Task rows, headers not counted.
    int tasks() const;
    const std::vector<Row>& rows() const { return m_rows; }
    // Makes the list `rows`, telling the views row by row.
    void apply(std::vector<Row> rows);
    // How many times apply() had to reset the whole list.
    int resets() const { return m_resets; }

Q_SIGNALS:
    void countChanged();

private:
    std::vector<Row> m_rows;
    int m_resets = 0;
};
