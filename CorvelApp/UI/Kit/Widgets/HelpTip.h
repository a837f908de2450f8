#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRasterWindow>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Help texts of the kit's controls. The panel's window is cut to the drawn
// panel, so a tip drawn inside it would be clipped and would sit on the
// control; a tip is a small window of its own instead, in the kit's colours,
// placed below the control.
namespace HelpTipRules {

inline constexpr double padX = 8;
inline constexpr double padY = 5;
inline constexpr double radius = 7;
inline constexpr double maxTextWidth = 260;
// Room left for the pointer's arrow below its hot spot.
inline constexpr double pointerArrow = 20;
inline constexpr double gap = 4;

// The tip's place on the screen, for a tip of `size` and a control at
// `control` (global coordinates) with the pointer at `pointer`: centred under
// the control and under the pointer's arrow, kept `gap` inside `screen`; above
// the control when there is no room below. It never covers the control.
QRect place(const QRectF& control, QSizeF size, QPointF pointer, const QRect& screen);

} // namespace HelpTipRules

// The one window that shows a help text; the kit's services own it.
class HelpTipWindow : public QRasterWindow {
    Q_OBJECT
public:
    HelpTipWindow();

    // Shows `text` for `owner` (a control), replacing any other tip.
    void showFor(QQuickItem* owner, const QString& text);
    // Hides the tip when `owner` shows it.
    void hideFor(const QObject* owner);

    const QObject* owner() const { return m_owner.data(); }
    QString text() const { return m_text; }

Q_SIGNALS:
    void ownerChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect() const;

    QPointer<QQuickItem> m_owner;
    QMetaObject::Connection m_ownerGone;
    QString m_text;
    QFont m_font;
};

// What `HelpTip.text`, `HelpTip.visible` and `HelpTip.delay` set on a control.
class HelpTipAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    // Whether the tip is wanted (usually: the control is hovered); it shows
    // `delay` milliseconds later and hides at once when no longer wanted.
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged FINAL)
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged FINAL)
    // The tip of this control is on screen.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged FINAL)
public:
    explicit HelpTipAttached(QObject* parent);
    ~HelpTipAttached() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isVisible() const { return m_wanted; }
    void setVisible(bool visible);
    int delay() const { return m_delay; }
    void setDelay(int delay);
    bool shown() const { return m_shown; }

Q_SIGNALS:
    void textChanged();
    void visibleChanged();
    void delayChanged();
    void shownChanged();

private:
    void update();
    void show();
    void hide();
    HelpTipWindow* window() const;
    void setShown(bool shown);

    QPointer<QQuickItem> m_item;
    QString m_text;
    bool m_wanted = false;
    int m_delay = 600;
    bool m_shown = false;
    QTimer m_timer;
    QMetaObject::Connection m_windowConnection;
};

class HelpTip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("HelpTip is set as an attached property of a control.")
    QML_ATTACHED(HelpTipAttached)
public:
    static HelpTipAttached* qmlAttachedProperties(QObject* object);
};
