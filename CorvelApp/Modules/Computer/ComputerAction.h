#pragma once

#include <CorvelCore/Json.h>

#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

// Any JSON value, kept as it came: null, a Bool, a number, a text, a list or
// an object. Equal when the same case holds equal contents.
struct JSONValue {
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;
    std::variant<std::nullptr_t, bool, double, QString, Array, Object> value;

    // None for anything that is not plain JSON.
    static std::optional<JSONValue> decode(const corvel::Json& json);
    corvel::Json encode() const;
    bool operator==(const JSONValue&) const = default;
};

// One action the model service answers with: a JSON object whose "do" names
// the kind. Every key but "do" is optional and takes its default when missing
// or of another type.
struct ComputerAction {
    enum class Kind { cu, openApp, system, openURL, runCommand, ask, confirm, done, unknown };
    Kind kind = Kind::unknown;
    QString name;                      // cu, openApp
    JSONValue::Object input;           // cu
    QString action;                    // system
    std::optional<long long> value;    // system: rounded, halves away from zero
    std::optional<QString> systemName; // system
    QString url;                       // openURL
    QString command;                   // runCommand
    QString why;                       // runCommand
    QString question;                  // ask, confirm
    QString summary;                   // done
    bool success = true;               // done
    QString doText;                    // unknown: the "do" text

    // None without a text "do" or for anything but an object.
    static std::optional<ComputerAction> decode(const corvel::Json& json);
    bool operator==(const ComputerAction&) const = default;
};

// The pieces of a step request.
struct HistoryEntry {
    QString action;
    QString result;
    corvel::Json encode() const;
};

struct ZoomImage {
    std::vector<double> region;
    QString image;
    corvel::Json encode() const;
};

enum class ComputerModel { fast, careful };
QString computerModelName(ComputerModel model);
