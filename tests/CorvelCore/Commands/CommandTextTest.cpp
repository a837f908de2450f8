/*
 * Checks CommandText::replaceAll and CommandText::contains, both for their results on small tables
 * and for how much work they do on large inputs. CountingTraits sends a string view's character
 * primitives through the global counter stringWork. The linear-growth test resets that counter,
 * runs the traits-templated replaceAll over counting views, and bounds the total by a multiple of
 * the text length. The contains tests compare against std::string::find, and they count calls of
 * an equality predicate passed to contains.
 */
#include "CommandText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using namespace corvel;

namespace {

// Every character the string primitives touch, so that a test can bound how much
// work a string algorithm does without timing it.
std::size_t stringWork = 0;

// Redeclares the static members of std::char_traits<char> that touch characters, so a view typed
// with these traits reaches them instead of the base versions. Members not redeclared here, such
// as eq and lt, come from the base and add nothing to the count.
struct CountingTraits : std::char_traits<char> {
    using Base = std::char_traits<char>;

    static void assign(char& to, const char& from)
    {
        ++stringWork;
        to = from;
    }
    // Filling, copying and moving add the full count before delegating, so n bytes cost n however
    // the base does the work.
    static char* assign(char* to, std::size_t count, char c)
    {
        stringWork += count;
        return Base::assign(to, count, c);
    }
    static char* copy(char* to, const char* from, std::size_t count)
    {
        stringWork += count;
        return Base::copy(to, from, count);
    }
    static char* move(char* to, const char* from, std::size_t count)
    {
        stringWork += count;
        return Base::move(to, from, count);
    }
    // Walks the ranges itself instead of delegating, so only characters examined up to the first
    // difference are counted. Comparing "abc" with "abd" adds 3, and "xbc" with "abc" adds 1.
    static int compare(const char* a, const char* b, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            ++stringWork;
            if (!Base::eq(a[i], b[i]))
                return Base::lt(a[i], b[i]) ? -1 : 1;
        }
        return 0;
    }
    // Counts each position scanned, the matching one included, so finding 'c' in "abc" adds 3. A
    // miss adds count and returns nullptr, which a view's find treats as no match.
    static const char* find(const char* text, std::size_t count, const char& c)
    {
        for (std::size_t i = 0; i < count; ++i) {
            ++stringWork;
            if (Base::eq(text[i], c))
                return text + i;
        }
        return nullptr;
    }
    static std::size_t length(const char* text)
    {
        const std::size_t count = Base::length(text);
        stringWork += count;
        return count;
    }
};

// repeated("ab", 3) is "ababab", and times 0 gives an empty string.
std::string repeated(std::string_view unit, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

// The rows pin down a left-to-right scan that resumes after each replaced match. In "aaa" the
// first two letters match "aa" and the lone third one stays, giving "ba". In "axb" the inserted
// "xx" is not scanned again, so the result does not grow. An empty pattern returns the text
// unchanged.
TEST(CommandText, ReplaceAll)
{
    struct Case {
        const char* name;
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    const Case cases[] = {
        {"nothing to replace", "2+3", "x", "*", "2+3"},
        {"every occurrence", "2x3x4", "x", "*", "2*3*4"},
        {"adjacent occurrences", "xxx", "x", "*", "***"},
        {"at both ends", "x1x", "x", "*", "*1*"},
        {"several bytes by one", "3\u00D74\u00D75", "\u00D7", "*", "3*4*5"},
        {"removal", "music page tab page", " page", "", "music tab"},
        {"a join is not searched again", "aab", "ab", "", "a"},
        {"a replacement is not searched again", "axb", "x", "xx", "axxb"},
        {"no overlap, left first", "aaa", "aa", "b", "ba"},
        {"longer than the text", "a", "abc", "", "a"},
        {"empty text", "", "x", "*", ""},
        {"empty pattern changes nothing", "abc", "", "-", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandText::replaceAll(c.text, c.from, c.to), c.result);
    }
}

// The calculator and the voice parser replace throughout whatever text they are
// given, which may be a whole pasted document.
TEST(CommandText, ReplaceAllWorkGrowsLinearly)
{
    struct Case {
        const char* name;
        std::string text;
        const char* from;
        const char* to;
    };
    // The removal row is "music" plus 10000 copies of " page", 50005 bytes, all but five of which
    // are removed.
    const Case cases[] = {
        {"multiplication signs", "1" + repeated("\u00D71", 10000), "\u00D7", "*"},
        {"words taken out", "music" + repeated(" page", 10000), " page", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        using View = std::basic_string_view<char, CountingTraits>;
        const View text(c.text.data(), c.text.size());
        const View from(c.from, std::char_traits<char>::length(c.from));
        const View to(c.to, std::char_traits<char>::length(c.to));
        // Reset after the views are built so only replaceAll's work is measured; the counter is
        // global and carries over between rows.
        stringWork = 0;
        // For the removal row the budget is 8 × 50005 = 400040 touches, far below the roughly 2.5
        // × 10^8 byte moves of shifting the remaining text at each of 10000 matches.
        const auto result = CommandText::replaceAll<CountingTraits>(text, from, to);
        // Each byte is looked at and copied a few times; editing in place would move
        // the rest of the text at every match.
        EXPECT_LE(stringWork, 8 * c.text.size());
        // The counting instantiation must give the same text as the plain overload.
        EXPECT_EQ(std::string(result.data(), result.size()), CommandText::replaceAll(c.text, c.from, c.to));
    }
}

// This makes 511 texts and 31 wanted runs, 15841 pairs. The empty run is among them, and find
// reports it at position 0, so contains must return true for it.
TEST(CommandText, ContainsAgreesWithAPlainSearch)
{
    // Every text up to eight letters and every wanted run up to four over "a" and "b": the
    // partial matches that fall back and restart are all among them.
    const auto all = [](std::size_t maxLength) {
        std::vector<std::string> out{""};
        // Indexes rather than using a range loop because push_back grows the vector during the
        // loop; strings come out in order of length.
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].size() < maxLength) {
                out.push_back(out[i] + 'a');
                out.push_back(out[i] + 'b');
            }
        }
        return out;
    };
    const std::vector<std::string> texts = all(8);
    const std::vector<std::string> wantedTexts = all(4);
    for (const std::string& text : texts) {
        for (const std::string& wanted : wantedTexts) {
            const bool expected = text.find(wanted) != std::string::npos;
            // ASSERT ends the test at the first disagreeing pair rather than reporting thousands.
            ASSERT_EQ(CommandText::contains(text, wanted), expected)
                << '"' << wanted << "\" in \"" << text << '"';
        }
    }
}

// Fuzzy scoring looks for the typed name inside every candidate on each keystroke.
TEST(CommandText, ContainsComparesEachElementABoundedNumberOfTimes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string wanted;
        bool found;
    };
    // Repeated letters with a run that fails only at its end are the worst case for restarting at
    // every position: about 3000 starts times 1000 elements, some three million calls, against a
    // bound here of 2 × (4000 + 1001) = 10002.
    const Case cases[] = {
        {"one letter, the wanted run differs at its end", std::string(4000, 'a'),
         std::string(1000, 'a') + "b", false},
        {"found at the very end", std::string(4000, 'a') + "b", std::string(1000, 'a') + "b", true},
        {"a repeating pair", repeated("ab", 2000), repeated("ab", 500) + "c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t comparisons = 0;
        // Counts every element comparison contains makes through the predicate; the counter starts
        // fresh for each row.
        const auto equal = [&](char a, char b) {
            ++comparisons;
            return a == b;
        };
        EXPECT_EQ(CommandText::contains(c.text, c.wanted, equal), c.found);
        EXPECT_LE(comparisons, 2 * (c.text.size() + c.wanted.size()));
    }
}
