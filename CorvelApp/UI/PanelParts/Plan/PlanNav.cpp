#include "UI/PanelParts/Plan/PlanNav.h"

#include "Base/DevArgs.h"

PlanNav::PlanNav(QObject* parent) : QObject(parent), m_view(initialView(DevArgs::list())) {}

PlanNav::View PlanNav::initialView(const std::vector<std::string>& devArguments)
{
    return DevArgs::flag(devArguments, "--mail-tab") ? View::Mail : View::Today;
}

void PlanNav::setView(View view)
{
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void PlanNav::setSelected(const QString& selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

void PlanNav::pick(View view)
{
    setSelected(QString());
    setView(view);
}
