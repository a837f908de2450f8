#pragma once

#include "UI/Main/Home/CardRows.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class GardenState;

// The activity calendar of the analytics page: as many weeks as fit the
// width (4 to 26), a square per day shaded by its active minutes against the
// busiest day shown, month names over the weeks where a month begins and
// weekday names down the side. Computed again when the garden publishes or
// the width changes. GUI thread only.
class HeatmapModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Modules/Garden/GardenState.h")
    Q_PROPERTY(GardenState* garden READ garden WRITE setGarden NOTIFY gardenChanged FINAL)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged FINAL)
    Q_PROPERTY(double side READ side WRITE setSide NOTIFY widthChanged FINAL)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY widthChanged FINAL)
    Q_PROPERTY(int weeks READ weeks NOTIFY changed FINAL)
    // Per week: the abbreviated month name over it, or "".
    Q_PROPERTY(QStringList months READ months NOTIFY changed FINAL)
    // Per row: the weekday's first three letters on odd rows, else "".
    Q_PROPERTY(QStringList rowLabels READ rowLabels NOTIFY changed FINAL)
    // Week by week, rows 0-6: week, row, level (0-4), shown (a day up to today), tip.
    Q_PROPERTY(CardRows* cells READ cells CONSTANT FINAL)
public:
    explicit HeatmapModel(QObject* parent = nullptr);

    GardenState* garden() const { return m_garden; }
    void setGarden(GardenState* garden);
    double width() const { return m_width; }
    void setWidth(double width);
    double side() const { return m_side; }
    void setSide(double side);
    double gap() const { return m_gap; }
    void setGap(double gap);
    int weeks() const { return m_weeks; }
    QStringList months() const { return m_months; }
    QStringList rowLabels() const { return m_rowLabels; }
    CardRows* cells() const { return m_cells; }

Q_SIGNALS:
    void gardenChanged();
    void widthChanged();
    void changed();

private:
    void refresh();

    QPointer<GardenState> m_garden;
    double m_width = 0;
    double m_side = 15;
    double m_gap = 3;
    int m_weeks = 4;
    QStringList m_months;
    QStringList m_rowLabels;
    CardRows* m_cells;
};
