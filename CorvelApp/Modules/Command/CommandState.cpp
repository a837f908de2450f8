/*
 * Ranks the command palette's rows for what the user types and exposes them to QML through
 * CommandRows. setQuery and reset call refresh, which takes a snapshot and calls suggestions for
 * an empty query or build otherwise. build gathers quick-add, calculator, timer, level, command,
 * application and shortcut rows, sorts them by score and appends a web row last. setResults
 * rebuilds the model only when the list changed, and run executes a row's action and then calls
 * close with the row's keepOpen. Actions are looked up when a row runs, so hooks installed later
 * still apply to rows already built.
 */
#include "Modules/Command/CommandState.h"

#include "Base/PanelColors.h"

#include <CorvelCore/Calculator.h>
#include <CorvelCore/CommandParser.h>
#include <CorvelCore/Fuzzy.h>

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Rows kept besides the web row.
constexpr int maxRanked = 5;
// Parsed rows get fixed scores, which fixes their order among themselves: quick add, then
// calculator, then timer and level rows, which share timerScore.
constexpr int quickAddScore = 2200;
constexpr int calculatorScore = 2000;
constexpr int timerScore = 1900;
// A command ranks above an application matching as well, a shortcut below.
constexpr int commandBonus = 40;
constexpr int shortcutPenalty = 20;
// The lowest fuzzy score bestApp accepts for a name.
constexpr int spokenAppBar = 400;

// Strips only spaces and tabs, unlike QString::trimmed, so a line break at either end stays in the
// query.
QString trimSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}

CommandState::Icon glyphIcon(const QString& name, const QColor& color)
{
    CommandState::Icon icon;
    icon.symbol = name;
    icon.color = color;
    return icon;
}

// Runs a stored action when there is one.
template <typename F, typename... Args> void call(const F& f, Args&&... args)
{
    // Empty std::function hooks are skipped, which is how a missing feature makes its row do
    // nothing.
    if (f)
        f(std::forward<Args>(args)...);
}

} // namespace

// ---- Rows for the view ----

int CommandRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CommandRows::data(const QModelIndex& index, int role) const
{
    // Negative rows already fail isValid, so only the upper bound needs checking.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case HintRole:
        return row.hint;
    case SymbolRole:
        return row.symbol;
    case TintRole:
        return row.tint;
    case ImageRole:
        return row.image;
    case IsImageRole:
        return row.isImage;
    case SelectedRole:
        // Selection is answered per row from m_selected, so moving it only touches the old and new
        // rows.
        return index.row() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> CommandRows::roleNames() const
{
    return {{IdRole, "itemId"},   {TitleRole, "title"},     {SubtitleRole, "subtitle"},
            {HintRole, "hint"},   {SymbolRole, "symbol"},   {TintRole, "tint"},
            {ImageRole, "image"}, {IsImageRole, "isImage"}, {SelectedRole, "selected"}};
}

void CommandRows::setSelected(int row)
{
    // Both the old and the new row are refreshed; an index out of range, such as -1, emits
    // nothing.
    const int old = m_selected;
    m_selected = row;
    for (const int changed : {old, row}) {
        if (changed >= 0 && changed < m_rows.size())
            Q_EMIT dataChanged(index(changed), index(changed), {SelectedRole});
    }
}

void CommandRows::setRows(QList<Row> rows)
{
    // countChanged fires only when the length differs, while the reset itself always tells the
    // view to reload.
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

// ---- The palette ----

CommandState::Item CommandState::Command::item(int score) const
{
    Item row;
    row.id = id;
    row.title = title;
    // An empty subtitle falls back on keepOpen: a row that keeps the panel open reads "Corvel
    // page", any other row "Command".
    row.subtitle = !subtitle.isEmpty() ? subtitle
                   : keepOpen          ? QStringLiteral("Corvel page")
                                       : QStringLiteral("Command");
    row.icon = glyphIcon(this->symbol, color);
    row.hint = hint;
    row.score = score;
    row.keepOpen = keepOpen;
    row.action = action;
    return row;
}

CommandState::CommandState(QObject* parent)
    : QObject(parent), m_index(std::make_unique<AppIndex>()),
      m_clock([] { return std::chrono::system_clock::now(); }),
      m_calendar([] { return corvel::Calendar::current(); })
{}

CommandState::~CommandState() = default;

void CommandState::setTime(Clock clock, CalendarSource calendar, QLocale locale)
{
    m_clock = std::move(clock);
    m_calendar = std::move(calendar);
    m_locale = std::move(locale);
}

void CommandState::setQuery(const QString& query)
{
    // refresh runs even when the text is unchanged, so the snapshot is read again.
    const bool changed = assignIfChanged(m_query, query);
    if (changed)
        Q_EMIT queryChanged();
    refresh();
}

void CommandState::setResults(const QList<Item>& results)
{
    // An unchanged list skips the model reset entirely, so the view keeps its rows.
    if (!assignIfChanged(m_results, results))
        return;
    QList<CommandRows::Row> rows;
    rows.reserve(results.size());
    for (const Item& item : results)
        rows.push_back({item.id, item.title, item.subtitle, item.hint, item.icon.symbol, item.icon.image,
                        item.icon.color, item.icon.isImage});
    m_rows.setRows(std::move(rows));
    Q_EMIT resultsChanged();
}

void CommandState::reset(const QString& text)
{
    setQuery(text);
    setSelection(0);
    refresh();
}

void CommandState::move(int delta)
{
    const int count = int(m_results.size());
    if (count == 0)
        return;
    // Wraps in both directions. With 4 rows, -1 from row 0 gives ((-1 % 4) + 4) % 4 = 3, and +1
    // from row 3 gives 0.
    setSelection(((m_selection + delta) % count + count) % count);
}

void CommandState::runSelected()
{
    run(m_selection);
}

void CommandState::run(int row)
{
    if (row < 0 || row >= m_results.size())
        return;
    // A copy: the action may change the rows.
    const Item item = m_results.at(row);
    if (item.action)
        item.action();
    // close runs after the action and receives keepOpen, so a page row can keep the panel shown.
    if (close)
        close(item.keepOpen);
}

void CommandState::refresh()
{
    // Without a snapshot hook there are no rows at all, not even the web row.
    if (!snapshot) {
        setResults({});
        return;
    }
    const CommandSnapshot s = snapshot();
    const QString q = trimSpaces(m_query);
    setResults(q.isEmpty() ? suggestions(s) : build(q, s));
    // Every refresh moves the selection back to the first row.
    setSelection(0);
}

QString CommandState::taskSubtitle(const corvel::QuickTask& task) const
{
    QStringList parts;
    // A task without a due date is labelled Inbox.
    if (!task.due) {
        parts << QStringLiteral("Inbox");
    } else {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(task.due->time_since_epoch()).count();
        // The due instant is shown in the calendar's time zone, not the process's. For example,
        // midnight UTC shows as the previous evening in a zone west of UTC.
        const QDateTime due = QDateTime::fromMSecsSinceEpoch(
            ms, QTimeZone(QByteArray::fromStdString(m_calendar().timeZoneID())));
        QString text = m_locale.toString(due.date(), QStringLiteral("MMM d, yyyy"));
        if (task.hasTime)
            text += QLatin1Char(' ') + m_locale.toString(due.time(), QLocale::ShortFormat);
        parts << text;
    }
    for (const std::string& tag : task.tags)
        parts << QLatin1Char('#') + QString::fromStdString(tag);
    if (task.recurrence)
        parts << QString::fromUtf8(corvel::title(*task.recurrence));
    // The parts are joined with middle dots: the date or Inbox, then each tag with a leading #,
    // then the recurrence.
    return parts.join(QStringLiteral(" · "));
}

QList<CommandState::Item> CommandState::build(const QString& q, const CommandSnapshot& s) const
{
    QList<Item> rows;
    const std::string query = q.toStdString();
    const corvel::Fuzzy::Prepared typed = corvel::Fuzzy::prepareQuery(query);
    // The actions are read when a row runs, so rows made before an action was
    // installed still reach it.
    const QPointer<CommandState> self(const_cast<CommandState*>(this));
    // The QPointer makes a row outlived by its CommandState do nothing, instead of reaching freed
    // actions.
    const auto actionsOf = [self]() -> const CommandActions* { return self ? &self->actions : nullptr; };

    // Quick add.
    struct Prefix {
        const char* text;
        bool task;
    };
    const QString lower = q.toLower();
    for (const Prefix prefix : {Prefix{"task ", true}, Prefix{"todo ", true}, Prefix{"t: ", true},
                                Prefix{"note ", false}, Prefix{"n: ", false}}) {
        const QString word = QLatin1String(prefix.text);
        if (!lower.startsWith(word))
            continue;
        const QString rest = q.mid(word.size()).trimmed();
        // Only text after the prefix makes a row. When that text is blank, no other prefix is
        // tried.
        if (rest.isEmpty())
            break;
        Item row;
        row.score = quickAddScore;
        if (prefix.task) {
            // Parsed here for the title and subtitle. The action parses again with the clock as it
            // is at run time, so a relative due date follows the moment the row runs.
            const corvel::QuickTask task =
                corvel::QuickAdd::parse(rest.toStdString(), m_clock(), m_calendar());
            row.id = QStringLiteral("addtask");
            row.title =
                QStringLiteral("Add task “") + QString::fromStdString(task.title) + QStringLiteral("”");
            row.subtitle = taskSubtitle(task);
            row.icon = glyphIcon(QStringLiteral("checklist"), PanelColors::accent());
            row.hint = QStringLiteral("Add");
            const Clock clock = m_clock;
            const CalendarSource calendar = m_calendar;
            row.action = [actionsOf, rest, clock, calendar] {
                const CommandActions* a = actionsOf();
                if (!a)
                    return;
                const QString text = rest.trimmed();
                if (!text.isEmpty())
                    call(a->addTask, corvel::QuickAdd::parse(text.toStdString(), clock(), calendar()));
                call(a->playOnCue);
            };
        } else {
            row.id = QStringLiteral("addnote");
            row.title = QStringLiteral("Save note “") + rest + QStringLiteral("”");
            row.subtitle = QStringLiteral("Corvel Notes");
            row.icon = glyphIcon(QStringLiteral("note.text"), PanelColors::yellow());
            row.hint = QStringLiteral("Save");
            row.action = [actionsOf, rest] {
                const CommandActions* a = actionsOf();
                if (!a)
                    return;
                call(a->addNote, rest);
                call(a->playOnCue);
            };
        }
        rows.push_back(std::move(row));
        // At most one quick-add row is made: the first prefix that matches wins.
        break;
    }

    // Calculator.
    if (const std::optional<double> value = corvel::Calculator::evaluate(query)) {
        // Any expression the calculator evaluates gives a row. The action copies the formatted
        // text that is shown, not the raw double.
        const QString result = QString::fromStdString(corvel::Calculator::format(*value));
        Item row;
        row.id = QStringLiteral("calc");
        row.title = QStringLiteral("= ") + result;
        row.subtitle = QStringLiteral("Copy the result");
        row.icon = glyphIcon(QStringLiteral("equal"), PanelColors::orange());
        row.hint = QStringLiteral("Copy");
        row.score = calculatorScore;
        row.action = [actionsOf, result] {
            if (const CommandActions* a = actionsOf())
                call(a->copyText, result);
        };
        rows.push_back(std::move(row));
    }

    // Timer.
    if (const std::optional<double> seconds = corvel::CommandParser::timer(query)) {
        Item row;
        row.id = QStringLiteral("timer");
        row.title = QStringLiteral("Start a timer for ") +
                    QString::fromStdString(corvel::CommandParser::spoken(*seconds));
        row.subtitle = QStringLiteral("Counts down in the notch");
        row.icon = glyphIcon(QStringLiteral("timer"), PanelColors::orange());
        row.hint = QStringLiteral("Start");
        row.score = timerScore;
        const double s2 = *seconds;
        row.action = [actionsOf, s2] {
            if (const CommandActions* a = actionsOf())
                call(a->startTimer, s2);
        };
        rows.push_back(std::move(row));
    }

    // Volume or brightness.
    if (const std::optional<corvel::CommandParser::Level> level = corvel::CommandParser::level(query);
        level && level->value >= 0 && level->value <= 1) {
        // Values outside 0 to 1 give no row. For example, 0.456 rounds to 46%.
        const int percent = int(std::lround(level->value * 100));
        const bool volume = level->kind == "volume";
        Item row;
        row.id = QStringLiteral("level");
        row.title = (volume ? QStringLiteral("Set volume to ") : QStringLiteral("Set brightness to ")) +
                    QString::number(percent) + QLatin1Char('%');
        row.subtitle = volume ? QStringLiteral("Sound output") : QStringLiteral("Built-in display");
        row.icon = glyphIcon(volume ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("sun.max.fill"),
                             PanelColors::accent());
        row.hint = QStringLiteral("Set");
        // Level rows share the timer's score.
        row.score = timerScore;
        const double value = level->value;
        row.action = [actionsOf, value, volume] {
            if (const CommandActions* a = actionsOf())
                call(volume ? a->setVolume : a->setBrightness, value);
        };
        rows.push_back(std::move(row));
    }

    // Built-in commands: the best of the title and the keywords.
    for (const Command& command : commands(s)) {
        // A command scores by the best match among its title and keywords. commandBonus then lifts
        // it above an application that scores the same.
        std::optional<int> best = corvel::Fuzzy::score(typed, prepared(command.title));
        for (const QString& keyword : command.keywords) {
            const std::optional<int> score = corvel::Fuzzy::score(typed, prepared(keyword));
            if (score && (!best || *score > *best))
                best = score;
        }
        if (best)
            rows.push_back(command.item(*best + commandBonus));
    }

    // Applications.
    for (const AppIndex::Entry& entry : m_index->entries()) {
        // Applications keep their raw fuzzy score, with no bonus or penalty.
        const std::optional<int> score = corvel::Fuzzy::score(typed, entry.match);
        if (!score)
            continue;
        Item row;
        row.id = QStringLiteral("app:") + entry.path;
        row.title = entry.name;
        row.subtitle = QStringLiteral("Application");
        row.icon.isImage = true;
        // The icon comes from the index's cache, which is filled on first use.
        row.icon.image = m_index->icon(entry);
        row.hint = QStringLiteral("Open");
        row.score = *score;
        const std::shared_ptr<const corvel::DesktopEntry> desktop = entry.entry;
        row.action = [actionsOf, desktop] {
            const CommandActions* a = actionsOf();
            if (a && desktop)
                call(a->openApp, *desktop);
        };
        rows.push_back(std::move(row));
    }

    // Shortcuts: the applications' desktop actions.
    for (const Shortcut& shortcut : m_shortcuts) {
        const std::optional<int> score = corvel::Fuzzy::score(typed, shortcut.match);
        if (!score)
            continue;
        Item row;
        row.id = QStringLiteral("shortcut:") + shortcut.name;
        row.title = shortcut.name;
        row.subtitle = QStringLiteral("Shortcut");
        row.icon = glyphIcon(QStringLiteral("square.2.layers.3d.fill"), PanelColors::pink());
        row.hint = QStringLiteral("Run");
        // The penalty puts a shortcut below an application or command with an equal match.
        row.score = *score - shortcutPenalty;
        const std::shared_ptr<const corvel::DesktopEntry> desktop = shortcut.entry;
        const std::string exec = shortcut.exec;
        row.action = [actionsOf, desktop, exec] {
            const CommandActions* a = actionsOf();
            if (a && desktop)
                call(a->runEntry, *desktop, exec);
        };
        rows.push_back(std::move(row));
    }

    // stable_sort keeps build order among equal scores, so the group added earlier wins a tie.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Item& a, const Item& b) { return a.score > b.score; });
    // Only the top five rows survive. The web row is appended after the cut, so build always ends
    // with it.
    if (rows.size() > maxRanked)
        rows.resize(maxRanked);

    Item web;
    web.id = QStringLiteral("web");
    web.title = QStringLiteral("Search the web for “") + q + QStringLiteral("”");
    web.subtitle = QStringLiteral("Opens your browser");
    web.icon = glyphIcon(QStringLiteral("globe"), PanelColors::accent());
    web.hint = QStringLiteral("Search");
    web.score = 0;
    const QUrl address = webSearch(q);
    web.action = [actionsOf, address] {
        const CommandActions* a = actionsOf();
        // An address that failed to build opens nothing.
        if (a && address.isValid())
            call(a->openUrl, address);
    };
    rows.push_back(std::move(web));
    return rows;
}

QList<CommandState::Item> CommandState::suggestions(const CommandSnapshot& s) const
{
    const QList<Command> table = commands(s);
    QList<Item> rows;
    // Suggestions follow this list's order, and an id that commands does not return for this
    // snapshot is left out.
    for (const char* id : {"joinmeeting", "focus", "voice", "page.notes", "page.agents"}) {
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const Command& c) { return c.id == QLatin1String(id); });
        // Suggestions carry score 0 because nothing is ranked here.
        if (it != table.end())
            rows.push_back(it->item(0));
    }
    return rows;
}

const corvel::Fuzzy::Prepared& CommandState::prepared(const QString& text) const
{
    auto it = m_prepared.find(text);
    if (it == m_prepared.end()) {
        // Titles follow the state, so the cache is bounded by starting over.
        if (m_prepared.size() > 512)
            m_prepared.clear();
        // Once the cache holds more than 512 texts it is emptied before inserting, and later
        // lookups rebuild what they still need.
        it = m_prepared.insert(text, corvel::Fuzzy::prepareCandidate(text.toStdString()));
    }
    return *it;
}

QUrl CommandState::webSearch(const QString& query)
{
    // The query becomes the single q item of the web search page's address.
    QUrl url(QStringLiteral("https://www.google.com/search"));
    // Everything but the unreserved characters is encoded, so "&", "=", "+"
    // and "#" stay inside the one query item.
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query)),
                 QUrl::StrictMode);
    return url;
}

std::optional<AppIndex::Entry> CommandState::bestApp(const QString& name) const
{
    const corvel::Fuzzy::Prepared wanted = corvel::Fuzzy::prepareQuery(name.toStdString());
    std::optional<AppIndex::Entry> best;
    int bestScore = 0;
    for (const AppIndex::Entry& entry : m_index->entries()) {
        const std::optional<int> score = corvel::Fuzzy::score(wanted, entry.match);
        // The strict comparison keeps the first of equally scored entries; two entries both
        // scoring 450 keep the earlier one.
        if (score && *score >= spokenAppBar && (!best || *score > bestScore)) {
            best = entry;
            bestScore = *score;
        }
    }
    return best;
}

QList<CommandState::Shortcut> CommandState::shortcutsOf(const std::vector<corvel::DesktopEntry>& listed)
{
    QList<Shortcut> shortcuts;
    for (const corvel::DesktopEntry& entry : listed) {
        if (entry.actions.empty())
            continue;
        // One shared copy of each desktop entry serves all of its actions.
        const auto shared = std::make_shared<const corvel::DesktopEntry>(entry);
        for (const corvel::DesktopAction& action : entry.actions) {
            // Actions without a command are skipped.
            if (action.exec.empty())
                continue;
            Shortcut shortcut;
            // The name is the application's name, a colon, then the action's name, so typing words
            // from either part can match.
            const std::string name = entry.localizedName + ": " + action.name;
            shortcut.name = QString::fromStdString(name);
            shortcut.match = corvel::Fuzzy::prepareCandidate(name);
            shortcut.entry = shared;
            shortcut.exec = action.exec;
            shortcuts.push_back(std::move(shortcut));
        }
    }
    return shortcuts;
}

void CommandState::loadShortcuts(const DesktopApps::Environment& environment)
{
    // The work closure lists the entries and gathers their actions, and the result replaces the
    // shortcuts through setShortcuts.
    m_shortcutsLoad.request([environment] { return shortcutsOf(DesktopApps::listed(environment)); },
                            [this](QList<Shortcut> shortcuts) { setShortcuts(std::move(shortcuts)); });
}
