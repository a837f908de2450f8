#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The top-level windows the window manager lists, which of them is active,
// and a way to activate one. GUI thread only.
class Workspace : public QObject {
    Q_OBJECT
public:
    struct Window {
        quint32 id = 0;
        qint32 pid = 0;    // 0 when the window does not say
        QString instance;  // WM_CLASS: the instance name
        QString className; // WM_CLASS: the class name
        QString title;
        // A window of an application the user switches to: a normal window
        // (or one without a type) that asks to stay out of task bars does not.
        bool regular = true;
        // The desktop-entry id the window names itself by: _GTK_APPLICATION_ID,
        // else _KDE_NET_WM_DESKTOP_FILE; empty when it names none.
        QString appHint = {};

        bool operator==(const Window&) const = default;
    };

    using QObject::QObject;

    // Whether windows can be followed; unavailableReason() says why not.
    virtual bool available() const = 0;
    virtual QString unavailableReason() const { return {}; }
    // In the window manager's order (oldest first).
    virtual QList<Window> windows() const = 0;
    // The active window; none when none is or it is not known.
    virtual std::optional<quint32> activeWindow() const = 0;
    // Asks the window manager to activate `window` (showing it when iconic).
    virtual void activate(quint32 window) = 0;
    // The listed windows from the bottom of the stack to the top.
    virtual QList<quint32> stacking() const = 0;
    // Asks the window manager to iconify `window`.
    virtual void iconify(quint32 window) = 0;
    // Asks the window manager to close `window`: the application is asked,
    // and may ask the user to save first or refuse.
    virtual void close(quint32 window) = 0;

Q_SIGNALS:
    void windowsChanged();
    // Each time the window manager announces an active window, the same one included.
    void activated();
};

// A workspace without windows, where no X server runs or for tests.
class ManualWorkspace final : public Workspace {
    Q_OBJECT
public:
    explicit ManualWorkspace(QString reason = {}, QObject* parent = nullptr)
        : Workspace(parent), m_reason(std::move(reason))
    {}

    bool available() const override { return m_reason.isEmpty(); }
    QString unavailableReason() const override { return m_reason; }
    QList<Window> windows() const override { return m_windows; }
    std::optional<quint32> activeWindow() const override { return m_active; }
    void activate(quint32 window) override
    {
        m_active = window;
        m_iconic.removeAll(window);
        Q_EMIT activated();
    }
    QList<quint32> stacking() const override { return m_stacking; }
    void iconify(quint32 window) override
    {
        if (!m_iconic.contains(window))
            m_iconic.push_back(window);
    }
    void close(quint32 window) override { m_closed.push_back(window); }

    void setWindows(const QList<Window>& windows)
    {
        m_windows = windows;
        Q_EMIT windowsChanged();
    }
    void setActive(std::optional<quint32> window)
    {
        m_active = window;
        Q_EMIT activated();
    }
    // Bottom to top; stays as set.
    void setStacking(const QList<quint32>& stacking) { m_stacking = stacking; }
    // The windows asked to iconify and not activated since, and those asked to close.
    QList<quint32> iconic() const { return m_iconic; }
    QList<quint32> closed() const { return m_closed; }

private:
    QString m_reason;
    QList<Window> m_windows;
    std::optional<quint32> m_active;
    QList<quint32> m_stacking;
    QList<quint32> m_iconic;
    QList<quint32> m_closed;
};
