// Ranks the names read from standard input (one a line) against the query, the
// way the palette ranks its candidates, and prints the matches best first:
// the same work as `fzf --filter QUERY`, so the two can be timed side by side
// as whole processes (bench/running-costs.sh). Every name is prepared once, as
// the palette's index keeps them, then scored.
//
//   bench_fuzzy_rank QUERY < names
//   bench_fuzzy_rank --per-name [--lists-of N] QUERY < names
//
// With --per-name it prints instead the nanoseconds one name costs, prepared
// and scored, over repeated passes (the median of passes lasting at least
// 200 ms in all): set beside the same figure for a short list, it shows
// whether a name costs more in a long one. A short list read over and over
// also lets the processor learn its names' branches; --lists-of N prepares
// and scores the names N at a time instead, each short list another.
#include <CorvelCore/Fuzzy.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

int perName(const std::string& query, const std::vector<std::string>& names, std::size_t listSize)
{
    using Clock = std::chrono::steady_clock;
    const corvel::Fuzzy::Prepared typed = corvel::Fuzzy::prepareQuery(query);
    std::vector<double> passes;
    std::size_t matched = 0;
    const auto begin = Clock::now();
    while (passes.size() < 5 || Clock::now() - begin < std::chrono::milliseconds(200)) {
        // Kept until the pass is timed: letting them go is not part of a name's cost.
        std::vector<std::vector<corvel::Fuzzy::Prepared>> kept;
        kept.reserve(names.size() / listSize + 1);
        const auto start = Clock::now();
        for (std::size_t first = 0; first < names.size(); first += listSize) {
            const std::size_t end = std::min(names.size(), first + listSize);
            std::vector<corvel::Fuzzy::Prepared>& prepared = kept.emplace_back();
            prepared.reserve(end - first);
            for (std::size_t i = first; i < end; ++i)
                prepared.push_back(corvel::Fuzzy::prepareCandidate(names[i]));
            for (const corvel::Fuzzy::Prepared& candidate : prepared)
                matched += corvel::Fuzzy::score(typed, candidate).has_value();
        }
        passes.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                         double(names.size()));
    }
    std::sort(passes.begin(), passes.end());
    std::printf("%.1f\n", passes[passes.size() / 2]);
    return matched == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool timing = argc >= 3 && std::strcmp(argv[1], "--per-name") == 0;
    const bool lists = timing && argc == 5 && std::strcmp(argv[2], "--lists-of") == 0;
    const long listSize = lists ? std::atol(argv[3]) : 0;
    if ((argc != 2 && !timing) || (timing && argc != 3 && !lists) || (lists && listSize < 1)) {
        std::fprintf(stderr, "usage: %s [--per-name [--lists-of N]] QUERY < names\n", argv[0]);
        return 2;
    }
    std::ios::sync_with_stdio(false);
    std::vector<std::string> names;
    std::vector<corvel::Fuzzy::Prepared> prepared;
    if (timing) {
        for (std::string line; std::getline(std::cin, line);)
            names.push_back(std::move(line));
        if (names.empty())
            return 2;
        return perName(argv[argc - 1], names, lists ? static_cast<std::size_t>(listSize) : names.size());
    }
    for (std::string line; std::getline(std::cin, line);) {
        prepared.push_back(corvel::Fuzzy::prepareCandidate(line));
        names.push_back(std::move(line));
    }
    const corvel::Fuzzy::Prepared query = corvel::Fuzzy::prepareQuery(argv[1]);
    struct Match {
        int score;
        std::size_t index;
    };
    std::vector<Match> matches;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (const auto score = corvel::Fuzzy::score(query, prepared[i]))
            matches.push_back({*score, i});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.score > b.score; });
    std::string out;
    for (const Match& match : matches) {
        out += names[match.index];
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
