#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointF>

#include <optional>

// The weather reading. Fields only for now: location and forecast requests
// come with the weather feature.
class WeatherState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged FINAL)
public:
    enum class Status { off, locating, loading, ready, denied, failed };
    Q_ENUM(Status)

    // Latitude and longitude.
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Coordinate&) const = default;
    };

    using QObject::QObject;

    Status status() const { return m_status; }
    void setStatus(Status status)
    {
        if (assignIfChanged(m_status, status))
            Q_EMIT statusChanged();
    }

    // Replaces the located position when set.
    std::optional<Coordinate> fixed;

Q_SIGNALS:
    void statusChanged();

private:
    Status m_status = Status::off;
};
