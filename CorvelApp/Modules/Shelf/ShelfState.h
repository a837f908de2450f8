#pragma once

#include "Base/Published.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

// The tray shelf of files. Fields only for now: adding, keeping and saving
// come with the tray feature.
class ShelfState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<QUrl> files READ files WRITE setFiles NOTIFY filesChanged FINAL)
public:
    using QObject::QObject;

    // In the order they were added, oldest first.
    QList<QUrl> files() const { return m_files; }
    void setFiles(const QList<QUrl>& files)
    {
        if (assignIfChanged(m_files, files))
            Q_EMIT filesChanged();
    }

Q_SIGNALS:
    void filesChanged();

private:
    QList<QUrl> m_files;
};
