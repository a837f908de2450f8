// Brand logos: where a logo comes from (memory, the shipped set, the cache
// folder, a fetch), the monogram meanwhile, the pause after a failed fetch,
// and the tile and glyph views drawn offscreen.
#include "QuickRender.h"

#include "UI/Kit/Brand/BrandGlyph.h"
#include "UI/Kit/Brand/BrandLogo.h"
#include "UI/Kit/KitServices.h"

#include "SlowDisk.h"
#include "TempDir.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace std::chrono;

namespace {

// The path has no fill, so it draws in the SVG default black. It covers 4 to 20 of the 24-unit
// box, which leaves a margin of 4 units on each side.
const QByteArray square = R"(<svg viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg"><path d="M4 4h16v16H4z"/></svg>)";

// A solid square of one colour, 192 pixels by default, the pixel size of every logo below.
QByteArray png(QColor color, int side = 192)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates any missing folders first, so a test can write a file deep in the temp tree in one call.
void put(const std::filesystem::path& file, const QByteArray& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

// The colour at the logo's centre.
QColor middle(const QImage& image)
{
    // Every test logo is filled at its centre, so this pixel tells which drawing, and which
    // colour, was used.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Fetches that the test answers by hand.
struct Fetches {
    // One fetch that has not been answered yet: the requested address and the callback that
    // completes it.
    struct Call {
        QUrl url;
        std::function<void(std::optional<QByteArray>)> done;
    };
    // Calls are kept in the order they were made. A test completes one by calling its done with
    // bytes, or with nullopt for a failure.
    std::vector<Call> calls;
    // The fetcher captures this. In Logos, fetches is declared before logos, so it is destroyed
    // after the BrandLogo that holds the fetcher.
    BrandLogo::Fetcher fetcher()
    {
        return [this](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
            calls.push_back({url, std::move(done)});
        };
    }
};

class Logos : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    Fetches fetches;
    // The clock handed to BrandLogo returns this value, so time moves only when a test moves it.
    steady_clock::time_point now{};
    std::unique_ptr<BrandLogo> logos;

    // A fresh BrandLogo over the same folders. Its memory starts empty while the files stay, which
    // makes it the next run of the application.
    void make()
    {
        BrandLogo::Setup setup;
        setup.shippedFolder = QString::fromStdString((dir / "shipped").string());
        setup.cacheFolder = dir / "cache" / "Quelby" / "logos";
        setup.iconBase = QStringLiteral("https://icons.example/npm/simple-icons@16.36.0/icons/");
        setup.fetcher = fetches.fetcher();
        setup.clock = [this] { return now; };
        logos = std::make_unique<BrandLogo>(setup);
    }
    void SetUp() override
    {
        // The manifest lists github with a tint, bleed as full bleed, and tripled with no
        // settings. The file unlisted.svg stays out of it.
        put(dir / "shipped" / "logos.json", R"({"github": {"tint": "#181717"}, "bleed": {"fullBleed": true},
                                               "tripled": {}})");
        put(dir / "shipped" / "github.svg", square);
        // tripled ships only as a PNG at three times the pixel density, with no SVG.
        put(dir / "shipped" / "tripled@3x.png", png(Qt::blue));
        put(dir / "shipped" / "unlisted.svg", square);
        make();
    }
};

} // namespace

// The expected monograms take the first letter of up to two words, split on spaces or underscores,
// in upper case. É is the upper case of é. cacheSlug lowercases and keeps letters, digits, '-' and
// '_', so "!!" becomes empty. iconSlug drops hyphens, and iconURL appends slug plus ".svg" after a
// '/'.
TEST(BrandLogoRules, MonogramsAndNames)
{
    const std::pair<const char*, const char*> letters[] = {
        {"Google Calendar", "GC"}, {"github", "G"}, {"my_app", "MA"}, {"", ""}, {"  spaced  out ", "SO"},
        {"\u00e9clair", "\u00c9"},
    };
    for (const auto& [text, expected] : letters)
        EXPECT_EQ(BrandLogo::monogramLetters(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    EXPECT_EQ(BrandLogo::cacheSlug(QStringLiteral("Google-Calendar_2!")), QStringLiteral("google-calendar_2"));
    EXPECT_EQ(BrandLogo::iconSlug(QStringLiteral("google-calendar")), QStringLiteral("googlecalendar"));
    EXPECT_EQ(BrandLogo::iconURL(QStringLiteral("https://cdn.example/icons"), QStringLiteral("google-calendar")),
              QUrl(QStringLiteral("https://cdn.example/icons/googlecalendar.svg")));
    EXPECT_EQ(BrandLogo::cacheSlug(QStringLiteral("!!")), QString());

    // The monogram is drawn at 192 pixels with pixel ratio 3, so it lays out as 64 by 64, on a
    // transparent background.
    const QImage g = BrandLogo::monogram(QStringLiteral("github"));
    EXPECT_EQ(g.size(), QSize(192, 192));
    EXPECT_EQ(g.deviceIndependentSize(), QSizeF(64, 64));
    EXPECT_EQ(g.pixelColor(0, 0).alpha(), 0) << "no background";
}

TEST(BrandLogoRules, RenderingFitsAndTints)
{
    // A tinted render fills the drawing with #222222 at 192 pixels. Pixel 8 is 8 / 192 * 24 = 1
    // unit into the box, inside the 4-unit margin, so it stays transparent.
    const std::optional<QByteArray> tinted = BrandLogo::render(square, true);
    ASSERT_TRUE(tinted);
    const QImage drawn = QImage::fromData(*tinted);
    EXPECT_EQ(drawn.size(), QSize(192, 192));
    EXPECT_EQ(middle(drawn), QColor(0x22, 0x22, 0x22)) << "the package's icons are filled #222222";
    EXPECT_EQ(drawn.pixelColor(8, 8).alpha(), 0) << "fitted with the icon's own margin";

    // A 10 by 5 box fitted into 192 pixels is 192 wide and 96 high, centred from y 48 to 144. Row
    // 30 falls above the drawing.
    const QByteArray red = R"(<svg viewBox="0 0 10 5" xmlns="http://www.w3.org/2000/svg"><path fill="#ff0000" d="M0 0h10v5H0z"/></svg>)";
    const QImage own = QImage::fromData(*BrandLogo::render(red, false));
    EXPECT_EQ(middle(own), QColor(Qt::red)) << "a remote logo keeps its colours";
    EXPECT_EQ(own.pixelColor(96, 30).alpha(), 0) << "a wide logo is centred, not stretched";

    // Text that is not SVG, and an SVG with an empty view box, both give no image.
    EXPECT_FALSE(BrandLogo::render("<html>not found</html>", true));
    EXPECT_FALSE(BrandLogo::render(R"(<svg viewBox="0 0 0 0" xmlns="http://www.w3.org/2000/svg"></svg>)", true));
}

// The shipped github drawing keeps its own black, and the manifest's tint comes back only through
// info. A key missing from the manifest reads as not full bleed.
TEST_F(Logos, ShippedLogosComeFirstAndOnlyWhenListed)
{
    const QImage github = logos->image(QStringLiteral("github"));
    EXPECT_EQ(middle(github), QColor(Qt::black)) << "the shipped drawing";
    EXPECT_EQ(middle(logos->image(QStringLiteral("tripled"))), QColor(Qt::blue)) << "only the @3x file";
    EXPECT_TRUE(fetches.calls.empty());
    EXPECT_FALSE(logos->info(QStringLiteral("github")).fullBleed);
    EXPECT_EQ(logos->info(QStringLiteral("github")).tint, QStringLiteral("#181717"));
    EXPECT_TRUE(logos->info(QStringLiteral("bleed")).fullBleed);
    EXPECT_FALSE(logos->info(QStringLiteral("unknown")).fullBleed);

    // In the folder but not in the manifest: a monogram and a fetch, never the file.
    EXPECT_EQ(logos->image(QStringLiteral("unlisted")), BrandLogo::monogram(QStringLiteral("unlisted")));
    // The unlisted file is never read. Its key is fetched like any unknown brand.
    ASSERT_EQ(fetches.calls.size(), 1u);
}

TEST_F(Logos, AFetchedLogoLandsOnceAndIsCached)
{
    int revisions = 0;
    QObject::connect(&logos->store(), &BrandLogoStore::revisionChanged, [&] { ++revisions; });
    // Given a name, the placeholder is that name's monogram. The later ask without a name returns
    // the same image, kept for the key.
    const QImage placeholder = logos->image(QStringLiteral("google-calendar"), QStringLiteral("Google Calendar"));
    logos->image(QStringLiteral("google-calendar"));
    // An ask for a key whose fetch is in flight starts no second fetch.
    ASSERT_EQ(fetches.calls.size(), 1u) << "two asks, one fetch";
    // The address is iconBase followed by iconSlug of the key, with ".svg".
    EXPECT_EQ(fetches.calls[0].url,
              QUrl(QStringLiteral("https://icons.example/npm/simple-icons@16.36.0/icons/googlecalendar.svg")));
    EXPECT_EQ(logos->image(QStringLiteral("google-calendar")), placeholder) << "the same monogram meanwhile";

    {
        // On a disk whose synced writes take 300 ms, the logo shows at once and
        // is kept in the cache folder off the GUI thread.
        const corvel::test::SlowDisk disk(300ms);
        QElapsedTimer landing;
        landing.start();
        fetches.calls[0].done(square);
        EXPECT_LT(landing.elapsed(), 300);
        EXPECT_EQ(revisions, 1);
        logos->flush();
        EXPECT_GT(disk.syncs(), 0);
        EXPECT_EQ(disk.syncsHere(), 0) << "the GUI thread never waited for a sync";
    }
    // The cache file is named after cacheSlug of the key, as a PNG, in the cache folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "cache" / "Quelby" / "logos" / "google-calendar.png"));
    EXPECT_EQ(middle(logos->image(QStringLiteral("google-calendar"))), QColor(0x22, 0x22, 0x22));

    // A later run finds it in the cache folder.
    make();
    // The new instance reads the cached file, and the fetch count stays at the one from before.
    EXPECT_EQ(middle(logos->image(QStringLiteral("google-calendar"))), QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(fetches.calls.size(), 1u);

    // A brand's own address: its own colours.
    const QUrl remote(QStringLiteral("https://brand.example/logo.svg"));
    // A remote address replaces the icon base, and its drawing is not tinted, so the fill stays
    // green.
    logos->image(QStringLiteral("brand"), QString(), remote);
    ASSERT_EQ(fetches.calls.size(), 2u);
    EXPECT_EQ(fetches.calls[1].url, remote);
    fetches.calls[1].done(R"(<svg viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg"><path fill="#00ff00" d="M0 0h24v24H0z"/></svg>)");
    EXPECT_EQ(middle(logos->image(QStringLiteral("brand"))), QColor(Qt::green));
}

// A logo that could not be had is not asked for again at every redraw: only
// after a while.
TEST_F(Logos, AFailedFetchWaitsBeforeTheNextTry)
{
    // After a failure, fetching waits until retryAfterSeconds have passed on the test's clock. At
    // one second short there is no fetch. At one second past there is a new one.
    logos->image(QStringLiteral("nosuchbrand"));
    ASSERT_EQ(fetches.calls.size(), 1u);
    fetches.calls[0].done(std::nullopt); // a 404, a body too large, no network
    for (int redraw = 0; redraw < 5; ++redraw)
        logos->image(QStringLiteral("nosuchbrand"));
    EXPECT_EQ(fetches.calls.size(), 1u);
    now += seconds(int(BrandLogo::retryAfterSeconds) - 1);
    logos->image(QStringLiteral("nosuchbrand"));
    EXPECT_EQ(fetches.calls.size(), 1u);
    now += seconds(2);
    logos->image(QStringLiteral("nosuchbrand"));
    EXPECT_EQ(fetches.calls.size(), 2u) << "tried again after the pause";

    // Data that is no image counts as a failure too.
    fetches.calls[1].done("<html>Not Found</html>");
    // The failure is recorded as a failure, so the pause starts again and this ask fetches
    // nothing.
    logos->image(QStringLiteral("nosuchbrand"));
    EXPECT_EQ(fetches.calls.size(), 2u);
}

TEST_F(Logos, ALandedLogoShowsEvenWhenTheCacheCannotBeWritten)
{
    // A plain file where the cache's parent folder belongs makes any write there fail. The landed
    // logo must still be shown from memory.
    put(dir / "cache" / "Quelby", "a file where the folder should be");
    logos->image(QStringLiteral("vercel"));
    ASSERT_EQ(fetches.calls.size(), 1u);
    fetches.calls[0].done(square);
    EXPECT_EQ(middle(logos->image(QStringLiteral("vercel"))), QColor(0x22, 0x22, 0x22));
    logos->image(QStringLiteral("vercel"));
    EXPECT_EQ(fetches.calls.size(), 1u) << "kept in memory: no fetch per redraw";
}

// Each tile is built in QML through the kit's services and drawn offscreen at 96 by 96. The glyph
// must have an image and be inset by 0.21 of the side on each side: 64 * (1 - 0.42) = 37.12.
TEST(BrandViews, TilesAndGlyphsOfEveryKind)
{
    corvel::test::TestKit kit;
    struct Row {
        const char* name;
        QString body;
        bool face;
    };
    const Row rows[] = {
        {"shipped logo", QStringLiteral("BrandTile { key: \"github\"; name: \"GitHub\"; size: 64 }"), true},
        {"shipped colour logo", QStringLiteral("BrandTile { key: \"gmail\"; size: 64 }"), true},
        {"monogram of a name", QStringLiteral("BrandTile { key: \"slack\"; name: \"Slack Team\"; size: 64 }"), true},
        {"monogram of a key", QStringLiteral("BrandTile { key: \"openai\"; size: 44 }"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::QuickView view(*kit.services, row.body, {}, QSize(96, 96));
        ASSERT_EQ(view.error(), QString());
        view.settle();
        QQuickItem* face = view.find(QStringLiteral("tileFace"));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->isVisible(), row.face);
        auto* glyph = qobject_cast<BrandGlyph*>(view.find(QStringLiteral("tileGlyph")));
        ASSERT_NE(glyph, nullptr);
        EXPECT_FALSE(glyph->image().isNull());
        const double size = view.root()->width();
        EXPECT_NEAR(glyph->width(), size * (1 - 2 * 0.21), 0.01) << "padding 0.21 of the side";
        const QImage picture = view.grab();
        EXPECT_FALSE(picture.isNull());
        // The grab is saved under the row's name with spaces turned into dashes.
        view.save(QStringLiteral("brand-tile-") + QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The disc of a coding agent and the banner's template logo.
    corvel::test::QuickView disc(*kit.services,
                                 QStringLiteral("Row { spacing: 8; "
                                                "LogoDisc { diameter: 28; kind: DiscKind.Brand; brandKey: \"github\"; brandName: \"GitHub\" } "
                                                "LogoDisc { diameter: 28; kind: DiscKind.Brand; brandKey: \"claude\"; brandName: \"Claude Code\"; status: AgentStatus.Working } "
                                                "Rectangle { width: 28; height: 28; color: \"black\"; "
                                                "BrandGlyph { anchors.fill: parent; key: \"github\"; tint: \"white\" } } }"),
                                 {}, QSize(120, 40));
    ASSERT_EQ(disc.error(), QString());
    disc.settle();
    auto* brand = qobject_cast<BrandGlyph*>(disc.find(QStringLiteral("brandGlyph")));
    ASSERT_NE(brand, nullptr);
    EXPECT_TRUE(brand->isVisible());
    EXPECT_NEAR(brand->width(), 28 * 0.62, 0.01);
    disc.save(QStringLiteral("brand-discs"));
}
