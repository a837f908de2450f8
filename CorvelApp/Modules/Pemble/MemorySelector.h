#pragma once

#include "Modules/Pemble/PembleStore.h"

#include <QSet>
#include <QString>

#include <vector>

// Picks the remembered facts that fit a goal into a short context text for the
// computer-use agent: the most relevant first, then the newest, within a budget.
namespace MemorySelector {

// The goal's or a fact's words: tokens of 3 characters or more that are no stop words.
QSet<QString> words(const QString& text);

// "About the user: " and the picked facts in their list order, joined by " | ";
// never longer than `budget` UTF-16 units, empty when nothing fits.
QString context(const std::vector<MemoryItem>& items, const QString& goal, int budget);

} // namespace MemorySelector
