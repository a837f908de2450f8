// The voice panel's height by phase, in the view's own font: the assistant's
// demonstration states and answers of one and of many lines, against the
// heights the voice view was rendered at.
#include "UI/PanelParts/Voice/VoiceLayout.h"
#include "Modules/Voice/VoiceState.h"
#include "UI/Kit/Tokens/Typo.h"

#include <gtest/gtest.h>

namespace {

const QSizeF notch(185, 32);
constexpr double width = 408; // the voice panel's width under a 185-point notch
constexpr double H = 32;

TEST(VoiceLayout, CountsTheLinesOfAText)
{
    const QFont font = Typo::font(14, QFont::Medium);
    EXPECT_EQ(VoiceLayout::lines(QStringLiteral("Say anything"), width - 36, font), 1);
    EXPECT_GE(
        VoiceLayout::lines(QString(400, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w ")),
                           width - 36, font),
        4);
}

TEST(VoiceLayout, HeightFollowsThePhaseAndWhatItShows)
{
    struct Row {
        const char* demo;
        double height;
    };
    const Row rows[] = {
        {"listening", H + 72}, // one line heard
        {"thinking", H + 112}, // a one-line quote
        {"working", H + 138},  // two finished steps
        {"typing", H + 114},   // no finished step, typing
        {"error", H + 64},     // heard, one-line answer
        {"done", H + 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.demo);
        VoiceState voice;
        voice.loadDemo(QString::fromUtf8(row.demo));
        EXPECT_DOUBLE_EQ(VoiceLayout::height(voice, notch, width), row.height);
    }
}

TEST(VoiceLayout, AnAnswerCountsOneToFiveLines)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("done"));
    voice.finish(QString(), true); // an empty answer still takes a line
    EXPECT_DOUBLE_EQ(VoiceLayout::height(voice, notch, width), H + 64);
    QString longAnswer;
    for (int i = 0; i < 60; ++i)
        longAnswer += QStringLiteral("answer ");
    voice.finish(longAnswer, true);
    EXPECT_DOUBLE_EQ(VoiceLayout::height(voice, notch, width), H + 136); // eight lines count as five
}

} // namespace
