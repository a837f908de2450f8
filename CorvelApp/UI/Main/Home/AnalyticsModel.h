/*
 * Declares the QObject behind the analytics page: a garden and a range as writable inputs, and
 * read-only outputs that all change together under one changed signal. The getters return copies
 * of members that refresh fills in the source file. The five CardRows pointers are fixed objects,
 * marked CONSTANT, whose rows are replaced in place rather than swapped.
 */
#pragma once

#include "UI/Main/Home/CardRows.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// Forward declared; the unique_ptr below needs the full type only where the destructor is defined.
class AppIcons;
class GardenState;

// What the analytics page ("Your numbers") draws over the chosen number of
// days, computed again from the garden whenever it publishes or the range
// changes: the header, the six tiles, the daily bars, the weekday and hour
// cards, the agents and apps that ran, and the streak history. Writes
// nothing. GUI thread only.
class AnalyticsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Modules/Garden/GardenState.h")
    Q_PROPERTY(GardenState* garden READ garden WRITE setGarden NOTIFY gardenChanged FINAL)
    // 7, 30 or 90 days; 30 when the page is made.
    Q_PROPERTY(int range READ range WRITE setRange NOTIFY rangeChanged FINAL)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* stats READ stats CONSTANT FINAL)
    // The daily bars: values, colours, tips and the average line (-1: none).
    Q_PROPERTY(QVariantList dayValues READ dayValues NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList dayColors READ dayColors NOTIFY changed FINAL)
    Q_PROPERTY(QStringList dayTips READ dayTips NOTIFY changed FINAL)
    Q_PROPERTY(double dayAverage READ dayAverage NOTIFY changed FINAL)
    Q_PROPERTY(QString firstDay READ firstDay NOTIFY changed FINAL)
    // The weekday card.
    Q_PROPERTY(QString weekdayTitle READ weekdayTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString weekdayDetail READ weekdayDetail NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList weekdayValues READ weekdayValues NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList weekdayColors READ weekdayColors NOTIFY changed FINAL)
    Q_PROPERTY(QStringList weekdayTips READ weekdayTips NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* weekdayLabels READ weekdayLabels CONSTANT FINAL)
    // The hours card.
    Q_PROPERTY(QString hourTitle READ hourTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString hourDetail READ hourDetail NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList hourValues READ hourValues NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList hourColors READ hourColors NOTIFY changed FINAL)
    Q_PROPERTY(QStringList hourTips READ hourTips NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* agents READ agents CONSTANT FINAL)
    Q_PROPERTY(CardRows* apps READ apps CONSTANT FINAL)
    Q_PROPERTY(CardRows* history READ history CONSTANT FINAL)
public:
    explicit AnalyticsModel(QObject* parent = nullptr);
    // Defined in the source file, where AppIcons is complete, as std::unique_ptr needs for its
    // deleter.
    ~AnalyticsModel() override;

    GardenState* garden() const { return m_garden; }
    // Reconnects to the new garden and refreshes at once.
    void setGarden(GardenState* garden);
    int range() const { return m_range; }
    // Values below 1 are ignored.
    void setRange(int range);

    bool hasData() const { return m_hasData; }
    QString subtitle() const { return m_subtitle; }
    CardRows* stats() const { return m_stats; }
    QVariantList dayValues() const { return m_dayValues; }
    QVariantList dayColors() const { return m_dayColors; }
    QStringList dayTips() const { return m_dayTips; }
    double dayAverage() const { return m_dayAverage; }
    QString firstDay() const { return m_firstDay; }
    QString weekdayTitle() const { return m_weekdayTitle; }
    QString weekdayDetail() const { return m_weekdayDetail; }
    QVariantList weekdayValues() const { return m_weekdayValues; }
    QVariantList weekdayColors() const { return m_weekdayColors; }
    QStringList weekdayTips() const { return m_weekdayTips; }
    CardRows* weekdayLabels() const { return m_weekdayLabels; }
    QString hourTitle() const { return m_hourTitle; }
    QString hourDetail() const { return m_hourDetail; }
    QVariantList hourValues() const { return m_hourValues; }
    QVariantList hourColors() const { return m_hourColors; }
    QStringList hourTips() const { return m_hourTips; }
    CardRows* agents() const { return m_agents; }
    CardRows* apps() const { return m_apps; }
    CardRows* history() const { return m_history; }

Q_SIGNALS:
    void gardenChanged();
    void rangeChanged();
    // Emitted once per refresh for every output property.
    void changed();

private:
    // Rebuilds every output from the garden; with no garden only hasData and subtitle change.
    void refresh();
    QString appTitle(const QString& id);

    // QPointer turns null if the garden is destroyed, which refresh then treats as no garden.
    QPointer<GardenState> m_garden;
    int m_range = 30;
    bool m_hasData = false;
    QString m_subtitle;
    // Owned as a child of this object; the same pointer is kept for its whole life, as are the
    // other CardRows below.
    CardRows* m_stats;
    QVariantList m_dayValues;
    QVariantList m_dayColors;
    QStringList m_dayTips;
    // -1 means no average line.
    double m_dayAverage = -1;
    QString m_firstDay;
    QString m_weekdayTitle;
    QString m_weekdayDetail;
    QVariantList m_weekdayValues;
    QVariantList m_weekdayColors;
    QStringList m_weekdayTips;
    CardRows* m_weekdayLabels;
    QString m_hourTitle;
    QString m_hourDetail;
    QVariantList m_hourValues;
    QVariantList m_hourColors;
    QStringList m_hourTips;
    CardRows* m_agents;
    CardRows* m_apps;
    CardRows* m_history;
    // Owned here alone; gives the icon for an app id.
    std::unique_ptr<AppIcons> m_icons;
    QHash<QString, QString> m_appNames; // looked up once per id
};
