#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

// Whether anyone can see a window: it is shown, mapped and exposed, not
// minimised, and, under X11, not fully covered by other windows (the server's
// visibility notices, which Qt does not follow; under a compositing manager
// the server reports every window as seen). Views that move follow it to
// stop where nobody would see them move. One per window, made on first use
// as the window's child. GUI thread only.
class WindowSight : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    ~WindowSight() override;

    // The window's sight; none for no window.
    static WindowSight* of(QWindow* window);

    bool seen() const { return m_seen; }
    // Fully covered by other windows, as far as the server says.
    bool covered() const { return m_covered; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void seenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowSight(QWindow& window);
    void reconsider();
    // Asks the X server for the window's visibility notices (its own native window's).
    void watchCover();

    QPointer<QWindow> m_window;
    bool m_seen = false;
    bool m_covered = false;
    bool m_x11 = false;
};
