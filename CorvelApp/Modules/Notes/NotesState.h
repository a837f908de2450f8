#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>

// The notes on their document. Fields only for now: the notes and their file
// come with the notes feature.
class NotesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged FINAL)
public:
    explicit NotesState(std::filesystem::path file, QObject* parent = nullptr)
        : QObject(parent), m_file(std::move(file))
    {
    }

    // "notes.json" in the support folder.
    const std::filesystem::path& file() const { return m_file; }

    // Demonstration notes are shown and nothing is saved.
    bool demo() const { return m_demo; }
    void setDemo(bool demo)
    {
        if (assignIfChanged(m_demo, demo))
            Q_EMIT demoChanged();
    }

Q_SIGNALS:
    void demoChanged();

private:
    std::filesystem::path m_file;
    bool m_demo = false;
};
