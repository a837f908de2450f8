/*
 * Holds the main window's selected section and task-bar choice for the QML sections, and passes
 * their requests on to function members that the owner installs. Changes of section from the
 * window (setSection) and from the user (select, openSection) all go through publishSection.
 * publishSection stores the value when persisting and emits sectionChanged; animatingSection is
 * true only while a user's change is emitted. A request with no installed function does nothing,
 * or falls back to the desktop: the file manager, the URL handler, a modal folder dialog, or
 * quitting the application.
 */
#include "UI/Main/Window/MainContext.h"

#include "Base/Defaults.h"
#include "Panel/CorvelConfig.h"
#include "Panel/CorvelModel.h"
#include "Platform/HotKeys.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "UI/PanelParts/Tray/TrayParts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>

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
    // The flag is raised only around the emit. Slots reading animatingSection during
    // sectionChanged see which kind of change it was, and any read afterwards gives false.
    m_animating = animated;
    Q_EMIT sectionChanged();
    m_animating = false;
}

void MainContext::select(MainSection::Value section)
{
    // Unlike setSection, choosing the section already shown returns here, so nothing is written to
    // the store.
    if (section == m_section)
        return;
    publishSection(section, true);
}

void MainContext::setShowInDock(bool on)
{
    // Only a real change emits, but the store write and applyListing below run on every call.
    if (m_showInDock != on) {
        m_showInDock = on;
        Q_EMIT showInDockChanged();
    }
    if (m_persists)
        m_prefs.defaults().setBool(MainPrefs::showInDockKey, on);
    // `raise` follows `on`: listing the window again also brings it forward; taking it off the
    // task bar never raises it.
    if (applyListing)
        applyListing(on, on);
}

// Order matters: resetAll removes the stored section and task-bar keys. The in-memory flag is then
// made to match the default (true). Publishing Settings last stores "settings" again when
// persisting, so the stored section after a reset is settings, not home.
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
    // A non-text value from QML, such as a number, null or undefined, is ignored. fromFlag
    // lower-cases the text, so "PLAN" selects Plan with an animated change.
    if (name.typeId() != QMetaType::QString)
        return;
    if (const std::optional<MainSection::Value> section = MainSection::fromFlag(name.toString()))
        select(*section);
}

void MainContext::reveal(const QUrl& location) const
{
    if (revealAction)
        revealAction(location);
    else
        TrayParts::revealFile(location);
}

void MainContext::openUrl(const QUrl& address) const
{
    if (openUrlAction)
        openUrlAction(address);
    else
        QDesktopServices::openUrl(address);
}

std::optional<QUrl> MainContext::chooseFolder(const QString& title, const QString& accept) const
{
    if (chooseFolderAction)
        return chooseFolderAction(title, accept);
    // The platform theme gives the desktop's own dialog (the portal's, where there is one).
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, accept);
    // An accepted dialog with no selection counts as cancelled; otherwise the first selected URL
    // is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}

void MainContext::dataErased() const
{
    if (erasedAction)
        erasedAction();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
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
    // Without an installed source, the result is an empty rectangle.
    return windowFrameSource ? windowFrameSource() : QRectF();
}
