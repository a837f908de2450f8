#pragma once

#include "Modules/Permissions/AutomationTarget.h"
#include "Platform/PermissionProbe.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class Defaults;

// The state of each permission the app needs, how to ask for it, and the way
// into the desktop's settings. Automation is granted per target application;
// the targets the app was allowed to drive are remembered in the user default
// "permissions.automation.granted". Every request ends with permissionsChanged().
// Lives on the GUI thread; the probe and the defaults must outlive it.
class PermissionCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
public:
    // Waits that the automation flow makes; tests pass one that returns at once.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static const QString automationGrantedKey;

    PermissionCenter(PermissionProbe& probe, Defaults& defaults, Sleep sleep = realSleep(),
                     QObject* parent = nullptr);

    static Sleep realSleep();

    // Never prompts. Reading automation updates the remembered targets where a
    // target gives a definite answer.
    PermissionState status(AppPermission permission);
    // Asks for the permission (automation: each installed target in turn).
    QCoro::Task<> request(AppPermission permission);
    // Asks to drive one target and remembers the answer.
    QCoro::Task<> allowAutomation(AutomationTarget target);

    // Opens the desktop's settings for the permission. Empty on success, else a
    // sentence for the user.
    QString openSettings(AppPermission permission);

    // The desktop id of the application a script addresses ("application id
    // \"org.mozilla.firefox\"" or "application \"Firefox\""), or nothing.
    static std::optional<QString> automationTarget(QStringView source);

    QStringList rememberedAutomation() const;

    // Each installed target with its state, read without asking anyone;
    // definite answers are remembered on the way.
    QList<std::pair<AutomationTarget, PermissionState>> automationTargets();
    // The permissions list polls with these; a test's centre never waits.
    const Sleep& sleep() const { return m_sleep; }
    Defaults& defaults() const { return m_defaults; }
    PermissionProbe* probe() const { return &m_probe; }

    // For the permissions list when its own refresh finds changed states.
    void notifyChanged() { Q_EMIT permissionsChanged(); }

Q_SIGNALS:
    void permissionsChanged();

private:
    PermissionState automationStatus();
    void remember(const QString& bundle, bool allowed);

    PermissionProbe& m_probe;
    Defaults& m_defaults;
    Sleep m_sleep;
};
