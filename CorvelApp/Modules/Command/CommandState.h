#pragma once

#include "Base/Published.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <functional>

// The command palette: the typed text, the rows shown and the selected row.
// Fields only for now: ranking and running rows come with the palette feature.
class CommandState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged FINAL)
    Q_PROPERTY(QList<CommandState::Item> results READ results WRITE setResults NOTIFY resultsChanged FINAL)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged FINAL)
public:
    // One row of the palette, identified by `id`.
    struct Item {
        QString id;
        QString title;
        QString subtitle;
        QString hint;
        int score = 0;
        bool keepOpen = false;
        std::function<void()> action;

        friend bool operator==(const Item& a, const Item& b)
        {
            return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle && a.hint == b.hint &&
                   a.score == b.score && a.keepOpen == b.keepOpen;
        }
    };

    using QObject::QObject;

    QString query() const { return m_query; }
    void setQuery(const QString& query)
    {
        if (assignIfChanged(m_query, query))
            Q_EMIT queryChanged();
    }

    // Best first.
    QList<Item> results() const { return m_results; }
    void setResults(const QList<Item>& results)
    {
        if (assignIfChanged(m_results, results))
            Q_EMIT resultsChanged();
    }

    int selection() const { return m_selection; }
    void setSelection(int selection)
    {
        if (assignIfChanged(m_selection, selection))
            Q_EMIT selectionChanged();
    }


Q_SIGNALS:
    void queryChanged();
    void resultsChanged();
    void selectionChanged();

private:
    QString m_query;
    QList<Item> m_results;
    int m_selection = 0;
};
