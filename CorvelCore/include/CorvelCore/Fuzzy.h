#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How well a typed or spoken name matches a candidate name, ignoring case.
namespace corvel::Fuzzy {

// 1000 for an exact match; otherwise a tier (800 prefix, 600 word prefix, 500 initials,
// 400 substring, 200 in-order characters) less the candidate's length in characters,
// so it may be negative. 0 for an empty query, nothing when the query does not match.
std::optional<int> score(std::string_view query, std::string_view candidate);

// A text read once for many scores (lower-cased and split into characters),
// so a list of candidates scored on every keystroke is not read again each
// time. Empty until made; cheap to copy.
class Prepared {
public:
    Prepared();
    ~Prepared();
    Prepared(const Prepared&);
    Prepared& operator=(const Prepared&);
    Prepared(Prepared&&) noexcept;
    Prepared& operator=(Prepared&&) noexcept;

private:
    friend Prepared prepareQuery(std::string_view);
    friend Prepared prepareCandidate(std::string_view);
    friend std::optional<int> score(const Prepared&, const Prepared&);
    static Prepared fromLowered(std::string_view lowered);

    // A short text whose every byte is one character is kept inline, so a
    // long list of names prepared one after the other is one run of memory;
    // any other in a block its copies share.
    static constexpr std::size_t inlineCapacity = 31;
    static constexpr std::uint8_t notInline = 0xFF;
    std::shared_ptr<const std::uint32_t[]> m_block;
    std::uint8_t m_inlineSize = notInline;
    char m_inline[inlineCapacity] = {};
};

// The typed text (trimmed of spaces and tabs) and a candidate name.
Prepared prepareQuery(std::string_view query);
Prepared prepareCandidate(std::string_view candidate);
// The same score as above, from prepared texts.
std::optional<int> score(const Prepared& query, const Prepared& candidate);

} // namespace corvel::Fuzzy
