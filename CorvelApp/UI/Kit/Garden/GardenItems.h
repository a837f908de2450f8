#pragma once

#include "UI/Kit/Garden/GardenDrawing.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A garden drawing as a view: built from its inputs and the item's size the
// first time it is painted and kept (the shapes and the painted texture)
// until one of them changes. Transparent outside its shapes.
class GardenCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit GardenCanvas(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
    // The shapes for the current inputs and size (built now when none are kept).
    const GardenDrawing& drawing();
    // How many times the shapes were built; for tests of the cache.
    int builds() const { return m_builds; }

protected:
    // The shapes for `size`, and where their origin sits in the item.
    virtual GardenDrawing build(QSizeF size) const = 0;
    virtual QPointF origin(QSizeF size) const;
    // Drops the kept shapes and asks for a repaint.
    void inputsChanged();
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    std::optional<GardenDrawing> m_drawing;
    int m_builds = 0;
};

// One stage of one tree species, in the centred square of the shorter side,
// on a soil mound when `ground`; stage and species are the raw values of
// PlantStage and TreeSpecies (out of range: the nearest stage, oak).
class PlantArt : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int stage READ stage WRITE setStage NOTIFY stageChanged FINAL)
    Q_PROPERTY(int species READ species WRITE setSpecies NOTIFY speciesChanged FINAL)
    Q_PROPERTY(bool ground READ ground WRITE setGround NOTIFY groundChanged FINAL)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY seedChanged FINAL)
    // Drawn without colour (a species not yet had).
    Q_PROPERTY(bool grey READ grey WRITE setGrey NOTIFY greyChanged FINAL)
    // The stage's name, for the accessibility label.
    Q_PROPERTY(QString spoken READ spoken NOTIFY stageChanged FINAL)
public:
    explicit PlantArt(QQuickItem* parent = nullptr);

    int stage() const { return m_stage; }
    void setStage(int stage);
    int species() const { return m_species; }
    void setSpecies(int species);
    bool ground() const { return m_ground; }
    void setGround(bool ground);
    int seed() const { return m_seed; }
    void setSeed(int seed);
    bool grey() const { return m_grey; }
    void setGrey(bool grey);
    QString spoken() const;

    // What a plant is drawn from, the properties' raw values.
    struct Inputs {
        int stage = 0;
        int species = 0;
        bool ground = false;
        int seed = 3;
        bool grey = false;
    };
    // The plant for `inputs` in the centred square of `size`, with its
    // origin at originOf(size); the stage's spoken name.
    static GardenDrawing drawingOf(const Inputs& inputs, QSizeF size);
    static QPointF originOf(QSizeF size);
    static QString spokenOf(int stage);

Q_SIGNALS:
    void stageChanged();
    void speciesChanged();
    void groundChanged();
    void seedChanged();
    void greyChanged();

protected:
    GardenDrawing build(QSizeF size) const override;
    QPointF origin(QSizeF size) const override;

private:
    int m_stage = 0;
    int m_species = 0;
    bool m_ground = false;
    int m_seed = 3;
    bool m_grey = false;
};

// The streak flame, lit or not, in the centred square.
class FlameMark : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lit READ lit WRITE setLit NOTIFY litChanged FINAL)
public:
    using GardenCanvas::GardenCanvas;
    bool lit() const { return m_lit; }
    void setLit(bool lit);
Q_SIGNALS:
    void litChanged();

protected:
    GardenDrawing build(QSizeF size) const override;
    QPointF origin(QSizeF size) const override;

private:
    bool m_lit = true;
};

// A single leaf in a colour, rising from the lower left.
class LeafMark : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
public:
    explicit LeafMark(QQuickItem* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
Q_SIGNALS:
    void colorChanged();

protected:
    GardenDrawing build(QSizeF size) const override;

private:
    QColor m_color;
};

// A round check box: filled and ticked when done, a dashed faint ring when open.
class CheckBlob : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool done READ done WRITE setDone NOTIFY doneChanged FINAL)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged FINAL)
public:
    explicit CheckBlob(QQuickItem* parent = nullptr);
    bool done() const { return m_done; }
    void setDone(bool done);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
Q_SIGNALS:
    void doneChanged();
    void tintChanged();

protected:
    GardenDrawing build(QSizeF size) const override;

private:
    bool m_done = false;
    QColor m_tint;
};

// The icon of a garden goal kind (GardenGoalKind's raw value: focus, tasks, time, agents).
class GoalGlyph : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged FINAL)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged FINAL)
public:
    explicit GoalGlyph(QQuickItem* parent = nullptr);
    int kind() const { return m_kind; }
    void setKind(int kind);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
Q_SIGNALS:
    void kindChanged();
    void tintChanged();

protected:
    GardenDrawing build(QSizeF size) const override;

private:
    int m_kind = 0;
    QColor m_tint;
};

// A streak-milestone medal with ribbons and a small tree, earned or locked (grey).
class BadgeArt : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged FINAL)
    Q_PROPERTY(bool earned READ earned WRITE setEarned NOTIFY earnedChanged FINAL)
    Q_PROPERTY(QString spoken READ spoken NOTIFY spokenChanged FINAL)
public:
    using GardenCanvas::GardenCanvas;
    int days() const { return m_days; }
    void setDays(int days);
    bool earned() const { return m_earned; }
    void setEarned(bool earned);
    QString spoken() const;
Q_SIGNALS:
    void daysChanged();
    void earnedChanged();
    void spokenChanged();

protected:
    GardenDrawing build(QSizeF size) const override;
    QPointF origin(QSizeF size) const override;

private:
    int m_days = 3;
    bool m_earned = true;
};

// The rounded chrome of a garden card: Ink.card, with a green wash and a
// green outline when `wash`, else an Ink.line outline. GardenPanel draws it.
class GardenCardChrome : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wash READ wash WRITE setWash NOTIFY washChanged FINAL)
public:
    using GardenCanvas::GardenCanvas;
    bool wash() const { return m_wash; }
    void setWash(bool wash);
    static GardenDrawing chrome(QSizeF size, bool wash);
Q_SIGNALS:
    void washChanged();

protected:
    GardenDrawing build(QSizeF size) const override { return chrome(size, m_wash); }

private:
    bool m_wash = false;
};

// A dried plant on dry soil: a missed day, a given-up session.
class WitheredArt : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
public:
    using GardenCanvas::GardenCanvas;

protected:
    GardenDrawing build(QSizeF size) const override;
    QPointF origin(QSizeF size) const override;
};

// A pemble on its mound under a rain cloud: a day a rain day saved.
class RainArt : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
public:
    using GardenCanvas::GardenCanvas;

protected:
    GardenDrawing build(QSizeF size) const override;
    QPointF origin(QSizeF size) const override;
};

// The small rain cloud of the streak card.
class RainChip : public GardenCanvas {
    Q_OBJECT
    QML_ELEMENT
public:
    using GardenCanvas::GardenCanvas;

protected:
    GardenDrawing build(QSizeF size) const override;
    QPointF origin(QSizeF size) const override;
};
