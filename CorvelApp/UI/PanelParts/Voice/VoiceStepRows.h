#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The finished steps the working content lists, one row per step kept by
// the step's id: a step still listed keeps its row (and its tick) when the
// list changes, and only a step new to the list gets a row of its own, which
// the view brings in.
class VoiceStepRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList steps READ steps WRITE setSteps NOTIFY stepsChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { StepRole = Qt::UserRole + 1, StepIdRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList steps() const { return m_given; }
    // Steps as VoiceState lists them ("id", "text", "done", "doneAt", ...);
    // one without an id is known by its text.
    void setSteps(const QVariantList& steps);
    int count() const { return int(m_rows.size()); }

Q_SIGNALS:
    void stepsChanged();
    void countChanged();

private:
    struct Row {
        QString key;
        QVariantMap step;
    };
    static QString keyOf(const QVariantMap& step);

    QVariantList m_given;
    QList<Row> m_rows;
};
