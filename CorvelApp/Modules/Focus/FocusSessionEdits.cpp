// The edits of the focus book (settings, tags, notes, the shop, reminders,
// badges) and the demonstration loaders of FocusSession.
#include "Modules/Focus/FocusSession.h"

#include "Base/Defaults.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <set>

using namespace std::chrono;

namespace {

bool isBlank(const QString& text, bool lineBreaksAreBlank)
{
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        if (lineBreaksAreBlank && c.isSpace())
            continue;
        return false;
    }
    return true;
}

} // namespace

// Applies the change to a copy and compares, so a change that alters nothing publishes and writes
// nothing. Before the book arrives the change is queued for replay on the arriving book, and the
// file is written only after arrival, outside demonstrations and only with a store.
void FocusSession::edit(std::function<void(FocusBook&)> change)
{
    // The live book is untouched until the copy differs, so a change that does nothing leaves no
    // trace.
    FocusBook copy = m_book;
    change(copy);
    if (!m_loaded)
        m_pendingEdits.push_back(std::move(change)); // even one that finds nothing yet: a note, a deletion
    if (copy == m_book)
        return; // nothing published, nothing written
    // Compared before the copy is moved into the book, while both the old and the new values are
    // still at hand.
    const bool soundChanged = copy.prefs.sound != m_book.prefs.sound || copy.prefs.volume != m_book.prefs.volume;
    setBook(std::move(copy));
    // Before arrival nothing writes the book file; the queued edit is applied again to the
    // arriving book, which is then saved.
    if (m_loaded && !m_demo && m_store)
        m_store->save(m_book, m_clock());
    // A running session is heard with its new sound or volume at once, not at its next change.
    if (soundChanged)
        syncAmbient();
}

// Mirrors a setting into the user defaults under its older key; without defaults nothing is
// mirrored.
void FocusSession::writeLegacy(const char16_t* key, int value)
{
    if (m_defaults)
        m_defaults->setInteger(QString::fromUtf16(key), value);
}

void FocusSession::setFocusMinutes(int minutes)
{
    // Kept within 5 to 180 minutes: 200 becomes 180, 3 becomes 5. The older key receives the
    // clamped value even when the book already held it.
    const int value = std::clamp(minutes, 5, 180);
    edit([value](FocusBook& book) { book.prefs.minutes = value; });
    writeLegacy(u"focus.focusMinutes", value);
}

void FocusSession::setShortBreakMinutes(int minutes)
{
    // Only a lower bound: 0 or a negative value becomes 1, while large values pass unchanged.
    const int value = std::max(minutes, 1);
    edit([value](FocusBook& book) { book.prefs.breakMinutes = value; });
    writeLegacy(u"focus.shortBreakMinutes", value);
}

void FocusSession::setLongBreakMinutes(int minutes)
{
    const int value = std::max(minutes, 1);
    edit([value](FocusBook& book) { book.prefs.longBreakMinutes = value; });
    writeLegacy(u"focus.longBreakMinutes", value);
}

void FocusSession::setDailyGoalMinutes(int minutes)
{
    const int value = std::max(minutes, 1);
    edit([value](FocusBook& book) { book.prefs.dailyGoalMinutes = value; });
    writeLegacy(u"focus.dailyGoalMinutes", value);
}

AmbientSound FocusSession::sound() const
{
    // A raw value the sound list does not know, including an empty one, reads as off.
    return AmbientSounds::fromRaw(m_book.prefs.sound.toStdString()).value_or(AmbientSound::off);
}

void FocusSession::setSound(AmbientSound sound)
{
    const QString raw = QString::fromLatin1(AmbientSounds::rawValue(sound));
    edit([raw](FocusBook& book) { book.prefs.sound = raw; });
}

void FocusSession::setVolume(double volume)
{
    // std::clamp passes NaN through, since each comparison with it is false, so NaN is turned into
    // 0 first; 1.5 becomes 1.0 and -0.2 becomes 0.0.
    const double value = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    edit([value](FocusBook& book) { book.prefs.volume = value; });
}

void FocusSession::updatePrefs(const std::function<void(FocusPrefs&)>& change)
{
    // The callback is copied into the lambda, because edit may run it again when the book arrives,
    // after the caller's reference is gone.
    edit([change](FocusBook& book) { change(book.prefs); });
}

void FocusSession::setTag(std::optional<QString> id)
{
    // The tag becomes the default for later sessions and also retags a running session, whose file
    // is saved at once.
    edit([id](FocusBook& book) { book.prefs.lastTagID = id; });
    if (!m_running)
        return;
    RunningFocus r = *m_running;
    r.tagID = id;
    setRunning(std::move(r));
    persistNow();
}

std::optional<FocusTag> FocusSession::addTag(const QString& name, const QString& tint)
{
    const QString trimmed = name.trimmed();
    // A name of only whitespace trims to empty and adds no tag.
    if (trimmed.isEmpty())
        return std::nullopt;
    // The name counts as taken when it matches a tag that is not archived, ignoring case, so
    // "Work" is refused beside "work" but may reuse an archived tag's name.
    const auto taken = [trimmed](const FocusBook& book) {
        return std::any_of(book.tags.begin(), book.tags.end(), [&trimmed](const FocusTag& tag) {
            return !tag.archived && tag.name.compare(trimmed, Qt::CaseInsensitive) == 0;
        });
    };
    if (taken(m_book))
        return std::nullopt;
    FocusTag tag;
    // The id is "t-" followed by the first eight characters of a random UUID, lowercased.
    tag.id = QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    tag.name = trimmed;
    // A tint outside the known set falls back to lime.
    tag.tint = FocusTag::isTint(tint) ? tint : QStringLiteral("lime");
    tag.archived = false;
    edit([tag, taken](FocusBook& book) {
        if (!taken(book)) // the book that arrives may have the name already
            book.tags.push_back(tag);
    });
    return tag;
}

void FocusSession::updateTag(const QString& id, std::optional<QString> name, std::optional<QString> tint,
                             std::optional<bool> archived)
{
    // An unknown id changes nothing, so nothing is saved. Each field changes only when it is given
    // and valid.
    edit([id, name, tint, archived](FocusBook& book) {
        const auto it =
            std::find_if(book.tags.begin(), book.tags.end(), [&id](const FocusTag& t) { return t.id == id; });
        if (it == book.tags.end())
            return;
        if (name && !isBlank(*name, false))
            it->name = *name; // stored as passed: only spaces and tabs make a name blank here
        if (tint && FocusTag::isTint(*tint))
            it->tint = *tint;
        if (archived)
            it->archived = *archived;
    });
}

void FocusSession::editNote(const QUuid& record, const QString& text)
{
    // Only the first record with the id gets the note; an unknown id leaves the book equal, so
    // nothing is written.
    edit([record, text](FocusBook& book) {
        for (FocusRecord& r : book.records) {
            if (r.id == record) {
                r.note = text;
                return;
            }
        }
    });
}

namespace {

// The first `count` user-perceived characters, so an emoji or an accent is never cut in half.
QString firstCharacters(const QString& text, int count)
{
    // toNextBoundary first returns the end of the first grapheme, so the n-th boundary ends the
    // n-th character. Text with fewer characters than the count, and a count of 0, return the
    // whole text.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary())
        if (++seen == count)
            return text.left(at);
    return text;
}

} // namespace

// The note goes to the running session and its file, not to the book; the record takes it when the
// session ends.
void FocusSession::setRunningNote(const QString& text)
{
    if (!m_running)
        return;
    RunningFocus r = *m_running;
    // The 200 counts user-perceived characters, not UTF-16 units, so a note of 200 emoji is kept
    // whole.
    r.note = firstCharacters(text, 200);
    setRunning(std::move(r));
    persistNow();
}

void FocusSession::deleteRecord(const QUuid& record)
{
    // Removes every record with the id; none found leaves the book equal and unsaved.
    edit([record](FocusBook& book) {
        std::erase_if(book.records, [&record](const FocusRecord& r) { return r.id == record; });
    });
}

std::optional<std::int64_t> FocusSession::price(TreeSpecies species)
{
    switch (species) {
    case TreeSpecies::oak:
        return std::nullopt;
    case TreeSpecies::pine:
        return 150;
    case TreeSpecies::birch:
        return 300;
    case TreeSpecies::maple:
        return 500;
    case TreeSpecies::blossom:
        return 800;
    case TreeSpecies::ancient:
        return 1200;
    case TreeSpecies::golden:
        return 2000;
    }
    // Reached only for a value outside the named species.
    return std::nullopt;
}

bool FocusSession::buy(TreeSpecies species)
{
    const std::optional<std::int64_t> cost = price(species);
    if (!cost)
        return false;
    // Ownership counts the garden's streak (0 when longestStreak is unset), so a species already
    // unlocked by a streak is not sold, and is not charged for again.
    if (FocusEconomy::owns(species, longestStreak ? longestStreak() : 0, m_book.bought))
        return false;
    if (m_book.coins < *cost)
        return false;
    const std::int64_t raw = TreeSpeciesTable::raw(species);
    // Coins and ownership are checked again inside the edit, because when replayed on the arriving
    // book that book may have fewer coins or may already hold the species.
    edit([raw, cost = *cost](FocusBook& book) {
        if (book.coins < cost || std::find(book.bought.begin(), book.bought.end(), raw) != book.bought.end())
            return;
        book.coins -= cost;
        book.bought.push_back(raw);
    });
    return true;
}

void FocusSession::setSpecies(TreeSpecies species)
{
    // A species that is neither bought nor unlocked is ignored.
    if (!FocusEconomy::owns(species, longestStreak ? longestStreak() : 0, m_book.bought))
        return;
    edit([species](FocusBook& book) { book.prefs.species = TreeSpeciesTable::raw(species); });
}

void FocusSession::setReminders(const std::vector<int>& minutes)
{
    // The set drops duplicates and sorts; minutes outside one day (0 to 1439) are dropped. For
    // example, {600, -5, 540, 600, 1500, 900, 480} keeps 480, 540 and 600.
    std::set<int> kept;
    for (const int m : minutes)
        if (m >= 0 && m <= 1439)
            kept.insert(m);
    std::vector<int> sorted(kept.begin(), kept.end());
    if (sorted.size() > 3)
        sorted.resize(3);
    edit([sorted](FocusBook& book) { book.prefs.reminders = sorted; });
}

std::optional<FocusAchievement> FocusSession::awardPlannedDay()
{
    const QString id = QStringLiteral("plannedDay");
    // A badge granted before yields none and adds no coins.
    if (m_book.achievements.count(id))
        return std::nullopt;
    // A badge id the economy does not define yields none and changes nothing.
    std::optional<FocusAchievement> badge = FocusEconomy::achievement(id);
    if (!badge)
        return std::nullopt;
    // The time is taken once, so a replay on the arriving book stamps the same moment.
    const TimePoint now = m_clock();
    edit([id, now, coins = badge->coins](FocusBook& book) {
        if (book.achievements.count(id))
            return; // the book that arrives may have it already
        book.achievements[id] = now;
        book.coins += coins;
    });
    return badge;
}

// MARK: demonstrations

void FocusSession::loadDemo(double left, double planned, bool deep)
{
    waitForBook(); // a book that came later would replace the demonstration's
    // In demonstrations edit neither writes the book nor lets later counts replace the fixed ones.
    m_demo = true;
    m_break.reset();
    const TimePoint now = m_clock();
    RunningFocus r;
    r.id = QUuid::createUuid();
    // The start is set so that `left` of `planned` minutes remain: with planned 25 and left 10,
    // the start is 15 minutes ago and the planned length is 1500 seconds.
    r.start = now - duration_cast<TimePoint::duration>(duration<double>((planned - left) * 60));
    r.plannedSeconds = std::int64_t(planned * 60);
    r.mode = FocusMode::timer;
    r.tagID = QStringLiteral("work");
    r.species = TreeSpeciesTable::raw(TreeSpecies::oak);
    r.deep = deep;
    r.heartbeat = now;
    setRunning(std::move(r));
    changed();
    // Fixed counts of 2 sessions and 50 minutes, which the demonstration keeps.
    setCounts(2, 50);
}

void FocusSession::loadBreakDemo(double minutes)
{
    waitForBook(); // a book that came later would replace the demonstration's
    m_demo = true;
    m_running.reset();
    Q_EMIT runningChanged();
    const double duration = minutes * 60;
    Break b;
    b.duration = duration;
    // The break ends after 80% of its length from now, so it appears a fifth done: a 5-minute
    // break is 300 seconds long and ends in 240.
    b.end = m_clock() + duration_cast<TimePoint::duration>(std::chrono::duration<double>(0.8 * duration));
    m_break = b;
    changed();
    setCounts(2, 50);
}

void FocusSession::loadDemoHistory()
{
    waitForBook(); // a book that came later would replace the demonstration's
    m_demo = true;
    struct Row {
        int daysAgo;
        int hour;
        int minutes;
        const char16_t* tag;
        FocusOutcome outcome;
        TreeSpecies species;
    };
    static constexpr FocusOutcome done = FocusOutcome::completed;
    static constexpr FocusOutcome gaveUp = FocusOutcome::gaveUp;
    const Row rows[] = {
        {0, 9, 25, u"work", done, TreeSpecies::oak},     {0, 11, 45, u"code", done, TreeSpecies::pine},
        {1, 10, 60, u"work", done, TreeSpecies::oak},    {1, 15, 25, u"study", gaveUp, TreeSpecies::oak},
        {1, 16, 30, u"study", done, TreeSpecies::birch}, {2, 9, 90, u"code", done, TreeSpecies::pine},
        {2, 14, 25, u"write", done, TreeSpecies::oak},   {3, 10, 45, u"work", done, TreeSpecies::oak},
        {4, 11, 25, u"read", done, TreeSpecies::oak},    {4, 17, 15, u"other", gaveUp, TreeSpecies::oak},
        {5, 9, 60, u"code", done, TreeSpecies::pine},    {6, 13, 25, u"write", done, TreeSpecies::birch},
        {8, 10, 45, u"work", done, TreeSpecies::oak},    {9, 15, 25, u"study", done, TreeSpecies::oak},
        {11, 9, 120, u"code", done, TreeSpecies::pine},
    };
    // Days count back from the start of today in the session's calendar; a row whose day or hour
    // cannot be formed is skipped.
    const TimePoint today = m_calendar.startOfDay(m_clock());
    const auto daysBefore = [&](int days) {
        return m_calendar.adding(corvel::CalendarUnit::day, -days, today);
    };

    std::vector<FocusRecord> records;
    for (const Row& row : rows) {
        const auto day = daysBefore(row.daysAgo);
        const auto start = day ? m_calendar.settingTime(row.hour, 0, 0, *day) : std::nullopt;
        if (!start)
            continue;
        const int m = row.minutes;
        // A given-up row focused half its minutes, using integer division: 25 becomes 12 and 15
        // becomes 7.
        const int focused = row.outcome == gaveUp ? m / 2 : m;
        FocusRecord r;
        r.id = QUuid::createUuid();
        r.start = *start;
        r.end = *start + minutes(focused);
        r.plannedSeconds = r.focusedSeconds = std::int64_t(focused) * 60;
        r.mode = FocusMode::timer;
        r.outcome = row.outcome;
        r.tagID = QString::fromUtf16(row.tag);
        r.note = row.daysAgo == 1 && row.hour == 10 ? QStringLiteral("Pricing page copy") : QString();
        r.species = TreeSpeciesTable::raw(row.species);
        // The stage follows the row's minutes, not the focused ones: 15 gives sapling, 25 and 45
        // give youngTree, 60 gives fullTree, 90 and 120 give blossom.
        r.finalStage = PlantStages::raw(m <= 24  ? PlantStage::sapling
                                        : m < 60 ? PlantStage::youngTree
                                        : m < 90 ? PlantStage::fullTree
                                                 : PlantStage::blossom);
        // Coin examples: 15 gives 4; 25 gives 5+4 = 9; 60 gives 12+4+5 = 21; 120 gives 24+4+15 =
        // 43; a given-up row gives 0.
        r.coins = row.outcome == gaveUp ? 0
                  : m < 10              ? 0
                  : m < 25              ? m / 5 + 1
                                        : m / 5 + 4 + 5 * ((m - 25) / 30);
        records.push_back(std::move(r));
    }

    // The copy keeps the settings, tags and purchases, replaces the records, coins and badges, and
    // is published without being saved.
    FocusBook book = m_book;
    book.records = std::move(records);
    book.coins = 168;
    book.achievements.clear();
    const std::pair<const char16_t*, int> badges[] = {{u"firstTree", 11}, {u"trees10", 2}, {u"longHaul", 11}};
    for (const auto& [id, days] : badges)
        if (const auto when = daysBefore(days))
            book.achievements[QString::fromUtf16(id)] = *when;
    setBook(std::move(book));
}
