/*
 * Tests the JSON form of TaskRef, which has two cases: planner, carrying a QUuid, and reminder,
 * carrying a string. Encoding writes one object member named after the case, with the payload
 * under "_0". Decoding is checked against a table of accepted and rejected inputs. Equality and
 * hashing are checked through both QSet and std::unordered_set.
 */
#include "Modules/Tasks/TaskRef.h"

#include <QSet>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unordered_set>

using corvel::Json;

// GoogleTest uses this overload to print a TaskRef in failure messages as its dumped JSON text
// instead of raw bytes.
void PrintTo(const TaskRef& ref, std::ostream* out)
{
    *out << ref.toJson().dump();
}

namespace {

const QUuid plannerID = QUuid::fromString(QStringLiteral("6f1c2a9e-0b3d-4e5f-8a7b-9c0d1e2f3a4b"));

} // namespace

TEST(TaskRef, EncodesAsOneMemberNamedAfterItsCase)
{
    // The UUID is parsed from lower-case text but is expected back upper-case, without braces.
    EXPECT_EQ(TaskRef::planner(plannerID).toJson(),
              Json::parse(R"({"planner":{"_0":"6F1C2A9E-0B3D-4E5F-8A7B-9C0D1E2F3A4B"}})"));
    // Json(...) converts through the same encoding as toJson; the reminder text must come back
    // byte for byte, slash, colon, space and non-ASCII letter included.
    EXPECT_EQ(Json(TaskRef::reminder(QStringLiteral("x-apple/Ab:1 é"))),
              Json::parse(R"({"reminder":{"_0":"x-apple/Ab:1 é"}})"));

    // Each case must survive a round trip: fromJson(toJson(ref)) == ref.
    for (const TaskRef& ref : {TaskRef::planner(plannerID), TaskRef::reminder(QStringLiteral("r-1"))})
        EXPECT_EQ(TaskRef::fromJson(ref.toJson()), ref);
}

TEST(TaskRef, DecodingRules)
{
    // The library's type_error 302 text, expected whenever the object holds no known case key or
    // more than one.
    const std::string keyCount =
        "[json.exception.type_error.302] Invalid number of keys found, expected one.";
    struct Case {
        const char* name;
        const char* json;
        std::optional<TaskRef> expected;
        std::string error; // checked when not empty
    };
    // Accepted: planner UUIDs in either letter case, unknown members beside or inside the payload,
    // and an empty reminder id. Rejected: "{"task":...}" has one key but no known case, so it gets
    // the key-count error like "{}".
    const Case cases[] = {
        {"planner", R"({"planner":{"_0":"6F1C2A9E-0B3D-4E5F-8A7B-9C0D1E2F3A4B"}})",
         TaskRef::planner(plannerID), ""},
        {"planner in lower case", R"({"planner":{"_0":"6f1c2a9e-0b3d-4e5f-8a7b-9c0d1e2f3a4b"}})",
         TaskRef::planner(plannerID), ""},
        {"reminder with another member", R"({"reminder":{"_0":"r-1","x":2},"extra":{"_0":"y"}})",
         TaskRef::reminder(QStringLiteral("r-1")), ""},
        {"empty reminder identifier", R"({"reminder":{"_0":""}})", TaskRef::reminder(QString()), ""},
        {"both cases", R"({"planner":{"_0":"6F1C2A9E-0B3D-4E5F-8A7B-9C0D1E2F3A4B"},"reminder":{"_0":"r"}})",
         std::nullopt, keyCount},
        {"empty object", "{}", std::nullopt, keyCount},
        {"only other keys", R"({"task":{"_0":"r"}})", std::nullopt, keyCount},
        {"not an object", R"("r-1")", std::nullopt, ""},
        {"payload not an object", R"({"reminder":"r-1"})", std::nullopt, ""},
        {"missing _0", R"({"reminder":{"0":"r-1"}})", std::nullopt, ""},
        {"_0 of the wrong type", R"({"reminder":{"_0":5}})", std::nullopt, ""},
        {"planner _0 not a UUID", R"({"planner":{"_0":"tomorrow"}})", std::nullopt, ""},
        {"planner UUID in braces", R"({"planner":{"_0":"{6F1C2A9E-0B3D-4E5F-8A7B-9C0D1E2F3A4B}"}})",
         std::nullopt, ""},
        {"planner UUID without hyphens", R"({"planner":{"_0":"6F1C2A9E0B3D4E5F8A7B9C0D1E2F3A4B"}})",
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json json = Json::parse(c.json);
        // A row with an expected value must decode without throwing and compare equal.
        if (c.expected) {
            EXPECT_EQ(json.get<TaskRef>(), *c.expected);
            continue;
        }
        // Any other row must throw Json::exception; the message is compared only where the row
        // gives one. An exception of another type escapes the catch and fails the test.
        try {
            json.get<TaskRef>();
            ADD_FAILURE() << "decoded";
        } catch (const Json::exception& error) {
            if (!c.error.empty()) {
                EXPECT_EQ(std::string(error.what()), c.error);
            }
        }
    }
}

TEST(TaskRef, EqualityAndHashingFollowCaseAndPayload)
{
    // Planner and reminder get the same text on purpose, so only the case tells them apart.
    const QString sameText = plannerID.toString(QUuid::WithoutBraces).toUpper();
    const TaskRef planner = TaskRef::planner(plannerID);
    const TaskRef reminder = TaskRef::reminder(sameText);

    EXPECT_NE(planner, reminder);
    // toString() adds braces, yet the parsed QUuid is the same value, so the planners compare
    // equal.
    EXPECT_EQ(planner, TaskRef::planner(QUuid(plannerID.toString())));
    EXPECT_NE(planner, TaskRef::planner(QUuid::createUuid()));
    // Reminder ids compare by exact text, so letter case matters here, unlike for planner UUIDs.
    EXPECT_NE(reminder, TaskRef::reminder(sameText.toLower()));

    // The second planner duplicates the first, so three inserts leave 2 entries.
    const QSet<TaskRef> qtSet{planner, reminder, TaskRef::planner(plannerID)};
    EXPECT_EQ(qtSet.size(), 2);
    // Here the reminder is the duplicate; this also needs a std::hash for TaskRef that agrees with
    // ==.
    const std::unordered_set<TaskRef> stdSet{planner, reminder, TaskRef::reminder(sameText)};
    EXPECT_EQ(stdSet.size(), 2u);
    EXPECT_TRUE(stdSet.contains(TaskRef::planner(plannerID)));
}
