/*
 * Loads, edits and saves the quick notes. The constructor reads the versioned file, with
 * readLegacy for the older bare array, dates every undated note, orders the list and sets the
 * read-only sentence. Each edit goes through changed, which reorders the list, queues a whole-list
 * save and signals the views. setError lets a read-only sentence override any other, and each
 * save's outcome clears only the sentence that saves set. Lenient reading drops a note that has no
 * text and fills in its other missing fields, so one bad entry does not lose the rest.
 */
#include "Modules/Notes/NotesState.h"

#include "Modules/Focus/LenientJson.h"
#include "Platform/Pasteboard.h"

#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using corvel::Json;
using corvel::SysTime;
namespace L = LenientJson;

namespace {

constexpr double referenceEpoch = 978307200; // 1 January 2001, the older form's date origin

enum class DateForm { text, reference };

// The current form stores dates as text. The older form stores seconds since referenceEpoch, which
// adding referenceEpoch shifts to the system clock's origin. A missing, non-numeric or non-finite
// number, or one above 1e11 in magnitude, gives no date, so the caller falls back.
std::optional<SysTime> dateOf(const Json* value, DateForm form)
{
    if (form == DateForm::text)
        return L::date(value);
    const std::optional<double> seconds = L::number(value);
    if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) > 1e11)
        return std::nullopt;
    return SysTime(std::chrono::duration_cast<SysTime::duration>(
        std::chrono::duration<double>(*seconds + referenceEpoch)));
}

// A non-array is thrown as the JSON library's own type error, the same as a strict conversion
// would throw. In each element, a missing id gets a fresh one, a missing created becomes undated
// (the constructor dates it later), a missing updated takes created, and pinned defaults to false.
std::vector<NotesState::Note> lossyNotes(const Json& array, DateForm form)
{
    if (!array.is_array())
        throw Json::type_error::create(302, "type must be array, but is " + std::string(array.type_name()), &array);
    std::vector<NotesState::Note> notes;
    for (const Json& element : array) {
        const std::optional<QString> text = L::string(L::member(element, "text"));
        if (!text)
            continue; // a note without its text is dropped; the others load
        NotesState::Note note;
        note.id = L::uuid(L::member(element, "id")).value_or(QUuid::createUuid());
        note.text = *text;
        note.created = dateOf(L::member(element, "created"), form).value_or(NotesState::undated);
        note.updated = dateOf(L::member(element, "updated"), form).value_or(note.created);
        note.pinned = L::boolean(L::member(element, "pinned")).value_or(false);
        notes.push_back(std::move(note));
    }
    return notes;
}

// "&" is replaced first, so the entities added for "<" and ">" are not escaped a second time.
QString escaped(QString line)
{
    return line.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

const QString newerText =
    QStringLiteral("Your notes were saved by a newer version of Quelby, so changes made here are not kept.");
const QString unreadableText =
    QStringLiteral("Your notes file could not be read, so changes made here are not kept.");
const QString replacedText = QStringLiteral("Your notes file was replaced by something else since Quelby read it, "
                                            "so changes made here are kept only until Quelby quits.");
const QString folderRefusedText = QStringLiteral("Your notes folder could not be used when Quelby started, "
                                                 "so changes made here are kept only until Quelby quits.");

} // namespace

// Writes every field of every note in the current form, with dates through DocumentDate, which
// from_json reads back as DateForm::text.
void to_json(Json& json, const NotesState::Payload& payload)
{
    Json notes = Json::array();
    for (const NotesState::Note& note : payload.notes)
        notes.push_back(Json{{"id", L::uuidText(note.id)},
                             {"text", note.text.toStdString()},
                             {"created", DocumentDate::toJson(note.created)},
                             {"updated", DocumentDate::toJson(note.updated)},
                             {"pinned", note.pinned}});
    json = Json{{"notes", std::move(notes)}};
}

// Only a non-object document throws. A document with no "notes" member loads as no notes.
void from_json(const Json& json, NotesState::Payload& payload)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "type must be object, but is " + std::string(json.type_name()), &json);
    const Json* notes = L::member(json, "notes");
    payload.notes = notes ? lossyNotes(*notes, DateForm::text) : std::vector<NotesState::Note>{};
}

std::optional<NotesState::Payload> NotesState::readLegacy(const std::string& bytes)
{
    // Through the core's reader: it refuses a NUL byte, which the bare reader takes for the end.
    const std::optional<Json> json = corvel::JsonText::parse(bytes);
    // Only a parsed JSON array counts as the older form, and its dates count from referenceEpoch.
    if (!json || !json->is_array())
        return std::nullopt;
    return Payload{lossyNotes(*json, DateForm::reference)};
}

namespace {

NotesState::Setup setupOf(std::filesystem::path file)
{
    NotesState::Setup setup;
    setup.file = std::move(file);
    return setup;
}

} // namespace

NotesState::NotesState(std::filesystem::path file, QObject* parent) : NotesState(setupOf(std::move(file)), parent) {}

NotesState::NotesState(Setup setup, QObject* parent)
    : QObject(parent), m_file(setup.file, 1, setup.fileClock), m_persists(setup.persists),
      m_clock(setup.clock ? std::move(setup.clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_pasteboard(setup.pasteboard)
{
    LoadResult<Payload> loaded;
    // A load that throws is treated as unreadable, and the file is held read-only so nothing is
    // written over it.
    try {
        loaded = m_file.load([](const std::string& bytes) { return readLegacy(bytes); });
    } catch (const std::exception&) {
        loaded = {std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::not_enough_memory)};
        m_file.hold(corvel::FileError::heldReadOnly);
    }
    m_loadStatus = loaded.status;
    if (loaded.payload)
        m_notes = std::move(loaded.payload->notes);
    // A note saved without its dates is dated now, by this state's clock.
    const SysTime loadedAt = m_clock();
    // Both dates take the one load moment, so a note dated here has created equal to updated.
    for (Note& note : m_notes) {
        if (note.created == undated)
            note.created = loadedAt;
        if (note.updated == undated)
            note.updated = loadedAt;
    }
    order(m_notes);
    // Only a newer or unreadable file sets the read-only sentence. For an unreadable one, the
    // sentence names the folder when the file was held because its folder was refused.
    if (m_loadStatus == LoadStatus::newer)
        m_readOnlyError = newerText;
    else if (m_loadStatus == LoadStatus::unreadable)
        m_readOnlyError =
            m_file.held() == corvel::FileError::folderRefused ? folderRefusedText : unreadableText;
    m_error = m_readOnlyError;
    connect(&m_writes, &QueuedWrites::written, this, [this](std::error_code error) {
        // A save's outcome arrives after what the user did since: it clears
        // only its own sentence, never another (a notes app that is not there).
        const QString failed =
            error ? QStringLiteral("Your notes could not be saved (%1). They are kept until the next try.")
                        .arg(QString::fromStdString(error.message()))
                  : QString();
        // Something else took the file's place: it stays, and so does this sentence.
        if (error == corvel::FileError::changedSinceRead)
            m_readOnlyError = replacedText;
        // A failure always shows its sentence. A success clears the shown error only while it is
        // still the previous save's failure, so any other sentence stays. For example: a save
        // fails and its sentence shows, then a send finds no notes app and replaces it, then the
        // next save succeeds; m_error differs from m_saveError, so nothing is cleared.
        if (error || m_error == m_saveError)
            setError(failed);
        m_saveError = failed;
    });
    // A file migrated from the older form is backed up and rewritten at once in the current form,
    // but only when the run keeps files.
    if (m_loadStatus == LoadStatus::migrated && m_persists) {
        m_file.backupLegacy();
        save();
    }
}

void NotesState::order(std::vector<Note>& notes)
{
    // Pinned notes come before unpinned ones, and within each group the later update comes first;
    // stable_sort keeps ties in their present order.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.updated > b.updated;
    });
}

void NotesState::save()
{
    // A demo or a run without files writes nothing, yet lastSave still gets a ready, empty
    // outcome.
    if (m_demo || !m_persists) {
        m_lastSave = QtFuture::makeReadyFuture(std::error_code());
        return;
    }
    m_lastSave = m_file.queueSave(Payload{m_notes}, m_writes);
}

void NotesState::flush()
{
    m_writes.flush();
}

void NotesState::setError(const QString& error)
{
    const QString shown = m_readOnlyError.isEmpty() ? error : m_readOnlyError;
    if (shown == m_error)
        return;
    m_error = shown;
    Q_EMIT errorChanged();
}

void NotesState::changed()
{
    // Every edit ends here: reorder first, then queue the save of the whole list, then notify, so
    // views and the saved file see the ordered list.
    order(m_notes);
    save();
    Q_EMIT notesChanged();
}

NotesState::Note* NotesState::find(const QUuid& id)
{
    const auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& note) { return note.id == id; });
    return it == m_notes.end() ? nullptr : &*it;
}

std::optional<NotesState::Note> NotesState::add(const QString& text)
{
    // Whitespace-only input adds nothing. The new note goes in front, and changed then moves it
    // below any pinned notes.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const SysTime now = m_clock();
    Note note{QUuid::createUuid(), trimmed, now, now, false};
    m_notes.insert(m_notes.begin(), note);
    changed();
    return note;
}

void NotesState::update(const QUuid& id, const QString& text)
{
    Note* note = find(id);
    // Unlike add, the text is stored untrimmed. An identical text changes neither the date nor the
    // file.
    if (!note || note->text == text)
        return;
    note->text = text;
    note->updated = m_clock();
    changed();
}

void NotesState::remove(const QUuid& id)
{
    // changed runs even when no id matched, so a save is queued and notesChanged fires regardless.
    std::erase_if(m_notes, [&](const Note& note) { return note.id == id; });
    changed();
}

void NotesState::togglePin(const QUuid& id)
{
    Note* note = find(id);
    if (!note)
        return;
    note->pinned = !note->pinned;
    changed();
}

void NotesState::copy(const QUuid& id)
{
    // The lookup comes after the flush, because an editor's write goes through changed, which can
    // reorder the vector and move the note.
    flushEdits();
    const Note* note = find(id);
    if (!note || !m_pasteboard)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setText(note->text);
    m_pasteboard->write(std::move(data));
}

QString NotesState::html(const QString& text)
{
    // CRLF counts as one break and each other listed character as one, so "a\r\nb" gives two
    // lines, not three.
    static const QRegularExpression newline(QStringLiteral("\r\n|[\n\r\u000B\u000C\u0085\u2028\u2029]"));
    const QStringList lines = text.split(newline);
    QStringList body;
    for (qsizetype i = 1; i < lines.size(); ++i)
        body.append(escaped(lines.at(i)));
    // The first line (empty for empty text) becomes the bold title. The remaining lines go in a
    // second div joined by "<br>", which is left out when they join to nothing: "A\nb<c" gives
    // <div><b>A</b></div><div>b&lt;c</div>, while "A\n" gives only the first div.
    QString out = QStringLiteral("<div><b>") + escaped(lines.value(0)) + QStringLiteral("</b></div>");
    const QString joined = body.join(QStringLiteral("<br>"));
    if (!joined.isEmpty())
        out += QStringLiteral("<div>") + joined + QStringLiteral("</div>");
    return out;
}

void NotesState::sendToNotesApp(const QUuid& id)
{
    flushEdits();
    const Note* note = find(id);
    if (!note)
        return;
    // With a notes app, a true answer clears the shown sentence and a false one sets a failure; a
    // later refusal comes through notesAppFailed.
    if (!notesApp) {
        setError(QStringLiteral("No notes app is connected, so the note stays here."));
        return;
    }
    setError(notesApp(html(note->text), note->text) ? QString()
                                                    : QStringLiteral("The notes app did not take the note."));
}

void NotesState::loadDemo()
{
    const SysTime now = m_clock();
    // All four notes share one now, each aged by its minutes, with created equal to updated.
    const auto note = [&](QString text, std::chrono::minutes age, bool pinned) {
        return Note{QUuid::createUuid(), std::move(text), now - age, now - age, pinned};
    };
    using std::chrono::minutes;
    m_notes = {
        note(QStringLiteral("Ideas for the Q4 offsite\nWorkshop on roadmap, one long dinner, a half day with no screens."),
             minutes(30), true),
        note(QStringLiteral("Ask Priya about the pricing page copy\nThe annual toggle confuses people."), minutes(120),
             false),
        note(QStringLiteral("Book dentist\nCall before Friday, mornings only."), minutes(24 * 60), false),
        note(QStringLiteral("Podcast: how small teams ship weekly\nWorth a listen on the commute."),
             minutes(3 * 24 * 60), false),
    };
    // demoChanged fires only on the first switch. Since m_demo is set before changed calls save,
    // the sample notes are never written.
    if (!m_demo) {
        m_demo = true;
        Q_EMIT demoChanged();
    }
    changed();
}
