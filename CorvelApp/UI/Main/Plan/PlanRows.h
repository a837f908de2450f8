#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// One row of a Plan section list, ready to draw: a task line, a day header, a
// candidate or review entry, or a time block. Which fields mean something
// depends on the list.
struct PlanRow {
    QString key;    // "p:<id>", "r:<id>", "day:<n>" for a header, "slot:<index>" for a block
    QString taskId; // the planner task's id; empty for reminders, headers and blocks
    QString title;
    QString due; // the due label, or a block's start time; empty for none
    bool overdue = false;
    int priority = 0;
    QStringList tags;
    bool done = false;
    QString source; // "Reminders" for a reminder
    bool header = false;
    bool on = false; // picked, or carried to tomorrow
    QString detail;  // a block's duration and note
    double bar = 0;  // a block's bar height
    bool operator==(const PlanRow&) const = default;
};

// A list of rows for a Repeater. A new list with the same keys in the same
// order only updates the rows that changed, so their delegates stay (an open
// menu stays open); anything else replaces the whole list.
class PlanRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Plan section makes its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TaskIdRole,
        TitleRole,
        DueRole,
        OverdueRole,
        PriorityRole,
        TagsRole,
        DoneRole,
        SourceRole,
        HeaderRole,
        OnRole,
        DetailRole,
        BarRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const std::vector<PlanRow>& rows() const { return m_rows; }

    void set(std::vector<PlanRow> rows);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<PlanRow> m_rows;
};
