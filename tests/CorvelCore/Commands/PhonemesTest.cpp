// espeak-ng's US English IPA turned into the recogniser's phones: words the
// dictionary knows come out as the dictionary writes them, and a symbol
// without a counterpart gives nothing rather than a guess.
#include <CorvelCore/Phonemes.h>

#include <gtest/gtest.h>

namespace {

using corvel::Phonemes::fromIpa;

TEST(Phonemes, EspeakIpaBecomesTheDictionarysPhones)
{
    struct Row {
        const char* word; // for the trace
        const char* ipa;  // espeak-ng -v en-us -q --ipa
        const char* phones;
    };
    const Row rows[] = {
        {"pemble", "pˈɛmbəl", "P EH M B AH L"},
        {"button", "bˈʌʔn̩", "B AH T AH N"},  // glottal stop, syllabic n
        {"little", "lˈɪɾəl", "L IH T AH L"}, // flap
        {"chloe", "klˈoʊi", "K L OW IY"},
        {"singing", "sˈɪŋɪŋ", "S IH NG IH NG"},
        {"measure", "mˈɛʒɚ", "M EH ZH ER"},
        {"brown", "bɹˈaʊn", "B R AW N"},
        {"boy", "bˈɔɪ", "B OY"},
        {"lazy", "lˈeɪzi", "L EY Z IY"},
        {"cheap", "tʃˈiːp", "CH IY P"},
        {"cheap, tied", "t͡ʃˈiːp", "CH IY P"},
        {"judge", "dʒˈʌdʒ", "JH AH JH"},
        {"yellow", "jˈɛloʊ", "Y EH L OW"},
        {"father", "fˈɑːðɚ", "F AA DH ER"},
        {"the", "ðə", "DH AH"},
        {"thin", "θˈɪn", "TH IH N"},
        // Names the dictionary lacks.
        {"quelby", "kwˈɛlbi", "K W EH L B IY"},
        {"xiomara", "zɪəmˈɑːɹɹə", "Z IY AH M AA R AH"}, // the doubled R said once
        {"nikolai", "nˈɪkəlˌaɪ", "N IH K AH L AY"},
        {"two words", "mˈɛɹi ˈæn", "M EH R IY AE N"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(fromIpa(row.ipa), std::optional<std::string>(row.phones));
    }
}

TEST(Phonemes, WhatCannotBeSaidInThePhoneSetGivesNothing)
{
    EXPECT_EQ(fromIpa(""), std::nullopt);
    EXPECT_EQ(fromIpa("ˈˌ ː"), std::nullopt);    // marks only
    EXPECT_EQ(fromIpa("pˈɛmbəʀ"), std::nullopt); // a uvular r
    EXPECT_EQ(fromIpa("(en)pemble"), std::nullopt);
    EXPECT_EQ(fromIpa("pˈɛmbəl\xff"), std::nullopt); // not UTF-8
}

} // namespace
