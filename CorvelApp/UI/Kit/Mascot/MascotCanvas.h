#pragma once

#include "Modules/Apps/PointerTracker.h"
#include "UI/Kit/Mascot/MascotRig.h"
#include "UI/Kit/Widgets/StepClock.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Motion;

// The mascot's mode for views; the same order as MascotMode.
namespace QmlMascotMode {
Q_NAMESPACE
QML_NAMED_ELEMENT(MascotMode)
enum Value { Idle, Listening, Thinking, Speaking };
Q_ENUM_NS(Value)
} // namespace QmlMascotMode

// The drawn mascot (MascotView's canvas): the body, the two ears and the
// sprout as picture layers moved by the rig's pose, with the face drawn on
// top. The rig steps `fps` times a second on a clock of its own (an animation
// would tick, and make the window draw, at the display's rate), and only
// while the mascot is visible in a visible window and motion is not reduced;
// otherwise nothing runs and the last pose stays drawn. A tap pokes it only
// when `tappable`, else taps pass through.
class MascotCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged FINAL)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged FINAL)
    Q_PROPERTY(double size READ mascotSize WRITE setMascotSize NOTIFY sizeChanged FINAL)
    Q_PROPERTY(bool tappable READ tappable WRITE setTappable NOTIFY tappableChanged FINAL)
    Q_PROPERTY(double fps READ fps WRITE setFps NOTIFY fpsChanged FINAL)
    // The panel's pointer tracking; without it (or while it knows no place) Qt's cursor.
    Q_PROPERTY(PointerTracker* tracker READ tracker WRITE setTracker NOTIFY trackerChanged FINAL)
    // Where the layers' SVG files are; the kit's own by default.
    Q_PROPERTY(QString artFolder READ artFolder WRITE setArtFolder NOTIFY artFolderChanged FINAL)
    Q_PROPERTY(QString assistantName READ assistantName WRITE setAssistantName NOTIFY spokenChanged FINAL)
    Q_PROPERTY(QString spoken READ spoken NOTIFY spokenChanged FINAL)
    // Whether the clock is stepping the rig.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged FINAL)
public:
    explicit MascotCanvas(QQuickItem* parent = nullptr);
    ~MascotCanvas() override;

    int mode() const { return m_mode; }
    void setMode(int mode);
    double level() const { return m_level; }
    void setLevel(double level);
    double mascotSize() const { return m_size; }
    void setMascotSize(double size);
    bool tappable() const { return m_tappable; }
    void setTappable(bool tappable);
    double fps() const { return m_fps; }
    void setFps(double fps);
    PointerTracker* tracker() const;
    void setTracker(PointerTracker* tracker);
    QString artFolder() const { return m_artFolder; }
    void setArtFolder(const QString& folder);
    QString assistantName() const { return m_name; }
    void setAssistantName(const QString& name);
    QString spoken() const { return spokenName(m_name, m_mode); }
    bool running() const;

    // The accessibility label: the name, and " is listening", " is thinking"
    // or " is speaking" in those modes.
    static QString spokenName(const QString& name, int mode);

    const MascotRig& rig() const { return m_rig; }
    // Steps the rig to `now` (seconds) as a frame would, and redraws. For tests and benchmarks.
    void stepTo(double now);
    // How many times the rig has stepped.
    long steps() const { return m_steps; }
    // The clock frames and taps read, seconds; the wall clock unless a test sets one.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

    void paint(QPainter* painter) override;

    // Seconds since 1 January 2001, the rig's clock in the app.
    static double wallSeconds();

Q_SIGNALS:
    void modeChanged();
    void levelChanged();
    void sizeChanged();
    void tappableChanged();
    void fpsChanged();
    void trackerChanged();
    void artFolderChanged();
    void spokenChanged();
    void runningChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Called by the clock at each tick.
    void frame();
    // Starts or stops the clock to match visibility and reduced motion.
    void reconsider();
    bool readPointer(MascotRig::Pointer& into) const;
    void followWindow(QQuickWindow* window);

    MascotRig m_rig;
    StepClock m_frames;
    std::function<double()> m_clock;
    QPointer<Motion> m_motion;
    QPointer<PointerTracker> m_tracker;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowVisible;
    int m_mode = QmlMascotMode::Idle;
    double m_level = 0;
    double m_size = 25;
    bool m_tappable = false;
    double m_fps = 30;
    QString m_artFolder;
    QString m_name;
    std::optional<double> m_lastFrame;
    long m_steps = 0;
};
