// The garden's drawn views offscreen: the marks and badges, the card frame,
// and the plant's cache of its drawing. CORVEL_RENDER_DIR=<folder> writes
// their PNGs.
#include "QuickRender.h"

#include "UI/Kit/Garden/GardenItems.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using corvel::test::QuickView;

TEST(GardenViews, MarksAndBadges)
{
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
    EXPECT_EQ(view.find(QStringLiteral("locked14"))->property("spoken").toString(),
              QStringLiteral("14 day badge, locked"));
    // The card pads its content on every edge.
    const QQuickItem* text = view.find(QStringLiteral("washedText"));
    EXPECT_EQ(text->mapToItem(text->parentItem()->parentItem(), QPointF()).toPoint(), QPoint(12, 12));
    const QImage image = view.grab();
    const QQuickItem* flame = view.find(QStringLiteral("flameLit"));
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
    auto* plant = qobject_cast<PlantArt*>(view.root());
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->builds(), 1);
    EXPECT_EQ(plant->spoken(), QStringLiteral("Full tree"));
    plant->update();
    plant->setStage(5);
    view.settle(40);
    EXPECT_EQ(plant->builds(), 1) << "a repaint with the same inputs reuses the drawing";
    plant->setStage(6);
    view.settle(40);
    EXPECT_EQ(plant->builds(), 2);
    // Drawn in the centred square of the shorter side.
    const QRectF box = GardenDraw::bounds(plant->drawing());
    EXPECT_LE(box.right(), 60.5);
    plant->setWidth(0);
    EXPECT_TRUE(plant->drawing().empty()) << "nothing to draw, and no NaN, at zero size";
}

} // namespace
