#pragma once

#include "UI/Main/Window/MainPrefs.h"
#include "UI/Main/Window/MainSection.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AccountState;
class Delays;
class CorvelModel;
class GardenState;
class HotKeyReport;
class PermissionCenter;
class LoginItem;
class UsageSync;
class UsageTracker;

// The one context every main-window section gets: the app's states, the
// selected section and the task-bar choice, and the requests a section makes
// of the rest of the app. Made by the window centre with the main window and
// kept for the life of the process. With `persists` false the stored choices
// are read but never written. GUI thread only.
class MainContext : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("Panel/CorvelModel.h")
    Q_MOC_INCLUDE("Modules/Account/AccountState.h")
    Q_MOC_INCLUDE("Modules/Account/LoginItem.h")
    Q_MOC_INCLUDE("Modules/Garden/GardenState.h")
    Q_MOC_INCLUDE("Modules/Usage/UsageTracker.h")
    Q_MOC_INCLUDE("Modules/Permissions/PermissionCenter.h")
    Q_MOC_INCLUDE("Platform/HotKeys.h")
    QML_ELEMENT
    QML_UNCREATABLE("The window centre makes the main context.")
    Q_PROPERTY(CorvelModel* model READ model CONSTANT FINAL)
    Q_PROPERTY(AccountState* account READ account CONSTANT FINAL)
    Q_PROPERTY(UsageTracker* tracker READ tracker CONSTANT FINAL)
    Q_PROPERTY(LoginItem* loginItem READ loginItem CONSTANT FINAL)
    Q_PROPERTY(GardenState* garden READ garden CONSTANT FINAL)
    // The permission centre, and the report of the global keys that failed;
    // either may be missing (a run that asks for nothing, no X server).
    Q_PROPERTY(PermissionCenter* permissions READ permissions CONSTANT FINAL)
    Q_PROPERTY(HotKeyReport* hotKeys READ hotKeys CONSTANT FINAL)
    Q_PROPERTY(MainSection::Value section READ section WRITE setSection NOTIFY sectionChanged FINAL)
    Q_PROPERTY(bool showInDock READ showInDock NOTIFY showInDockChanged FINAL)
    // True while a change of section that the user made is being published,
    // so the pane animates it; a change by the window itself is not animated.
    Q_PROPERTY(bool animatingSection READ animatingSection NOTIFY sectionChanged FINAL)
public:
    struct States {
        CorvelModel& model;
        AccountState& account;
        UsageTracker& tracker;
        UsageSync& sync;
        LoginItem& loginItem;
        GardenState& garden;
    };

    MainContext(States states, MainPrefs prefs, bool persists, QObject* parent = nullptr);

    CorvelModel* model() const { return &m_states.model; }
    AccountState* account() const { return &m_states.account; }
    UsageTracker* tracker() const { return &m_states.tracker; }
    UsageSync& sync() const { return m_states.sync; }
    LoginItem* loginItem() const { return &m_states.loginItem; }
    GardenState* garden() const { return &m_states.garden; }
    const MainPrefs& prefs() const { return m_prefs; }
    PermissionCenter* permissions() const { return permissionCenter; }
    HotKeyReport* hotKeys() const { return hotKeyReport; }
    bool persists() const { return m_persists; }

    MainSection::Value section() const { return m_section; }
    // Publishes the section and, when the context persists, stores it.
    void setSection(MainSection::Value section);
    bool showInDock() const { return m_showInDock; }
    bool animatingSection() const { return m_animating; }

    // The user's choice of section: nothing when it is already shown, else
    // an animated change.
    Q_INVOKABLE void select(MainSection::Value section);
    // The task-bar choice: published, stored when persisting, and applied to
    // the window (listed or not; listed also raises it).
    Q_INVOKABLE void setShowInDock(bool on);
    // The settings reset: the panel's default configuration, the stored
    // choices forgotten, listed in the task bar again, the settings section.
    Q_INVOKABLE void resetAllSettings();
    // A request to open a section by name ("plan", any case); anything that
    // is not such a text changes nothing.
    Q_INVOKABLE void openSection(const QVariant& name);

    // Requests the sections make; each does nothing until its owner sets it.
    Q_INVOKABLE void signIn() const;
    Q_INVOKABLE void openCorvel() const;
    Q_INVOKABLE void playMoment(const QString& name) const;
    // The main window's rectangle on the desktop; empty when there is none.
    Q_INVOKABLE QRectF windowFrame() const;
    // Shows a file or folder selected in the desktop's file manager.
    Q_INVOKABLE void reveal(const QUrl& location) const;
    // Opens an address (a web page, a mail) with the desktop's handler.
    Q_INVOKABLE void openUrl(const QUrl& address) const;
    // Asks the user for a folder (the desktop's own dialog, modal); nothing
    // when the dialog was cancelled.
    std::optional<QUrl> chooseFolder(const QString& title, const QString& accept) const;
    // Everything the user had was erased: the app quits.
    void dataErased() const;

    // Sidebar data of a section.
    Q_INVOKABLE QString title(MainSection::Value section) const { return MainSection::title(section); }
    Q_INVOKABLE QString symbol(MainSection::Value section) const { return MainSection::symbol(section); }
    Q_INVOKABLE QColor tileColor(MainSection::Value section) const { return MainSection::tileColor(section); }

    std::function<void()> signInAction;
    std::function<void()> openCorvelAction;
    std::function<void(const QString&)> playMomentAction;
    std::function<QRectF()> windowFrameSource;
    // The window's delays (the sections' short waits); none: Qt timers.
    Delays* delays = nullptr;
    // Lists the window in the task bar or not; `raise` brings it forward too.
    std::function<void(bool listed, bool raise)> applyListing;
    // Default to the desktop's file manager and handlers; tests record them.
    std::function<void(const QUrl&)> revealAction;
    std::function<void(const QUrl&)> openUrlAction;
    std::function<std::optional<QUrl>(const QString& title, const QString& accept)> chooseFolderAction;
    std::function<void()> erasedAction;
    // Set by the window centre before any section is shown.
    PermissionCenter* permissionCenter = nullptr;
    HotKeyReport* hotKeyReport = nullptr;

Q_SIGNALS:
    void sectionChanged();
    void showInDockChanged();

private:
    void publishSection(MainSection::Value section, bool animated);

    States m_states;
    MainPrefs m_prefs;
    bool m_persists;
    MainSection::Value m_section;
    bool m_showInDock;
    bool m_animating = false;
};
