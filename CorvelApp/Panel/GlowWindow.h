#pragma once

#include <QQuickWindow>

class QScreen;

// The window the screen-edge glow draws in: frameless, transparent, above
// other windows, never focused, and every click goes to what lies below. Like
// the panel it shows on whichever workspace is in front and stays out of the
// task bar and the pager.
class GlowWindow : public QQuickWindow {
    Q_OBJECT
public:
    explicit GlowWindow(QWindow* parent = nullptr);
    ~GlowWindow() override;

    // Covers the whole of `screen` and comes to the front without the keyboard.
    void cover(QScreen& screen);

protected:
    bool event(QEvent* event) override;
};
