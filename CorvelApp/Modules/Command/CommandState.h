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

    // Called by the palette after it ran a result, with the result's keep-open
    // flag; the panel controller installs it.
    std::function<void(bool keepOpen)> close;

    // Moves the selection by `delta`, wrapping at both ends; nothing without results.
    void move(int delta)
    {
        const int count = int(m_results.size());
        if (count == 0)
            return;
        setSelection(((m_selection + delta) % count + count) % count);
    }
    // Runs the selected result and closes the palette as the result asks.
    void runSelected()
    {
        if (m_selection < 0 || m_selection >= m_results.size())
            return;
        const Item item = m_results.at(m_selection);
        if (item.action)
            item.action();
        if (close)
            close(item.keepOpen);
    }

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
