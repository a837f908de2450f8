/*
 * Checks how JSON action objects decode into ComputerAction values, how JSONValue and the small
 * history and zoom records convert to and from Json, and how ScreenShots scales a screen image and
 * lowers JPEG quality step by step until the base64 text fits a limit. The decode tests feed
 * literal JSON through the decoded helper and compare single fields, including defaults for
 * missing keys and what counts as a hard failure. The screenshot test first measures a reference
 * base64 size for each quality step on random noise, then sets limits exactly on the boundaries
 * between steps to see which step encode picks.
 */
#include "Modules/Computer/ComputerAction.h"
#include "Platform/ScreenCapture.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using corvel::Json;

namespace {

// Decodes text that must parse as an action; on failure the expectation is recorded and a default
// ComputerAction is returned, so the caller's field checks still run instead of reading an empty
// optional.
ComputerAction decoded(const char* text)
{
    const auto action = ComputerAction::decode(Json::parse(text));
    EXPECT_TRUE(action) << text;
    return action.value_or(ComputerAction{});
}

TEST(ComputerActions, DecodeWithDefaults)
{
    using Kind = ComputerAction::Kind;
    {
        const ComputerAction a = decoded(R"({"do":"open_app"})");
        EXPECT_EQ(a.kind, Kind::openApp);
        EXPECT_EQ(a.name, QString());
    }
    {
        const ComputerAction a = decoded(R"({"do":"done"})");
        EXPECT_EQ(a.kind, Kind::done);
        EXPECT_EQ(a.summary, QString());
        // success is true when the key is absent; only an explicit false turns it off, as the next
        // line checks.
        EXPECT_TRUE(a.success);
        EXPECT_FALSE(decoded(R"({"do":"done","summary":"x","success":false})").success);
    }
    // Each row pairs a system action with the value it should decode to. 2.5 gives 3 and -2.5
    // gives -3, so halves round away from zero. A numeric string is not converted. 1e30 is beyond
    // the range of long long and gives no value rather than a clamped one.
    const std::pair<const char*, std::optional<long long>> values[] = {
        {R"({"do":"system","value":2.5})", 3},
        {R"({"do":"system","value":-2.5})", -3},
        {R"({"do":"system","value":"2"})", std::nullopt},
        {R"({"do":"system","value":1e30})", std::nullopt},
        {R"({"do":"system","action":"volume","value":7,"name":"up"})", 7},
    };
    for (const auto& [text, value] : values) {
        SCOPED_TRACE(text);
        const ComputerAction a = decoded(text);
        EXPECT_EQ(a.kind, Kind::system);
        EXPECT_EQ(a.value, value);
    }
    // systemName comes from the name key when it is present and is nullopt, not an empty string,
    // when it is absent.
    EXPECT_EQ(decoded(R"({"do":"system","action":"volume","name":"up"})").systemName, QStringLiteral("up"));
    EXPECT_EQ(decoded(R"({"do":"system"})").systemName, std::nullopt);
    {
        // An input that is not an object is dropped to an empty map rather than failing the whole
        // decode.
        const ComputerAction a = decoded(R"({"do":"cu","name":"click","input":5})");
        EXPECT_EQ(a.kind, Kind::cu);
        EXPECT_TRUE(a.input.empty());
        const ComputerAction b = decoded(R"({"do":"cu","name":"click","input":{"x":3,"keys":["a",null]}})");
        ASSERT_EQ(b.input.size(), 2u);
        // Integers arrive as doubles, 3 becoming 3.0, and a null inside an array is kept as a
        // JSONValue null.
        EXPECT_EQ(b.input.at(QStringLiteral("x")), JSONValue{3.0});
        EXPECT_EQ(b.input.at(QStringLiteral("keys")),
                  (JSONValue{JSONValue::Array{JSONValue{QStringLiteral("a")}, JSONValue{nullptr}}}));
    }
    // Unknown keys such as extra are ignored and do not make the decode fail.
    EXPECT_EQ(decoded(R"({"do":"run_command","command":"ls","why":"look","extra":1})").why,
              QStringLiteral("look"));
    // A url of the wrong type decodes as an empty string, not as a failure.
    EXPECT_EQ(decoded(R"({"do":"open_url","url":7})").url, QString());
    EXPECT_EQ(decoded(R"({"do":"confirm","question":"Send?"})").kind, Kind::confirm);
    EXPECT_EQ(decoded(R"({"do":"ask","question":"Which?"})").question, QStringLiteral("Which?"));
    {
        // An unrecognised do verb still decodes, as Kind::unknown, with the raw text kept in
        // doText.
        const ComputerAction a = decoded(R"({"do":"wave"})");
        EXPECT_EQ(a.kind, Kind::unknown);
        EXPECT_EQ(a.doText, QStringLiteral("wave"));
        EXPECT_EQ(decoded(R"({"do":"Open_app"})").kind, Kind::unknown) << "compared exactly";
    }
    // Decoding fails outright when the do key is missing, when do is not a string, when the top
    // level is an array instead of an object, or when it is null.
    for (const char* bad : {R"({"name":"x"})", R"({"do":3})", R"([{"do":"done"}])", "null"})
        EXPECT_FALSE(ComputerAction::decode(Json::parse(bad))) << bad;
}

TEST(ComputerActions, JSONValuesRoundTrip)
{
    EXPECT_EQ(JSONValue::decode(Json(true)), JSONValue{true});
    // The Json integer 1 compares equal to the double 1.0 once decoded.
    EXPECT_EQ(JSONValue::decode(Json(1)), JSONValue{1.0});
    EXPECT_EQ(
        JSONValue::decode(Json::parse(R"([1,"a",null])")),
        (JSONValue{JSONValue::Array{JSONValue{1.0}, JSONValue{QStringLiteral("a")}, JSONValue{nullptr}}}));
    // Binary Json has no JSONValue form, so decode returns an empty result.
    EXPECT_FALSE(JSONValue::decode(Json::binary({1, 2})));
    const Json nested = Json::parse(R"({"a":[true,{"b":null}],"c":"d","e":1.5})");
    // A nested document comes back unchanged after decode and then encode, covering arrays inside
    // objects, null, strings and a fractional number.
    EXPECT_EQ(JSONValue::decode(nested)->encode(), nested);
    EXPECT_EQ((HistoryEntry{QStringLiteral("look"), QStringLiteral("ok")}.encode()),
              Json::parse(R"({"action":"look","result":"ok"})"));
    // The region encodes as a four-number array in the order it was given.
    EXPECT_EQ((ZoomImage{{1, 2, 3, 4}, QStringLiteral("b64")}.encode()),
              Json::parse(R"({"region":[1,2,3,4],"image":"b64"})"));
    EXPECT_EQ(computerModelName(ComputerModel::careful), QStringLiteral("careful"));
}

TEST(ScreenShots, SizeAndQualitySteps)
{
    // A 1512 by 982 screen scaled to 1024 wide gives 982 × 1024 / 1512 = 665.06, so 665 rows. A
    // 4000 by 1 strip would give 0.256 and is kept at one row.
    const QRectF laptop(0, 0, 1512, 982);
    EXPECT_EQ(ScreenShots::heightFor(laptop, 1024), 665);
    EXPECT_EQ(ScreenShots::heightFor(QRectF(0, 0, 4000, 1), 1024), 1);

    // Noise compresses badly, so each quality step is visibly smaller.
    QImage noise(1512, 982, QImage::Format_RGB32);
    // The fixed seed makes the noise, and so the reference sizes, the same on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    std::vector<qsizetype> sizes;
    // For each quality step the encoder must succeed under a limit that is in effect unlimited. A
    // reference JPEG is then made by hand (smooth scale to 1024×665, RGB888, that quality) and its
    // base64 length is recorded.
    for (int quality : ScreenShots::qualities) {
        const auto shot = ScreenShots::encode(noise, laptop, 1024, 1 << 30);
        ASSERT_TRUE(shot);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        noise.scaled(1024, 665, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888)
            .save(&buffer, "JPEG", quality);
        sizes.push_back(jpeg.toBase64().size());
    }
    // Sorted ascending when read in reverse means the sizes shrink, or stay equal, from the first
    // quality step to the last. The boundary rows below depend on this.
    ASSERT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));
    struct Row {
        const char* name;
        qsizetype limit;
        std::optional<int> quality;
    };
    // Limits sit exactly on step sizes. sizes[0] admits the first step (65), and one less pushes
    // encode to the second (50). sizes[3] admits only the fourth (28), and one less fits none. So
    // the limit is inclusive and encode gives up after the last step.
    const Row rows[] = {
        {"the first step fits", sizes[0], 65},
        {"just too big for the first", sizes[0] - 1, 50},
        {"only the last fits", sizes[3], 28},
        {"none fits", sizes[3] - 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto shot = ScreenShots::encode(noise, laptop, 1024, row.limit);
        ASSERT_EQ(shot.has_value(), row.quality.has_value());
        if (!shot)
            continue;
        EXPECT_EQ(shot->quality, *row.quality);
        EXPECT_EQ(shot->w, 1024);
        EXPECT_EQ(shot->h, 665);
        // scale is the source width over the shot width: 1512 / 1024 ≈ 1.4766.
        EXPECT_NEAR(shot->scale, 1.4766, 1e-4);
        EXPECT_EQ(shot->bounds, laptop);
        EXPECT_LE(shot->base64.size(), row.limit);
        // base64 is exactly the encoding of the jpeg bytes, and those bytes decode back to a
        // 1024×665 image.
        EXPECT_EQ(QByteArray::fromBase64(shot->base64.toLatin1()), shot->jpeg);
        EXPECT_EQ(QImage::fromData(shot->jpeg, "JPEG").size(), QSize(1024, 665));
    }
    // A null image cannot be encoded; this call relies on the default limit.
    EXPECT_FALSE(ScreenShots::encode(QImage(), laptop, 1024));

    const ScreenShot blank = ScreenShots::placeholder();
    const QImage picture = QImage::fromData(blank.jpeg, "JPEG");
    EXPECT_EQ(picture.size(), QSize(16, 16));
    // Grey 0.1 is 25.5 on the 0–255 scale, and the tolerance of 2 absorbs JPEG rounding in the
    // placeholder's flat colour.
    EXPECT_NEAR(qGray(picture.pixel(8, 8)), 26, 2); // grey 0.1
    EXPECT_EQ(blank.bounds, QRectF(0, 0, 16, 16));
}

} // namespace
