/*
 * Provides QML items that each show one garden drawing. GardenCanvas builds the shape list through
 * the subclass's build the first time it paints, keeps that list until inputsChanged drops it, and
 * paints it translated to origin. Every property setter returns early when the value is unchanged;
 * otherwise it stores the value, drops the kept shapes and emits its signals, so a binding that
 * re-sends the same value causes no rebuild. Plant, flame, badge and scenery art are built for the
 * shorter side and centred. The leaf, check, goal glyph and card chrome use the full size and sit
 * at the item's top left.
 */
#include "UI/Kit/Garden/GardenItems.h"

#include "UI/Kit/Garden/GardenMarks.h"
#include "UI/Kit/Garden/GardenScenery.h"
#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/PlantDrawing.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

double side(QSizeF size)
{
    return std::min(size.width(), size.height());
}

QPointF centredSquare(QSizeF size)
{
    const double s = side(size);
    // Centres the square along the longer axis. An item of 300 x 200 gives s = 200 and an origin
    // of (50, 0).
    return {(size.width() - s) / 2, (size.height() - s) / 2};
}

} // namespace

GardenCanvas::GardenCanvas(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPointF GardenCanvas::origin(QSizeF) const
{
    // By default the drawing's (0, 0) sits at the item's top left corner.
    return {};
}

const GardenDrawing& GardenCanvas::drawing()
{
    // Shapes are rebuilt only after inputsChanged has dropped them. m_builds counts each build, so
    // a test can check that a repaint alone builds nothing.
    if (!m_drawing) {
        m_drawing = build(size());
        ++m_builds;
    }
    return *m_drawing;
}

void GardenCanvas::paint(QPainter* painter)
{
    const GardenDrawing& shapes = drawing();
    painter->save();
    // Shapes are built in their own coordinates starting at (0, 0), and the translate moves them
    // into place. The surrounding save and restore stop the translate from leaking into later
    // painting.
    painter->translate(origin(size()));
    GardenDraw::paint(*painter, shapes);
    painter->restore();
}

void GardenCanvas::inputsChanged()
{
    // Resetting before update makes the paint that update schedules build again.
    m_drawing.reset();
    update();
}

void GardenCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the shapes. Only a change of size drops them, because every build depends
    // on the size.
    if (newGeometry.size() != oldGeometry.size())
        inputsChanged();
}

// MARK: plant

PlantArt::PlantArt(QQuickItem* parent) : GardenCanvas(parent) {}

void PlantArt::setStage(int stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    inputsChanged();
    Q_EMIT stageChanged();
}

void PlantArt::setSpecies(int species)
{
    if (m_species == species)
        return;
    m_species = species;
    inputsChanged();
    Q_EMIT speciesChanged();
}

void PlantArt::setGround(bool ground)
{
    if (m_ground == ground)
        return;
    m_ground = ground;
    inputsChanged();
    Q_EMIT groundChanged();
}

void PlantArt::setSeed(int seed)
{
    if (m_seed == seed)
        return;
    m_seed = seed;
    inputsChanged();
    Q_EMIT seedChanged();
}

namespace {

PlantStage stageOf(int raw)
{
    // Clamps to 0..6 before converting, so -4 is drawn as raw 0 and 99 as raw 6. Any value fromRaw
    // still rejects is drawn as the seed stage.
    return PlantStages::fromRaw(std::clamp(raw, 0, 6)).value_or(PlantStage::seed);
}

} // namespace

void PlantArt::setGrey(bool grey)
{
    if (m_grey == grey)
        return;
    m_grey = grey;
    inputsChanged();
    Q_EMIT greyChanged();
}

QString PlantArt::spoken() const
{
    // spoken depends only on the stage, which is why the spoken property notifies through
    // stageChanged.
    return spokenOf(m_stage);
}

QString PlantArt::spokenOf(int stage)
{
    return PlantDrawing::stageName(stageOf(stage));
}

GardenDrawing PlantArt::drawingOf(const Inputs& inputs, QSizeF size)
{
    // The plant is drawn for the side of the centred square in that square's own coordinates, so
    // whoever paints it must offset it by originOf.
    GardenDrawing plant = PlantDrawing::draw(stageOf(inputs.stage), TreeSpeciesTable::fromRawOrOak(inputs.species),
                                             inputs.ground, side(size), inputs.seed);
    // Greying runs after the plant is drawn and covers every shape, gradients included.
    return inputs.grey ? GardenDraw::desaturated(std::move(plant)) : plant;
}

QPointF PlantArt::originOf(QSizeF size)
{
    return centredSquare(size);
}

GardenDrawing PlantArt::build(QSizeF size) const
{
    // Packs the members into Inputs so that the item and the static drawingOf, which needs no
    // item, build identical shapes.
    return drawingOf({m_stage, m_species, m_ground, m_seed, m_grey}, size);
}

QPointF PlantArt::origin(QSizeF size) const
{
    return originOf(size);
}

// MARK: marks

void FlameMark::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    inputsChanged();
    Q_EMIT litChanged();
}

GardenDrawing FlameMark::build(QSizeF size) const
{
    // Flame, badge and scenery receive only the side. Leaf, check and glyph marks receive the full
    // size.
    return GardenMarks::flame(side(size), m_lit);
}

QPointF FlameMark::origin(QSizeF size) const
{
    return centredSquare(size);
}

LeafMark::LeafMark(QQuickItem* parent) : GardenCanvas(parent), m_color(GardenTone::leaf()) {}

void LeafMark::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    inputsChanged();
    Q_EMIT colorChanged();
}

GardenDrawing LeafMark::build(QSizeF size) const
{
    return GardenMarks::leaf(size, m_color);
}

CheckBlob::CheckBlob(QQuickItem* parent) : GardenCanvas(parent), m_tint(GardenTone::leaf()) {}

void CheckBlob::setDone(bool done)
{
    if (m_done == done)
        return;
    m_done = done;
    inputsChanged();
    Q_EMIT doneChanged();
}

void CheckBlob::setTint(const QColor& tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    inputsChanged();
    Q_EMIT tintChanged();
}

GardenDrawing CheckBlob::build(QSizeF size) const
{
    return GardenMarks::checkBlob(size, m_done, m_tint);
}

GoalGlyph::GoalGlyph(QQuickItem* parent) : GardenCanvas(parent), m_tint(GardenTone::leaf()) {}

void GoalGlyph::setKind(int kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    inputsChanged();
    Q_EMIT kindChanged();
}

void GoalGlyph::setTint(const QColor& tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    inputsChanged();
    Q_EMIT tintChanged();
}

GardenDrawing GoalGlyph::build(QSizeF size) const
{
    // Clamps before the cast, so a raw kind outside the table becomes the first or the last kind.
    // goalGlyph's switch therefore always meets a listed kind.
    const auto kind =
        static_cast<GardenGoalKind>(std::clamp(m_kind, 0, int(GardenGoalKinds::all.size()) - 1));
    return GardenMarks::goalGlyph(size, kind, m_tint);
}

void BadgeArt::setDays(int days)
{
    if (m_days == days)
        return;
    m_days = days;
    inputsChanged();
    Q_EMIT daysChanged();
    // The spoken label depends on both days and earned, so each of those setters also emits
    // spokenChanged.
    Q_EMIT spokenChanged();
}

void BadgeArt::setEarned(bool earned)
{
    if (m_earned == earned)
        return;
    m_earned = earned;
    inputsChanged();
    Q_EMIT earnedChanged();
    Q_EMIT spokenChanged();
}

QString BadgeArt::spoken() const
{
    return GardenMarks::badgeLabel(m_days, m_earned);
}

GardenDrawing BadgeArt::build(QSizeF size) const
{
    return GardenMarks::badge(side(size), m_days, m_earned);
}

QPointF BadgeArt::origin(QSizeF size) const
{
    return centredSquare(size);
}

// MARK: card chrome

void GardenCardChrome::setWash(bool wash)
{
    if (m_wash == wash)
        return;
    m_wash = wash;
    inputsChanged();
    Q_EMIT washChanged();
}

GardenDrawing GardenCardChrome::chrome(QSizeF size, bool wash)
{
    GardenDrawing d;
    // Written in the negated form so that NaN sizes also return an empty drawing.
    if (!(size.width() > 0 && size.height() > 0))
        return d;
    constexpr double radius = 18;
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(), size), radius, radius);
    GardenDraw::fill(d, card, Ink::card());
    if (wash) {
        // A diagonal wash from the top left corner to the bottom right, laid over the card fill in
        // the same rounded shape.
        QLinearGradient green(QPointF(0, 0), QPointF(size.width(), size.height()));
        green.setColorAt(0, GardenTone::faded(GardenTone::leaf(), 0.13));
        green.setColorAt(1, GardenTone::faded(GardenTone::pemble(), 0.03));
        GardenDraw::fill(d, card, green);
    }
    // The 1-point line sits inside the card's edge so it is not clipped.
    QPainterPath edge;
    // The radius shrinks by the same 0.5 as the inset so the line follows the card's curve: with a
    // radius of 18, the corners of the edge use 17.5.
    edge.addRoundedRect(QRectF(QPointF(), size).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    GardenDraw::stroke(d, edge,
                       GardenDraw::pen(wash ? GardenTone::faded(GardenTone::leaf(), 0.28) : Ink::line(), 1,
                                       GardenDraw::Style::buttMiter));
    return d;
}

// MARK: day scenery

GardenDrawing WitheredArt::build(QSizeF size) const
{
    // Each scenery item draws for the shorter side and is centred through origin.
    return GardenScenery::withered(side(size));
}

QPointF WitheredArt::origin(QSizeF size) const
{
    return centredSquare(size);
}

GardenDrawing RainArt::build(QSizeF size) const
{
    return GardenScenery::rain(side(size));
}

QPointF RainArt::origin(QSizeF size) const
{
    return centredSquare(size);
}

GardenDrawing RainChip::build(QSizeF size) const
{
    return GardenScenery::rainChip(side(size));
}

QPointF RainChip::origin(QSizeF size) const
{
    return centredSquare(size);
}
