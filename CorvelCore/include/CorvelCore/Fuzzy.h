#pragma once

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

// A text read once for many scores (lower-cased, split into characters and
// words), so a list of candidates scored on every keystroke is not read again
// each time. Empty until made; cheap to copy.
class Prepared {
public:
    Prepared();
    ~Prepared();
    Prepared(const Prepared&);
    Prepared& operator=(const Prepared&);

    struct Data;

private:
    friend Prepared prepareQuery(std::string_view);
    friend Prepared prepareCandidate(std::string_view);
    friend std::optional<int> score(const Prepared&, const Prepared&);
    std::shared_ptr<const Data> m_data;
};

// The typed text (trimmed of spaces and tabs) and a candidate name.
Prepared prepareQuery(std::string_view query);
Prepared prepareCandidate(std::string_view candidate);
// The same score as above, from prepared texts.
std::optional<int> score(const Prepared& query, const Prepared& candidate);

} // namespace corvel::Fuzzy
