#pragma once

#include "UI/Main/Window/MainSection.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class AppMenuActions;
class MainContext;
class QQmlEngine;
class TaskbarListing;

// Makes and shows the main window, and keeps what lets the next launch open
// it again where it was: the open-at-quit flag and the window's rectangle,
// both only for a window that is remembered (the rectangle is saved at quit
// in every case). The window is made on the first show and kept for the life
// of the process: closing it only hides it. GUI thread only.
class MainWindowController : public QObject {
    Q_OBJECT
public:
    struct Setup {
        MainContext& context;
        QQmlEngine& engine;
        AppMenuActions& actions;
        bool remembersFrame = true;
        // Where the "WINDOW id=... title=..." line goes (standard output).
        std::function<void(const QString&)> print = {};
        // Diagnostic lines ("MAIN section=..."); none unless diagnosing.
        std::function<void(const QString&)> debugLine = {};
    };

    explicit MainWindowController(Setup setup, QObject* parent = nullptr);
    ~MainWindowController() override;

    // Shows the window, at `section` when given (not animated), making it on
    // first use, bringing it back from minimised and to the front.
    void show(std::optional<MainSection::Value> section);
    // The app is quitting: records whether the window is open and its
    // rectangle. Only the first call counts.
    void willQuit();

    QQuickWindow* window() const { return m_window; }
    bool terminating() const { return m_terminating; }
    // Why the window could not be made; empty when it was (or was not asked for yet).
    const QString& error() const { return m_error; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* makeWindow();
    void frameMoved();

    MainContext& m_context;
    QQmlEngine& m_engine;
    AppMenuActions& m_actions;
    bool m_remembersFrame;
    std::function<void(const QString&)> m_print;
    std::function<void(const QString&)> m_debugLine;
    QPointer<QQuickWindow> m_window;
    TaskbarListing* m_listing = nullptr;
    // The last rectangle of the window in its normal state (not minimised,
    // maximised or full screen), the one kept for the next launch.
    std::optional<QRect> m_normalFrame;
    bool m_terminating = false;
    QString m_error;
};
