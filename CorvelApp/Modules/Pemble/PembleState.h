#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>

// The assistant persona: routines, schedules and memory. Fields only for now:
// its files, ticker and hot keys come with the persona feature.
class PembleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
public:
    // `directory` is the "pemble" folder of the support folder; `autoStart`
    // whether the persona may start by itself this run.
    PembleState(std::filesystem::path directory, bool autoStart, QObject* parent = nullptr)
        : QObject(parent), m_directory(std::move(directory)), m_autoStart(autoStart)
    {
    }

    const std::filesystem::path& directory() const { return m_directory; }
    bool autoStart() const { return m_autoStart; }

private:
    std::filesystem::path m_directory;
    bool m_autoStart;
};
