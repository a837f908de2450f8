// The wake-phrase matcher, its folding and distance, and the name rule, as tables.
#include "Modules/Pemble/WakeMatcher.h"

#include <gtest/gtest.h>

namespace {

TEST(WakeMatcher, FoldsWordsBySound)
{
    // These rows show the folding: it lowercases and strips accents, drops a k before n, and turns
    // x into ks, ph into f and z into s. Ck, qu and a c before another c become k forms, while a c
    // before e or i becomes s. Doubled letters collapse, and digits and punctuation vanish, so
    // R2-D2 gives "rd".
    const std::pair<const char*, const char*> rows[] = {
        {"Knox", "noks"},     {"Cecil", "sesil"}, {"Zack", "sak"},      {"Quinn", "kwin"},
        {"Phoebe", "foebe"},  {"Bella", "bela"},  {"Éloïse", "eloise"}, {"Soccer", "sokser"},
        {"Pemble", "pemble"}, {"R2-D2", "rd"},
    };
    for (const auto& [word, folded] : rows)
        EXPECT_EQ(WakeMatcher::normalize(QString::fromUtf8(word)), QString::fromUtf8(folded)) << word;
}

TEST(WakeMatcher, MeasuresEditDistance)
{
    // Going from empty to "abc" costs three insertions. The distance has no transposition step, so
    // swapping "le" to "el" costs two substitutions.
    EXPECT_EQ(WakeMatcher::editDistance(QStringLiteral(""), QStringLiteral("abc")), 3);
    EXPECT_EQ(WakeMatcher::editDistance(QStringLiteral("pemble"), QStringLiteral("pembel")),
              2); // a swap costs 2
    EXPECT_EQ(WakeMatcher::editDistance(QStringLiteral("focusmode"), QStringLiteral("focusmod")), 1);
    // Tokens are lowercase runs of letters. Punctuation and the apostrophe split them, so "what's"
    // gives "what" and "s".
    EXPECT_EQ(WakeMatcher::tokens(QStringLiteral("Hey Pemble, what's up?")),
              (QStringList{QStringLiteral("hey"), QStringLiteral("pemble"), QStringLiteral("what"),
                           QStringLiteral("s"), QStringLiteral("up")}));
}

TEST(WakeMatcher, FindsTheLastWakePhraseAndTheCommandAfterIt)
{
    struct Row {
        const char* transcript;
        WakeConfig config;
        std::optional<WakeMatch> expected;
    };
    const WakeConfig normal;
    WakeConfig strict;
    strict.sensitivity = WakeSensitivity::strict;
    WakeConfig noOkay;
    noOkay.acceptOkay = false;
    WakeConfig bare;
    bare.bareName = true;
    // Builds an expected match from the command and the phrase as heard.
    auto m = [](const char* command, const char* heard) {
        return std::optional<WakeMatch>(WakeMatch{QString::fromUtf8(command), QString::fromUtf8(heard)});
    };
    // The command is the text after the last wake phrase, as lowercase words joined by spaces.
    // Heard is the phrase as spoken. A name split over two words is joined. "hey pembles" has one
    // stray letter, which normal sensitivity allows for a seven-letter name. A greeting other than
    // hey or ok passes only under normal sensitivity, and only with the exact name.
    const Row rows[] = {
        {"Hey Pemble, open Safari", normal, m("open safari", "hey pemble")},
        {"hey pem ble what's the time", normal, m("what s the time", "hey pem ble")},
        {"heypemble stop", normal, m("stop", "heypemble")},
        {"hipemble stop", normal, std::nullopt}, // "hi" is no glued prefix
        {"ok pemble play music", normal, m("play music", "ok pemble")},
        {"ok pemble play music", noOkay, std::nullopt},
        {"a pemble hi", normal, m("hi", "a pemble")},
        {"a pemble hi", strict, std::nullopt},
        {"a pembel hi", normal, std::nullopt}, // a loose greeting needs the exact name
        {"pemble lights", bare, m("lights", "pemble")},
        {"pemble lights", normal, std::nullopt},
        {"lights pemble", bare, std::nullopt},
        {"hey pembel", normal, std::nullopt}, // a swapped pair costs 2
        {"hey bemble", normal, std::nullopt}, // first letters differ
        {"hey pemble hey pemble stop", normal, m("stop", "hey pemble")},
        {"hey pemble", normal, m("", "hey pemble")},
        {"hey pembles", normal, m("", "hey pembles")},
        {"", normal, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transcript);
        const auto found = WakeMatcher::match(QString::fromUtf8(row.transcript), row.config);
        ASSERT_EQ(found.has_value(), row.expected.has_value());
        if (found) {
            EXPECT_EQ(found->command, row.expected->command);
            EXPECT_EQ(found->heard, row.expected->heard);
        }
    }
}

TEST(WakeMatcher, AllowsMoreStrayLettersForLongerNamesWhenForgiving)
{
    struct Row {
        WakeSensitivity sensitivity;
        int letters;
        int allowed;
    };
    // Per these rows, strict allows no stray letter at any length. Normal allows one from five
    // letters on. Forgiving allows one from four letters and two from seven.
    const Row rows[] = {
        {WakeSensitivity::strict, 10, 0},   {WakeSensitivity::normal, 4, 0},
        {WakeSensitivity::normal, 5, 1},    {WakeSensitivity::forgiving, 3, 0},
        {WakeSensitivity::forgiving, 4, 1}, {WakeSensitivity::forgiving, 6, 1},
        {WakeSensitivity::forgiving, 7, 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WakeMatcher::allowedDistance(row.sensitivity, row.letters), row.allowed) << row.letters;
}

TEST(AssistantName, AcceptsShortLetterNamesThatAreNoCommandWords)
{
    using P = AssistantName::Problem;
    struct Row {
        const char* text;
        std::variant<QString, P> expected;
    };
    // Names are trimmed and their first letter is capitalized, with the rest kept as typed, so
    // "mAX" gives "MAX". Command words such as ok and stop are refused. One letter is too short
    // and seventeen too long.
    const Row rows[] = {
        {"  wren  ", QStringLiteral("Wren")},
        {"mAX", QStringLiteral("MAX")},
        {"ok", P::reservedWord},
        {"Stop", P::reservedWord},
        {"R2D2", P::notLetters},
        {"abcdefghijklmnopq1", P::notLetters}, // letters are checked before the length
        {"x", P::tooShort},
        {"", P::tooShort},
        {"abcdefghijklmnopq", P::tooLong},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AssistantName::validate(QString::fromUtf8(row.text)), row.expected) << row.text;
}

} // namespace
