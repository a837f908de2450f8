#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The machine's load: processor, memory, disk and network. Fields only for
// now: the sampler comes with the statistics feature.
class StatsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(double cpu READ cpu WRITE setCpu NOTIFY cpuChanged FINAL)
    Q_PROPERTY(double memoryUsed READ memoryUsed WRITE setMemoryUsed NOTIFY memoryUsedChanged FINAL)
    Q_PROPERTY(double download READ download WRITE setDownload NOTIFY downloadChanged FINAL)
    Q_PROPERTY(double upload READ upload WRITE setUpload NOTIFY uploadChanged FINAL)
public:
    using QObject::QObject;

    // Share of processor time not idle, 0-1.
    double cpu() const { return m_cpu; }
    void setCpu(double cpu)
    {
        if (assignIfChanged(m_cpu, cpu))
            Q_EMIT cpuChanged();
    }

    // Bytes in use.
    double memoryUsed() const { return m_memoryUsed; }
    void setMemoryUsed(double bytes)
    {
        if (assignIfChanged(m_memoryUsed, bytes))
            Q_EMIT memoryUsedChanged();
    }

    // Bytes per second.
    double download() const { return m_download; }
    void setDownload(double rate)
    {
        if (assignIfChanged(m_download, rate))
            Q_EMIT downloadChanged();
    }

    double upload() const { return m_upload; }
    void setUpload(double rate)
    {
        if (assignIfChanged(m_upload, rate))
            Q_EMIT uploadChanged();
    }

Q_SIGNALS:
    void cpuChanged();
    void memoryUsedChanged();
    void downloadChanged();
    void uploadChanged();

private:
    double m_cpu = 0;
    double m_memoryUsed = 0;
    double m_download = 0;
    double m_upload = 0;
};
