/*
 * Checks which tint the panel's accent takes for each presentation. Every row starts from the same
 * inputs, applies its own change to them, and compares PanelAccent::of with the expected colour.
 * The agents, media and voice colours differ in one channel each, so a row expecting one of them
 * shows exactly which input was read.
 */
#include "Panel/PanelAccent.h"

#include "Base/PanelColors.h"

#include <gtest/gtest.h>

namespace {

// The default tint of 9, 9, 9 appears in no expectation, so a kind meant to ignore its tint would
// fail if the tint came through.
CorvelAlert alertOf(CorvelAlert::Kind kind, QColor tint = QColor(9, 9, 9))
{
    CorvelAlert alert;
    alert.kind = kind;
    alert.tint = tint;
    return alert;
}

PanelAccent::Inputs inputs()
{
    PanelAccent::Inputs in;
    in.agents = QColor(10, 0, 0);
    in.media = QColor(0, 20, 0);
    in.voice = QColor(0, 0, 30);
    return in;
}

} // namespace

TEST(PanelAccent, EachPresentationTakesTheTintOfWhatItShows)
{
    using In = PanelAccent::Inputs;
    struct Row {
        const char* name;
        Presentation presentation;
        std::function<void(In&)> set;
        QColor expected;
    };
    // Several kinds switch on one input: media takes its colour only when mediaKnown is set,
    // privacy is green with the camera and orange for the microphone alone, and focus shows the
    // focus colour in its focus phase but rests otherwise. A banner whose alert is no longer in
    // shownAlert falls back to white.
    const Row rows[] = {
        {"idle is clear", Presentation::idle(), [](In&) {}, PanelColors::clear()},
        {"command", Presentation::command(), [](In&) {}, PanelColors::white()},
        {"voice", Presentation::voice(), [](In&) {}, QColor(0, 0, 30)},
        {"sign-in", Presentation::signIn(), [](In&) {}, PanelColors::accent()},
        {"today page", Presentation::hub(CorvelPage::dashboard), [](In&) {}, PanelColors::sun()},
        {"tray page", Presentation::hub(CorvelPage::shelf), [](In&) {}, PanelColors::accent()},
        {"focus page", Presentation::hub(CorvelPage::timer), [](In&) {}, PanelColors::focus()},
        {"agents page", Presentation::hub(CorvelPage::agents), [](In&) {}, QColor(10, 0, 0)},
        {"media page without a title", Presentation::hub(CorvelPage::media), [](In&) {}, PanelColors::white()},
        {"media page playing", Presentation::hub(CorvelPage::media), [](In& in) { in.mediaKnown = true; },
         QColor(0, 20, 0)},
        {"system page", Presentation::hub(CorvelPage::system), [](In&) {}, PanelColors::teal()},
        {"agent input banner", Presentation::alert(QUuid::createUuid()),
         [](In& in) { in.shownAlert = alertOf(CorvelAlert::Kind::agentInput); }, QColor(10, 0, 0)},
        {"timer banner", Presentation::alert(QUuid::createUuid()),
         [](In& in) { in.shownAlert = alertOf(CorvelAlert::Kind::timerDone); }, PanelColors::orange()},
        {"unlock greeting", Presentation::alert(QUuid::createUuid()),
         [](In& in) { in.shownAlert = alertOf(CorvelAlert::Kind::unlock); }, PanelColors::green()},
        {"other banners keep their tint", Presentation::alert(QUuid::createUuid()),
         [](In& in) { in.shownAlert = alertOf(CorvelAlert::Kind::shield, QColor(1, 2, 3)); }, QColor(1, 2, 3)},
        {"a banner no longer queued is white", Presentation::alert(QUuid::createUuid()), [](In&) {},
         PanelColors::white()},
        {"meeting without a soon event", Presentation::compact(CompactActivity::meeting()), [](In&) {},
         PanelColors::accent()},
        {"meeting in its calendar's colour", Presentation::activity(CompactActivity::meeting()),
         [](In& in) { in.meeting = QColor(4, 5, 6); }, QColor(4, 5, 6)},
        {"focus phase", Presentation::compact(CompactActivity::focus()), [](In& in) { in.focusPhase = true; },
         PanelColors::focus()},
        {"a break rests", Presentation::compact(CompactActivity::focus()), [](In&) {}, PanelColors::rest()},
        {"camera", Presentation::compact(CompactActivity::privacy()), [](In& in) { in.cameraOn = true; },
         PanelColors::green()},
        {"microphone only", Presentation::compact(CompactActivity::privacy()), [](In&) {}, PanelColors::orange()},
        {"charging", Presentation::compact(CompactActivity::charging()), [](In&) {}, PanelColors::green()},
        {"timer", Presentation::compact(CompactActivity::timer()), [](In&) {}, PanelColors::orange()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh inputs for each row keep one row's change out of the next.
        In in = inputs();
        row.set(in);
        EXPECT_EQ(PanelAccent::of(row.presentation, in), row.expected);
    }
}
