/*
 * Tests Calculator::evaluate, which turns arithmetic text into a number or nullopt, and
 * Calculator::format, which turns a number back into short text. Evaluation gives a value only
 * when the text holds at least one operation. It returns nullopt for division or remainder by
 * zero, results that are not finite, leftover characters, and input nested far deeper than
 * ordinary use.
 */
#include <CorvelCore/Calculator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace corvel;

TEST(Calculator, Evaluate)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> value;
    };
    // The cases show the grammar rules. '^' groups to the right and binds tighter than '*'. A
    // leading sign belongs to the base, so -2^2 is 4. '%' keeps the dividend's sign, like fmod.
    // Commas are dropped, and lower-case 'x', '×' and '÷' act as operators. Spaces are allowed,
    // but a tab, exponent notation and a lone number are not.
    const Case cases[] = {
        {"precedence", "2+3*4", 14},
        {"parentheses", "(1+2)*3", 9},
        {"left-associative minus", "10-4-3", 3},
        {"left-associative division", "64/4/2", 8},
        {"right-associative power", "2^3^2", 512},
        {"power binds tighter than product", "2*(3+4)^2", 98},
        {"sign belongs to the base", "-2^2", 4},
        {"negative exponent", "2^-1", 0.5},
        {"repeated signs", "2++3", 5},
        {"minus minus", "2--3", 5},
        {"signed operand", "2*-3", -6},
        {"remainder", "7.5%2", 1.5},
        {"remainder keeps the dividend's sign", "-7%3", -1},
        {"lower-case x", "3x4", 12},
        {"times sign", "3 \u00D7 4", 12},
        {"division sign", "8 \u00F7 2", 4},
        {"thousands commas", "1,000+1", 1001},
        {"bare fractions", ".5+.5", 1},
        {"division by zero", "7/0", std::nullopt},
        {"remainder by zero", "5%0", std::nullopt},
        {"division by a zero expression", "1/(2-2)", std::nullopt},
        {"open parenthesis", "(2+3", std::nullopt},
        {"characters left over", "2(3)", std::nullopt},
        {"bare number", "123", std::nullopt},
        {"number in parentheses", "(5)", std::nullopt},
        {"too short", "-5", std::nullopt},
        {"not finite", "10^400", std::nullopt},
        {"not a number", "(-8)^(1/3)", std::nullopt},
        {"upper-case X", "3X4", std::nullopt},
        {"two points in a number", "1.2.3+1", std::nullopt},
        {"lone point", ".+1", std::nullopt},
        {"trailing operator", "2+", std::nullopt},
        {"no digit", "+-+", std::nullopt},
        {"exponent notation", "1e5+1", std::nullopt},
        {"tab", "2\t+3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calculator::evaluate(c.text), c.value) << c.name << ": " << c.text;

    // The square root of 2 is not exact in binary, so this compares within a tolerance instead.
    EXPECT_NEAR(*Calculator::evaluate("2^0.5"), std::sqrt(2.0), 1e-12);
}

TEST(Calculator, DeepNestingGivesNoResult)
{
    const auto nested = [](int depth) { return std::string(depth, '(') + "1+1" + std::string(depth, ')'); };
    EXPECT_EQ(Calculator::evaluate(nested(40)), 2) << "ordinary nesting still works";
    // Each of these inputs nests or chains far past the 40 levels shown to work. The power tower
    // nests 50,000 levels to the right, and a run of unclosed parentheses has no closing side at
    // all. Each must give no result.
    EXPECT_EQ(Calculator::evaluate(nested(100000)), std::nullopt);
    EXPECT_EQ(Calculator::evaluate("1" + std::string(100000, '-') + "1"), std::nullopt);
    std::string tower = "2";
    for (int i = 0; i < 50000; ++i)
        tower += "^1";
    EXPECT_EQ(Calculator::evaluate(tower), std::nullopt);
    EXPECT_EQ(Calculator::evaluate(std::string(100000, '(')), std::nullopt);
}

TEST(Calculator, Format)
{
    struct Case {
        double value;
        const char* text;
    };
    // Values are rounded to 8 decimal places and trailing zeros are dropped. 1/3 gives 0.33333333
    // and 2/3 rounds up to 0.66666667. 0.1+0.2 hides its binary error as 0.3. ±1e-9 and -0.0 all
    // become an unsigned 0. Large values print every digit instead of an exponent.
    const Case cases[] = {
        {14, "14"},
        {-3, "-3"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.33333333"},
        {2.0 / 3, "0.66666667"},
        {0.1 + 0.2, "0.3"},
        {123456.789, "123456.789"},
        {0.000000001, "0"},
        {-0.000000001, "0"},
        {-0.0, "0"},
        {1e15, "1000000000000000"},
        {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calculator::format(c.value), c.text) << c.value;
}
