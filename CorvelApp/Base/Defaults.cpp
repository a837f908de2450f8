/*
 * Keeps the app's settings as one JSON object in memory and mirrors it to a file. The constructor
 * loads the file through the StoreFile and turns tagged base64 objects back into data values. The
 * typed getters read m_values and give nothing for a missing or mistyped key. Every setter goes
 * through store(), which skips unchanged values; scheduleSave() then gathers a burst of changes
 * into one write, handed to QueuedWrites on the next event-loop turn. sync() and the destructor
 * write at once after queued saves finish, and report() keeps lastError in step with the latest
 * load or save result.
 */
#include "Base/Defaults.h"

#include "Base/Logging.h"
#include "Base/StoreFile.h"

#include <CorvelCore/Base64URL.h>

#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <limits>

using corvel::Json;

namespace {

// Data values are stored as {"$data": "<base64>"} so the file stays plain JSON.
constexpr const char* dataTag = "$data";

// Walks the value recursively so data nested inside objects and arrays is tagged too; only binary
// values change form, and everything else is returned as it stands.
Json toFile(const Json& value)
{
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        return Json{{dataTag, corvel::Base64URL::encode(std::string_view(
                                  reinterpret_cast<const char*>(bytes.data()), bytes.size()))}};
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [k, v] : value.items())
            out[k] = toFile(v);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value)
            out.push_back(toFile(v));
        return out;
    }
    return value;
}

// Reverses toFile. An object whose only member is a "$data" string that decodes becomes binary
// again; any other object is rebuilt member by member, including one whose "$data" text does not
// decode.
Json fromFile(const Json& value)
{
    if (value.is_object()) {
        // An object with a member beside "$data", such as {"$data": "…", "x": 1}, fails the size
        // check and stays an object.
        if (value.size() == 1 && value.contains(dataTag) && value[dataTag].is_string()) {
            if (auto bytes = corvel::Base64URL::decode(value[dataTag].get_ref<const std::string&>()))
                return Json::binary(Json::binary_t::container_type(bytes->begin(), bytes->end()));
        }
        Json out = Json::object();
        for (const auto& [k, v] : value.items())
            out[k] = fromFile(v);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value)
            out.push_back(fromFile(v));
        return out;
    }
    return value;
}

// Keys are stored under their UTF-8 text, so a lookup matches only the exact same text, case
// included.
std::string keyOf(const QString& key) { return key.toStdString(); }

QString reasonOf(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// Saves `text` in the store's file, when it is still the one read or last
// written: a file found readable by others is replaced by a private one, and
// nothing touches it before it is found to be the store's.
std::error_code save(const StoreFile& file, const std::string& text)
{
    return file.replace(text, 0600, StoreFile::Mode::ownerOnly);
}

} // namespace

Defaults::FileAccess Defaults::systemFileAccess()
{
    return {[] { return std::chrono::system_clock::now(); }, corvel::AtomicFile::systemCalls()};
}

Defaults::Defaults(std::filesystem::path file, QObject* parent)
    : Defaults(std::move(file), systemFileAccess(), parent)
{}

// m_store is built from m_file and m_access.calls, which are declared before it and so are already
// set. The file is loaded before the handler for write results is connected.
Defaults::Defaults(std::filesystem::path file, FileAccess access, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_access(std::move(access)), m_store(m_file, m_access.calls)
{
    load();
    // Each background save result updates lastError: a failure is reported with its reason, and a
    // success clears an earlier message through report({}).
    connect(&m_writes, &QueuedWrites::written, this, [this](std::error_code error) {
        if (error) {
            // Kept for the next change, and for the app's quit.
            m_dirty = true;
            report(tr("Settings could not be saved (%1); changes are kept until the app quits.")
                       .arg(reasonOf(error)));
        } else {
            report({});
        }
    });
}

Defaults::~Defaults()
{
    // For an in-memory store, sync only clears the flag; for a held store, it returns false
    // without writing.
    if (m_dirty)
        sync();
}

std::filesystem::path Defaults::standardPath()
{
    std::filesystem::path base;
    // XDG_CONFIG_HOME counts only when it starts with '/'. A relative value such as "cfg" falls
    // back to $HOME/.config, and with HOME unset or empty the file goes under /tmp.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = "/tmp";
    return base / "Quelby" / "defaults.json";
}

// An empty path makes load() return at once and scheduleSave() never write, so the values last
// only as long as the object.
Defaults* Defaults::inMemory(QObject* parent) { return new Defaults({}, parent); }

void Defaults::load()
{
    if (m_file.empty())
        return;
    // A settings folder that cannot be used now (a link to a disk mounted
    // later, a file in its place that cannot be moved) may hold the user's
    // settings: they are not read through it, and not saved over once it is back.
    if (const std::error_code error = m_store.useFolder()) {
        report(tr("The settings folder cannot be used (%1), so defaults are used and nothing is saved until "
                  "Quelby starts again with the folder in place.")
                   .arg(reasonOf(error)));
        return;
    }
    std::string text;
    // The read is bounded by maxFileBytes; a larger file fails here and is held like any other
    // unreadable file.
    if (const std::error_code error = m_store.read(text, maxFileBytes)) {
        if (error == std::errc::no_such_file_or_directory)
            return; // a first launch: nothing stored yet
        // The user's settings may be perfectly good behind the failure; a save would lose them.
        m_store.hold(corvel::FileError::heldReadOnly);
        report(tr("The settings file could not be read (%1), so defaults are used "
                  "and the file is left as it is.")
                   .arg(reasonOf(error)));
        return;
    }
    auto parsed = corvel::JsonText::parseObject(text);
    if (!parsed) {
        // Keep the damaged file for the user rather than overwriting it on the next save.
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(m_access.clock().time_since_epoch()).count();
        std::filesystem::path aside;
        // The copy is named with the seconds since the epoch from the injected clock: at
        // 1700000000 s, defaults.json is set aside as defaults.json.damaged-1700000000.
        if (const std::error_code error = corvel::AtomicFile::setAside(
                m_file, ".damaged-" + std::to_string(seconds), corvel::AtomicFile::AsideName::afterName,
                &aside, m_access.calls)) {
            m_store.hold(corvel::FileError::heldReadOnly);
            report(tr("The settings file is damaged and could not be set aside (%1), so defaults "
                      "are used and the file is left as it is.")
                       .arg(reasonOf(error)));
            return;
        }
        m_store.noteCurrent();
        report(tr("The settings file could not be read and was set aside as %1.")
                   .arg(QString::fromStdString(aside.filename().string())));
        return;
    }
    // Values are taken only after a clean parse; every earlier return leaves m_values as the empty
    // object it was initialized to.
    m_values = fromFile(*parsed);
}

void Defaults::report(const QString& error)
{
    // An equal message returns early, so a save that keeps failing the same way is logged and
    // signalled once. An empty message clears the error without logging.
    if (error == m_lastError)
        return;
    m_lastError = error;
    if (!error.isEmpty())
        qCWarning(lcStorage, "%s", qPrintable(error));
    Q_EMIT lastErrorChanged();
}

bool Defaults::contains(const QString& key) const { return m_values.contains(keyOf(key)); }

std::optional<Json> Defaults::value(const QString& key) const
{
    const auto it = m_values.find(keyOf(key));
    if (it == m_values.end())
        return std::nullopt;
    return *it;
}

std::optional<bool> Defaults::boolean(const QString& key) const
{
    const auto v = value(key);
    return v && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<double> Defaults::number(const QString& key) const
{
    const auto v = value(key);
    return v && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
}

std::optional<qint64> Defaults::integer(const QString& key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<qint64>();
    // A floating value counts only when it is finite, whole and below 9.0e15 in magnitude: 3.0
    // gives 3, while 2.5, NaN and 1e16 give nothing. Any other type gives nothing too.
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

std::optional<QString> Defaults::string(const QString& key) const
{
    const auto v = value(key);
    return v && v->is_string() ? std::optional<QString>(QString::fromStdString(v->get<std::string>())) : std::nullopt;
}

std::optional<QStringList> Defaults::stringList(const QString& key) const
{
    const auto v = value(key);
    if (!v || !v->is_array())
        return std::nullopt;
    QStringList list;
    for (const Json& item : *v) {
        // One non-string item, as in ["a", 1], gives nothing for the whole list rather than a
        // partial one.
        if (!item.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

std::optional<QByteArray> Defaults::data(const QString& key) const
{
    const auto v = value(key);
    // Only binary values qualify, whether set through setData or read from a tagged file entry; a
    // plain string holding base64 text does not.
    if (!v || !v->is_binary())
        return std::nullopt;
    const auto& bytes = v->get_binary();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void Defaults::store(const QString& key, std::optional<Json> value)
{
    const std::string k = keyOf(key);
    const auto it = m_values.find(k);
    // An empty value means removal. Removing a key that is absent changes nothing and schedules no
    // save.
    if (!value) {
        if (it == m_values.end())
            return;
        m_values.erase(it);
    } else {
        // The type check matters because JSON equality treats 1 and 1.0 as equal. Replacing a
        // stored integer 1 with setNumber(1.0) therefore still stores the float and saves.
        if (it != m_values.end() && *it == *value && it->type() == value->type())
            return;
        m_values[k] = std::move(*value);
    }
    // Both the save and changed(key) follow the stored value, so signal handlers read the new
    // value.
    scheduleSave();
    Q_EMIT changed(key);
}

void Defaults::setValue(const QString& key, Json value) { store(key, std::move(value)); }
void Defaults::setBool(const QString& key, bool value) { store(key, Json(value)); }
void Defaults::setNumber(const QString& key, double value) { store(key, Json(value)); }
void Defaults::setInteger(const QString& key, qint64 value) { store(key, Json(value)); }
void Defaults::setString(const QString& key, const QString& value) { store(key, Json(value.toStdString())); }

void Defaults::setStringList(const QString& key, const QStringList& value)
{
    Json list = Json::array();
    for (const QString& s : value)
        list.push_back(s.toStdString());
    store(key, std::move(list));
}

void Defaults::setData(const QString& key, const QByteArray& value)
{
    store(key, Json::binary(Json::binary_t::container_type(value.begin(), value.end())));
}

void Defaults::remove(const QString& key) { store(key, std::nullopt); }

void Defaults::removeAll()
{
    // Keys are collected first because remove() erases from m_values, which would break an
    // iteration over it; each removal emits its own changed(key).
    QStringList keys;
    for (const auto& [key, value] : m_values.items())
        keys.append(QString::fromStdString(key));
    for (const QString& key : keys)
        remove(key);
}

void Defaults::scheduleSave()
{
    // The flag is set even for an in-memory or held store, so the destructor's sync sees unsaved
    // work.
    m_dirty = true;
    if (m_file.empty() || m_saveScheduled)
        return;
    // Coalesce a burst of changes into one write on the next turn of the event loop.
    m_saveScheduled = true;
    // A zero-delay single shot runs after the current event is handled, so ten setters in one
    // handler produce one save of the last values.
    QTimer::singleShot(0, this, [this] {
        m_saveScheduled = false;
        // A held store keeps its changes dirty and never hands them to the writer.
        if (!m_dirty || heldReadOnly())
            return;
        m_dirty = false;
        // The lambda captures a copy of m_store and the text computed now, on this thread; changes
        // made after this point go into a later save.
        m_writes.submit([file = m_store, text = text()] { return save(file, text); });
    });
}

std::string Defaults::text() const
{
    // Indents by two spaces and ends with a newline; a string with invalid UTF-8 has the bad bytes
    // replaced instead of making dump throw.
    return toFile(m_values).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool Defaults::sync()
{
    if (m_file.empty()) {
        m_dirty = false;
        return true;
    }
    if (heldReadOnly())
        return false; // reported when the file was loaded, or when it was found replaced
    // A save still under way would otherwise land after this one.
    m_writes.flush();
    // This save runs on the calling thread and may block on the disk.
    const std::error_code error = save(m_store, text());
    if (error) {
        report(tr("Settings could not be saved (%1); changes are kept until the app quits.")
                   .arg(reasonOf(error)));
        return false;
    }
    m_dirty = false;
    report({});
    return true;
}
