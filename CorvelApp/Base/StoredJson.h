#pragma once

#include <QStringView>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The stored form of the app's documents, written straight into text: two
// spaces of indent per level, " : " after a key, strings escaped as the JSON
// writer escapes them and every "/" as "\/". Callers write an object's keys in
// sorted order; the output is then byte for byte what the generic document
// writer gives for the same value, without building the value first.
namespace StoredJson {

// Appends `utf8` as a quoted string; false (and nothing appended) when it is
// not valid UTF-8.
bool appendString(std::string& out, std::string_view utf8);
// The same for text held as UTF-16, converted as QString::toStdString()
// converts it (a lone surrogate becomes "?").
void appendString(std::string& out, QStringView text);

class Writer {
public:
    // Writes into `out`, the first value at `depth` levels of indent.
    explicit Writer(std::string& out, int depth = 0) : m_out(out), m_depth(depth) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next value of the current object.
    void key(std::string_view name);

    void string(std::string_view utf8);
    void string(QStringView text);
    // The identifier's upper-case 8-4-4-4-12 text.
    void uuid(const QUuid& id);
    void integer(std::int64_t value);
    void boolean(bool value);
    // An internet date-time text in UTC with whole seconds (DocumentDate's form).
    void date(std::chrono::system_clock::time_point time);

    // False when a string was not valid UTF-8 (the text is then not to be written).
    bool ok() const { return m_ok; }

private:
    struct Level {
        bool object = false;
        int count = 0;
    };
    void element();
    void indent(int level);

    std::string& m_out;
    int m_depth;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
    bool m_ok = true;
};

} // namespace StoredJson
