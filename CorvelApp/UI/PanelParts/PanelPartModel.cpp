#include "UI/PanelParts/PanelPartModel.h"

#include "Panel/CorvelModel.h"

#include "Modules/System/SystemState.h"
#include "UI/Kit/KitServices.h"

#include <QQmlEngine>

PanelPartModel::PanelPartModel(QObject* parent)
    : QObject(parent), m_clock([] { return std::chrono::system_clock::now(); })
{}

QObject* PanelPartModel::modelObject() const
{
    return m_model.data();
}

void PanelPartModel::setModelObject(QObject* object)
{
    CorvelModel* model = qobject_cast<CorvelModel*>(object);
    if (m_model == model)
        return;
    follow(model);
    Q_EMIT modelChanged();
    refresh();
}

void PanelPartModel::follow(CorvelModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    if (m_system)
        disconnect(m_system, nullptr, this, nullptr);
    m_model = model;
    m_system = model ? &model->system() : nullptr;
    if (!model)
        return;
    connect(model, &CorvelModel::changed, this, &PanelPartModel::refresh);
    connect(model, &CorvelModel::presentationChanged, this, &PanelPartModel::refresh);
    connect(model, &CorvelModel::geometryChanged, this, &PanelPartModel::refresh);
    // The model does not follow the system state; the charging pieces do.
    connect(m_system, &SystemState::batteryPercentChanged, this, &PanelPartModel::refresh);
    connect(model, &QObject::destroyed, this, [this] {
        follow(nullptr);
        Q_EMIT modelChanged();
        refresh();
    });
}

IconBitmap* PanelPartModel::icons() const
{
    QQmlEngine* engine = qmlEngine(this);
    return engine ? &KitServices::of(engine).icons() : nullptr;
}

void PanelPartModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    refresh();
}

void PanelPartModel::refresh()
{
    const CorvelMetrics metrics{m_model ? m_model->geometry().notchSize : QSizeF()};
    if (!(metrics == m_metrics)) {
        m_metrics = metrics;
        Q_EMIT metricsChanged();
    }
    rebuild(m_model.data());
}
