// Ranks the names read from standard input (one a line) against the query, the
// way the palette ranks its candidates, and prints the matches best first:
// the same work as `fzf --filter QUERY`, so the two can be timed side by side
// as whole processes (bench/running-costs.sh). Every name is prepared once, as
// the palette's index keeps them, then scored.
//
//   bench_fuzzy_rank QUERY < names
#include <CorvelCore/Fuzzy.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s QUERY < names\n", argv[0]);
        return 2;
    }
    std::ios::sync_with_stdio(false);
    std::vector<std::string> names;
    std::vector<corvel::Fuzzy::Prepared> prepared;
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
