#pragma once

#include "Modules/Apps/AppIcons.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Shield/ShieldEngine.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The blocking lists as the card's rows show them.
class ShieldRuleList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The blocking card's model makes its rows.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DeepRole,         // the deep-focus list
        ScheduleTextRole, // the schedule in words; empty without one
        StrictRole,
        SummaryRole,
        AppIconsRole, // icon sources of the first seven apps ("" where none is found)
        MoreAppsRole, // how many apps the strip leaves out
        ScheduledRole,
        EnabledRole,
    };
    struct Row {
        QString id;
        QString name;
        bool deep = false;
        QString scheduleText;
        bool strict = false;
        QString summary;
        QStringList appIcons;
        int moreApps = 0;
        bool scheduled = false;
        bool enabled = true;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    void setRows(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

// The browsers the sites section lists, with each one's consent.
class ShieldBrowserList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The blocking card's model makes its rows.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { BundleRole = Qt::UserRole + 1, NameRole, IconRole, StatusRole, DotRole, TextColorRole };
    struct Row {
        QString bundle;
        QString name;
        QString icon;
        QString status;
        QColor dot;
        QColor textColor;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    void setRows(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

// Everything the blocking card shows and does, over the engine and the focus
// session: the status chip, the block-now and deep-focus rows, the review
// box, the lists with at most one editor open, the Do Not Disturb rows, the
// sites section and the day's count. It keeps only the card's own view state
// (which editor is open, the site explanation, whether it has started); every
// lasting change goes through the engine or the focus settings. GUI thread.
class ShieldCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ShieldEngine* shield READ shield WRITE setShield NOTIFY shieldChanged FINAL)
    Q_PROPERTY(FocusSession* focus READ focus WRITE setFocus NOTIFY focusChanged FINAL)
    Q_PROPERTY(ShieldRuleList* rules READ rules CONSTANT FINAL)
    Q_PROPERTY(ShieldBrowserList* browsers READ browsers CONSTANT FINAL)

    Q_PROPERTY(bool chipLit READ chipLit NOTIFY changed FINAL)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed FINAL)
    Q_PROPERTY(bool blockNow READ blockNow NOTIFY changed FINAL)
    Q_PROPERTY(QString blockNowDetail READ blockNowDetail NOTIFY changed FINAL)
    Q_PROPERTY(bool reviewed READ reviewed NOTIFY changed FINAL)
    Q_PROPERTY(QString deepDetail READ deepDetail NOTIFY changed FINAL)
    Q_PROPERTY(bool deepByDefault READ deepByDefault NOTIFY changed FINAL)
    Q_PROPERTY(QString editing READ editing NOTIFY changed FINAL)
    Q_PROPERTY(bool adding READ adding NOTIFY changed FINAL)
    Q_PROPERTY(bool siteBlocking READ siteBlocking NOTIFY changed FINAL)
    Q_PROPERTY(QString sitesDetail READ sitesDetail NOTIFY changed FINAL)
    Q_PROPERTY(bool showExplain READ showExplain NOTIFY changed FINAL)
    Q_PROPERTY(bool anyDenied READ anyDenied NOTIFY changed FINAL)
    Q_PROPERTY(bool silence READ silence NOTIFY changed FINAL)
    Q_PROPERTY(QString dndDetail READ dndDetail NOTIFY changed FINAL)
    Q_PROPERTY(bool showSetup READ showSetup NOTIFY changed FINAL)
    Q_PROPERTY(QString setupTitle READ setupTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool setupEnabled READ setupEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool showManual READ showManual NOTIFY changed FINAL)
    Q_PROPERTY(QStringList manualSteps READ manualSteps CONSTANT FINAL)
    Q_PROPERTY(QString blocksText READ blocksText NOTIFY changed FINAL)
public:
    explicit ShieldCardModel(QObject* parent = nullptr);

    ShieldEngine* shield() const { return m_shield; }
    void setShield(ShieldEngine* shield);
    FocusSession* focus() const { return m_focus; }
    void setFocus(FocusSession* focus);
    ShieldRuleList* rules() { return &m_rules; }
    ShieldBrowserList* browsers() { return &m_browsers; }

    bool chipLit() const;
    QString chipText() const;
    bool blockNow() const;
    QString blockNowDetail() const;
    bool reviewed() const;
    QString deepDetail() const;
    bool deepByDefault() const;
    QString editing() const { return m_editing; }
    bool adding() const { return m_adding; }
    bool siteBlocking() const;
    QString sitesDetail() const;
    bool showExplain() const { return m_explain && !siteBlocking(); }
    bool anyDenied() const;
    bool silence() const;
    QString dndDetail() const;
    bool showSetup() const;
    QString setupTitle() const;
    bool setupEnabled() const;
    bool showManual() const;
    QStringList manualSteps() const;
    QString blocksText() const;

    // The Do Not Disturb row's detail for each state of the helper.
    static QString dndText(FocusModeHelper::State state, const QString& message);
    // The browsers listed: those of the table that are installed, else the whole table.
    static QList<ShieldBrowser::Browser> installedBrowsers(const std::function<bool(const QString&)>& isInstalled);

    Q_INVOKABLE void setBlockNow(bool on);
    Q_INVOKABLE void markReviewed();
    Q_INVOKABLE void setDeepByDefault(bool on);
    // A scheduled list's own switch; the deep-focus list stays that.
    Q_INVOKABLE void setRuleEnabled(const QString& id, bool on);
    // Opens a list's editor (closing the new list's), or the new list's (closing the other).
    Q_INVOKABLE void edit(const QString& id);
    Q_INVOKABLE void add();
    Q_INVOKABLE void closeEditor();
    // The sites section: "Turn on" asks first; "Continue" turns it on and asks
    // each browser; "Not now" drops the question.
    Q_INVOKABLE void explainSites();
    Q_INVOKABLE void continueSites();
    Q_INVOKABLE void notNow();
    Q_INVOKABLE void turnOffSites();
    Q_INVOKABLE void checkBrowsers();
    Q_INVOKABLE void openBrowserSettings();
    Q_INVOKABLE void setSilence(bool on);
    Q_INVOKABLE void setUpNotifications();
    Q_INVOKABLE void checkNotifications();
    // The card's first showing: the demonstration's list editor, then fresh
    // consent and Do Not Disturb states. Once per card.
    Q_INVOKABLE void start();

    // The app icon sources of a list's strip (the test reaches it too).
    QStringList iconsOf(const QStringList& bundles, int limit);

Q_SIGNALS:
    void shieldChanged();
    void focusChanged();
    void changed();

private:
    void rebuild();

    QPointer<ShieldEngine> m_shield;
    QPointer<FocusSession> m_focus;
    QList<QMetaObject::Connection> m_connections;
    ShieldRuleList m_rules;
    ShieldBrowserList m_browsers;
    AppIcons m_icons;
    QString m_editing;
    bool m_adding = false;
    bool m_explain = false;
    bool m_started = false;
};
