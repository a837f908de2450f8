#pragma once

#include <CorvelCore/Json.h>

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

// Names one task without copying it: a task of the app's planner by its id, or
// a reminder by the calendar store's item identifier. Equal when the case and
// the payload are equal. Stored as {"planner": {"_0": "<UUID in upper case>"}}
// or {"reminder": {"_0": "<identifier>"}}.
class TaskRef {
public:
    enum class Kind { planner, reminder };

    static TaskRef planner(const QUuid& id) { return TaskRef(id); }
    static TaskRef reminder(const QString& identifier) { return TaskRef(identifier); }

    Kind kind() const { return m_value.index() == 0 ? Kind::planner : Kind::reminder; }
    // The planner task's id; nothing for a reminder.
    std::optional<QUuid> plannerID() const;
    // The reminder's identifier; nothing for a planner task.
    std::optional<QString> reminderID() const;

    bool operator==(const TaskRef&) const = default;

    corvel::Json toJson() const;
    // Throws the JSON reader's error on anything but the stored form; exactly
    // one of "planner" and "reminder" must be present, other keys are ignored.
    static TaskRef fromJson(const corvel::Json& json);

private:
    explicit TaskRef(QUuid id) : m_value(id) {}
    explicit TaskRef(QString identifier) : m_value(std::move(identifier)) {}

    std::variant<QUuid, QString> m_value;
};

size_t qHash(const TaskRef& ref, size_t seed = 0) noexcept;

template <> struct std::hash<TaskRef> {
    std::size_t operator()(const TaskRef& ref) const noexcept { return qHash(ref); }
};

namespace nlohmann {
template <> struct adl_serializer<TaskRef> {
    static TaskRef from_json(const corvel::Json& json) { return TaskRef::fromJson(json); }
    static void to_json(corvel::Json& json, const TaskRef& ref) { json = ref.toJson(); }
};
} // namespace nlohmann
