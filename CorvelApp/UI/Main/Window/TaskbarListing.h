#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <optional>

// Whether a window is listed in the desktop's task bar: under X11 the
// window's _NET_WM_STATE_SKIP_TASKBAR, set on the window before it is mapped
// (every time its native window is made again) and asked of the window
// manager while it is mapped. Does nothing without an X server.
class TaskbarListing : public QObject {
    Q_OBJECT
public:
    explicit TaskbarListing(QWindow& window, bool listed = true);

    bool listed() const { return m_listed; }
    void setListed(bool listed);

    // Whether the window's own state names it off the task bar, as the window
    // manager reads it; nothing without an X server or a native window.
    static std::optional<bool> skipsTaskbar(const QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(bool mapped);

    QPointer<QWindow> m_window;
    bool m_listed;
};
