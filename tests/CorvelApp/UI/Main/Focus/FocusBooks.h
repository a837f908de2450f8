#pragma once

// Focus books for the Focus section's tests and bench: records spread over
// the days before a moment, with tags whose names run long, written where a
// FocusHarness's session reads its book.
#include "FocusHarness.h"

#include "Modules/Focus/FocusStore.h"

namespace corvel::test {

// `count` sessions ending over the `days` days before `now`, newest last:
// mostly planted trees, every seventh given up and every eleventh ended early.
inline FocusBook bookOf(FocusSession::TimePoint now, int count, int days, std::int64_t coins = 420)
{
    FocusBook book;
    book.tags.push_back({QStringLiteral("long"),
                         QStringLiteral("Quarterly planning with the whole design team"),
                         QStringLiteral("plum"), false});
    book.coins = coins;
    const auto span = std::chrono::hours(24) * days;
    for (int i = 0; i < count; ++i) {
        FocusRecord r;
        r.id = QUuid::createUuid();
        r.end = now - span + span * (i + 1) / (count + 1);
        r.focusedSeconds = 60 * (10 + (i * 7) % 50);
        r.plannedSeconds = r.focusedSeconds;
        r.start = r.end - std::chrono::seconds(r.focusedSeconds);
        r.outcome = i % 7 == 3    ? FocusOutcome::gaveUp
                    : i % 11 == 5 ? FocusOutcome::interrupted
                                  : FocusOutcome::completed;
        r.tagID = i % 4 == 0   ? std::optional<QString>()
                  : i % 4 == 1 ? QStringLiteral("long")
                               : QStringLiteral("work");
        r.species = i % 7;
        r.finalStage = r.outcome == FocusOutcome::completed ? 3 + i % 4 : 1;
        r.coins = r.outcome == FocusOutcome::completed ? 10 + i % 5 : 0;
        r.note = i % 5 == 0 ? QStringLiteral("Wrote the outline") : QString();
        book.records.push_back(r);
    }
    return book;
}

// Puts the book where the harness's session reads it at launch.
inline void keep(FocusHarness& harness, const FocusBook& book)
{
    FocusStore(harness.dir.path(), [&harness] { return harness.now(); }).save(book, harness.now());
}

} // namespace corvel::test
