#pragma once

#include <CorvelCore/Json.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

// The app's user defaults: typed values under dotted keys, kept as one JSON
// document (bool, number, string, list, object and data keep their types).
// Reads never fail: a missing or wrong-typed value gives nothing and the
// caller applies the key's documented default. Writes are saved atomically
// soon after the change; every change emits changed(key) once the value is stored.
class Defaults : public QObject {
    Q_OBJECT
public:
    // Loads `file` when it exists; an unreadable file is set aside and the store starts empty.
    explicit Defaults(std::filesystem::path file, QObject* parent = nullptr);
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

    // Writes pending changes now. False when the file could not be written.
    bool sync();

    const std::filesystem::path& file() const { return m_file; }
    // The last load or save failure as a short sentence, empty when none.
    const QString& lastError() const { return m_lastError; }

Q_SIGNALS:
    void changed(const QString& key);

private:
    void store(const QString& key, std::optional<corvel::Json> value);
    void scheduleSave();
    void load();

    std::filesystem::path m_file; // empty for an in-memory store
    corvel::Json m_values = corvel::Json::object();
    bool m_dirty = false;
    bool m_saveScheduled = false;
    QString m_lastError;
};
