#include "UI/Main/Window/MainContext.h"

#include "Base/Defaults.h"
#include "Panel/CorvelConfig.h"
#include "Panel/CorvelModel.h"

MainContext::MainContext(States states, MainPrefs prefs, bool persists, QObject* parent)
    : QObject(parent), m_states(states), m_prefs(prefs), m_persists(persists), m_section(m_prefs.section()),
      m_showInDock(m_prefs.showInDock())
{}

void MainContext::setSection(MainSection::Value section)
{
    publishSection(section, false);
}

void MainContext::publishSection(MainSection::Value section, bool animated)
{
    // Stored by every writer, even when the value is the one shown.
    if (m_persists)
        m_prefs.setSection(section);
    if (section == m_section)
        return;
    m_section = section;
    m_animating = animated;
    Q_EMIT sectionChanged();
    m_animating = false;
}

void MainContext::select(MainSection::Value section)
{
    if (section == m_section)
        return;
    publishSection(section, true);
}

void MainContext::setShowInDock(bool on)
{
    if (m_showInDock != on) {
        m_showInDock = on;
        Q_EMIT showInDockChanged();
    }
    if (m_persists)
        m_prefs.defaults().setBool(MainPrefs::showInDockKey, on);
    if (applyListing)
        applyListing(on, on);
}

void MainContext::resetAllSettings()
{
    m_states.model.setConfig(CorvelConfig::defaultConfig());
    if (m_persists)
        m_prefs.resetAll();
    if (!m_showInDock) {
        m_showInDock = true;
        Q_EMIT showInDockChanged();
    }
    if (applyListing)
        applyListing(true, false);
    publishSection(MainSection::Settings, false);
}

void MainContext::openSection(const QVariant& name)
{
    if (name.typeId() != QMetaType::QString)
        return;
    if (const std::optional<MainSection::Value> section = MainSection::fromFlag(name.toString()))
        select(*section);
}

void MainContext::signIn() const
{
    if (signInAction)
        signInAction();
}

void MainContext::openCorvel() const
{
    if (openCorvelAction)
        openCorvelAction();
}

void MainContext::playMoment(const QString& name) const
{
    if (playMomentAction)
        playMomentAction(name);
}

QRectF MainContext::windowFrame() const
{
    return windowFrameSource ? windowFrameSource() : QRectF();
}
