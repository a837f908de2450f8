// The window kit, the main-window kit and the main window's frame drawn
// offscreen in each state: sizes, colours, texts and clicks as the views
// really lay them out. CORVEL_RENDER_DIR=<folder> writes each as a PNG.
#include "MainFixture.h"

#include "Modules/Account/AccountUser.h"
#include "UI/Main/Kit/Ink.h"
#include "UI/Main/Window/AppMenuActions.h"
#include "Base/KeyNames.h"

#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

// Q_IMPORT_QML_PLUGIN links the statically built QML modules into this binary so that "import
// Quelby.Main" and the other imports in the scenes below resolve.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using corvel::test::QuickView;

namespace {

std::string str(const QString& text)
{
    return text.toStdString();
}

// Returns -1 for a missing item, so the expectation fails on a wrong number instead of crashing on
// null.
double number(const QQuickItem* item, const char* name)
{
    return item ? item->property(name).toDouble() : -1;
}

QString text(const QuickView& view, const char* name)
{
    const QQuickItem* item = view.find(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool shows(const QuickView& view, const char* name)
{
    const QQuickItem* item = view.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

// An invalid QColor for a missing item compares unequal to every expected colour below.
QColor colour(const QuickView& view, const char* name, const char* property = "color")
{
    const QQuickItem* item = view.find(QString::fromLatin1(name));
    return item ? item->property(property).value<QColor>() : QColor();
}

// Clicks the middle of an item as the pointer would.
void click(QuickView& view, QQuickItem* item)
{
    // An ASSERT in a void helper returns only from the helper; the calling test goes on and its
    // later expectations fail on the missed click.
    ASSERT_NE(item, nullptr);
    // Mapped to scene coordinates because QTest::mouseClick takes a point in the window, not in
    // the item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    // Settling after the click lets the bindings and animations it starts finish before properties
    // are read.
    view.settle(30);
}

// Each test builds small QML scenes over its own TestKit, whose services give every view the
// design kit.
class KitViews : public ::testing::Test {
protected:
    std::unique_ptr<QuickView> make(const char* body, QSize size = {}, const QVariantMap& properties = {})
    {
        // The Quelby.Main and Quelby.Modules imports are prepended to the body; the initial
        // properties and size go to the view.
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.Main\nimport Quelby.Modules\n") + QString::fromUtf8(body),
            properties, size);
        // An empty error string means the scene loaded; a failure prints the QML error itself.
        EXPECT_EQ(str(view->error()), "");
        view->settle(40);
        return view;
    }
    corvel::test::TestKit kit;
};

} // namespace

// Solid colours are checked by value, and each translucent one must be white with the given
// opacity; masking rgb() with 0xFFFFFF drops the alpha byte so only red, green and blue are
// compared.
TEST_F(KitViews, InkIsTheWindowsPalette)
{
    EXPECT_EQ(Ink::bg(), QColor(7, 16, 10));
    EXPECT_EQ(Ink::bg().alpha(), 255);
    EXPECT_EQ(Ink::text(), QColor(255, 255, 255));
    struct Row {
        QColor colour;
        double opacity;
    } rows[] = {{Ink::card(), 0.055}, {Ink::line(), 0.09}, {Ink::dim(), 0.62}, {Ink::faint(), 0.38}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.colour.rgb() & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_NEAR(row.colour.alphaF(), row.opacity, 0.002);
    }
}

// Lays the buttons out in one column and checks each one's size, colour, text and whether it takes
// a click.
TEST_F(KitViews, Buttons)
{
    auto view = make(R"(
        Column {
            spacing: 12
            padding: 16
            PrimaryButton { objectName: "primary"; title: "Get started"; width: 300 }
            SecondaryButton { objectName: "fits"; title: "Not now" }
            SecondaryButton { objectName: "wide"; title: "A title far longer than its width"; width: 160 }
            TextLink { objectName: "link"; title: "Privacy"; color: "#ff9230" }
            GoogleSignInButton { objectName: "google" }
            GoogleSignInButton { objectName: "waiting"; busy: true }
        })",
                     QSize(360, 330));
    view->save(QStringLiteral("main-kit-buttons"));

    QQuickItem* primary = view->find(QStringLiteral("primary"));
    EXPECT_EQ(number(primary, "width"), 300);
    EXPECT_EQ(number(primary, "height"), 42);
    EXPECT_EQ(colour(*view, "primaryCapsule"), QColor(46, 194, 126));
    EXPECT_EQ(colour(*view, "primaryTitle"), QColor(12, 23, 16));

    // Without a width a secondary button is its title and 36 points; with one, that wide.
    QQuickItem* fits = view->find(QStringLiteral("fits"));
    QQuickItem* fitsTitle = fits->findChild<QQuickItem*>(QStringLiteral("secondaryTitle"));
    ASSERT_NE(fitsTitle, nullptr);
    // "fits" has no width, so its width follows its title's implicit width plus 36; half a point
    // of slack covers fractional text widths.
    EXPECT_NEAR(number(fits, "width"), number(fitsTitle, "implicitWidth") + 36, 0.5);
    EXPECT_EQ(number(fits, "height"), 36);
    // An explicit width wins even though the title is longer than 160 points.
    EXPECT_EQ(number(view->find(QStringLiteral("wide")), "width"), 160);

    EXPECT_EQ(colour(*view, "linkTitle"), QColor(0xff, 0x92, 0x30));

    EXPECT_EQ(number(view->find(QStringLiteral("google")), "height"), 40);
    QQuickItem* waiting = view->find(QStringLiteral("waiting"));
    // The busy button swaps its title for the waiting text.
    EXPECT_EQ(str(waiting->property("title").toString()), "Waiting for Google…");
    EXPECT_EQ(str(view->find(QStringLiteral("google"))->property("title").toString()), "Sign in with Google");
    QSignalSpy waitingClicks(waiting, SIGNAL(clicked()));
    QSignalSpy googleClicks(view->find(QStringLiteral("google")), SIGNAL(clicked()));
    // Both buttons get a real click at their centre; only the idle one may emit clicked.
    click(*view, waiting);
    click(*view, view->find(QStringLiteral("google")));
    EXPECT_EQ(waitingClicks.count(), 0) << "a sign-in that waits takes no clicks";
    EXPECT_EQ(googleClicks.count(), 1);
}

// A red 40 x 20 PNG written to a temporary folder is given to one avatar as a file URL, so its
// pixels can be found again in a grab.
TEST_F(KitViews, AvatarsAppLogoAndBrandMark)
{
    corvel::test::TempDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const QString file = QString::fromStdString((dir.path() / "face.png").string());
    ASSERT_TRUE(picture.save(file));
    const QString face = QUrl::fromLocalFile(file).toString();

    // AccountUser is built from id, email, name and avatar in that order; every user shares one
    // email, so an empty name falls back to "S".
    const auto user = [](const char* name, const QString& avatar) {
        return QVariant::fromValue(AccountUser{QStringLiteral("1"), QStringLiteral("sam@example.com"),
                                               QString::fromUtf8(name), avatar});
    };
    // The three users arrive as initial properties of the Row, and each avatar reads its user
    // through parent.
    auto view = make(R"(
        Row {
            property accountUser named
            property accountUser unnamed
            property accountUser pictured
            spacing: 10
            padding: 10
            AvatarView { objectName: "nobody"; size: 44 }
            AvatarView { objectName: "named"; size: 44; hasUser: true; user: parent.named }
            AvatarView { objectName: "unnamed"; size: 44; hasUser: true; user: parent.unnamed }
            AvatarView { objectName: "pictured"; size: 44; hasUser: true; user: parent.pictured }
            AppLogo { objectName: "shipped"; size: 44 }
            AppLogo { objectName: "drawn"; size: 100; drawn: true }
            BrandMark { objectName: "brand"; key: "github"; size: 18 }
        })",
                     QSize(420, 120),
                     {{QStringLiteral("named"), user("robin", QString())},
                      {QStringLiteral("unnamed"), user("", QStringLiteral("not a web address"))},
                      {QStringLiteral("pictured"), user("", face)}});
    // An extra settle before loaded is read and the view is grabbed.
    view->settle(80);
    view->save(QStringLiteral("main-kit-avatars-logos"));

    const auto initial = [&](const char* name) {
        QQuickItem* avatar = view->find(QString::fromLatin1(name));
        return avatar ? str(avatar->property("initial").toString()) : std::string("<none>");
    };
    EXPECT_EQ(initial("nobody"), "?");
    EXPECT_EQ(initial("named"), "R");
    EXPECT_EQ(initial("unnamed"), "S");
    const auto loaded = [&](const char* name) {
        QQuickItem* avatar = view->find(QString::fromLatin1(name));
        QQuickItem* picture =
            avatar ? avatar->findChild<QQuickItem*>(QStringLiteral("avatarPicture")) : nullptr;
        return picture && picture->property("loaded").toBool();
    };
    // Here the name is empty and the avatar text is no URL, so the letter shows and no picture
    // loads.
    EXPECT_FALSE(loaded("unnamed")) << "an address that is no URL shows the letter only";
    EXPECT_TRUE(loaded("pictured"));
    // The picture covers the circle's middle; the letter shows on the others.
    const QImage shot = view->grab();
    QQuickItem* pictured = view->find(QStringLiteral("pictured"));
    const QPointF middle = pictured->mapToScene(QPointF(22, 22));
    EXPECT_EQ(shot.pixelColor(middle.toPoint()), QColor(255, 0, 0));
    EXPECT_EQ(number(view->find(QStringLiteral("nobody")), "width"), 44);

    EXPECT_TRUE(shows(*view, "appLogoImage")) << "the app's icon ships with it";
    // With drawn set and size 100, the logo is a tile of radius 24 with a 46-point leaf.
    QQuickItem* drawn = view->find(QStringLiteral("drawn"));
    QQuickItem* tile = drawn->findChild<QQuickItem*>(QStringLiteral("appLogoTile"));
    QQuickItem* leaf = drawn->findChild<QQuickItem*>(QStringLiteral("appLogoLeaf"));
    ASSERT_TRUE(tile && leaf);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(number(tile, "radius"), 24);
    EXPECT_EQ(number(leaf, "size"), 46);
    // BrandMark takes its width from size.
    EXPECT_EQ(number(view->find(QStringLiteral("brand")), "width"), 18);
}

// A card fills the width it is given and pads its body by 16 on each side: 420 - 2 x 16 = 388 wide
// at x 16, and its height is the body's implicit height plus 32.
TEST_F(KitViews, CardsFillTheirWidth)
{
    auto view = make(R"(
        Column {
            width: 420
            spacing: 10
            Card {
                objectName: "card"
                width: parent.width
                Text { text: "Narrow"; color: "white" }
            }
        })",
                     QSize(420, 80));
    view->save(QStringLiteral("main-kit-card"));
    QQuickItem* card = view->find(QStringLiteral("card"));
    EXPECT_EQ(number(card, "width"), 420);
    QQuickItem* face = view->find(QStringLiteral("cardFace"));
    EXPECT_EQ(number(face, "radius"), 16);
    EXPECT_EQ(face->property("color").value<QColor>(), Ink::card());
    QQuickItem* body = view->find(QStringLiteral("cardBody"));
    EXPECT_EQ(number(body, "x"), 16);
    EXPECT_EQ(number(body, "width"), 388);
    EXPECT_NEAR(number(card, "height"), number(body, "implicitHeight") + 32, 0.5);
}

// Each style has a height (34, or 28 when compact), a capsule fill, a title colour and a border
// width; the radius is half the height, so every button is a full capsule.
TEST_F(KitViews, MainButtonsInEachStyle)
{
    auto view = make(R"(
        Column {
            spacing: 10
            padding: 12
            MainButton { objectName: "primary"; title: "Plan my day"; symbol: "sparkles"; style: MainButtonStyle.Primary }
            MainButton { objectName: "secondary"; title: "Open"; style: MainButtonStyle.Secondary; compact: true }
            MainButton { objectName: "danger"; title: "Delete"; symbol: "trash.fill"; style: MainButtonStyle.Danger }
            MainButton { objectName: "quiet"; title: "Not now"; style: MainButtonStyle.Quiet; compact: true }
            MainButton { objectName: "long"; width: 140; title: "A very long title that cannot fit"; style: MainButtonStyle.Secondary }
        })",
                     QSize(240, 240));
    view->save(QStringLiteral("main-kit-main-buttons"));
    struct Row {
        const char* name;
        double height;
        QColor fill;
        QColor title;
        int border;
    } rows[] = {
        {"primary", 34, QColor(185, 240, 79), QColor(12, 23, 16), 0},
        {"secondary", 28, QColor::fromRgbF(1, 1, 1, 0.10f), Ink::text(), 1},
        {"danger", 34, QColor::fromRgbF(1, 66 / 255.0f, 69 / 255.0f, 0.12f), QColor(255, 66, 69), 1},
        {"quiet", 28, QColor(Qt::transparent), Ink::dim(), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QQuickItem* button = view->find(QString::fromLatin1(row.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(number(button, "height"), row.height);
        QQuickItem* capsule = button->findChild<QQuickItem*>(QStringLiteral("buttonCapsule"));
        QQuickItem* title = button->findChild<QQuickItem*>(QStringLiteral("buttonTitle"));
        ASSERT_TRUE(capsule && title);
        const QColor fill = capsule->property("color").value<QColor>();
        // Any fill with zero alpha matches the quiet row whatever its red, green and blue; the
        // other rows must match all four channels exactly.
        EXPECT_EQ(fill.rgba() == row.fill.rgba() || (fill.alpha() == 0 && row.fill.alpha() == 0), true)
            << fill.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(number(capsule, "radius"), row.height / 2);
        QObject* border = capsule->property("border").value<QObject*>();
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->property("width").toInt(), row.border);
        const QColor shown = title->property("color").value<QColor>();
        // Colour and opacity are compared apart, the opacity within 0.01, because alphas built
        // from fractions such as 0.62 need not land on the same byte.
        EXPECT_EQ(shown.rgb(), row.title.rgb());
        EXPECT_NEAR(shown.alphaF(), row.title.alphaF(), 0.01);
    }
    // A long title stays on one line, truncated, and the button keeps its height.
    QQuickItem* longOne = view->find(QStringLiteral("long"));
    QQuickItem* longTitle = longOne->findChild<QQuickItem*>(QStringLiteral("buttonTitle"));
    EXPECT_EQ(number(longOne, "height"), 34);
    // lineCount 1 with truncated true shows the title elides on one line instead of wrapping.
    EXPECT_EQ(longTitle->property("lineCount").toInt(), 1);
    EXPECT_TRUE(longTitle->property("truncated").toBool());
    // A disabled button only stops reacting.
    QSignalSpy clicks(longOne, SIGNAL(clicked()));
    longOne->setEnabled(false);
    click(*view, longOne);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(number(longOne, "opacity"), 1);
}

// Checks the settings rows, card labels, key caps and hairline, then toggles a switch bound to a
// property on the root.
TEST_F(KitViews, RowsLabelsKeysAndLines)
{
    auto view = make(R"(
        Column {
            id: column
            width: 460
            spacing: 8
            property bool on: false
            SettingRow { objectName: "row"; width: parent.width; title: "Sounds"; detail: "Short cues when the Corvel opens and closes, and when a timer ends." }
            SwitchRow { objectName: "switchRow"; width: parent.width; title: "Open on hover"; checked: column.on
                onToggled: value => column.on = value }
            CardLabel { objectName: "label"; caption: "AI HELPER" }
            CardLabel { objectName: "mixed"; caption: "AI helper" }
            Row { spacing: 4; KeyCap { objectName: "key"; text: "K" } KeyCap { objectName: "keyWide"; text: "Space" } }
            HairLine { objectName: "line" }
        })",
                     QSize(460, 200));
    view->save(QStringLiteral("main-kit-rows"));
    // CardLabel shows its caption through the same sentence rule as MainKitRules: "AI HELPER"
    // becomes "Ai helper" while "AI helper" stays.
    EXPECT_EQ(str(text(*view, "label")), "Ai helper");
    EXPECT_EQ(str(text(*view, "mixed")), "AI helper");
    EXPECT_TRUE(shows(*view, "rowDetail"));
    // A one-letter key cap is 26 by 24; longer text only makes it wider.
    EXPECT_EQ(number(view->find(QStringLiteral("key")), "width"), 26);
    EXPECT_EQ(number(view->find(QStringLiteral("key")), "height"), 24);
    EXPECT_GT(number(view->find(QStringLiteral("keyWide")), "width"), 26);
    EXPECT_EQ(number(view->find(QStringLiteral("line")), "height"), 1);
    // The hairline takes its column's full 460 width at a 1-point height.
    EXPECT_EQ(number(view->find(QStringLiteral("line")), "width"), 460);

    QQuickItem* toggle = view->find(QStringLiteral("rowSwitch"));
    // The handler writes each toggle into column.on and checked is bound back to column.on, so one
    // click must change both, and a second click must undo it.
    click(*view, toggle);
    EXPECT_TRUE(view->root()->property("on").toBool()) << "the bound value changes at once";
    EXPECT_TRUE(view->find(QStringLiteral("switchRow"))->property("checked").toBool());
    click(*view, toggle);
    EXPECT_FALSE(view->root()->property("on").toBool());
}

// The page column sits pageSide(side) in from each edge and 40 down, and is no wider than
// pageWidth(maxWidth): with side 20 that is x 36 and 1100 - 72 wide.
TEST_F(KitViews, ThePageFrame)
{
    auto view = make(R"(
        MainPage {
            objectName: "page"
            width: 1100
            height: 500
            title: "Settings"
            maxWidth: 760
            side: 20
            Text { objectName: "content"; text: "Content"; color: "white" }
        })",
                     QSize(1100, 500));
    view->save(QStringLiteral("main-kit-page"));
    QQuickItem* column = view->find(QStringLiteral("pageColumn"));
    EXPECT_EQ(number(column, "x"), 36);
    EXPECT_EQ(number(column, "width"), 1100 - 72);
    EXPECT_EQ(number(column, "y"), 40);
    // Without a subtitle the subtitle item stays hidden.
    EXPECT_FALSE(shows(*view, "pageSubtitle"));
    // QFont holds either a pixel size or a point size and reports the other as -1, so a title with
    // a real font passes if either is positive.
    EXPECT_EQ(view->find(QStringLiteral("pageTitle"))->property("font").value<QFont>().pixelSize() > 0 ||
                  view->find(QStringLiteral("pageTitle"))->property("font").value<QFont>().pointSizeF() > 0,
              true);

    // A very wide pane: the column stops at 1720 and sits in the middle.
    auto wide = make(R"(
        MainPage {
            width: 2400
            height: 300
            title: "Account"
            subtitle: "Your Google account, the apps it connects, how much you used the Corvel and what is kept on this computer, with the ways to take it all with you or to erase it for good."
            maxWidth: 860
            side: 28
        })",
                     QSize(2400, 300));
    // At 2400 wide, maxWidth 860 gives pageWidth 1720, narrower than 2400 - 2 x 36, so the column
    // is 1720 wide and centred at (2400 - 1720) / 2 = 340.
    QQuickItem* wideColumn = wide->find(QStringLiteral("pageColumn"));
    EXPECT_EQ(number(wideColumn, "width"), 1720);
    EXPECT_EQ(number(wideColumn, "x"), (2400 - 1720) / 2);
    auto narrow = make(R"(
        MainPage {
            width: 600
            height: 300
            title: "Account"
            subtitle: "Your Google account, the apps it connects, how much you used the Corvel and what is kept on this computer, with the ways to take it all with you or to erase it for good."
        })",
                       QSize(600, 300));
    // The narrow page keeps the default maxWidth and side; its long subtitle must wrap over
    // several lines without being cut.
    narrow->save(QStringLiteral("main-kit-page-subtitle"));
    QQuickItem* subtitle = narrow->find(QStringLiteral("pageSubtitle"));
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_GT(subtitle->property("lineCount").toInt(), 1) << "a long subtitle wraps";
    EXPECT_FALSE(subtitle->property("truncated").toBool());
}

namespace {

// The whole window frame: sidebar, rule and the section's page, over a real context.
class FrameViews : public ::testing::Test, public corvel::test::MainFixture {
protected:
    // Loads MainWindowView at the given size with the context as an initial property, expects no
    // load error, then settles longer than the kit scenes.
    std::unique_ptr<QuickView> frame(MainContext& context, QSize size = QSize(1320, 820))
    {
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.Main\nMainWindowView { width: %1; height: %2 }")
                .arg(size.width())
                .arg(size.height()),
            QVariantMap{{QStringLiteral("context"), QVariant::fromValue(&context)}}, size);
        EXPECT_EQ(str(view->error()), "");
        view->settle(120);
        return view;
    }
    // The section page on show is the detail pane's currentItem; a missing pane gives null.
    QQuickItem* page(QuickView& view)
    {
        QQuickItem* pane = view.find(QStringLiteral("detailPane"));
        return pane ? pane->property("currentItem").value<QQuickItem*>() : nullptr;
    }
};

} // namespace

// One context and one view serve every row, so each click switches away from the previous row's
// section.
TEST_F(FrameViews, EachSectionInTheFrame)
{
    MainContext context(states(), MainPrefs(*defaults), false);
    auto view = frame(context);
    struct Row {
        MainSection::Value section;
        const char* page;
        const char* title;
    } rows[] = {
        {MainSection::Home, "homeSection", "Home"},
        {MainSection::Plan, "planSection", "Plan"},
        {MainSection::Focus, "focusSection", "Focus"},
        {MainSection::Corvel, "corvelSection", "Corvel"},
        {MainSection::Account, "accountSection", "Account"},
        {MainSection::Settings, "settingsSection", "Settings"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // The sidebar's row is what the user clicks.
        click(*view, view->find(QStringLiteral("sidebarButton") + QString::fromLatin1(row.title)));
        view->settle(300);
        EXPECT_EQ(context.section(), row.section);
        QQuickItem* shown = page(*view);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(str(shown->objectName()), row.page);
        // Home greets instead of naming itself.
        if (row.section == MainSection::Home)
            EXPECT_TRUE(shown->property("title").toString().startsWith(QStringLiteral("Good ")));
        else
            EXPECT_EQ(str(shown->property("title").toString()), row.title);
        EXPECT_EQ(number(shown, "opacity"), 1);
        // 1320 minus the 208-wide sidebar and a 1-point rule leaves 1111 for the page.
        EXPECT_EQ(number(shown, "width"), 1320 - 209) << "the page takes the rest of the window";
        view->save(QStringLiteral("main-frame-") + QString::fromLatin1(row.page));
    }
    // The sidebar: 208 wide, the rule, the rows and the account's place.
    EXPECT_EQ(number(view->find(QStringLiteral("sidebar")), "width"), 208);
    QQuickItem* plan = view->find(QStringLiteral("sidebarRowPlan"));
    QQuickItem* account = view->find(QStringLiteral("sidebarRowAccount"));
    EXPECT_EQ(number(plan, "height"), 30);
    // The Account row is 30 plus a 14-point gap, hence 44 against Plan's 30.
    EXPECT_EQ(number(account, "height"), 44) << "a 14-point gap sets Account and Settings apart";
    // With nobody signed in the profile corner shows the logo, "Not signed in" and "Sign in", and
    // no avatar.
    EXPECT_EQ(str(text(*view, "profileHeadline")), "Not signed in");
    EXPECT_EQ(str(text(*view, "profileStatus")), "Sign in");
    EXPECT_TRUE(shows(*view, "profileLogo"));
    EXPECT_FALSE(shows(*view, "profileAvatar"));
}

// account.adopt gives a signed-in user with an email and an empty name before the context is
// built, so the headline is the generic "Your account"; clicking the profile then opens the
// Account section.
TEST_F(FrameViews, TheProfileAndTheAccountPageWhenSignedIn)
{
    account.adopt(
        QStringLiteral("refresh"),
        AccountUser{QStringLiteral("1"), QStringLiteral("sam@example.com"), QString(), std::nullopt});
    MainContext context(states(), MainPrefs(*defaults), false);
    auto view = frame(context);
    EXPECT_EQ(str(text(*view, "profileHeadline")), "Your account") << "an empty name";
    EXPECT_EQ(str(text(*view, "profileStatus")), "Signed in");
    EXPECT_TRUE(shows(*view, "profileAvatar"));
    click(*view, view->find(QStringLiteral("profileButton")));
    view->settle(300);
    EXPECT_EQ(context.section(), MainSection::Account);
    EXPECT_EQ(str(text(*view, "profileLine")), "sam@example.com");
    EXPECT_TRUE(shows(*view, "profileHeader"));
    EXPECT_FALSE(shows(*view, "signInCard"));
    view->save(QStringLiteral("main-frame-account-signed-in"));
}

// The section is set before the view is made, so the frame opens on the Corvel page, and its
// button must call openCorvelAction exactly once.
TEST_F(FrameViews, AnEmptyPageOpensTheCorvel)
{
    MainContext context(states(), MainPrefs(*defaults), false);
    int opened = 0;
    context.openCorvelAction = [&] { ++opened; };
    context.setSection(MainSection::Corvel);
    auto view = frame(context);
    click(*view, view->find(QStringLiteral("openCorvelButton")));
    EXPECT_EQ(opened, 1);
}

// MainWindow gets context and actions as initial properties; its minimum size must match the 980
// by 640 that placement widens small frames to.
TEST_F(FrameViews, TheWindowWithItsMenuBar)
{
    MainContext context(states(), MainPrefs(*defaults), false);
    AppMenuActions actions;
    int settings = 0;
    actions.settings = [&] { ++settings; };
    QQmlComponent component(&engine);
    component.setData("import Quelby.Main\nMainWindow {}\n",
                      QUrl(QStringLiteral("qrc:/test/MainWindow.qml")));
    ASSERT_TRUE(component.isReady()) << str(component.errorString());
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("context"), QVariant::fromValue(&context)},
                                               {QStringLiteral("actions"), QVariant::fromValue(&actions)}}));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    window->resize(1320, 820);
    window->show();
    QTest::qWait(150);
    EXPECT_EQ(window->minimumWidth(), 980);
    EXPECT_GE(window->minimumHeight(), 640);
    // Ctrl+, asks for Settings, as the menu says.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settings, 1);
    const QString dir = qEnvironmentVariable("CORVEL_RENDER_DIR");
    if (!dir.isEmpty())
        window->grabWindow().save(dir + QStringLiteral("/main-window.png"));
}

namespace {

// The menu bar in a window of its own, over a text field that has the focus.
const char* menuWindow = R"(
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic
ApplicationWindow {
    id: win
    required property AppMenuActions actions
    width: 600
    height: 300
    menuBar: AppMenu { id: bar; actions: win.actions; window: win }
    property alias field: field
    TextField { id: field; text: "hello world"; focus: true; width: 300 }
    function items() {
        let list = []
        for (let m = 0; m < bar.count; ++m) {
            const menu = bar.menuAt(m)
            for (let i = 0; i < menu.count; ++i) {
                const action = menu.actionAt(i)
                list.push(menu.title + "|" + (action ? action.text + "|" + (action.shortcut ?? "") : "-"))
            }
        }
        return list
    }
    // Each item's key as its menu shows it, for the items that have one.
    function shownKeys() {
        let list = []
        for (let m = 0; m < bar.count; ++m) {
            const menu = bar.menuAt(m)
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item && item.keys)
                    list.push(item.text + "|" + item.keys)
            }
        }
        return list
    }
    function openMenu(m) { bar.menuAt(m).open() }
    function closeMenu(m) { bar.menuAt(m).close() }
    function trigger(title) {
        for (let m = 0; m < bar.count; ++m) {
            const menu = bar.menuAt(m)
            for (let i = 0; i < menu.count; ++i) {
                const action = menu.actionAt(i)
                if (action && action.text === title) {
                    action.trigger()
                    return true
                }
            }
        }
        return false
    }
}
)";

} // namespace

// Builds the menu bar of menuWindow over actions that each append a name to ran, then checks the
// listed items, the keys shown and drawn, each action reached by its title, and the Edit commands
// on the focused field.
TEST_F(FrameViews, TheMenuBarsItemsKeysAndEditCommands)
{
    AppMenuActions actions;
    QStringList ran;
    // The returned lambda captures ran by reference and the name pointer; the names are string
    // literals, so they outlive the actions.
    const auto note = [&](const char* name) { return [&ran, name] { ran << QString::fromLatin1(name); }; };
    actions.mainWindow = note("main");
    actions.settings = note("settings");
    actions.account = note("account");
    actions.corvelSection = note("corvel");
    actions.websitePage = note("website");
    actions.privacyPage = note("privacy");
    actions.supportMail = note("support");
    actions.raiseAll = note("raise");
    actions.quitApp = note("quit");
    QQmlComponent component(&engine);
    component.setData(menuWindow, QUrl(QStringLiteral("qrc:/test/MenuWindow.qml")));
    ASSERT_TRUE(component.isReady()) << str(component.errorString());
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("actions"), QVariant::fromValue(&actions)}}));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    window->show();
    QTest::qWait(80);

    QVariant listed;
    // items() flattens the menus into "menu|text|key" lines, with "-" where an entry has no
    // action, such as a separator.
    QMetaObject::invokeMethod(window, "items", Q_RETURN_ARG(QVariant, listed));
    const QStringList items = listed.toStringList();
    // Edit's items answer the platform's standard keys (on this platform).
    const auto standard = [](QKeySequence::StandardKey key) {
        return QKeySequence(key).toString(QKeySequence::PortableText);
    };
    const QStringList expected{
        QStringLiteral("Quelby|About Quelby|"),
        QStringLiteral("Quelby|-"),
        QStringLiteral("Quelby|Settings…|Ctrl+,"),
        QStringLiteral("Quelby|Account…|"),
        QStringLiteral("Quelby|Customize Corvel…|"),
        QStringLiteral("Quelby|-"),
        QStringLiteral("Quelby|Quit Quelby|Ctrl+Q"),
        QStringLiteral("Edit|Undo|") + standard(QKeySequence::Undo),
        QStringLiteral("Edit|Redo|") + standard(QKeySequence::Redo),
        QStringLiteral("Edit|-"),
        QStringLiteral("Edit|Cut|") + standard(QKeySequence::Cut),
        QStringLiteral("Edit|Copy|") + standard(QKeySequence::Copy),
        QStringLiteral("Edit|Paste|") + standard(QKeySequence::Paste),
        QStringLiteral("Edit|Select All|") + standard(QKeySequence::SelectAll),
        QStringLiteral("Window|Minimize|Ctrl+M"),
        QStringLiteral("Window|Zoom|"),
        QStringLiteral("Window|-"),
        QStringLiteral("Window|Quelby|Ctrl+0"),
        QStringLiteral("Window|-"),
        QStringLiteral("Window|Bring All to Front|"),
        QStringLiteral("Help|Quelby Website|"),
        QStringLiteral("Help|Privacy Policy|"),
        QStringLiteral("Help|Contact Support|"),
    };
    // Joining both lists with newlines makes a failure print the whole menu as two readable
    // blocks.
    EXPECT_EQ(str(items.join(QLatin1Char('\n'))), str(expected.join(QLatin1Char('\n'))));

    // Each item with a key shows it in its menu, as this desktop names keys.
    QVariant shown;
    QMetaObject::invokeMethod(window, "shownKeys", Q_RETURN_ARG(QVariant, shown));
    // Shown keys are compared in KeyNames::text's form, while listed shortcuts above use the
    // portable form.
    const auto named = [](QKeySequence::StandardKey key) { return KeyNames::text(QKeySequence(key)); };
    const QStringList keys{
        QStringLiteral("Settings…|Ctrl+,"),
        QStringLiteral("Quit Quelby|Ctrl+Q"),
        QStringLiteral("Undo|") + named(QKeySequence::Undo),
        QStringLiteral("Redo|") + named(QKeySequence::Redo),
        QStringLiteral("Cut|") + named(QKeySequence::Cut),
        QStringLiteral("Copy|") + named(QKeySequence::Copy),
        QStringLiteral("Paste|") + named(QKeySequence::Paste),
        QStringLiteral("Select All|") + named(QKeySequence::SelectAll),
        QStringLiteral("Minimize|Ctrl+M"),
        QStringLiteral("Quelby|Ctrl+0"),
    };
    EXPECT_EQ(str(shown.toStringList().join(QLatin1Char('\n'))), str(keys.join(QLatin1Char('\n'))));
    // Drawn at the item's right when its menu opens.
    QMetaObject::invokeMethod(window, "openMenu", Q_ARG(QVariant, 0));
    QTest::qWait(200);
    QStringList drawn;
    // Walks every item under the content item, collecting visible, non-empty key labels;
    // std::function lets the lambda call itself.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("menuItemKeys") && item->isVisible() &&
            !item->property("text").toString().isEmpty())
            drawn << item->property("text").toString();
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(window->contentItem()); // the window's root item, with the menus' overlay
    // Sorted so the check does not depend on the order the items are visited.
    drawn.sort();
    // With only the first menu open, just its two items that have keys draw one.
    EXPECT_EQ(str(drawn.join(QLatin1Char(' '))), "Ctrl+, Ctrl+Q");
    if (const QString dir = qEnvironmentVariable("CORVEL_RENDER_DIR"); !dir.isEmpty())
        window->grabWindow().save(dir + QStringLiteral("/main-menu-quelby.png"));
    QMetaObject::invokeMethod(window, "closeMenu", Q_ARG(QVariant, 0));
    QTest::qWait(50);
    // Edit and Window are opened only to save pictures, and only when the render folder is set.
    if (const QString dir = qEnvironmentVariable("CORVEL_RENDER_DIR"); !dir.isEmpty()) {
        for (const auto& [index, name] : {std::pair(1, "edit"), std::pair(2, "window")}) {
            QMetaObject::invokeMethod(window, "openMenu", Q_ARG(QVariant, index));
            QTest::qWait(200);
            window->grabWindow().save(dir + QStringLiteral("/main-menu-") + QString::fromLatin1(name) +
                                      QStringLiteral(".png"));
            QMetaObject::invokeMethod(window, "closeMenu", Q_ARG(QVariant, index));
            QTest::qWait(50);
        }
    }

    // The app's items reach their actions.
    for (const char* title : {"Settings…", "Account…", "Customize Corvel…", "Quelby", "Bring All to Front",
                              "Quelby Website", "Privacy Policy", "Contact Support", "Quit Quelby"}) {
        QVariant found;
        QMetaObject::invokeMethod(window, "trigger", Q_RETURN_ARG(QVariant, found),
                                  Q_ARG(QVariant, QString::fromUtf8(title)));
        EXPECT_TRUE(found.toBool()) << title;
    }
    EXPECT_EQ(ran,
              (QStringList{QStringLiteral("settings"), QStringLiteral("account"), QStringLiteral("corvel"),
                           QStringLiteral("main"), QStringLiteral("raise"), QStringLiteral("website"),
                           QStringLiteral("privacy"), QStringLiteral("support"), QStringLiteral("quit")}));
    // Ctrl+0 is the window's own key for "Quelby".
    ran.clear();
    // Ctrl+0 reaches the main action by key alone, with no menu open.
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList{QStringLiteral("main")});

    // Edit acts on the focused text field.
    QObject* field = object->property("field").value<QObject*>();
    ASSERT_NE(field, nullptr);
    QVariant found;
    // Select All, Cut and Undo act on the TextField that holds the focus: its whole text is
    // selected, cut to empty, then restored.
    QMetaObject::invokeMethod(window, "trigger", Q_RETURN_ARG(QVariant, found),
                              Q_ARG(QVariant, QStringLiteral("Select All")));
    EXPECT_EQ(str(field->property("selectedText").toString()), "hello world");
    QMetaObject::invokeMethod(window, "trigger", Q_RETURN_ARG(QVariant, found),
                              Q_ARG(QVariant, QStringLiteral("Cut")));
    EXPECT_EQ(str(field->property("text").toString()), "");
    QMetaObject::invokeMethod(window, "trigger", Q_RETURN_ARG(QVariant, found),
                              Q_ARG(QVariant, QStringLiteral("Undo")));
    EXPECT_EQ(str(field->property("text").toString()), "hello world");
}
