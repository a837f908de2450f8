#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>

// The planner's task list on its document. Fields only for now: the tasks and
// their file come with the planner feature.
class PlannerStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY demoChanged FINAL)
public:
    explicit PlannerStore(std::filesystem::path file, QObject* parent = nullptr)
        : QObject(parent), m_file(std::move(file))
    {
    }

    // "planner.json" in the support folder.
    const std::filesystem::path& file() const { return m_file; }

    // Demonstration tasks are shown and nothing is saved.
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
