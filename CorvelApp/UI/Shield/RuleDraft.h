#pragma once

#include "Modules/Apps/AppIcons.h"
#include "Modules/Shield/ShieldBook.h"
#include "Modules/Shield/ShieldEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>



// The list editor's private copy of one blocking list: every control changes
// only the draft; "Done" hands the finished list to the engine, "Delete list"
// removes it, "Cancel" drops the draft. A list without a schedule gets the
// Monday-to-Friday, 09:00-17:00 schedule in its draft, used only when "Run on
// a schedule" is switched on. GUI thread.
class RuleDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed FINAL)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY changed FINAL)
    Q_PROPERTY(int appAction READ appAction WRITE setAppAction NOTIFY changed FINAL)
    Q_PROPERTY(QStringList apps READ apps NOTIFY changed FINAL)
    Q_PROPERTY(QStringList sites READ sites NOTIFY changed FINAL)
    Q_PROPERTY(bool useForDeep READ useForDeep WRITE setUseForDeep NOTIFY changed FINAL)
    Q_PROPERTY(bool strict READ strict WRITE setStrict NOTIFY changed FINAL)
    Q_PROPERTY(bool scheduled READ scheduled WRITE setScheduled NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed FINAL)
    Q_PROPERTY(int start READ start WRITE setStart NOTIFY changed FINAL)
    Q_PROPERTY(int end READ end WRITE setEnd NOTIFY changed FINAL)
    Q_PROPERTY(QString siteText READ siteText WRITE setSiteText NOTIFY changed FINAL)
    Q_PROPERTY(bool picking READ picking WRITE setPicking NOTIFY changed FINAL)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed FINAL)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed FINAL)
    Q_PROPERTY(bool usable READ isUsable NOTIFY changed FINAL)
    Q_PROPERTY(bool endsNextMorning READ endsNextMorning NOTIFY changed FINAL)
    // Steps on every change, for bindings that ask through methods.
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)
    // The editor's inputs: the engine, the list's id (empty for a new list)
    // and whether it is a new list. The draft begins once it has what it needs.
    Q_PROPERTY(ShieldEngine* shield READ shield WRITE setShield NOTIFY changed FINAL)
    Q_PROPERTY(QString ruleID READ ruleID WRITE setRuleID NOTIFY changed FINAL)
    Q_PROPERTY(bool startsNew READ startsNew WRITE setStartsNew NOTIFY changed FINAL)
public:
    // mode() and appAction() as the views read them.
    enum Mode { Block = 0, AllowOnly = 1 };
    Q_ENUM(Mode)
    enum Action { Hide = 0, Quit = 1 };
    Q_ENUM(Action)

    explicit RuleDraft(QObject* parent = nullptr);
    // The draft of `rule`; `useForDeep`: it is, or is to become, the deep-focus list.
    RuleDraft(const ShieldRule& rule, bool useForDeep, QObject* parent = nullptr);

    // Starts the draft of the engine's list with this id, or of a new list
    // (an empty or unknown id). Once; later calls do nothing.
    Q_INVOKABLE void begin(ShieldEngine* shield, const QString& ruleID);

    int revision() const { return m_revision; }
    ShieldEngine* shield() const { return m_shield; }
    void setShield(ShieldEngine* shield);
    QString ruleID() const { return m_ruleID; }
    void setRuleID(const QString& id);
    bool startsNew() const { return m_startsNew; }
    void setStartsNew(bool on);
    // The list the new-list editor starts from.
    static ShieldRule newRule();

    const ShieldRule& rule() const { return m_rule; }
    QString name() const { return m_rule.name; }
    void setName(const QString& name);
    int mode() const { return m_rule.mode == ShieldMode::allowOnly ? AllowOnly : Block; }
    void setMode(int mode);
    int appAction() const { return m_rule.appAction == AppAction::quit ? Quit : Hide; }
    void setAppAction(int action);
    QStringList apps() const { return m_rule.apps; }
    QStringList sites() const { return m_rule.sites; }
    bool useForDeep() const { return m_useForDeep; }
    void setUseForDeep(bool on);
    bool strict() const { return m_rule.strict; }
    void setStrict(bool on);
    bool scheduled() const { return m_scheduled; }
    void setScheduled(bool on);
    QVariantList weekdays() const;
    int start() const { return m_rule.schedule ? m_rule.schedule->start : 0; }
    void setStart(int minute);
    int end() const { return m_rule.schedule ? m_rule.schedule->end : 0; }
    void setEnd(int minute);
    QString siteText() const { return m_siteText; }
    void setSiteText(const QString& text);
    bool picking() const { return m_picking; }
    void setPicking(bool on);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool isNew() const { return m_isNew; }

    // Whether the list as edited can ever apply: as the deep-focus list, or on
    // a schedule with days and a start unlike its end.
    bool isUsable() const;
    bool endsNextMorning() const { return m_rule.schedule && m_rule.schedule->end < m_rule.schedule->start; }

    // The list to save: the name trimmed ("List" when nothing is left), no
    // schedule unless scheduled, not strict unless the deep-focus list.
    ShieldRule result() const;

    // Adds the typed site's host, once; the field is emptied in every case.
    Q_INVOKABLE void addSite();
    // Adds the app, or removes every copy of it.
    Q_INVOKABLE void toggleApp(const QString& bundle);
    Q_INVOKABLE void removeApp(const QString& bundle);
    // A popular site: removes every copy of the host, or appends it.
    Q_INVOKABLE void toggleSite(const QString& host);
    Q_INVOKABLE void removeSite(const QString& site);
    // Adds the weekday (1 Sunday ... 7 Saturday) at the end, or removes every copy.
    Q_INVOKABLE void toggleDay(int day);
    Q_INVOKABLE bool hasDay(int day) const;
    Q_INVOKABLE bool hasApp(const QString& bundle) const;
    Q_INVOKABLE bool hasSite(const QString& host) const;
    // The app's readable name: its entry's, else the id's last part.
    Q_INVOKABLE QString appName(const QString& bundle) const;
    // The app's icon source; empty when none is found.
    Q_INVOKABLE QString appIcon(const QString& bundle);
    // "Choose a file…": desktop entries picked in a file dialog, added as below.
    Q_INVOKABLE void chooseApps();
    // Appends the app of each desktop entry file, in order, unless listed; a
    // file that is no application entry is skipped. `folders`: the XDG
    // application folders, which give an entry below them its id.
    void addAppFiles(const QStringList& files, const std::vector<std::string>& folders);

    // "Done": saves through the engine. "Delete list": removes it.
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void changed();

private:
    void tryBegin();
    void edit(const std::function<void(ShieldRule&)>& change);

    QPointer<ShieldEngine> m_shield;
    ShieldRule m_rule = newRule();
    bool m_useForDeep = false;
    bool m_scheduled = false;
    bool m_isNew = true;
    bool m_begun = false;
    QString m_siteText;
    bool m_picking = false;
    QString m_query;
    QString m_ruleID;
    bool m_startsNew = false;
    int m_revision = 0;
    AppIcons m_icons;
};
