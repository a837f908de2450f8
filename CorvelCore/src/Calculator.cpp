/*
 * Evaluates a typed arithmetic expression and formats its result. evaluate turns the
 * multiplication and division signs into * and /, strips spaces and commas, and turns away text
 * that is not plainly a calculation. It then hands the text to a recursive-descent Parser whose
 * levels go from sums through products, powers and signs down to numbers and parentheses. Any
 * failure at any level yields no value. format prints whole numbers bare and others with at most
 * eight trimmed decimals.
 */
#include "CorvelCore/Calculator.h"

#include "CommandText.h"

#include <charconv>
#include <cmath>

namespace corvel::Calculator {

namespace {

constexpr std::string_view allowedCharacters = "0123456789.+-*/^%()";
constexpr std::string_view operators = "+-*/^%";

// Every cycle of the grammar passes through `power` or `unary`; counting those bounds
// the stack for input such as a thousand "(" or "-", which gets no result instead.
constexpr int maxDepth = 256;

// Recursive descent over the cleaned characters with one read position.
class Parser {
public:
    // Holds only a view, so the characters must outlive the parser; evaluate keeps its string
    // alive across parse().
    explicit Parser(std::string_view characters) : m_characters(characters) {}

    std::optional<double> parse()
    {
        const std::optional<double> value = expression();
        // Leftover input gives nothing, as in "1+2)", which stops at ')'. So does an infinite or
        // NaN result such as a power that overflows.
        if (!value || m_position != m_characters.size() || !std::isfinite(*value))
            return std::nullopt;
        return value;
    }

private:
    // Counts nesting on the shared m_depth: each power or unary call adds a level and removes it
    // on return, early failures included.
    class Nesting {
    public:
        explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool tooDeep() const { return m_depth > maxDepth; }

    private:
        int& m_depth;
    };

    bool take(char c)
    {
        if (m_position < m_characters.size() && m_characters[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    std::optional<double> expression()
    {
        std::optional<double> value = term();
        while (value) {
            if (take('+')) {
                const std::optional<double> right = term();
                value = right ? std::optional(*value + *right) : std::nullopt;
            } else if (take('-')) {
                const std::optional<double> right = term();
                value = right ? std::optional(*value - *right) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }

    std::optional<double> term()
    {
        std::optional<double> value = power();
        while (value) {
            char op = 0;
            for (const char candidate : {'*', '/', '%'}) {
                if (take(candidate)) {
                    op = candidate;
                    break;
                }
            }
            if (op == 0)
                break;
            const std::optional<double> right = power();
            // Division or modulo by zero gives nothing instead of inf or NaN, while multiplying by
            // zero is allowed.
            if (!right || (op != '*' && *right == 0))
                return std::nullopt;
            // % is fmod, which keeps the dividend's sign: -7%3 is -1.
            value = op == '*' ? *value * *right : op == '/' ? *value / *right : std::fmod(*value, *right);
        }
        return value;
    }

    // Right-associative, with the signed operand as its base: -2^2 is 4.
    std::optional<double> power()
    {
        const Nesting nesting(m_depth);
        if (nesting.tooDeep())
            return std::nullopt;
        const std::optional<double> base = unary();
        if (!base || !take('^'))
            return base;
        // Recursing for the exponent makes 2^3^2 read as 2^(3^2) = 512.
        const std::optional<double> exponent = power();
        if (!exponent)
            return std::nullopt;
        return std::pow(*base, *exponent);
    }

    std::optional<double> unary()
    {
        const Nesting nesting(m_depth);
        if (nesting.tooDeep())
            return std::nullopt;
        // Signs stack: --3 is 3 and -+3 is -3.
        if (take('-')) {
            const std::optional<double> value = unary();
            return value ? std::optional(-*value) : std::nullopt;
        }
        if (take('+'))
            return unary();
        return primary();
    }

    std::optional<double> primary()
    {
        if (take('(')) {
            const std::optional<double> value = expression();
            if (!value || !take(')'))
                return std::nullopt;
            return value;
        }
        const std::size_t start = m_position;
        // The run may be empty or hold several dots; whether it forms a number is left to
        // CommandText::readDecimal.
        while (m_position < m_characters.size() &&
               (m_characters[m_position] == '.' ||
                (m_characters[m_position] >= '0' && m_characters[m_position] <= '9')))
            ++m_position;
        return CommandText::readDecimal(m_characters.substr(start, m_position - start));
    }

    std::string_view m_characters;
    std::size_t m_position = 0;
    int m_depth = 0;
};

} // namespace

std::optional<double> evaluate(std::string_view text)
{
    using CommandText::replaceAll;
    // Runs before the character check so that '×', '÷' and a letter x pass it as * and /.
    std::string s = replaceAll(replaceAll(replaceAll(text, "\u00D7", "*"), "\u00F7", "/"), "x", "*");
    // Commas act as digit-group separators here, so "1,000+1" reads as 1000+1.
    std::erase_if(s, [](char c) { return c == ' ' || c == ','; });

    // Fewer than three characters cannot hold two operands and an operator.
    if (s.size() < 3)
        return std::nullopt;
    if (s.find_first_not_of(allowedCharacters) != std::string::npos)
        return std::nullopt;
    // A bare number, one in parentheses or one with a leading sign is no calculation.
    if (s.find_first_of(operators, 1) == std::string::npos)
        return std::nullopt;
    // Text such as "(+)" passes the checks above yet holds no digit.
    if (s.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    return Parser(s).parse();
}

std::string format(double value)
{
    // Wide enough for any double in fixed notation with eight decimals.
    char buffer[400];
    // Integral values below 1e15 print with no decimals. Other values take eight decimals that are
    // then trimmed: 2.5 prints as 2.50000000 and ends as 2.5, and 1e20 loses its whole fraction.
    const bool whole = value == std::round(value) && std::fabs(value) < 1e15;
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, whole ? 0 : 8);
    std::string text(buffer, result.ptr);
    if (!whole && text.find('.') != std::string::npos) {
        while (text.ends_with('0'))
            text.pop_back();
        if (text.ends_with('.'))
            text.pop_back();
    }
    // -0.0, and negative values that round to zero, read as plain 0.
    if (text == "-0")
        text = "0";
    return text;
}

} // namespace corvel::Calculator
