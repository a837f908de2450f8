#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointF>

#include <optional>

// The pointer in panel-view coordinates (origin top-left, y down), published
// while an open panel shows the apps page; none otherwise. Beside it, the
// pointer anywhere on the desktop (global coordinates) as the input layer
// last saw it, so a view that follows the pointer need not ask the display
// server on every frame; none while no layer follows the pointer.
class PointerTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(std::optional<QPointF> location READ location WRITE setLocation NOTIFY locationChanged FINAL)
public:
    using QObject::QObject;

    std::optional<QPointF> location() const { return m_location; }
    void setLocation(const std::optional<QPointF>& location)
    {
        if (assignIfChanged(m_location, location))
            Q_EMIT locationChanged();
    }

    std::optional<QPointF> desktop() const { return m_desktop; }
    void setDesktop(const std::optional<QPointF>& desktop)
    {
        if (assignIfChanged(m_desktop, desktop))
            Q_EMIT desktopChanged();
    }

Q_SIGNALS:
    void locationChanged();
    void desktopChanged();

private:
    std::optional<QPointF> m_location;
    std::optional<QPointF> m_desktop;
};
