#pragma once

#include <optional>
#include <string>
#include <string_view>

// Arithmetic on a typed or spoken expression: + - * / % ^ and parentheses, with
// "×", "÷" and a lower-case "x" for multiplication and division, spaces and
// thousands commas ignored. Pure and callable from any thread.
namespace corvel::Calculator {

// The finite value of the expression, or nothing: a bare number, unknown characters,
// a division by zero, a non-finite result or nesting too deep all give nothing.
std::optional<double> evaluate(std::string_view text);

// Whole values without a decimal point ("14"), others with up to eight decimals and
// no trailing zeros ("0.33333333"); never "-0".
std::string format(double value);

} // namespace corvel::Calculator
