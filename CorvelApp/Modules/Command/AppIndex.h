#pragma once

#include "Modules/Apps/DesktopApps.h"
#include "Platform/SerialWork.h"

#include <CorvelCore/Fuzzy.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

// The installed applications the command palette matches what the user
// types against, and the icons its rows have shown. Built once off the GUI
// thread; used on the GUI thread.
class AppIndex : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString name;                  // the entry's localized name
        QString path;                  // the desktop entry file
        corvel::Fuzzy::Prepared match; // the name as the matcher reads it
        std::shared_ptr<const corvel::DesktopEntry> entry;
    };

    // The entries in the reader's order with no two names equal ignoring
    // letter case: the first one read wins.
    static QList<Entry> index(std::vector<corvel::DesktopEntry> listed);

    explicit AppIndex(QObject* parent = nullptr) : QObject(parent) {}

    // Reads the entries on a worker thread and replaces `entries` when done;
    // returns at once. Loads asked for while one runs make one more read after it.
    void load(const DesktopApps::Environment& environment = DesktopApps::Environment::current());
    void setEntries(QList<Entry> entries);

    // Empty until a load finishes.
    const QList<Entry>& entries() const { return m_entries; }
    // The icon source of an entry, found once per path and kept.
    QString icon(const Entry& entry);

Q_SIGNALS:
    void entriesChanged();

private:
    QList<Entry> m_entries;
    QHash<QString, QString> m_icons;
    SerialWork m_load{this};
};
