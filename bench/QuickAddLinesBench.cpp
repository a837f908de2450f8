// Quick-add parsing per line over a file of task lines (one a line), read the
// way the task field reads them as the user types: each parse with the clock's
// own now. Prints the median over ROUNDS of the nanoseconds one line takes, so
// bench/running-costs.sh can set it beside another date parser run the same way
// (bench/anchors/quickadd-anchor.mjs). With --calendar-per-line each parse also
// asks for the session's calendar, as the app's task field does.
//
//   bench_quickadd_lines [--calendar-per-line] LINES-FILE [ROUNDS] [MILLISECONDS-PER-ROUND]
#include <CorvelCore/Calendar.h>
#include <CorvelCore/QuickAdd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const bool calendarPerLine = argc > 1 && std::strcmp(argv[1], "--calendar-per-line") == 0;
    if (calendarPerLine) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--calendar-per-line] LINES-FILE [ROUNDS] [MILLISECONDS-PER-ROUND]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::string> lines;
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    if (lines.empty()) {
        std::fprintf(stderr, "no lines in %s\n", argv[1]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const auto perRound = std::chrono::milliseconds(argc > 3 ? std::max(1, std::atoi(argv[3])) : 300);
    const corvel::Calendar calendar = corvel::Calendar::current();
    using Clock = std::chrono::steady_clock;
    std::size_t sink = 0;
    const auto pass = [&] {
        for (const std::string& line : lines) {
            sink += corvel::QuickAdd::parse(line, std::chrono::system_clock::now(),
                                            calendarPerLine ? corvel::Calendar::current() : calendar)
                        .title.size();
        }
    };
    pass(); // warm-up: tables, ICU data, the calendar's working copy
    std::vector<double> nsPerLine;
    for (int r = 0; r < rounds; ++r) {
        std::size_t parsed = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        while (elapsed < perRound) {
            pass();
            parsed += lines.size();
            elapsed = Clock::now() - start;
        }
        nsPerLine.push_back(std::chrono::duration<double, std::nano>(elapsed).count() / double(parsed));
    }
    std::sort(nsPerLine.begin(), nsPerLine.end());
    std::printf("%.0f\n", nsPerLine[nsPerLine.size() / 2]);
    return sink == 0 ? 1 : 0;
}
