#pragma once

#include "Base/QueuedWrites.h"
#include "Base/StoreFile.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/Json.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

// The app's user defaults: typed values under dotted keys, kept as one JSON
// document (bool, number, string, list, object and data keep their types).
// Reads never fail: a missing or wrong-typed value gives nothing and the
// caller applies the key's documented default. Writes are saved atomically
// soon after the change, off the GUI thread (a synced write may wait on the
// disk for long); every change emits changed(key) once the value is stored.
class Defaults : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged FINAL)
public:
    // What the store's file handling depends on, so tests can fix the clock
    // that names set-aside copies and inject system-call failures.
    struct FileAccess {
        std::function<std::chrono::system_clock::time_point()> clock;
        corvel::AtomicFile::SystemCalls calls;
    };
    static FileAccess systemFileAccess();

    // The largest settings file read; a larger one counts as unreadable.
    static constexpr std::size_t maxFileBytes = corvel::AtomicFile::defaultMaxBytes;

    // Loads `file` (a link's target when it is a link), once its folder is made
    // as PrivateFiles::makeFolder makes it. A missing file starts an empty
    // store. A file that is not JSON is set aside as
    // "<name>.damaged-<seconds>[-n]" and the store starts empty. A folder that
    // cannot be used, or anything else at the path that cannot be read (a
    // folder, a FIFO, a device, no permission, an I/O error, a file over
    // maxFileBytes, a damaged file that cannot be set aside) is left as it is:
    // the store runs on the documented defaults in memory, never saves over
    // it, and says why in lastError().
    explicit Defaults(std::filesystem::path file, QObject* parent = nullptr);
    Defaults(std::filesystem::path file, FileAccess access, QObject* parent = nullptr);
    ~Defaults() override;

    // $XDG_CONFIG_HOME (or ~/.config) / "Quelby" / "defaults.json".
    static std::filesystem::path standardPath();

    // A store that lives only in memory (demonstration runs and tests).
    static Defaults* inMemory(QObject* parent = nullptr);

    bool contains(const QString& key) const;
    // The raw stored value; data values come back as a JSON binary.
    std::optional<corvel::Json> value(const QString& key) const;

    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // An integer, or a floating value that is a whole number within range.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    // A list whose every item is a string.
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setValue(const QString& key, corvel::Json value);
    void setBool(const QString& key, bool value);
    void setNumber(const QString& key, double value);
    void setInteger(const QString& key, qint64 value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    // Forgets every value (erasing the user's data); each key changes once.
    void removeAll();

    // Writes pending changes now (the folder 0700, the file 0600, atomically),
    // after any save still under way. False when nothing was written: a failed
    // write, or a file that could not be read at load and is kept as it is.
    bool sync();

    const std::filesystem::path& file() const { return m_file; }
    // The stored settings could not be read at the load (nor their folder
    // used), or something else replaced them since: nothing is saved over
    // them this run.
    bool heldReadOnly() const { return bool(m_store.held()); }
    // The last load or save failure as a short sentence, empty when none.
    const QString& lastError() const { return m_lastError; }

Q_SIGNALS:
    void changed(const QString& key);
    void lastErrorChanged();

private:
    void store(const QString& key, std::optional<corvel::Json> value);
    void scheduleSave();
    // The file's text for the values now.
    std::string text() const;
    void load();
    // Shows `error` and logs it once, however often the same failure recurs.
    void report(const QString& error);

    std::filesystem::path m_file; // empty for an in-memory store
    FileAccess m_access;
    StoreFile m_store; // what a save may replace, and whether saves are held
    corvel::Json m_values = corvel::Json::object();
    bool m_dirty = false;
    bool m_saveScheduled = false;
    QString m_lastError;
    // The saves soon after a change. One that failed leaves the settings
    // dirty, and the destructor writes them (sync): the writer does not make
    // it again beside that (after an erase's sync it would bring back older settings).
    QueuedWrites m_writes{QueuedWrites::AtQuit::dropped};
};
