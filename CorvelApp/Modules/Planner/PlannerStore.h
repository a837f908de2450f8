#pragma once

#include "Base/QueuedWrites.h"
#include "Base/VersionedFile.h"

#include <CorvelCore/Calendar.h>
#include <CorvelCore/QuickAdd.h>

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// The app's own task list: every task the user keeps in the app, in insertion
// order, on "planner.json" (a versioned document; an older form is a bare
// array with dates in seconds since 2001). It is read once at start and
// written whole after every change, unless the run keeps no files, the list is
// a demonstration, or the file came from a newer build (or could not be read)
// and so must never be written over; `error` then tells the user that changes
// are not kept. The list is written off the GUI thread, in order, the newest
// list replacing one still waiting (a list of thousands of tasks takes longer
// to write than a change should); flush() and the destructor wait for it.
// The ordered views (today, upcoming, inbox, board, done today) are computed
// once per change of the list or of the day. GUI thread only.
class PlannerStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY tasksChanged FINAL)
    Q_PROPERTY(bool demo READ demo NOTIFY demoChanged FINAL)
    Q_PROPERTY(int doneToday READ doneToday NOTIFY doneTodayChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
public:
    using Clock = std::function<corvel::SysTime()>;
    using CalendarSource = std::function<corvel::Calendar()>;

    enum class Status { todo, doing, done };
    static constexpr std::array<Status, 3> allStatuses{Status::todo, Status::doing, Status::done};

    struct Subtask {
        QUuid id;
        QString title;
        bool done = false;
        bool operator==(const Subtask&) const = default;
    };

    struct Task {
        QUuid id = QUuid::createUuid();
        QString title;
        QString notes;
        Status status = Status::todo;
        std::optional<corvel::SysTime> due; // the start of a day unless hasTime
        bool hasTime = false;
        int priority = 0; // 0 none, 1 low, 2 medium, 3 high, 4 urgent
        QStringList tags;
        std::vector<Subtask> subtasks;
        std::optional<corvel::Recurrence> recurrence;
        corvel::SysTime created = std::chrono::system_clock::now();
        std::optional<corvel::SysTime> completedAt;
        std::optional<corvel::SysTime> lastCompleted;
        std::optional<QString> link;
        std::int64_t focusSeconds = 0;

        bool isOpen() const { return status != Status::done; }
        // Not done, dated, and past: a timed one after its moment, an untimed
        // one from the day after its day.
        bool overdue(corvel::SysTime now, const corvel::Calendar& calendar) const;
        QColor priorityColor() const { return PlannerStore::priorityColor(priority); }
        bool operator==(const Task&) const = default;
    };
    // The colour of a priority: 1 to 4, else none's grey.
    static QColor priorityColor(int priority);

    // `created` of a task read without one, until its store dates it by its
    // own clock (no stored date can be this one).
    static constexpr corvel::SysTime undated = corvel::SysTime::min();

    // The document's content: {"tasks": [...]}.
    struct Payload {
        std::vector<Task> tasks;
        bool operator==(const Payload&) const = default;
    };

    // The ordered views of one moment's list (see views()).
    struct Views {
        std::vector<Task> today;
        std::vector<std::pair<corvel::SysTime, std::vector<Task>>> upcoming;
        std::vector<Task> inbox;
        std::array<std::vector<Task>, 3> board; // by Status
        int doneToday = 0;
    };

    struct Setup {
        std::filesystem::path file;          // "planner.json" in the support folder
        bool persists = true;                // the run keeps files (nothing is written otherwise)
        Clock clock;                         // none: the system clock
        CalendarSource calendar;             // none: the session's current calendar
        DocumentFile::Clock fileClock = {};  // names set-aside files; none: the system clock
    };

    explicit PlannerStore(Setup setup, QObject* parent = nullptr);
    // A store of the file in a run that keeps files.
    explicit PlannerStore(std::filesystem::path file, QObject* parent = nullptr);
    // Waits for the last write.
    ~PlannerStore() override;

    static QString title(Status status);
    static QColor color(Status status);
    static std::string_view rawValue(Status status);
    static std::optional<Status> statusFromRaw(std::string_view raw);

    const std::vector<Task>& tasks() const { return m_tasks; }
    int count() const { return int(m_tasks.size()); }
    std::optional<Task> task(const QUuid& id) const;
    LoadStatus loadStatus() const { return m_loadStatus; }
    bool demo() const { return m_demo; }
    bool persists() const { return m_persists; }
    int doneToday() const { return m_doneToday; }
    // For the user: why changes are not being kept; empty when they are.
    QString error() const { return m_error; }
    const std::filesystem::path& file() const { return m_file.url(); }

    // MARK: operations (each ends by saving, see the class comment)

    void add(const Task& task);
    // Replaces the first task with the same id, every field; nothing for an unknown id.
    void update(const Task& task);
    // Appends a checklist item; the title is trimmed of spaces and tabs (not
    // line breaks); nothing when that leaves it empty or the id is unknown.
    void addSubtask(const QUuid& id, const QString& title);
    // Moves the task to a day (a timed task keeps its time of day) or clears its date.
    void schedule(const QUuid& id, std::optional<corvel::SysTime> day);
    // Removes every task with the id; saves even when none matched.
    void remove(const QUuid& id);
    // Completes or reopens; a repeating dated task moves on to its next date instead.
    void toggleDone(const QUuid& id);
    void setStatus(const QUuid& id, Status status);
    // Eleven sample tasks around today; nothing is saved from then on.
    void loadDemo();
    // Tells the list's readers again (a new day changes what the views show).
    void republish();
    // Waits until the list as it is now is on disk (the app quits; tests read the file).
    void flush();
    // How the save of the latest change went, once it is known: empty once
    // it is on disk (or the run keeps no files), else why it is not (the
    // file or its folder held since the load, a full disk...).
    QFuture<std::error_code> lastSave() const { return m_lastSave; }

    // MARK: views

    // Today, upcoming, inbox, board and done-today at `now`, computed at most
    // once per change of the list: the answer is kept until the list changes,
    // the day ends or an open timed task falls due.
    const Views& views(corvel::SysTime now) const;
    std::vector<Task> today() const { return views(m_clock()).today; }
    std::vector<std::pair<corvel::SysTime, std::vector<Task>>> upcoming() const { return views(m_clock()).upcoming; }
    std::vector<Task> inbox() const { return views(m_clock()).inbox; }
    std::vector<Task> board(Status status) const { return views(m_clock()).board[std::size_t(status)]; }

    // How many tasks were finished on now's day: done with `completedAt` that
    // day, or a repeating task that moved on (`lastCompleted`) that day.
    static int doneTodayCount(const std::vector<Task>& tasks, corvel::SysTime now, const corvel::Calendar& calendar);
    // The views' order: overdue first, higher priority, dated before undated
    // and earlier first, older first.
    static bool order(const Task& a, const Task& b, corvel::SysTime now, const corvel::Calendar& calendar);
    static Views computeViews(const std::vector<Task>& tasks, corvel::SysTime now, const corvel::Calendar& calendar);
    // How many times views() computed its answer (the rest were kept ones).
    int viewComputations() const { return m_viewComputations; }

    corvel::SysTime now() const { return m_clock(); }
    corvel::Calendar calendar() const { return m_calendarSource(); }

    // The document's readers, for the store and its tests: the current form
    // and the bare array of the older form (dates as seconds since 2001).
    static std::optional<Payload> readLegacy(const std::string& bytes);
    // The payload in the stored form at one level of indent (what save() of
    // the document writes), straight into text; none when a text is not UTF-8.
    static std::optional<std::string> storedPayload(const std::vector<Task>& tasks);

Q_SIGNALS:
    void tasksChanged();
    void demoChanged();
    void doneTodayChanged();
    void errorChanged();

private:
    void changed();
    void save();
    void setError(const QString& error);
    Task* find(const QUuid& id);

    VersionedFile<Payload> m_file;
    QueuedWrites m_writes;
    QFuture<std::error_code> m_lastSave = QtFuture::makeReadyFuture(std::error_code());
    bool m_persists;
    Clock m_clock;
    CalendarSource m_calendarSource;
    std::vector<Task> m_tasks;
    LoadStatus m_loadStatus = LoadStatus::fresh;
    bool m_demo = false;
    int m_doneToday = 0;
    QString m_error;
    QString m_readOnlyError;
    QString m_saveError; // the last save's sentence, empty when it was written

    struct CachedViews {
        std::uint64_t generation = 0;
        corvel::SysTime from;
        corvel::SysTime until;
        std::string zone;
        Views views;
    };
    std::uint64_t m_generation = 1;
    mutable std::optional<CachedViews> m_views;
    mutable int m_viewComputations = 0;
};

void to_json(corvel::Json& json, const PlannerStore::Payload& payload);
void from_json(const corvel::Json& json, PlannerStore::Payload& payload);
