#pragma once

#include "Base/VersionedFile.h"

#include <CorvelCore/Calendar.h>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class Pasteboard;

// The user's quick notes, pinned first and then most recently edited first,
// on "notes.json" (a versioned document; an older form is a bare array with
// dates in seconds since 2001), written whole off the GUI thread after every
// change unless the run keeps no files, the notes are a demonstration, or the
// file came from a newer build (or could not be read), which is never written over; `error`
// then says that changes are not kept. GUI thread only.
class NotesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY notesChanged FINAL)
    Q_PROPERTY(bool demo READ demo NOTIFY demoChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
public:
    using Clock = std::function<corvel::SysTime()>;

    struct Note {
        QUuid id;
        QString text; // the first line is its title
        corvel::SysTime created;
        corvel::SysTime updated;
        bool pinned = false;
        bool operator==(const Note&) const = default;
    };

    // `created` or `updated` of a note read without it, until its state dates
    // it by its own clock (no stored date can be this one).
    static constexpr corvel::SysTime undated = corvel::SysTime::min();

    struct Payload {
        std::vector<Note> notes;
        bool operator==(const Payload&) const = default;
    };

    struct Setup {
        std::filesystem::path file;         // "notes.json" in the support folder
        bool persists = true;               // the run keeps files
        Clock clock;                        // none: the system clock
        Pasteboard* pasteboard = nullptr;   // where copy() puts a note; none: nothing is copied
        DocumentFile::Clock fileClock = {}; // names set-aside files
    };

    explicit NotesState(Setup setup, QObject* parent = nullptr);
    explicit NotesState(std::filesystem::path file, QObject* parent = nullptr);

    const std::vector<Note>& notes() const { return m_notes; }
    int count() const { return int(m_notes.size()); }
    LoadStatus loadStatus() const { return m_loadStatus; }
    bool demo() const { return m_demo; }
    QString error() const { return m_error; }
    const std::filesystem::path& file() const { return m_file.url(); }

    // A new note of the trimmed text; none when nothing is left.
    std::optional<Note> add(const QString& text);
    // Replaces the text as given; nothing when it is the same.
    void update(const QUuid& id, const QString& text);
    // Removes every note with the id; saves even when none matched.
    void remove(const QUuid& id);
    void togglePin(const QUuid& id);
    // Puts the note's text on the clipboard, after the open editors have
    // written what they still hold (flushEdits), so the copy is what the user sees.
    void copy(const QUuid& id);
    // Hands the note, as the notes app's HTML, to the connected notes app
    // (after flushEdits, as copy does); without one, `error` says that none
    // is connected.
    void sendToNotesApp(const QUuid& id);
    // Asks every editor of these notes to write its pending text now
    // (editsWanted); the app calls it as it quits.
    void flushEdits() { Q_EMIT editsWanted(); }
    // Waits for the saves asked for so far (they are made off the GUI thread)
    // and reports how they went.
    void flush();
    // How the save of the latest change went, once it is known: empty once
    // it is on disk (or the run keeps no files), else why it is not (the
    // file or its folder held since the load, a full disk...).
    QFuture<std::error_code> lastSave() const { return m_lastSave; }
    // Four sample notes; nothing is saved from then on.
    void loadDemo();

    // A notes app the note can be sent to: takes the HTML and the plain text,
    // true when it took them (or took them to answer later through
    // notesAppFailed). None until one is connected.
    std::function<bool(const QString& html, const QString& text)> notesApp;
    // A notes app that answers later did not take the note: `reason` says why.
    void notesAppFailed(const QString& reason) { setError(reason); }

    // A note as the notes app's HTML: its first line in bold, the rest below,
    // each line escaped ("&", "<", ">").
    static QString html(const QString& text);
    // Pinned first, then the latest edit first; equal ones keep their order.
    static void order(std::vector<Note>& notes);
    static std::optional<Payload> readLegacy(const std::string& bytes);

Q_SIGNALS:
    void notesChanged();
    void demoChanged();
    void errorChanged();
    // Editors write their pending text at once (connected directly: done on return).
    void editsWanted();

private:
    void changed();
    void save();
    void setError(const QString& error);
    Note* find(const QUuid& id);

    VersionedFile<Payload> m_file;
    QueuedWrites m_writes; // the saves, off the GUI thread
    QFuture<std::error_code> m_lastSave = QtFuture::makeReadyFuture(std::error_code());
    bool m_persists;
    Clock m_clock;
    Pasteboard* m_pasteboard;
    std::vector<Note> m_notes;
    LoadStatus m_loadStatus = LoadStatus::fresh;
    bool m_demo = false;
    QString m_error;
    QString m_saveError; // the last save's sentence, empty when it was written
    QString m_readOnlyError;
};

void to_json(corvel::Json& json, const NotesState::Payload& payload);
void from_json(const corvel::Json& json, NotesState::Payload& payload);
