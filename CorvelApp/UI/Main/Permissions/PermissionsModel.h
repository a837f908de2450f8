#pragma once

#include "Modules/Permissions/PermissionCenter.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The permissions list's states and requests: every permission the app uses
// with its state, the automation targets with theirs, one request at a time
// or all of them in a fixed order. It asks the permission centre for
// everything. A Linux desktop shows no consent dialog: where a request leaves
// a permission missing, the row says what to do instead (`advice`).
// GUI thread; made by the view that shows it, with its centre set at once.
class PermissionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PermissionCenter* center READ center WRITE setCenter NOTIFY centerChanged FINAL)
    // One map per permission in the list's order: id, symbol, title, detail,
    // state ("granted", "notAsked", "denied"), settings (granted only in the
    // desktop's settings), advice (what to do, or empty).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged FINAL)
    // One map per automation target: name, bundle, state.
    Q_PROPERTY(QVariantList targets READ targetList NOTIFY targetsChanged FINAL)
    Q_PROPERTY(QString working READ workingId NOTIFY workingChanged FINAL)
    // A request or a pass over every permission runs, pauses included: the
    // buttons that start one wait for it to end.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged FINAL)
    Q_PROPERTY(bool allGranted READ allGranted NOTIFY rowsChanged FINAL)
    Q_PROPERTY(bool hasAutomation READ hasAutomation NOTIFY rowsChanged FINAL)
    // While a view shows the list, the app becoming active refreshes it.
    Q_PROPERTY(bool watching READ watching WRITE setWatching NOTIFY watchingChanged FINAL)
public:
    explicit PermissionsModel(QObject* parent = nullptr);

    // The prompt permissions are polled after a request; the settings ones
    // are asked last.
    static bool isPrompt(AppPermission permission);
    static bool isSettings(AppPermission permission);
    static QString symbol(AppPermission permission);
    static QString title(AppPermission permission);
    static QString detail(AppPermission permission);
    // What to do on this desktop when the permission is still missing.
    static QString advice(AppPermission permission);

    PermissionCenter* center() const { return m_center; }
    // Reads `finished` from the defaults and the eight in-app states.
    void setCenter(PermissionCenter* center);

    std::optional<PermissionState> state(AppPermission permission) const;
    const QList<std::pair<AutomationTarget, PermissionState>>& targets() const { return m_targets; }
    std::optional<AppPermission> working() const { return m_working; }
    bool busy() const { return m_running > 0; }
    bool finished() const { return m_finished; }
    bool allGranted() const;
    bool hasAutomation() const { return m_states.contains(AppPermission::automation); }
    // The advice the last request of a permission left, if any.
    QString adviceShown(AppPermission permission) const { return m_advice.value(permission); }

    QCoro::Task<> refresh();
    QCoro::Task<> allow(AppPermission permission);
    QCoro::Task<> allowAll();

    // The views' entry points (by permission id), each starting its task.
    Q_INVOKABLE void refreshNow();
    Q_INVOKABLE void allowNamed(const QString& id);
    Q_INVOKABLE void allowEverything();
    Q_INVOKABLE void openSettingsNamed(const QString& id);

    QVariantList rows() const;
    QVariantList targetList() const;
    bool watching() const { return m_watching; }
    void setWatching(bool watching);
    QString workingId() const { return m_working ? permissionId(*m_working) : QString(); }

Q_SIGNALS:
    void centerChanged();
    void rowsChanged();
    void targetsChanged();
    void workingChanged();
    void busyChanged();
    void finishedChanged();
    void watchingChanged();

private:
    class Running;

    void readInApp();
    void setWorking(std::optional<AppPermission> working);
    void setAdvice(AppPermission permission, const QString& advice);

    QPointer<PermissionCenter> m_center;
    QHash<AppPermission, PermissionState> m_states;
    QList<std::pair<AutomationTarget, PermissionState>> m_targets;
    QHash<AppPermission, QString> m_advice;
    std::optional<AppPermission> m_working;
    int m_running = 0; // requests and passes under way
    bool m_finished = false;
    bool m_watching = false;
};
