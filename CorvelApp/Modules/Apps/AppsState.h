#pragma once

#include "Modules/Apps/RunningApp.h"
#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The frontmost application. Fields only for now: the window tracking that
// fills them comes with the apps feature.
class AppsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(std::optional<RunningApp> frontmost READ frontmost WRITE setFrontmost NOTIFY frontmostChanged FINAL)
    Q_PROPERTY(int switchTick READ switchTick WRITE setSwitchTick NOTIFY switchTickChanged FINAL)
public:
    using QObject::QObject;

    // The frontmost regular application other than this one; none when unknown.
    std::optional<RunningApp> frontmost() const { return m_frontmost; }
    void setFrontmost(const std::optional<RunningApp>& app)
    {
        if (assignIfChanged(m_frontmost, app))
            Q_EMIT frontmostChanged();
    }

    // Advanced each time the front application changes.
    int switchTick() const { return m_switchTick; }
    void setSwitchTick(int tick)
    {
        if (assignIfChanged(m_switchTick, tick))
            Q_EMIT switchTickChanged();
    }

Q_SIGNALS:
    void frontmostChanged();
    void switchTickChanged();

private:
    std::optional<RunningApp> m_frontmost;
    int m_switchTick = 0;
};
