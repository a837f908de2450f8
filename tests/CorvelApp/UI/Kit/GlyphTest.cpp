/*
 * Maps glyph names to icon resources, renders a named glyph in a colour, weight and size, and
 * caches scaled application icons together with their shadows. GlyphTable holds a sorted name list
 * with exact, case-sensitive lookup, the resource path of each entry and a stroke width per
 * weight. GlyphImageProvider::render resolves a name through that table and returns a tinted
 * image, or a null image for an unknown name. IconBitmap turns a size in points into pixels and
 * keys each drawing by identifier or by picture content plus pixel size. Its store is bounded by
 * bytes and drops the oldest entries, and setSource replaces the picture behind an identifier.
 */
#include "UI/Kit/Glyphs/GlyphImageProvider.h"
#include "UI/Kit/Glyphs/GlyphTable.h"
#include "UI/Kit/Glyphs/IconBitmap.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(GlyphTable, EveryNameHasAShippedIcon)
{
    // The names must be sorted and free of duplicates, since lookup is a binary search over them.
    const auto names = GlyphTable::names();
    ASSERT_GT(names.size(), 100u);
    EXPECT_TRUE(std::ranges::is_sorted(names)) << "lookup is a binary search";
    EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
    for (std::string_view name : names) {
        const auto entry = GlyphTable::lookup(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_TRUE(QFile::exists(GlyphTable::resourcePath(*entry))) << name;
    }
}

TEST(GlyphTable, LookupIsExact)
{
    EXPECT_EQ(GlyphTable::lookup("bell.fill")->file, "filled/bell");
    EXPECT_TRUE(GlyphTable::lookup("bell.fill")->filled);
    EXPECT_FALSE(GlyphTable::lookup("timer")->filled);
    // Lookup is case-sensitive and exact, and an empty name finds nothing.
    EXPECT_FALSE(GlyphTable::lookup("Bell.fill"));
    EXPECT_FALSE(GlyphTable::lookup("no.such.glyph"));
    EXPECT_FALSE(GlyphTable::lookup(""));
    EXPECT_LT(GlyphTable::strokeWidth(400), GlyphTable::strokeWidth(700));
}

TEST(GlyphImageProvider, DrawsTheIconInTheColour)
{
    // The centre pixel of the filled circle must be exactly the colour, and the corner must stay
    // fully transparent.
    const QImage image =
        GlyphImageProvider::render(QStringLiteral("circle.fill"), QColor(255, 0, 0), 600, QSize(48, 48));
    ASSERT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.pixelColor(24, 24), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(
        GlyphImageProvider::render(QStringLiteral("no.such.glyph"), Qt::white, 400, QSize(8, 8)).isNull());

    // Heavier weights draw thicker outlines.
    const auto coverage = [](const QImage& img) {
        long sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += img.pixelColor(x, y).alpha();
        return sum;
    };
    EXPECT_LT(coverage(GlyphImageProvider::render(QStringLiteral("circle"), Qt::white, 300, QSize(48, 48))),
              coverage(GlyphImageProvider::render(QStringLiteral("circle"), Qt::white, 800, QSize(48, 48))));
}

QImage picture(QColor colour)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(IconBitmap, PixelSize)
{
    struct Row {
        double points;
        int px;
    };
    // Three pixels per point with a floor of 8: 16 gives 48, 20 gives 60, 10.5 gives 31.5 which
    // becomes 32, and 2, 0, negative or NaN give 8.
    for (const Row row :
         {Row{16, 48}, Row{2, 8}, Row{10.5, 32}, Row{20, 60}, Row{0, 8}, Row{-4, 8}, Row{NAN, 8}})
        EXPECT_EQ(IconBitmap::pixelSize(row.points), row.px) << row.points;
    EXPECT_EQ(IconBitmap::key(QStringLiteral("org.mozilla.firefox"), 48),
              QStringLiteral("org.mozilla.firefox-48"));
}

TEST(IconBitmap, DrawsOncePerIdentifierAndSize)
{
    IconBitmap cache;
    const QImage red = picture(Qt::red);
    const QImage first = cache.cached(QStringLiteral("app.one"), red, 16);
    EXPECT_EQ(first.size(), QSize(48, 48));
    // 48 pixels at 16 points means a device pixel ratio of 3, so the image reports its size in
    // points.
    EXPECT_DOUBLE_EQ(first.deviceIndependentSize().width(), 16);
    EXPECT_EQ(cache.renders(), 1);
    cache.cached(QStringLiteral("app.one"), red, 16);
    EXPECT_EQ(cache.renders(), 1) << "the same icon at the same size is drawn once";
    // A new size is a new key, here app.one-60, and costs one more render.
    cache.cached(QStringLiteral("app.one"), red, 20);
    EXPECT_EQ(cache.renders(), 2);
    EXPECT_TRUE(cache.contains(QStringLiteral("app.one-48")));
    EXPECT_TRUE(cache.contains(QStringLiteral("app.one-60")));
    // A different identifier with the same picture is its own entry.
    cache.cached(QStringLiteral("app.two"), red, 16);
    EXPECT_EQ(cache.renders(), 3);
}

TEST(IconBitmap, ContentKeysIgnoreWhichObjectHoldsThePicture)
{
    IconBitmap cache;
    const QImage a = picture(Qt::blue);
    const QImage b = picture(Qt::blue); // equal content, a different image object
    // The content-keyed overload matches equal pixels even across different image objects.
    cache.cached(a, 16);
    cache.cached(b, 16);
    EXPECT_EQ(cache.renders(), 1);
    cache.cached(picture(Qt::green), 16);
    EXPECT_EQ(cache.renders(), 2);
}

TEST(IconBitmap, IsBoundedByBytes)
{
    // 48 · 48 · 4 · 3 = 27,648 bytes. After ten inserts only the three newest fit, so app.9 stays
    // and app.0 is gone.
    IconBitmap cache(48 * 48 * 4 * 3); // room for three 48-pixel bitmaps
    for (int i = 0; i < 10; ++i)
        cache.cached(QStringLiteral("app.%1").arg(i), picture(Qt::red), 16);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_TRUE(cache.contains(QStringLiteral("app.9-48")));
    EXPECT_FALSE(cache.contains(QStringLiteral("app.0-48")));
}

TEST(IconBitmap, NullSourceIsReturnedAndNotStored)
{
    IconBitmap cache;
    // A null picture comes back null and is never stored.
    EXPECT_TRUE(cache.cached(QStringLiteral("missing"), QImage(), 16).isNull());
    EXPECT_EQ(cache.count(), 0);
}

TEST(IconBitmap, NewSourceReplacesOldDrawings)
{
    IconBitmap cache;
    cache.setSource(QStringLiteral("app"), picture(Qt::red));
    const QImage red = cache.cached(QStringLiteral("app"), cache.source(QStringLiteral("app")), 16);
    cache.setSource(QStringLiteral("app"), picture(Qt::green));
    // After setSource the same identifier and size yield the new picture, not the earlier cached
    // drawing.
    const QImage green = cache.cached(QStringLiteral("app"), cache.source(QStringLiteral("app")), 16);
    EXPECT_EQ(red.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(green.pixelColor(10, 10), QColor(Qt::green));
}

// The shadow keeps the icon's shape: dark under the icon's middle, fading
// out across its edge, clear beyond its reach, and nothing where the icon
// is transparent.
TEST(IconBitmap, AShadowFollowsTheIconsShape)
{
    QImage icon(120, 120, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.fillRect(QRect(0, 0, 60, 120), Qt::red); // the left half only
    }
    // A blur radius of 24 pads the shadow by 24 on each side, giving 168, and 0.35 caps its alpha
    // at about 89.
    const QImage shadow = IconBitmap::shadow(icon, 24, 0.35);
    ASSERT_EQ(shadow.size(), QSize(120 + 48, 120 + 48));
    // Shifts the coordinates by the padding, so x and y are read in the icon's own frame.
    const auto alpha = [&](int x, int y) { return qAlpha(shadow.pixel(x + 24, y + 24)); };
    EXPECT_NEAR(alpha(30, 60), 0.35 * 255, 2) << "under the painted half, away from its edges";
    // x = 90 lies 30 points past the painted edge, beyond the 24-point blur.
    EXPECT_EQ(alpha(90, 60), 0) << "beyond the blur's reach of any painted pixel";
    EXPECT_LT(alpha(60 + 12, 60), alpha(60 - 12, 60)) << "fading across the edge";
    EXPECT_GT(alpha(60 + 4, 60), 0) << "soft past the edge";
    // Raw pixel (54, 84) is icon point (30, 60), under the paint; its red channel is 0, so the
    // shadow is black.
    EXPECT_EQ(qRed(shadow.pixel(54, 84)), 0) << "black";
    EXPECT_TRUE(IconBitmap::shadow(QImage(), 24, 0.35).isNull());
}

} // namespace
