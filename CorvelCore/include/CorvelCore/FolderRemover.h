#pragma once

#include "CorvelCore/UniqueFD.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Removes entries that were put out of the way, never following a link, within
// bounds, on a thread of its own so that whoever asks never waits for what
// they hold.
namespace corvel::FolderRemover {

struct Bounds {
    int depth = 0;           // folders deep, the entry itself counted, at most
    std::size_t entries = 0; // entries removed in all (the entry itself included), at most
};

// Removes the entry `name` of the open folder `parent` as the entry it is: a
// link or a file itself, a folder with everything in it. True when it is gone;
// false with errno when something stays (ELOOP past the depth, EFBIG past the
// entries), what was removed on the way staying removed.
bool remove(int parent, const char* name, Bounds bounds);

// Entries of one folder for the thread to remove, each within `bounds` of its own.
struct Removal {
    UniqueFD parent;
    std::vector<std::string> names;
    Bounds bounds;
    // Names that may hold anything, found rather than put there: a name that
    // is missing or not this user's is left as it is.
    bool foundOnly = false;
};

// Removals asked for and not yet begun, at most; past this an entry stays where it is.
inline constexpr std::size_t maxWaiting = 400;

// Hands `removal` to the thread; whether it was taken (a thread could be had,
// and fewer than maxWaiting wait).
bool removeInBackground(Removal removal);

// Waits at most `limit` until every removal handed over has ended; whether they all had.
bool ended(std::chrono::milliseconds limit);
// While held, removals wait before they begin.
void hold(bool held);

} // namespace corvel::FolderRemover
