/*
 * List model of the notes page, holding a copy of the notes state's notes. The copy is reloaded in
 * full on every notesChanged. The selection is a note id that is kept even after its note is gone;
 * editing() and the current getters check that the note still exists. The page's actions forward
 * to the notes state for the selected note. Subtitles fall back to a relative change time read
 * from an injectable clock, and tick() refreshes them.
 */
#include "UI/PanelParts/Notes/NotesPageModel.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <QRegularExpression>

#include <chrono>
#include <cmath>

NotesPageModel::NotesPageModel(QObject* parent)
    : QAbstractListModel(parent), m_clock([] { return std::chrono::system_clock::now(); })
{}

void NotesPageModel::setClock(Clock clock, std::string locale)
{
    // An empty clock keeps the current one. An empty locale means the default QLocale is read each
    // time a subtitle is formatted.
    if (clock)
        m_clock = std::move(clock);
    m_locale = std::move(locale);
    tick();
}

void NotesPageModel::setNotes(NotesState* notes)
{
    if (m_notes == notes)
        return;
    // Every connection from the old notes state to this model is cut, not just notesChanged.
    if (m_notes)
        disconnect(m_notes, nullptr, this, nullptr);
    m_notes = notes;
    if (m_notes)
        connect(m_notes, &NotesState::notesChanged, this, &NotesPageModel::reload);
    Q_EMIT notesChanged();
    reload();
}

void NotesPageModel::setAssistantName(const QString& name)
{
    if (m_assistantName == name)
        return;
    m_assistantName = name;
    Q_EMIT assistantNameChanged();
}

void NotesPageModel::setSelectedId(const QString& id)
{
    // An empty or unparsable id becomes the null uuid, which means the list is showing.
    const QUuid selected = id.isEmpty() ? QUuid() : QUuid::fromString(id);
    if (m_selected == selected)
        return;
    m_selected = selected;
    Q_EMIT selectionChanged();
}

std::optional<NotesState::Note> NotesPageModel::current() const
{
    if (m_selected.isNull())
        return std::nullopt;
    // Linear search over the copied rows, so a selected note that was deleted yields nothing.
    for (const NotesState::Note& note : m_rows) {
        if (note.id == m_selected)
            return note;
    }
    return std::nullopt;
}

QString NotesPageModel::currentText() const
{
    const auto note = current();
    return note ? note->text : QString();
}

bool NotesPageModel::currentPinned() const
{
    const auto note = current();
    return note && note->pinned;
}

QString NotesPageModel::emptySubtitle() const
{
    return QStringLiteral("Type above and press Return. Or ask %1: take a note…").arg(m_assistantName);
}

void NotesPageModel::reload()
{
    const int before = int(m_rows.size());
    // A full reset rather than row inserts, because a reload may reorder, add and remove notes in
    // one step.
    beginResetModel();
    m_rows = m_notes ? m_notes->notes() : std::vector<NotesState::Note>();
    endResetModel();
    // countChanged fires only when the number of rows differs. An edit that keeps the count emits
    // only selectionChanged.
    if (before != int(m_rows.size()))
        Q_EMIT countChanged();
    // The open note may have changed, or gone.
    Q_EMIT selectionChanged();
}

void NotesPageModel::tick()
{
    // Only the subtitle role is marked changed, and only when rows exist, because index(0) would
    // be invalid on an empty list.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {SubtitleRole});
}

int NotesPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NotesPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const NotesState::Note& note = m_rows.at(std::size_t(index.row()));
    switch (role) {
    case IdRole:
        return note.id.toString(QUuid::WithoutBraces);
    case TitleRole:
        return lines(note.text).title;
    case SubtitleRole: {
        const Lines l = lines(note.text);
        // A note with a second line shows that line; otherwise it shows how long ago the note
        // changed, in the set locale or the default one.
        return l.second ? *l.second
                        : relative(note.updated, m_clock(),
                                   m_locale.empty() ? QLocale().name().toStdString() : m_locale);
    }
    case PinnedRole:
        return note.pinned;
    default:
        return {};
    }
}

QHash<int, QByteArray> NotesPageModel::roleNames() const
{
    return {{IdRole, "noteId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {PinnedRole, "pinned"}};
}

NotesPageModel::Lines NotesPageModel::lines(const QString& text)
{
    // CRLF comes first in the alternation so it counts as one break. Lone CR, LF and the Unicode
    // line and paragraph separators also split.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\u000B\u000C\u0085\u2028\u2029]"));
    static const QRegularExpression blank(QStringLiteral("^[ \t]*$"));
    Lines out;
    int kept = 0;
    for (const QString& line : text.split(breaks)) {
        // Lines of only spaces and tabs are skipped; other lines are kept as written, untrimmed.
        // "\n  \nBuy milk\n\tEggs" gives title "Buy milk" and second line "\tEggs".
        if (blank.match(line).hasMatch())
            continue;
        if (kept++ == 0) {
            out.title = line;
        } else {
            out.second = line;
            // Splitting stops being read after the second kept line.
            break;
        }
    }
    if (kept == 0)
        out.title = QStringLiteral("Empty note");
    return out;
}

QString NotesPageModel::relative(corvel::SysTime then, corvel::SysTime now, const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    // A locale that ICU cannot build a formatter for yields an empty subtitle.
    if (U_FAILURE(status))
        return {};
    // A change time in the future is clamped to 0 and reads as "now".
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - then).count());
    icu::UnicodeString out;
    if (seconds < 60) {
        formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    } else {
        struct Step {
            double seconds;
            UDateRelativeUnit unit;
        };
        static constexpr Step steps[] = {
            {60, UDAT_RELATIVE_MINUTES},        {3600, UDAT_RELATIVE_HOURS},
            {86400, UDAT_RELATIVE_DAYS},        {7 * 86400, UDAT_RELATIVE_WEEKS},
            {30 * 86400, UDAT_RELATIVE_MONTHS}, {365 * 86400, UDAT_RELATIVE_YEARS}};
        std::size_t i = 0;
        // Picks the largest unit whose threshold has been reached. For 90000 s (25 h), hours pass
        // and weeks do not, so days are used: floor(90000 / 86400) = 1 day ago.
        while (i + 1 < std::size(steps) && seconds >= steps[i + 1].seconds)
            ++i;
        formatter.format(std::floor(seconds / steps[i].seconds), UDAT_DIRECTION_LAST, steps[i].unit, out,
                         status);
    }
    if (U_FAILURE(status))
        return {};
    std::string text;
    out.toUTF8String(text);
    return QString::fromStdString(text);
}

bool NotesPageModel::submit(const QString& text)
{
    if (!m_notes)
        return false;
    const std::optional<NotesState::Note> note = m_notes->add(text);
    // The notes state returns no note for text it does not accept, and then no selection or cue
    // happens.
    if (!note)
        return false;
    // The new note is opened in the editor before the cue is emitted.
    setSelectedId(note->id.toString(QUuid::WithoutBraces));
    Q_EMIT cueWanted(QStringLiteral("on"));
    return true;
}

void NotesPageModel::open(const QString& id)
{
    setSelectedId(id);
}

void NotesPageModel::back()
{
    setSelectedId(QString());
}

void NotesPageModel::togglePin()
{
    // The note must still exist, so an action on a note deleted elsewhere does nothing.
    if (m_notes && editing())
        m_notes->togglePin(m_selected);
}

void NotesPageModel::copy()
{
    if (m_notes && editing())
        m_notes->copy(m_selected);
}

void NotesPageModel::send()
{
    if (m_notes && editing())
        m_notes->sendToNotesApp(m_selected);
}

void NotesPageModel::remove()
{
    if (!m_notes || m_selected.isNull())
        return;
    const QUuid id = m_selected;
    // The selection is cleared before the removal, so the reload that removal triggers never
    // leaves the editor on a missing note.
    back();
    m_notes->remove(id);
}

void NotesPageModel::startAdding()
{
    // The selection is cleared first, so the capture field that takes the keyboard is on the
    // visible list.
    back();
    Q_EMIT captureWanted();
}
