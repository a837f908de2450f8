#pragma once

#include "UI/Main/Window/MainSection.h"

#include <QRect>
#include <QString>

#include <optional>

class Defaults;

// The main window's stored choices in the user defaults. Reads never fail: a
// missing or wrong-typed value gives the key's documented default. A view of
// the store: copies write to the same store.
class MainPrefs {
public:
    static inline const QString sectionKey = QStringLiteral("main.section");
    static inline const QString showInDockKey = QStringLiteral("main.showInDock");
    static inline const QString openAtQuitKey = QStringLiteral("main.openAtQuit");
    static inline const QString launchedBeforeKey = QStringLiteral("main.launchedBefore");
    // The window's rectangle on the virtual desktop, {"x", "y", "width", "height"}.
    static inline const QString frameKey = QStringLiteral("QuelbyMainWindow.wide");

    explicit MainPrefs(Defaults& defaults) : m_defaults(defaults) {}

    Defaults& defaults() const { return m_defaults; }

    // The last selected section; home when missing, not a text or unknown.
    MainSection::Value section() const;
    void setSection(MainSection::Value section) const;
    // Whether the window is listed in the task bar; true unless a Bool says false.
    bool showInDock() const;
    // The window was open and not minimised at the last quit; false unless a Bool says so.
    bool openAtQuit() const;
    void setOpenAtQuit(bool open) const;
    // The app was launched before (not counting launches at login).
    bool launchedBefore() const;
    void setLaunchedBefore() const;
    // The saved window rectangle; nothing when missing, not an object of four
    // whole numbers, or not of positive size.
    std::optional<QRect> frame() const;
    void setFrame(const QRect& frame) const;

    // Forgets the section, the open-at-quit flag and the task-bar choice.
    void resetAll() const;

private:
    Defaults& m_defaults;
};
