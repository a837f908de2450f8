#pragma once

#include "Platform/EventStore.h"

#include <QFileSystemWatcher>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// The desktop's calendars and task lists as iCalendar files, read and written
// with libical: by default the local calendar and task list that Evolution
// Data Server keeps ("calendar.ics" and "tasks.ics" under
// $XDG_DATA_HOME/evolution/), plus any other files the user adds (each read for
// both events and to-dos). Reads and writes run one at a time on a worker
// thread. The files are watched (their folders too, because the calendar
// programs replace them rather than write into them), and a change is
// announced once things have been quiet for a moment. A file that cannot be
// read or parsed for a moment keeps giving its last good contents.
class LinuxEventStore final : public EventStore {
    Q_OBJECT
public:
    struct Source {
        std::filesystem::path file;
        QString name;  // shown as the list's or calendar's name; empty: the file's own, else its name
        QColor color;  // invalid: the file's own, else none
        bool operator==(const Source&) const = default;
    };
    struct Sources {
        std::vector<Source> calendars; // events
        std::vector<Source> taskLists; // to-dos
        std::vector<Source> extra;     // both
    };
    // Starts a program (arguments, first the program); false when it could not.
    using Starter = std::function<bool(const QStringList& arguments)>;

    // The two local stores of Evolution Data Server, with the names and
    // colours its source files give them.
    static Sources standardSources();

    explicit LinuxEventStore(Sources sources = standardSources(), Starter starter = {}, QObject* parent = nullptr);
    ~LinuxEventStore() override;

    StoreAccess access(Kind kind) const override;
    QFuture<std::vector<StoreReminder>> reminders(const corvel::Calendar& calendar) override;
    QFuture<std::vector<StoreEvent>> events(corvel::SysTime from, corvel::SysTime to,
                                            const corvel::Calendar& calendar) override;
    QFuture<CompletionResult> complete(const QString& id, corvel::SysTime at) override;
    QFuture<MoveResult> moveDue(const QString& id, corvel::SysTime day, corvel::SysTime at,
                                const corvel::Calendar& calendar) override;
    bool requestAccess(Kind kind) override;

    // Files added by the user, read for both events and to-dos.
    void setExtraFiles(const std::vector<std::filesystem::path>& files);
    const Sources& sources() const { return m_sources; }

    // Called on the worker thread between reading a file for an edit (a
    // completion, a move) and checking it again before the write; tests
    // change the file there.
    void setCompletionHook(std::function<void()> hook);
    // How long the store waits after the last file change before announcing it.
    static constexpr int settleMs = 150;

private:
    struct Worker;
    void rewatch();

    Sources m_sources;
    Starter m_starter;
    std::shared_ptr<Worker> m_worker;
    QThreadPool m_pool;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
