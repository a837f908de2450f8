/*
 * Pins the kit's design tokens: the exact palette values and the ink-or-white contrast rule, the
 * type scale and its font families, the motion speed factor and the spring, fade and
 * content-transition curves it scales, the conversion of springs into Qt easings and
 * SpringAnimation parameters, and the elapsed-time clock text. Most tests are tables checked row
 * by row under SCOPED_TRACE, so a failure names its row. The panel's text measurement is also
 * checked against the fonts Typo builds. That check stops early, after its font-equality checks,
 * when Inter is not the family the system resolves.
 */
#include "Base/MotionFactor.h"
#include "UI/Kit/Tokens/ElapsedText.h"
#include "UI/Kit/Tokens/MotionCurve.h"
#include "UI/Kit/Tokens/MotionRules.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Kit/Tokens/Typo.h"
#include "Panel/PanelText.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MotionRules::Ease;
using MotionRules::Token;

TEST(Palette, FixedColoursAreExactSrgb)
{
    struct Row {
        const char* name;
        QColor colour;
        int r, g, b;
    };
    // Several names share the same values: teal and rest, green and accent, orange and sun, red
    // and coral.
    const Row rows[] = {
        {"accent", Palette::accent(), 46, 194, 126}, {"lime", Palette::lime(), 185, 240, 79},
        {"sun", Palette::sun(), 255, 146, 48},       {"coral", Palette::coral(), 255, 66, 69},
        {"ink", Palette::ink(), 12, 23, 16},         {"moss", Palette::moss(), 157, 179, 164},
        {"focus", Palette::focus(), 48, 209, 88},    {"rest", Palette::rest(), 0, 218, 195},
        {"teal", Palette::teal(), 0, 218, 195},      {"plum", Palette::plum(), 191, 90, 242},
        {"pink", Palette::pink(), 255, 55, 95},      {"yellow", Palette::yellow(), 255, 214, 0},
        {"green", Palette::green(), 46, 194, 126},   {"orange", Palette::orange(), 255, 146, 48},
        {"red", Palette::red(), 255, 66, 69},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.colour, QColor(row.r, row.g, row.b));
        EXPECT_EQ(row.colour.alpha(), 255);
    }
    // fill3 is the only translucent entry: white at 0.115 alpha.
    EXPECT_EQ(Palette::fill3(), QColor::fromRgbF(1, 1, 1, 0.115f));
}

TEST(Palette, OnGivesInkOnLightFillsAndWhiteElsewhere)
{
    struct Row {
        const char* name;
        QColor fill;
        bool ink;
    };
    // on() gives ink on the light fills and white on the dark or translucent ones. QColor equality
    // also compares the colour model, so the HSV row checks that on() judges the colour itself and
    // not its model.
    const Row rows[] = {
        {"teal", Palette::teal(), true},
        {"green equals accent", Palette::green(), true},
        {"yellow", Palette::yellow(), true},
        {"orange equals sun", Palette::orange(), true},
        {"lime", Palette::lime(), true},
        {"focus", Palette::focus(), true},
        {"rest", Palette::rest(), true},
        {"coral", Palette::coral(), false},
        {"plum", Palette::plum(), false},
        {"gray", Palette::gray(), false},
        {"ink", Palette::ink(), false},
        {"fill3", Palette::fill3(), false},
        // A colour that came back from a view in another colour model still matches.
        {"accent as HSV", Palette::accent().toHsv(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Palette::on(row.fill), row.ink ? Palette::ink() : QColor(Qt::white));
    }
}

TEST(Typo, ScaleMatchesTheTable)
{
    struct Row {
        Typo::Style style;
        double size;
        QFont::Weight weight;
        bool rounded;
    };
    const Row rows[] = {
        {Typo::Style::title, 15, QFont::DemiBold, false},
        {Typo::Style::row, 13, QFont::DemiBold, false},
        {Typo::Style::body, 13, QFont::Medium, false},
        {Typo::Style::small, 12, QFont::Medium, false},
        {Typo::Style::footnote, 11, QFont::DemiBold, false},
        {Typo::Style::titleLarge, 17, QFont::DemiBold, false},
        {Typo::Style::time, 17, QFont::Bold, true},
        {Typo::Style::data, 13, QFont::DemiBold, true},
        {Typo::Style::dataLarge, 15, QFont::DemiBold, true},
        {Typo::Style::caption, 11, QFont::DemiBold, true},
    };
    for (const Row& row : rows) {
        // The spec table and the built QFont must agree on weight. QFontInfo checks the resolved
        // pixel size to within half a pixel.
        const Typo::Spec& spec = Typo::spec(row.style);
        SCOPED_TRACE(std::string(spec.name));
        EXPECT_EQ(spec.size, row.size);
        EXPECT_EQ(spec.weight, row.weight);
        EXPECT_EQ(spec.rounded, row.rounded);
        const QFont font = Typo::font(row.style);
        EXPECT_EQ(font.weight(), row.weight);
        // Sizes are in device-independent pixels.
        EXPECT_NEAR(QFontInfo(font).pixelSize(), row.size, 0.51);
        // Rounded styles use the rounded family list and all other styles use the system list.
        EXPECT_EQ(font.families(), row.rounded ? Typo::roundedFamilies() : Typo::systemFamilies());
    }
}

TEST(Typo, RoundedDesignHasDigitsOfEqualWidth)
{
    for (Typo::Style style :
         {Typo::Style::time, Typo::Style::data, Typo::Style::dataLarge, Typo::Style::caption}) {
        const QFontMetricsF metrics(Typo::font(style));
        // In each rounded style, "1111" and "8888" must have the same advance to within 0.01, so
        // every digit has the same width.
        const double one = metrics.horizontalAdvance(QStringLiteral("1111"));
        const double eight = metrics.horizontalAdvance(QStringLiteral("8888"));
        EXPECT_NEAR(one, eight, 0.01) << Typo::spec(style).name;
    }
}

TEST(Typo, LayoutRulesMeasureInTheFontsTheViewsDraw)
{
    // Regression: the panel's rules measured in the desktop's font while the
    // views drew in Inter, so wings came out too wide and a one-line subtitle
    // was given two lines.
    EXPECT_EQ(PanelText::font(12.5, QFont::DemiBold), Typo::make(12.5, 600));
    EXPECT_EQ(PanelText::font(13, QFont::Medium), Typo::font(Typo::Style::body));
    for (const QString& name : {QStringLiteral("Terminal"), QStringLiteral("Visual Studio Code"),
                                QStringLiteral("Wireshark Network Analyzer")}) {
        SCOPED_TRACE(name.toStdString());
        // PanelText::width rounds the advance up to a whole unit with ceil, measured in the same
        // font that Typo::make builds.
        EXPECT_EQ(PanelText::width(name, 12.5, QFont::DemiBold),
                  std::ceil(QFontMetricsF(Typo::make(12.5, 600)).horizontalAdvance(name)));
    }
    // The equality checks above have already run. Only the check on the resolved family needs
    // Inter to be installed.
    if (QFontInfo(Typo::font(Typo::Style::body)).family() != QLatin1String("Inter"))
        GTEST_SKIP() << "Inter (fonts-inter) is not installed";
    EXPECT_EQ(QFontInfo(PanelText::font(13, QFont::Medium)).family(), QStringLiteral("Inter"));
}

TEST(MotionRules, SpeedSettingIsClampedAndZeroMeansOne)
{
    struct Row {
        const char* name;
        std::optional<double> stored;
        double speed;
        double snappyResponse;
    };
    // The speed factor is clamped to 0.6–1.6, and unset, zero or NaN gives 1. The snappy response
    // is 0.24×factor: 0.3 clamps to 0.6 and gives 0.144, while 2.0 clamps to 1.6 and gives 0.384.
    const Row rows[] = {
        {"unset", std::nullopt, 1, 0.24}, {"zero", 0.0, 1, 0.24},           {"below range", 0.3, 0.6, 0.144},
        {"inside", 1.2, 1.2, 0.288},      {"above range", 2.0, 1.6, 0.384}, {"not finite", NAN, 1, 0.24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double f = MotionFactor::speed(row.stored);
        EXPECT_DOUBLE_EQ(f, row.speed);
        EXPECT_NEAR(MotionRules::curve(Token::snappy, f, false).spring.response, row.snappyResponse, 1e-12);
    }
}

TEST(MotionRules, TokensScaleWithTheFactorAndTurnIntoFadesWhenReduced)
{
    struct Row {
        Token token;
        double response, fraction, blend, reducedSeconds;
    };
    const Row rows[] = {
        {Token::snappy, 0.24, 0.9, 0, 0.15},  {Token::open, 0.36, 0.86, 0, 0.2},
        {Token::morph, 0.34, 0.88, 0, 0.2},   {Token::collapse, 0.28, 1.0, 0, 0.2},
        {Token::peek, 0.15, 0.9, 0.25, 0.12}, {Token::split, 0.42, 0.72, 0, 0.2},
    };
    // The factor 3.0 lies outside MotionFactor's clamp range, and curve() still scales by it
    // directly, so open's response becomes 1.08 and its reduced fade 0.6 s. The damping fraction
    // and blend never scale, and peek alone has a nonzero blend.
    for (const double f : {1.0, 0.6, 3.0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(MotionRules::name(row.token)) + " at " + std::to_string(f));
            const auto spring = MotionRules::curve(row.token, f, false);
            EXPECT_EQ(spring.ease, Ease::spring);
            EXPECT_NEAR(spring.spring.response, row.response * f, 1e-12);
            EXPECT_EQ(spring.spring.dampingFraction, row.fraction);
            EXPECT_EQ(spring.spring.blend, row.blend);
            const auto fade = MotionRules::curve(row.token, f, true);
            EXPECT_EQ(fade.ease, Ease::easeInOut);
            EXPECT_NEAR(fade.seconds, row.reducedSeconds * f, 1e-12);
        }
    }
    for (const bool reduced : {false, true}) {
        // Press keeps the same 0.25/0.75 spring whatever the factor and even under reduced motion.
        const auto press = MotionRules::curve(Token::press, 2.5, reduced);
        EXPECT_EQ(press.ease, Ease::spring);
        EXPECT_EQ(press.spring, (MotionRules::Spring{0.25, 0.75, 0}));
    }
    // A tab's selection and hover keep their pace at any speed.
    for (const double f : {0.6, 2.5}) {
        // Selection and hover ignore the factor: selection is a 0.2 s ease-in-out fade, or 0.12 s
        // when reduced, and reduced hover is a 0.12 s ease-out.
        EXPECT_EQ(MotionRules::curve(Token::selection, f, false), (MotionRules::Curve{Ease::easeInOut, {}, 0.2, 0}));
        EXPECT_EQ(MotionRules::curve(Token::selection, f, true), (MotionRules::Curve{Ease::easeInOut, {}, 0.12, 0}));
        EXPECT_EQ(MotionRules::curve(Token::hover, f, true), (MotionRules::Curve{Ease::easeOut, {}, 0.12, 0}));
    }
}

TEST(MotionRules, ContentTransitions)
{
    // Content enters on a spring after a delay, growing from 0.94 scale and zero opacity. It
    // leaves with a 0.24 s ease-out down to 0.96 scale.
    const auto normal = MotionRules::content(2, false);
    EXPECT_EQ(normal.insert.ease, Ease::spring);
    EXPECT_NEAR(normal.insert.spring.response, 0.6, 1e-12);
    EXPECT_EQ(normal.insert.spring.dampingFraction, 0.92);
    EXPECT_NEAR(normal.insert.delay, 0.08, 1e-12);
    EXPECT_EQ(normal.fromScale, 0.94);
    EXPECT_EQ(normal.fromOpacity, 0);
    EXPECT_EQ(normal.remove.ease, Ease::easeOut);
    EXPECT_NEAR(normal.remove.seconds, 0.24, 1e-12);
    EXPECT_EQ(normal.toScale, 0.96);
    EXPECT_EQ(normal.toOpacity, 0);

    // exit() shows new content at once at full size and opacity, and removes old content the same
    // way content() does.
    const auto exit = MotionRules::exit(2, false);
    EXPECT_EQ(exit.insert.ease, Ease::none);
    EXPECT_EQ(exit.insert.seconds, 0);
    EXPECT_EQ(exit.fromScale, 1);
    EXPECT_EQ(exit.fromOpacity, 1);
    EXPECT_EQ(exit.remove, normal.remove);

    // Under reduced motion, both directions become the same 0.4 s ease-in-out fade with no
    // scaling.
    for (const auto& reduced : {MotionRules::content(2, true), MotionRules::exit(2, true)}) {
        EXPECT_EQ(reduced.insert.ease, Ease::easeInOut);
        EXPECT_NEAR(reduced.insert.seconds, 0.4, 1e-12);
        EXPECT_EQ(reduced.remove, reduced.insert);
        EXPECT_EQ(reduced.fromScale, 1);
        EXPECT_EQ(reduced.toScale, 1);
        EXPECT_EQ(reduced.fromOpacity, 0);
        EXPECT_EQ(reduced.toOpacity, 0);
    }
}

TEST(MotionRules, SpringBecomesAnEasingThatFollowsThePhysics)
{
    for (const MotionRules::Spring spring :
         {MotionRules::Spring{0.24, 0.9, 0}, MotionRules::Spring{0.42, 0.72, 0},
          MotionRules::Spring{0.28, 1.0, 0}}) {
        SCOPED_TRACE(spring.response);
        // settleSeconds() is the time by which the spring's value is within 0.0011 of 1, and it is
        // more than half the response.
        const double settle = MotionRules::settleSeconds(spring);
        EXPECT_GT(settle, spring.response * 0.5);
        EXPECT_LT(std::abs(MotionRules::springValue(spring, settle) - 1), 0.0011);

        // The custom easing maps progress u to the spring's value at u×settle, and the duration is
        // settle in milliseconds, rounded. At progress 1 the value is exactly 1, so the animation
        // ends on its target even though the spring itself is only within 0.0011 of it.
        const MotionCurve curve = MotionCurve::from({Ease::spring, spring, settle, 0});
        EXPECT_TRUE(curve.isSpring);
        EXPECT_EQ(curve.duration, std::lround(settle * 1000));
        EXPECT_EQ(curve.easing.type(), QEasingCurve::Custom);
        for (double u = 0; u < 1.0; u += 0.05)
            EXPECT_NEAR(curve.easing.valueForProgress(u), MotionRules::springValue(spring, u * settle), 1e-9)
                << u;
        EXPECT_DOUBLE_EQ(curve.easing.valueForProgress(1), 1);
    }
    // An underdamped spring overshoots its target; a critically damped one does not.
    const MotionRules::Spring split{0.42, 0.72, 0};
    // With a damping fraction of 0.72, the value passes 1 by 0.25 s. With 1.0, it stays at or
    // below 1 at every 0.01 s step across the first second.
    EXPECT_GT(MotionRules::springValue(split, 0.25), 1.0);
    const MotionRules::Spring collapse{0.28, 1.0, 0};
    for (double t = 0; t < 1; t += 0.01)
        EXPECT_LE(MotionRules::springValue(collapse, t), 1.0);
}

TEST(MotionRules, SpringForQtSpringAnimation)
{
    const MotionRules::Spring snappy{0.24, 0.9, 0};
    // w = 2π/0.24 ≈ 26.18, so the stiffness is w² ≈ 685.4 and the damping is 2×0.9×w ≈ 47.12. The
    // Qt values multiply each by 0.016, giving about 10.97 and 0.754.
    const double w = 2 * M_PI / 0.24;
    EXPECT_NEAR(MotionRules::stiffness(snappy), w * w, 1e-9);
    EXPECT_NEAR(MotionRules::dampingCoefficient(snappy), 2 * 0.9 * w, 1e-9);
    EXPECT_NEAR(MotionRules::qtSpring(snappy), w * w * 0.016, 1e-9);
    EXPECT_NEAR(MotionRules::qtDamping(snappy), 2 * 0.9 * w * 0.016, 1e-9);
    // Short, stiff springs reach SpringAnimation's damping limit.
    EXPECT_EQ(MotionRules::qtDamping({0.05, 0.9, 0}), 1.0);
}

TEST(ElapsedText, ClockText)
{
    struct Row {
        double seconds;
        const char* text;
    };
    // Below an hour the form is m:ss, and from 3600 it is h:mm:ss. Fractions are dropped (59.9
    // gives "0:59"), hours never roll into days (90061 s gives "25:01:01"), and negative, NaN or
    // infinite input gives "0:00".
    const Row rows[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {25 * 3600 + 61, "25:01:01"},
        {-5, "0:00"},
        {NAN, "0:00"},
        {INFINITY, "0:00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(elapsedText(row.seconds), QString::fromLatin1(row.text)) << row.seconds;
}

} // namespace
