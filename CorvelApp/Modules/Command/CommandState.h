#pragma once

#include "Base/CorvelPage.h"
#include "Base/Published.h"
#include "Modules/Command/AppIndex.h"
#include "Platform/SerialWork.h"

#include <CorvelCore/Calendar.h>
#include <CorvelCore/QuickAdd.h>

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// What the palette's built-in commands read of the other features, taken
// each time the rows are built, so a switch's title names what running it does.
struct CommandSnapshot {
    bool wifiOn = false;
    bool bluetoothOn = false;
    bool darkMode = false;
    bool keepAwake = false;
    bool isMuted = false;
    bool timerActive = false;
    QString mediaTitle;
    bool isPlaying = false;
    bool focusRunning = false; // a focus session or a break runs
    int focusMinutes = 25;
    struct Meeting {
        QString title;
        std::optional<QUrl> link;
    };
    std::optional<Meeting> meeting; // the meeting to join, when it has a link
    QString assistantName = QStringLiteral("Pemble");
    bool wakeEnabled = false;
    struct Routine {
        QUuid id;
        QString name;
        QString goal;
        QString trigger;
    };
    QList<Routine> routines;
    bool claudeConnected = false;
};

// What running a row does in the rest of the app. An entry left unset makes
// its row do nothing visible, as a feature that cannot act does.
struct CommandActions {
    std::function<void()> toggleWifi, toggleBluetooth, toggleDarkMode, toggleKeepAwake, toggleMute;
    std::function<void()> lockScreen, sleepDisplay, takeScreenshot, openSettings;
    std::function<void(double seconds)> startTimer;
    std::function<void()> cancelTimer, playPause, nextTrack;
    // Ends a running focus session or break, else starts one; reads the phase when run.
    std::function<void()> toggleFocus;
    std::function<void()> openCalendar, talk, toggleWake, connectClaude, customize;
    std::function<void(const QUuid& routine)> runRoutine;
    std::function<void(CorvelPage page)> showPage;
    std::function<void(double level)> setVolume, setBrightness;
    std::function<void(const corvel::QuickTask& task)> addTask;
    std::function<void(const QString& text)> addNote;
    std::function<void(const QString& text)> copyText;
    // Brings an installed application to the user (raises it when it runs).
    std::function<void(const corvel::DesktopEntry& entry)> openApp;
    // Starts a program of a desktop entry: its Exec line or one of its actions'.
    std::function<void(const corvel::DesktopEntry& entry, const std::string& exec)> runEntry;
    std::function<void(const QUrl& url)> openUrl;
    std::function<void()> playOnCue; // the "on" sound cue
};

// The palette's rows as a list for the view: one row per result.
class CommandRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        HintRole,
        SymbolRole,
        TintRole,
        ImageRole,
        IsImageRole,
        SelectedRole
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

Q_SIGNALS:
    void countChanged();

private:
    friend class CommandState;
    struct Row {
        QString id, title, subtitle, hint, symbol, image;
        QColor tint;
        bool isImage = false;
    };
    void setRows(QList<Row> rows);
    void setSelected(int row);
    QList<Row> m_rows;
    int m_selected = 0;
};

// The command palette: the text the user types, the ranked rows built from
// it (quick add, calculator, timer, level, built-in commands, installed
// applications, their desktop actions, web search) and the selected row.
// Every assignment of the query rebuilds the rows. GUI thread only.
class CommandState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged FINAL)
    Q_PROPERTY(QList<CommandState::Item> results READ results WRITE setResults NOTIFY resultsChanged FINAL)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged FINAL)
    Q_PROPERTY(CommandRows* rows READ rowsObject CONSTANT FINAL)
public:
    // The picture of a row: an application's icon (an icon source) or a
    // glyph on a tile of a colour.
    struct Icon {
        bool isImage = false;
        QString image;  // "theme:<name>" or a file; empty: the placeholder
        QString symbol; // a glyph name
        QColor color;
        bool operator==(const Icon&) const = default;
    };

    // One row of the palette, identified by `id`.
    struct Item {
        QString id;
        QString title;
        QString subtitle;
        Icon icon;
        QString hint;
        int score = 0;
        bool keepOpen = false;
        std::function<void()> action;

        friend bool operator==(const Item& a, const Item& b)
        {
            return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle && a.icon == b.icon &&
                   a.hint == b.hint && a.score == b.score && a.keepOpen == b.keepOpen;
        }
    };

    // One built-in command; `keywords` are lower case.
    struct Command {
        QString id;
        QString title;
        QStringList keywords;
        QString symbol;
        QColor color;
        QString hint;
        QString subtitle;
        bool keepOpen = false;
        std::function<void()> action;

        // Its row: the subtitle, else "Corvel page" for a page, else "Command".
        Item item(int score) const;
    };

    // A desktop action of an installed application, which the palette lists
    // as a shortcut under "<application>: <action>".
    struct Shortcut {
        QString name;
        corvel::Fuzzy::Prepared match;
        std::shared_ptr<const corvel::DesktopEntry> entry;
        std::string exec;
    };

    using Clock = std::function<corvel::SysTime()>;
    using CalendarSource = std::function<corvel::Calendar()>;

    explicit CommandState(QObject* parent = nullptr);
    ~CommandState() override;

    // Called by the palette after it ran a result, with the result's keep-open
    // flag; the panel controller installs it.
    std::function<void(bool keepOpen)> close;
    // Reads the other features for the built-in commands; while unset (the
    // app's states are not there) the palette shows no rows.
    std::function<CommandSnapshot()> snapshot;
    // What the rows do; filled by whoever wires the features (page rows and
    // customization by the panel controller).
    CommandActions actions;

    // The clock, calendar and locale the quick-add rows read (tests pin them).
    void setTime(Clock clock, CalendarSource calendar, QLocale locale = QLocale());

    // Moves the selection by `delta`, wrapping at both ends; nothing without results.
    void move(int delta);
    // Runs the selected result and closes the palette as the result asks.
    Q_INVOKABLE void runSelected();
    // Runs the result at `row` (a tap on it) and closes as it asks; the
    // selection is not moved first.
    Q_INVOKABLE void run(int row);
    // The reset path: the query becomes `text`, the first row is selected and
    // the rows are built once more.
    Q_INVOKABLE void reset(const QString& text = {});

    // The installed application best matching a spoken name: scores of 400 or
    // more only (equal, prefix, word prefix, initials), the earliest among equals.
    std::optional<AppIndex::Entry> bestApp(const QString& name) const;

    AppIndex& index() { return *m_index; }
    const QList<Shortcut>& shortcuts() const { return m_shortcuts; }
    void setShortcuts(QList<Shortcut> shortcuts) { m_shortcuts = std::move(shortcuts); }
    // Reads the installed applications' desktop actions on a worker thread
    // and keeps them as shortcuts when done; returns at once. Loads asked for
    // while one runs make one more read after it.
    void loadShortcuts(const DesktopApps::Environment& environment = DesktopApps::Environment::current());
    static QList<Shortcut> shortcutsOf(const std::vector<corvel::DesktopEntry>& listed);

    // The built-in commands for the state in `s`, in table order.
    QList<Command> commands(const CommandSnapshot& s) const;

    QString query() const { return m_query; }
    void setQuery(const QString& query);

    // Best first.
    QList<Item> results() const { return m_results; }
    void setResults(const QList<Item>& results);

    int selection() const { return m_selection; }
    void setSelection(int selection)
    {
        if (!assignIfChanged(m_selection, selection))
            return;
        m_rows.setSelected(selection);
        Q_EMIT selectionChanged();
    }

    // The web search address of a query.
    static QUrl webSearch(const QString& query);

Q_SIGNALS:
    void queryChanged();
    void resultsChanged();
    void selectionChanged();

private:
    void refresh();
    QList<Item> build(const QString& q, const CommandSnapshot& s) const;
    QList<Item> suggestions(const CommandSnapshot& s) const;
    QString taskSubtitle(const corvel::QuickTask& task) const;
    CommandRows* rowsObject() { return &m_rows; }
    // A command's title or keyword as the matcher reads it, kept across refreshes.
    const corvel::Fuzzy::Prepared& prepared(const QString& text) const;

    QString m_query;
    QList<Item> m_results;
    int m_selection = 0;
    std::unique_ptr<AppIndex> m_index;
    QList<Shortcut> m_shortcuts;
    CommandRows m_rows;
    Clock m_clock;
    CalendarSource m_calendar;
    QLocale m_locale;
    mutable QHash<QString, corvel::Fuzzy::Prepared> m_prepared;
    SerialWork m_shortcutsLoad{this};
};
