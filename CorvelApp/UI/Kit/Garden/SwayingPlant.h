#pragma once

#include "UI/Kit/Garden/GardenItems.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Motion;
class QSGImageNode;
class WindowSight;

// The rocking of a swaying plant: from −amplitude to +amplitude degrees and
// back, an ease-in-out (Qt's InOutQuad) of `half` seconds each way, for ever.
namespace Sway {

struct Swing {
    double amplitude = 1.3; // degrees either side of upright
    double half = 3.4;      // seconds from one side to the other
};

// The tilt `seconds` after the start, which is at −amplitude turning towards +amplitude.
double angle(const Swing& swing, double seconds);

// How many equal turns one half swing is cut into so that no point `reach`
// pixels from the pivot moves by more than `pixels` in one (at least 1).
int steps(const Swing& swing, double reach, double pixels);

// When, after `seconds`, the tilt has turned by the next of `steps` equal
// parts of its half swing (the turning points are steps too). The steps come
// close together mid-swing and far apart near the turns, where it is slow.
double nextStep(const Swing& swing, int steps, double seconds);

} // namespace Sway

// A plant that sways: PlantArt's drawing (stage, species, ground) inside a
// `margin` the turn needs on every side, drawn once into a picture that is
// turned about the unit point (0.5, 0.9) of the plant's square, near its
// foot. It steps on a clock of its own, each time the tilt has turned far
// enough to move the plant's farthest drawn pixel by a quarter of a device
// pixel (a grown tree on a screen of one pixel a point takes about eight
// steps a second on average, a seedling two; the window's animation clock
// would draw sixty), and only while it is visible in a window someone can see
// (WindowSight) and motion is not reduced. Paused, it keeps its tilt and goes
// on from there; under reduced motion it stands at −amplitude.
//
// Each step hands the window a new texture just before it synchronises and
// asks it for a frame, without marking the item dirty: a dirty item would
// make Qt Quick deliver a hover event through the whole page each frame
// (its frame-synchronous hover), which costs more than the drawing.
class SwayingPlant : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int stage READ stage WRITE setStage NOTIFY stageChanged FINAL)
    Q_PROPERTY(int species READ species WRITE setSpecies NOTIFY speciesChanged FINAL)
    Q_PROPERTY(bool ground READ ground WRITE setGround NOTIFY groundChanged FINAL)
    // The stage's name, for the accessibility label.
    Q_PROPERTY(QString spoken READ spoken NOTIFY stageChanged FINAL)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged FINAL)
    // The tilt now, degrees (clockwise).
    Q_PROPERTY(double angle READ angle NOTIFY angleChanged FINAL)
    // Whether the clock is stepping the sway.
    Q_PROPERTY(bool swaying READ swaying NOTIFY swayingChanged FINAL)
public:
    static constexpr Sway::Swing swing{};
    // The most a step moves any drawn pixel of the plant, in device pixels.
    static constexpr double stepPixels = 0.25;

    explicit SwayingPlant(QQuickItem* parent = nullptr);
    ~SwayingPlant() override;

    int stage() const { return m_inputs.stage; }
    void setStage(int stage);
    int species() const { return m_inputs.species; }
    void setSpecies(int species);
    bool ground() const { return m_inputs.ground; }
    void setGround(bool ground);
    QString spoken() const;
    double margin() const { return m_margin; }
    void setMargin(double margin);
    double angle() const { return m_angle; }
    bool swaying() const { return m_running; }

    // The clock the sway reads, in seconds; a steady clock unless a test sets
    // one. The sway starts again from its beginning on it.
    void setClock(std::function<double()> clock);
    // Takes the step due at the clock's time, as the timer does, and returns
    // the seconds until the next one. For tests.
    double step();
    // The item's picture as the window is given it, in device pixels.
    const QImage& frame() const { return m_frame; }
    // How many times the plant was drawn into its picture.
    int pictures() const { return m_pictures; }
    // The plant's square in the item (the item less the margin), and the
    // point it turns about.
    QRectF plantRect() const;
    QPointF pivot() const;
    // The steps of a half swing for the plant drawn now on its window's pixels.
    int stepsPerHalf();

Q_SIGNALS:
    void stageChanged();
    void speciesChanged();
    void groundChanged();
    void marginChanged();
    void angleChanged();
    void swayingChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void releaseResources() override;

private:
    // Starts or stops the clock to match what is seen and reduced motion.
    void reconsider();
    void followWindow(QQuickWindow* window);
    void setAngle(double angle);
    // The drawing or its size changed: a new picture, and a frame the usual way.
    void inputsChanged();
    double scale() const;
    const GardenDrawing& drawing();
    // The plant drawn at the window's pixels a point, with a transparent
    // pixel around it; drawn again only when the drawing or the scale changes.
    const QImage& picture();
    // Draws the frame: the picture turned by the angle.
    void drawFrame();
    // Before the window synchronises: the node gets the newest frame.
    void handOver();
    // Gives the node the frame when it shows an older one.
    void showFrame();
    void forgetNode();

    PlantArt::Inputs m_inputs;
    double m_margin = 6;
    QTimer m_timer;
    bool m_running = false;
    std::function<double()> m_clock;
    // Seconds into the sway: where it stood when last stopped, and the
    // clock's time its start (phase 0) corresponds to while it runs.
    double m_phase = 0;
    double m_start = 0;
    double m_angle = -swing.amplitude;
    QPointer<Motion> m_motion;
    QPointer<QQuickWindow> m_window;
    QPointer<WindowSight> m_sight;
    QMetaObject::Connection m_sightChanged;
    QMetaObject::Connection m_beforeSync;
    QMetaObject::Connection m_invalidated;
    std::optional<GardenDrawing> m_drawing;
    QImage m_picture;
    double m_pictureScale = 0;
    int m_pictures = 0;
    QImage m_frame;
    // The frame is to be drawn again before the window next takes it.
    bool m_frameStale = true;
    // The frame drawn last and the one the node shows.
    quint64 m_frameNumber = 0;
    quint64 m_shownNumber = 0;
    // The node updatePaintNode() made, while the scene graph has it.
    QSGImageNode* m_node = nullptr;
};
