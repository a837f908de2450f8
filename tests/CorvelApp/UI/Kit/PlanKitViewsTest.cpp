// The planner kit's views offscreen: the segment switch, the check, the
// progress bar, the time field, the card frame and a typing field bound to an
// editing box. CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "QuickRender.h"

#include "UI/Kit/Tokens/Palette.h"

#include <QLocale>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "ValueBox.h"

#include <gtest/gtest.h>

namespace {

using corvel::test::QuickView;
using corvel::test::ValueBox;

// The first item named `name` below `in`, through the visual tree (where
// repeated delegates live).
QQuickItem* child(QQuickItem* in, const QString& name)
{
    // A null start gives null, which lets lookups be nested without checks. The search is
    // depth-first: an item's own subtree is searched before its next sibling, and the first match
    // in that order wins.
    if (!in)
        return nullptr;
    for (QQuickItem* item : in->childItems()) {
        if (item->objectName() == name)
            return item;
        if (QQuickItem* found = child(item, name))
            return found;
    }
    return nullptr;
}

// The tests read times in a 24-hour locale, whatever the machine's is.
class PlanKitViews : public ::testing::Test {
protected:
    // Each test runs in the UK locale so time fields show a 24-hour clock. TearDown puts back the
    // locale saved in m_locale.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(m_locale); }
    // Holds the services that every QuickView in these tests is built on.
    corvel::test::TestKit m_kit;
    // Default-constructed when the fixture is built, before SetUp runs, so it holds the default
    // locale from that moment.
    QLocale m_locale;
};

TEST_F(PlanKitViews, SegmentSwitchHighlightsTheSelectionAndReportsPicks)
{
    // Three switches: one whose selection is bound to the root's `chosen` and written back through
    // onPicked, one whose selection 7 matches no option, and one with no options. The first switch
    // has two options sharing the value "week".
    QuickView view(*m_kit.services, QStringLiteral(R"(
import Quelby.Kit
import QtQuick
Rectangle {
    color: "#0b0b0b"
    property string chosen: "week"
    Column {
        x: 10; y: 10; spacing: 10
        SegmentSwitch {
            objectName: "three"
            options: [{ value: "day", title: "Day" }, { value: "week", title: "Week" }, { value: "week", title: "Again" }]
            selection: parent.parent.chosen
            onPicked: value => parent.parent.chosen = value
        }
        SegmentSwitch { objectName: "none"; options: [{ value: 1, title: "One" }, { value: 2, title: "Two" }]; selection: 7 }
        SegmentSwitch { objectName: "empty"; options: [] }
    }
})"),
                   {}, QSize(260, 120));
    // Comparing as std::string makes gtest print the QML error text if loading fails.
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle();
    QQuickItem* three = view.find(QStringLiteral("three"));
    QQuickItem* day = child(three, QStringLiteral("segment0"));
    QQuickItem* week = child(three, QStringLiteral("segment1"));
    QQuickItem* again = child(three, QStringLiteral("segment2"));
    ASSERT_TRUE(day && week && again);
    EXPECT_DOUBLE_EQ(day->height(), 26);
    // The switch is 26+3+3 = 32 tall.
    EXPECT_DOUBLE_EQ(three->height(), 32) << "3 points of padding around 26-point segments";
    // Options with equal values are still two buttons; both light for that value.
    EXPECT_EQ(child(week, QStringLiteral("segmentFill"))->property("color").value<QColor>(), Palette::lime());
    EXPECT_EQ(child(again, QStringLiteral("segmentFill"))->property("color").value<QColor>(),
              Palette::lime());
    // An unselected title is dimmed to about 0.62 alpha, while the selected title is ink drawn on
    // the lime fill.
    EXPECT_NEAR(child(day, QStringLiteral("segmentTitle"))->property("color").value<QColor>().alphaF(), 0.62,
                0.005);
    EXPECT_EQ(child(week, QStringLiteral("segmentTitle"))->property("color").value<QColor>(), Palette::ink());
    view.save(QStringLiteral("plankit-segments"));

    // A click on the clear part of an unselected segment picks it.
    const QPointF inDay = day->mapToScene(QPointF(3, 13));
    // The point (3, 13) is 3 from the segment's left edge and halfway down its 26-point height. It
    // is mapped to scene coordinates because the click is sent to the window.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, inDay.toPoint());
    view.settle(20);
    EXPECT_EQ(view.root()->property("chosen").toString(), QStringLiteral("day"));
    EXPECT_EQ(child(day, QStringLiteral("segmentFill"))->property("color").value<QColor>(), Palette::lime());
    EXPECT_EQ(child(week, QStringLiteral("segmentFill"))->property("color").value<QColor>().alpha(), 0)
        << "the owner's binding still drives the selection";

    // Selection 7 equals neither 1 nor 2, so no segment gets a visible fill.
    QQuickItem* none = view.find(QStringLiteral("none"));
    for (const char* name : {"segment0", "segment1"})
        EXPECT_EQ(child(child(none, QString::fromLatin1(name)), QStringLiteral("segmentFill"))
                      ->property("color")
                      .value<QColor>()
                      .alpha(),
                  0);
    QQuickItem* empty = view.find(QStringLiteral("empty"));
    // With no options, only the 3-point padding on each side is left: 3+3 = 6.
    EXPECT_DOUBLE_EQ(empty->width(), 6);
    EXPECT_TRUE(child(empty, QStringLiteral("segmentTrack"))->isVisible()) << "only the padded capsule";
}

TEST_F(PlanKitViews, CheckCircleAndProgressLine)
{
    // Two checks (off, and on with a lime tint) and three 180-wide progress bars whose values lie
    // below, inside and above the 0–1 range.
    QuickView view(*m_kit.services, QStringLiteral(R"(
import Quelby.Kit
import QtQuick
Rectangle {
    color: "#0b0b0b"
    Row {
        x: 10; y: 10; spacing: 10
        CheckCircle { objectName: "off" }
        CheckCircle { objectName: "on"; on: true; tint: Colors.lime }
    }
    Column {
        x: 10; y: 44; width: 180; spacing: 8
        ProgressLine { objectName: "under"; width: parent.width; value: -0.5 }
        ProgressLine { objectName: "part"; width: parent.width; value: 0.4; tint: Colors.lime }
        ProgressLine { objectName: "over"; width: parent.width; value: 1.7 }
    }
})"),
                   {}, QSize(200, 90));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(400);
    QQuickItem* off = view.find(QStringLiteral("off"));
    QQuickItem* on = view.find(QStringLiteral("on"));
    EXPECT_EQ(off->size(), QSizeF(20, 20));
    EXPECT_EQ(child(off, QStringLiteral("checkGlyph"))->property("name").toString(),
              QStringLiteral("circle"));
    EXPECT_EQ(child(on, QStringLiteral("checkGlyph"))->property("name").toString(),
              QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(child(on, QStringLiteral("checkGlyph"))->property("color").value<QColor>(), Palette::lime());
    EXPECT_NEAR(child(off, QStringLiteral("checkGlyph"))->property("color").value<QColor>().alphaF(), 0.4,
                0.005);

    // Reads the width of the fill inside the named bar, which is value×width after clamping.
    auto fill = [&](const char* name) {
        return child(view.find(QString::fromLatin1(name)), QStringLiteral("progressFill"))->width();
    };
    EXPECT_DOUBLE_EQ(view.find(QStringLiteral("part"))->height(), 5);
    // -0.5 clamps to 0, 0.4×180 = 72, and 1.7 clamps to the full 180.
    EXPECT_DOUBLE_EQ(fill("under"), 0);
    EXPECT_DOUBLE_EQ(fill("part"), 72);
    EXPECT_DOUBLE_EQ(fill("over"), 180);
    view.save(QStringLiteral("plankit-check-progress"));

    // A change animates: right after it the fill is between the two values.
    view.find(QStringLiteral("part"))->setProperty("value", 0.6);
    // 30 ms after the change the fill must lie strictly between the old 72 and the new 0.6×180 =
    // 108. 800 ms later it must be within half a point of 108.
    view.settle(30);
    EXPECT_GT(fill("part"), 72);
    EXPECT_LT(fill("part"), 108);
    view.settle(800);
    EXPECT_NEAR(fill("part"), 108, 0.5);

    // Toggling bounces the check: mid-bounce it is smaller than its rest size.
    on->setProperty("on", false);
    view.settle(40);
    // The glyph's name switches to "circle" at once, while its scale is still animating below 1.
    EXPECT_LT(child(on, QStringLiteral("checkGlyph"))->scale(), 1);
    EXPECT_EQ(child(on, QStringLiteral("checkGlyph"))->property("name").toString(), QStringLiteral("circle"));
}

TEST_F(PlanKitViews, MinutePickerShowsAndReportsTimes)
{
    // "picker" is bound two-way: `minutes` reads the root's `stored`, and onEdited writes it back.
    // "late" shows the last minute of the day.
    QuickView view(*m_kit.services, QStringLiteral(R"(
import Quelby.Kit
import QtQuick
Rectangle {
    color: "#0b0b0b"
    property int stored: 0
    Column {
        x: 10; y: 10; spacing: 8
        MinutePicker { objectName: "picker"; minutes: parent.parent.stored; onEdited: m => parent.parent.stored = m }
        MinutePicker { objectName: "late"; minutes: 1439 }
    }
})"),
                   {}, QSize(120, 80));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle();
    QQuickItem* picker = view.find(QStringLiteral("picker"));
    QQuickItem* input = child(picker, QStringLiteral("minuteInput"));
    EXPECT_DOUBLE_EQ(picker->width(), 96);
    // The text follows the default locale that SetUp set, so 0 shows as "00:00" and 1439 as
    // "23:59".
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("00:00"));
    EXPECT_EQ(
        child(view.find(QStringLiteral("late")), QStringLiteral("minuteInput"))->property("text").toString(),
        QStringLiteral("23:59"));
    view.save(QStringLiteral("plankit-minutes"));

    // The field takes focus first so that the Return key click reaches it. Setting the text
    // property stands in for typing.
    input->forceActiveFocus();
    input->setProperty("text", QStringLiteral("07:05"));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    view.settle(20);
    // Return commits the text: "07:05" parses to 7×60+5 = 425, which onEdited stores.
    EXPECT_EQ(view.root()->property("stored").toInt(), 425);
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("07:05"));

    // "soon" does not parse, so nothing is emitted and the field shows the current minutes again.
    input->setProperty("text", QStringLiteral("soon"));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    view.settle(20);
    EXPECT_EQ(view.root()->property("stored").toInt(), 425) << "text that is no time changes nothing";
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("07:05")) << "and goes back to the value";
}

TEST_F(PlanKitViews, PanelCardAndBoundField)
{
    ValueBox box;
    // The C++ ValueBox is handed in as the required `box` property. PlanKit.bind(box) gives the
    // view the same kind of TextBinding that the C++ tests use, and the TextInput reads
    // binding.text and writes it back on each edit.
    QuickView view(*m_kit.services, QStringLiteral(R"(
import Quelby.Kit
import QtQuick
Rectangle {
    color: "#07100a"
    required property QtObject box
    readonly property var binding: PlanKit.bind(box)
    PanelCard {
        objectName: "card"
        x: 10; y: 10; width: 220; height: 90
        Column {
            spacing: 6
            Text { objectName: "cardText"; text: "Today's plan · " + PlanFormat.duration(90); color: "white" }
            TextInput { objectName: "bound"; width: 180; color: "white"; text: binding.text; onTextEdited: binding.text = text }
        }
    }
})"),
                   {{QStringLiteral("box"), QVariant::fromValue<QObject*>(&box)}}, QSize(240, 110));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle();
    QQuickItem* text = view.find(QStringLiteral("cardText"));
    QQuickItem* card = view.find(QStringLiteral("card"));
    // The card insets its content by 18 on both axes, and PlanFormat.duration(90) gives "1h 30m".
    EXPECT_EQ(text->mapToItem(card, QPointF()).toPoint(), QPoint(18, 18));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Today's plan · 1h 30m"));
    QQuickItem* outline = child(card, QStringLiteral("panelCardOutline"));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->size(), card->size());
    // The outline covers the whole card and sits above the card's other drawing.
    EXPECT_GT(outline->z(), 0) << "the second outline lies over the chrome";

    // Typing writes the box at each keystroke; a write elsewhere shows in the field.
    QQuickItem* bound = view.find(QStringLiteral("bound"));
    bound->forceActiveFocus();
    // Each key click fires onTextEdited, so the four letters make four separate writes to the box.
    for (const char key : {'C', 'a', 'l', 'l'})
        QTest::keyClick(&view.window(), key);
    EXPECT_EQ(box.value().toString(), QStringLiteral("Call"));
    EXPECT_EQ(box.writes, 4);
    box.setValue(QStringLiteral("Call Ana"));
    // A write made on the box outside the view reaches the field through binding.text.
    EXPECT_EQ(bound->property("text").toString(), QStringLiteral("Call Ana"));
    view.save(QStringLiteral("plankit-card"));
}

} // namespace
