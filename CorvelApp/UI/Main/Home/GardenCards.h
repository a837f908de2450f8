/*
 * Declares GardenCards, the QML object behind the home page's garden cards. Every scalar property
 * is a cached field that refresh() rewrites before emitting the single shared changed signal. The
 * five lists are CardRows objects created once and kept for the object's life, so their properties
 * are constant and only their rows change. The garden is held weakly and may be null, and in that
 * case the cards show default values.
 */
#pragma once

#include "UI/Main/Home/CardRows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A forward declaration is enough here; Q_MOC_INCLUDE gives moc the full type for the garden
// property.
class GardenState;

// What the home page's garden cards draw (today's tree with its goals, the
// streak card, the 60-day grid and the tree collection), derived from the
// garden whenever it publishes a new ledger or streak; and the goal editor's
// two writes, each followed by a commit that rescores today. GUI thread only.
class GardenCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Modules/Garden/GardenState.h")
    Q_PROPERTY(GardenState* garden READ garden WRITE setGarden NOTIFY gardenChanged FINAL)
    // Today's tree.
    Q_PROPERTY(double points READ points NOTIFY changed FINAL)
    Q_PROPERTY(int stage READ stage NOTIFY changed FINAL)
    Q_PROPERTY(int species READ species NOTIFY changed FINAL)
    Q_PROPERTY(bool fresh READ fresh NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(bool planted READ planted NOTIFY changed FINAL)
    Q_PROPERTY(QString growthLine READ growthLine NOTIFY changed FINAL)
    Q_PROPERTY(QString nudge READ nudge NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* goals READ goals CONSTANT FINAL)
    Q_PROPERTY(CardRows* editor READ editor CONSTANT FINAL)
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed FINAL)
    // The streak card.
    Q_PROPERTY(int current READ current NOTIFY changed FINAL)
    Q_PROPERTY(QString longestText READ longestText NOTIFY changed FINAL)
    Q_PROPERTY(bool allReached READ allReached NOTIFY changed FINAL)
    Q_PROPERTY(QString milestoneTitle READ milestoneTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString milestoneRemaining READ milestoneRemaining NOTIFY changed FINAL)
    Q_PROPERTY(double milestoneFraction READ milestoneFraction NOTIFY changed FINAL)
    Q_PROPERTY(QString milestoneUnlocks READ milestoneUnlocks NOTIFY changed FINAL)
    Q_PROPERTY(QString rainTitle READ rainTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString rainDetail READ rainDetail NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* badges READ badges CONSTANT FINAL)
    // The grid.
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed FINAL)
    Q_PROPERTY(bool hasHistory READ hasHistory NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* days READ days CONSTANT FINAL)
    Q_PROPERTY(CardRows* collection READ collection CONSTANT FINAL)
public:
    explicit GardenCards(QObject* parent = nullptr);

    GardenState* garden() const { return m_garden; }
    // Switching gardens moves the signal connections and refreshes at once.
    void setGarden(GardenState* garden);

    double points() const { return m_points; }
    int stage() const { return m_stage; }
    int species() const { return m_species; }
    bool fresh() const { return m_fresh; }
    QString title() const { return m_title; }
    bool planted() const { return m_planted; }
    QString growthLine() const { return m_growthLine; }
    QString nudge() const { return m_nudge; }
    CardRows* goals() const { return m_goals; }
    CardRows* editor() const { return m_editor; }
    QString footnote() const { return m_footnote; }
    int current() const { return m_current; }
    QString longestText() const { return m_longestText; }
    bool allReached() const { return m_allReached; }
    QString milestoneTitle() const { return m_milestoneTitle; }
    QString milestoneRemaining() const { return m_milestoneRemaining; }
    double milestoneFraction() const { return m_milestoneFraction; }
    QString milestoneUnlocks() const { return m_milestoneUnlocks; }
    QString rainTitle() const { return m_rainTitle; }
    QString rainDetail() const { return m_rainDetail; }
    CardRows* badges() const { return m_badges; }
    QString countLine() const { return m_countLine; }
    bool hasHistory() const { return m_hasHistory; }
    CardRows* days() const { return m_days; }
    CardRows* collection() const { return m_collection; }

    // The goal editor: a kind's target one step down (-1) or up (+1), and its switch.
    Q_INVOKABLE void step(int kind, int direction);
    Q_INVOKABLE void setGoalOn(int kind, bool on);
    // The filled width of a goal's bar.
    Q_INVOKABLE static double goalBar(double value, double target, double width);

Q_SIGNALS:
    void gardenChanged();
    void changed();

private:
    // Rebuilds every cached field and list from the garden; it is the only method that writes the
    // cached fields.
    void refresh();

    // QPointer becomes null if the garden is destroyed, so refresh and the editor then act as if
    // there were no garden.
    QPointer<GardenState> m_garden;
    double m_points = 0;
    int m_stage = 0;
    int m_species = 0;
    // Starts true, so the first-run wording applies until refresh decides otherwise.
    bool m_fresh = true;
    QString m_title;
    bool m_planted = false;
    QString m_growthLine;
    QString m_nudge;
    // This list and the others are owned by this object as their Qt parent; the pointers never
    // change after construction.
    CardRows* m_goals;
    CardRows* m_editor;
    QString m_footnote;
    // The current streak, narrowed to int for QML.
    int m_current = 0;
    QString m_longestText;
    bool m_allReached = false;
    QString m_milestoneTitle;
    QString m_milestoneRemaining;
    double m_milestoneFraction = 0;
    QString m_milestoneUnlocks;
    QString m_rainTitle;
    QString m_rainDetail;
    CardRows* m_badges;
    QString m_countLine;
    bool m_hasHistory = false;
    CardRows* m_days;
    CardRows* m_collection;
};
