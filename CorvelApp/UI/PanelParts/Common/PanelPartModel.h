#pragma once

#include "UI/PanelParts/Common/PartInputs.h"

#include "Panel/CorvelModel.h"

#include "UI/Kit/Tokens/CorvelMetrics.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>

class IconBitmap;

// The shared half of the parts' view models: follows one CorvelModel and
// rebuilds whenever the model or one of the feature states the parts show
// publishes a change. Without a model the parts show nothing.
class PanelPartModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part's own model is made by the part.")
    Q_PROPERTY(CorvelModel* model READ model WRITE setModel NOTIFY modelChanged FINAL)
    Q_PROPERTY(CorvelMetrics metrics READ metrics NOTIFY metricsChanged FINAL)
public:
    using Clock = std::function<PartInputs::TimePoint()>;

    explicit PanelPartModel(QObject* parent = nullptr);

    CorvelModel* model() const { return m_model.data(); }
    void setModel(CorvelModel* model);

    // The notch of the model's geometry; empty without a model.
    CorvelMetrics metrics() const { return m_metrics; }

    // The clock the rebuilds read; the system clock unless a test sets one.
    void setClock(Clock clock);
    PartInputs::TimePoint now() const { return m_clock(); }
    // Re-reads the model now.
    void refresh();

    // The time-driven texts of the pieces at `now` (seconds since the epoch),
    // from the feature states as last read: the focus clock and the timer
    // ring's fraction left.
    Q_INVOKABLE QString focusClock(double now) const;
    Q_INVOKABLE double timerLeft(double now) const;

Q_SIGNALS:
    void modelChanged();
    void metricsChanged();

protected:
    // The feature states as the last rebuild read them.
    PartInputs m_inputs;

    // The icon cache of the design kit of the engine that made this; none
    // outside an engine.
    IconBitmap* icons() const;
    // The feature states now, with the playing application's icon as the
    // media page finds it.
    PartInputs readInputs(const CorvelModel& model);
    // Reads the model (none: cleared) and publishes what changed.
    virtual void rebuild(const CorvelModel* model) = 0;

private:
    void follow(CorvelModel* model);

    QPointer<CorvelModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    CorvelMetrics m_metrics;
    Clock m_clock;
    // The player's icon, looked up again only when the player changes.
    QString m_playerEntry;
    QString m_playerIcon;
};
