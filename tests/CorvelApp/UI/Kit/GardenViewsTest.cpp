// The garden's drawn views offscreen: the marks and badges, the card frame,
// the plant's cache of its drawing, and the swaying plant's picture and
// clock. CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "QuickRender.h"

#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/Garden/GardenItems.h"
#include "UI/Kit/Garden/SwayingPlant.h"

#include <QPainter>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using corvel::test::QuickView;

TEST(GardenViews, MarksAndBadges)
{
    // Builds a dark scene holding every mark, the six day counts as earned and as locked badges,
    // and one card of each kind; settle(60) lets it lay out and render.
    corvel::test::TestKit kit;
    QuickView view(*kit.services, QStringLiteral(R"(
import Quelby.Kit
import QtQuick
Rectangle {
    color: "#111"
    Column {
        x: 8; y: 8
        spacing: 8
        Row {
            spacing: 8
            FlameMark { objectName: "flameLit"; width: 40; height: 40 }
            FlameMark { width: 40; height: 40; lit: false }
            LeafMark { width: 40; height: 40 }
            LeafMark { width: 60; height: 40; color: "#ffb547" }
            CheckBlob { width: 40; height: 40; done: true }
            CheckBlob { width: 40; height: 40 }
        }
        Row {
            spacing: 8
            Repeater {
                model: 4
                GoalGlyph { required property int index; width: 40; height: 40; kind: index; tint: "#2ec27e" }
            }
        }
        Row {
            spacing: 6
            Repeater {
                model: [3, 7, 14, 30, 60, 100]
                BadgeArt { required property int modelData; width: 56; height: 56; days: modelData }
            }
        }
        Row {
            spacing: 6
            Repeater {
                model: [3, 7, 14, 30, 60, 100]
                BadgeArt { objectName: "locked" + modelData; required property int modelData; width: 56; height: 56; days: modelData; earned: false }
            }
        }
        Row {
            spacing: 8
            GardenPanel {
                objectName: "plainCard"
                wash: false; padding: 12
                width: 170; height: 70
                Text { text: "Plain card"; color: "white" }
            }
            GardenPanel {
                wash: true; padding: 12
                width: 170; height: 70
                Text { objectName: "washedText"; text: "Washed card"; color: "white" }
            }
        }
    }
})"),
                   {}, QSize(380, 320));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(60);
    // The locked badge's spoken property follows badgeLabel's format.
    EXPECT_EQ(view.find(QStringLiteral("locked14"))->property("spoken").toString(),
              QStringLiteral("14 day badge, locked"));
    // The card pads its content on every edge.
    const QQuickItem* text = view.find(QStringLiteral("washedText"));
    // Mapped into the item two levels up, the text's origin lies at the padding, (12, 12).
    EXPECT_EQ(text->mapToItem(text->parentItem()->parentItem(), QPointF()).toPoint(), QPoint(12, 12));
    const QImage image = view.grab();
    const QQuickItem* flame = view.find(QStringLiteral("flameLit"));
    // (20, 30) in the 40-point flame is low in its middle; the pixel there must differ from the
    // #111 background.
    const QPointF middle = flame->mapToScene(QPointF(20, 30));
    EXPECT_NE(image.pixelColor(middle.toPoint()), QColor(0x11, 0x11, 0x11)) << "the lit flame is drawn";
    view.save(QStringLiteral("garden-marks"));
}

TEST(GardenViews, PlantKeepsItsDrawingUntilAnInputChanges)
{
    corvel::test::TestKit kit;
    QuickView view(*kit.services,
                   QStringLiteral("PlantArt { width: 80; height: 60; stage: 5; species: 1; ground: true }"),
                   {}, QSize(80, 60));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(40);
    // builds() counts how many times the drawing was rebuilt; stage 5 is spoken as "Full tree".
    auto* plant = qobject_cast<PlantArt*>(view.root());
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->builds(), 1);
    EXPECT_EQ(plant->spoken(), QStringLiteral("Full tree"));
    // A repaint, and setting the stage it already has, must both reuse the cached drawing.
    plant->update();
    plant->setStage(5);
    view.settle(40);
    EXPECT_EQ(plant->builds(), 1) << "a repaint with the same inputs reuses the drawing";
    plant->setStage(6);
    view.settle(40);
    EXPECT_EQ(plant->builds(), 2);
    // Drawn in the centred square of the shorter side.
    const QRectF box = GardenDraw::bounds(plant->drawing());
    // In an 80 by 60 item the drawing's right edge stays within the 60-point side plus half a
    // point, not the 80-point width.
    EXPECT_LE(box.right(), 60.5);
    plant->setWidth(0);
    // Setting the width to zero must empty the drawing without producing NaN.
    EXPECT_TRUE(plant->drawing().empty()) << "nothing to draw, and no NaN, at zero size";
}

// The plant as Qt Quick's software renderer drew the plant item turned by a
// Rotation: its picture turned about (0.5, 0.9) of it, smoothly filtered, the
// edges antialiased.
QImage turnedPlant(QSize size, double margin, double angle)
{
    // Same stage, species and ground as the SwayingPlant built in make().
    PlantArt plant;
    plant.setStage(5);
    plant.setSpecies(1);
    plant.setGround(true);
    // The margin is taken off each edge: 176 - 2 · 6 = 164, the square Sway's reach test uses.
    const QSizeF side(size.width() - 2 * margin, size.height() - 2 * margin);
    plant.setSize(side);
    QImage texture(side.toSize(), QImage::Format_ARGB32_Premultiplied);
    texture.fill(Qt::transparent);
    {
        QPainter painter(&texture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Paints the unturned plant once into a transparent premultiplied texture, which is then
        // rotated as a picture.
        plant.paint(&painter);
    }
    QImage turned(size, QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Moves in by the margin, shifts to the pivot at (0.5, 0.9) of the side, rotates by the angle
    // in degrees and shifts back, so the rotation happens about that pivot.
    painter.translate(margin, margin);
    painter.translate(0.5 * side.width(), 0.9 * side.height());
    painter.rotate(angle);
    painter.translate(-0.5 * side.width(), -0.9 * side.height());
    painter.drawImage(QPointF(0, 0), texture);
    return turned;
}

class SwayingPlantView : public ::testing::Test {
protected:
    // now is the fake time that the clock installed by the tests returns.
    corvel::test::TestKit kit;
    double now = 0;

    // Shows a 176-point SwayingPlant with a 6-point margin inside a plain Item, whose visibility
    // another test toggles.
    std::unique_ptr<QuickView> make()
    {
        auto view = std::make_unique<QuickView>(*kit.services, QStringLiteral(R"(
Item {
    SwayingPlant { objectName: "plant"; width: 176; height: 176; margin: 6; stage: 5; species: 1; ground: true }
})"),
                                                QVariantMap{}, QSize(176, 176));
        EXPECT_EQ(view->error().toStdString(), "");
        view->settle(40);
        return view;
    }
    static SwayingPlant* plantOf(const QuickView& view)
    {
        return qobject_cast<SwayingPlant*>(view.find(QStringLiteral("plant")));
    }
};

TEST_F(SwayingPlantView, LooksLikeThePlantTurnedAndDrawsThePlantOnce)
{
    auto view = make();
    SwayingPlant* plant = plantOf(*view);
    ASSERT_TRUE(plant);
    // Replaces the plant's clock, so each step() reads the controlled time and sets the matching
    // angle.
    plant->setClock([this] { return now; });
    for (const double seconds : {0.0, 0.85, 1.7, 3.4}) {
        SCOPED_TRACE(seconds);
        now = seconds;
        plant->step();
        const double angle = Sway::angle(SwayingPlant::swing, seconds);
        EXPECT_DOUBLE_EQ(plant->angle(), angle);
        view->settle(40);
        const QImage drawn = plant->frame();
        ASSERT_EQ(drawn.size(), QSize(176, 176));
        const QImage expected = turnedPlant(drawn.size(), 6, angle);
        // Inside, the same filtering of the same picture; at the edges a
        // transparent pixel smooths what antialiasing did.
        int far = 0;
        double sum = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
                // The per-pixel difference is the largest gap over the four channels; the mean
                // must stay under half a shade and fewer than 40 pixels may differ by more than
                // 24.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                sum += d;
                far += d > 24;
            }
        EXPECT_LT(sum / (176.0 * 176.0), 0.5) << "on average";
        EXPECT_LT(far, 40) << "pixels that differ by more than a shade";
        // The turned plant stays inside its margin.
        for (int i = 0; i < 176; ++i) {
            ASSERT_EQ(qAlpha(drawn.pixel(i, 0)), 0);
            ASSERT_EQ(qAlpha(drawn.pixel(0, i)), 0);
            ASSERT_EQ(qAlpha(drawn.pixel(175, i)), 0);
        }
        // And the window shows that frame where it is opaque.
        const QImage shown = view->grab().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0, unlike = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                if (qAlpha(a) < 255)
                    continue;
                ++opaque;
                const QRgb b = shown.pixel(x, y);
                unlike += std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                          std::abs(qBlue(a) - qBlue(b)) > 1;
            }
        // Requiring over 1000 opaque pixels keeps the comparison from passing on an empty frame.
        EXPECT_GT(opaque, 1000);
        EXPECT_EQ(unlike, 0);
    }
    // Four angles, still one picture: turning only rotates the cached image.
    EXPECT_EQ(plant->pictures(), 1) << "turning it does not draw the plant again";
    plant->setStage(6);
    view->settle(40);
    EXPECT_EQ(plant->pictures(), 2) << "a new stage is a new picture";
    view->save(QStringLiteral("swaying-plant"));
}

TEST_F(SwayingPlantView, StepsOnlyWhileItIsSeenAndMotionIsNotReduced)
{
    auto view = make();
    SwayingPlant* plant = plantOf(*view);
    ASSERT_TRUE(plant);
    QQuickWindow& window = view->window();
    int frames = 0;
    // Counts every frame the window renders, so a paused plant can be shown to cause none.
    QObject::connect(&window, &QQuickWindow::afterRendering, plant, [&frames] { ++frames; });
    EXPECT_TRUE(plant->swaying());
    view->settle(600);
    // After 600 ms of the real clock the plant has left its starting tilt.
    EXPECT_NE(plant->angle(), -SwayingPlant::swing.amplitude) << "its clock turned it";

    struct Row {
        const char* why;
        std::function<void()> hide, show;
    };
    // Each row hides the plant one way and shows it again: itself, its parent, the window, or a
    // minimised window.
    const Row rows[] = {
        {"the item hidden", [&] { plant->setVisible(false); }, [&] { plant->setVisible(true); }},
        {"an ancestor hidden", [&] { plant->parentItem()->setVisible(false); },
         [&] { plant->parentItem()->setVisible(true); }},
        {"the window hidden", [&] { window.hide(); }, [&] { window.show(); }},
        {"the window minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        row.hide();
        view->settle(40);
        EXPECT_FALSE(plant->swaying());
        const double angle = plant->angle();
        frames = 0;
        view->settle(300);
        EXPECT_EQ(plant->angle(), angle) << "it keeps its tilt";
        EXPECT_EQ(frames, 0) << "and no frame is drawn for it";
        row.show();
        view->settle(40);
        EXPECT_TRUE(plant->swaying());
    }

    // Under reduced motion it stands still at the tilt it starts from.
    kit.settings->set(true, false, false);
    view->settle(40);
    EXPECT_FALSE(plant->swaying());
    EXPECT_EQ(plant->angle(), -SwayingPlant::swing.amplitude);
    view->save(QStringLiteral("swaying-plant-reduced-motion"));
    kit.settings->set(false, false, false);
    view->settle(40);
    EXPECT_TRUE(plant->swaying());
}

} // namespace
