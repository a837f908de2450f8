#pragma once

#include "Modules/AppsHub/AppCatalog.h"
#include "Modules/AppsHub/MiniKind.h"
#include "Platform/BrowserScripting.h"
#include "Platform/EventStore.h"
#include "Platform/SerialWork.h"

#include <CorvelCore/Calendar.h>

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class AppLauncher;
class AppScript;
class AppsState;
class MailState;
class SoundKit;
class Workspace;

// The colour of a row or an action button: one of the panel's own, or the
// colour the row carries (a calendar's).
namespace LiveTone {
Q_NAMESPACE
QML_ELEMENT
enum Value { Plain, Secondary, Green, Purple, Accent, Own };
Q_ENUM_NS(Value)
} // namespace LiveTone

// One row of a mini view; `action` none: the row cannot be clicked.
struct LiveRow {
    QString id;
    QString title;
    QString detail;
    LiveTone::Value tone = LiveTone::Secondary;
    QColor color = {}; // the colour of tone Own
    QString symbol = {};
    std::function<void()> action = {};
};

// One button of a mini view's action row; tone Plain: the untinted button.
struct LiveAction {
    QString id;
    QString title;
    QString symbol;
    LiveTone::Value tint = LiveTone::Plain;
    std::function<void()> run = {};
};

// The rows a mini view shows.
class LiveRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live data.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        DetailRole,
        ToneRole,
        ColorRole,
        SymbolRole,
        ActionableRole
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const std::vector<LiveRow>& rows() const { return m_rows; }
    void setRows(std::vector<LiveRow> rows);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<LiveRow> m_rows;
};

// The buttons of a mini view's action row.
class LiveActionList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live data.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SymbolRole, TintRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_actions.size()); }
    const std::vector<LiveAction>& actions() const { return m_actions; }
    void setActions(std::vector<LiveAction> actions);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<LiveAction> m_actions;
};

// The live content of the application shown in the mini view: a headline, a
// few rows read from the application or its data, a row of actions and a
// state. Loads run off the GUI thread or through the app-driving layer; a
// result is applied only while the application that asked for it is still
// shown (compared by its entry file), else dropped. GUI thread only.
class LiveData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the apps hub.")
    Q_PROPERTY(State state READ state NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString accessTitle READ accessTitle NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString headline READ headline NOTIFY headlineChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(LiveRows* rows READ rowsObject CONSTANT FINAL)
    Q_PROPERTY(LiveActionList* actions READ actionsObject CONSTANT FINAL)
    Q_PROPERTY(int browserMode READ browserMode WRITE setBrowserMode NOTIFY browserModeChanged FINAL)
    Q_PROPERTY(MiniKind::Kind kind READ kind NOTIFY appChanged FINAL)
    Q_PROPERTY(bool pagesListed READ pagesListed NOTIFY pagesListedChanged FINAL)
public:
    enum class State { Loading, NeedsAccess, NotRunning, Ready };
    Q_ENUM(State)

    // What the loaders read and drive; each may be none (its mini apps then
    // show nothing, or not running).
    struct Services {
        EventStore* events = nullptr;
        AppScript* script = nullptr;
        Workspace* workspace = nullptr;
        AppsState* apps = nullptr;
        AppLauncher* launcher = nullptr;
        MailState* mail = nullptr;
        SoundKit* sounds = nullptr;
        // The browsers' open tabs, where Quelby's extension lists them.
        BrowserScripting* browsers = nullptr;
        std::function<corvel::SysTime()> clock = {}; // none: the system clock
        corvel::Calendar calendar = corvel::Calendar::current();
        std::filesystem::path home;       // the browsers' Flatpak and Snap folders
        std::filesystem::path configHome; // the browsers' own folders
        std::filesystem::path dataHome;   // recently-used.xbel
        std::filesystem::path scratch;    // private copies of databases in use
        // A WhatsApp chat store to read; none on this desktop by default.
        std::optional<std::filesystem::path> whatsAppStore = std::nullopt;
        // The services of this session ($HOME and the XDG folders).
        static Services current();
    };

    explicit LiveData(QObject* parent = nullptr);
    void setServices(Services services);
    const Services& services() const { return m_services; }

    // Starts showing `app` as the mini app `mini`.
    void load(const CatalogApp& app, const MiniApp& mini);
    // The access button: asks for what the kind needs, then loads again.
    Q_INVOKABLE void requestAccess();
    // A browser mode tab: 0 open pages, 1 recent history, 2 most visited.
    Q_INVOKABLE void chooseBrowserMode(int mode);
    Q_INVOKABLE void activateRow(int row);
    Q_INVOKABLE void runAction(int index);

    // The launcher badge of the application being loaded; set before load().
    std::optional<QString> badge;

    State state() const { return m_state; }
    QString accessTitle() const { return m_accessTitle; }
    QString headline() const { return m_headline; }
    QString error() const { return m_error; }
    LiveRows& rows() { return m_rows; }
    LiveActionList& actions() { return m_actions; }
    int browserMode() const { return m_browserMode; }
    void setBrowserMode(int mode);
    MiniKind::Kind kind() const { return m_mini.kind; }
    // Whether the browser's open pages can be listed: its tabs where the
    // extension lists them, else its windows (not Firefox's).
    bool pagesListed() const { return m_mini.windows || tabsListed(); }
    const std::optional<CatalogApp>& lastApp() const { return m_lastApp; }

    // Marks a shown to-do done; its row leaves only once that was written.
    void complete(const QString& id);

    // Hands a note to Gnote: a new note titled with the text's first line (a
    // title Gnote has already gets " (2)", " (3)" ...), holding the text.
    // `done` gets whether Gnote took it; Gnote is never started for it.
    static void sendToGnote(AppScript& script, const QString& text, QObject* context,
                            std::function<void(bool)> done);

Q_SIGNALS:
    void stateChanged();
    void headlineChanged();
    void errorChanged();
    void browserModeChanged();
    void appChanged();
    void pagesListedChanged();

private:
    void setState(State state, const QString& accessTitle = {});
    void setHeadline(const QString& headline);
    void setError(const QString& error);
    corvel::SysTime now() const;
    // Whether the load that took this token is still the one shown.
    bool current(const QString& token) const { return token == m_current; }
    bool running(const CatalogApp& app) const;
    void activate(const CatalogApp& app);

    void loadCalendar();
    void loadReminders();
    void loadMail();
    void loadNotes();
    void loadBrowser();
    // Whether the browser shown lists its tabs through the extension.
    bool tabsListed() const;
    QCoro::Task<> loadTabs();
    void loadWindows();
    void loadHistory(bool mostVisited);
    void loadRecentFiles();
    void loadWhatsApp();
    void loadSlack();
    void showReminders(std::vector<StoreReminder> reminders);
    void browserActions();
    void chord(const QList<quint32>& keysyms, bool raiseOnly = false);
    LiveRows* rowsObject() { return &m_rows; }
    LiveActionList* actionsObject() { return &m_actions; }

    Services m_services;
    LiveRows m_rows;
    LiveActionList m_actions;
    State m_state = State::Loading;
    QString m_accessTitle;
    QString m_headline;
    QString m_error;
    int m_browserMode = 0;
    MiniApp m_mini;
    std::optional<CatalogApp> m_lastApp;
    QString m_current;                      // the entry file of the application shown
    quint64 m_browserLoad = 0;              // the browser view's latest load; earlier ones are dropped
    std::vector<StoreReminder> m_reminders; // those shown, for complete()
    // The files and databases a view reads: one read at a time, and of the
    // loads asked for meanwhile only the last (the others are stale).
    SerialWork m_read{this};
};
