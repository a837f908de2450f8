// The Tray page's views offscreen on real feature states and files: the
// files pane, the clipboard pane in each state and its AI rewrites against a
// scripted chat-completions server on 127.0.0.1, the save chooser, the drop
// grid with its drops and notices, the whole page in and out of drop mode,
// and the week chart. CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "QuickRender.h"

#include "FeatureFixture.h"
#include "ScriptedServer.h"

#include "Base/Defaults.h"
#include "Base/PanelColors.h"
#include "Base/SoundKit.h"
#include "Modules/AI/AIClient.h"
#include "Modules/AI/ClipboardAI.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Shelf/ShelfState.h"
#include "Modules/Shelf/TrayStorage.h"
#include "Panel/CorvelModel.h"
#include "Platform/Pasteboard.h"
#include "Platform/SilentSoundPlayer.h"
#include "UI/PanelParts/Tray/TrayParts.h"

#include <CorvelCore/Calendar.h>

#include <QCoreApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <fstream>

// Renders the Tray page's QML parts offscreen through QuickView and checks their objects by name
// against real feature state. The fixture builds one in-memory Defaults, a silent SoundKit, a
// CorvelModel, a MemoryPasteboard and a ClipboardState that watches it before any test runs. Each
// copy helper pushes mime data into that pasteboard and then processes events, so the clipboard
// history has the entry before the next line reads it. Tests fetch the TrayParts QML singleton and
// swap its menu, folder, button and argument hooks for lambdas, so chooser answers and mouse state
// are scripted instead of coming from real dialogs.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

namespace fs = std::filesystem;
using corvel::test::QuickView;
using namespace std::chrono;

namespace {

// Turns a filesystem path into the file URL form that the shelf, the clipboard and the drop calls
// take and compare.
QUrl url(const fs::path& p)
{
    return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}

// Creates any missing parent folders, then writes a one-byte file, so the path exists as a
// regular, non-empty file.
void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Fills the image blue with a yellow column every 8 pixels, giving a picture with visible
// structure in saved renders; the size is the caller's.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(90, 160, 220));
    for (int x = 0; x < w; x += 8)
        for (int y = 0; y < h; ++y)
            image.setPixelColor(x, y, QColor(250, 200, 80));
    return image;
}

// Looks up the TrayParts singleton registered under Quelby.PanelParts 1.0 in this view's own
// engine, so hooks set on it affect only that view.
TrayParts* partsOf(QuickView& view)
{
    const int id = qmlTypeId("Quelby.PanelParts", 1, 0, "TrayParts");
    return view.engine().singletonInstance<TrayParts*>(id);
}

// False both when no item has the object name and when it exists but is hidden, so a missing item
// fails a positive check.
bool visible(const QuickView& view, const char* name)
{
    const QQuickItem* item = view.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

// Gives each test a live model, clipboard state and pasteboard on top of the FeatureFixture's
// temporary folder and features.
class TrayViews : public ::testing::Test, protected corvel::test::FeatureFixture {
protected:
    // The body runs after every member initializer, so defaults is already built when the model
    // and clipboard take it.
    TrayViews()
    {
        // The silent player keeps sounds from playing while the sound kit still has a folder under
        // the test directory.
        sounds = std::make_unique<SoundKit>(dir / "sounds", std::make_unique<SilentSoundPlayer>());
        // The clock lambda reads the real system clock on each call rather than a fixed time.
        model = std::make_unique<CorvelModel>(
            NotchGeometry{true, QSizeF(200, 32), 756, 982}, features,
            CorvelModel::Environment{*defaults, [] { return system_clock::now(); }, sounds.get()});
        ClipboardState::Setup setup;
        setup.pasteboard = &pasteboard;
        setup.defaults = defaults.get();
        clipboard = std::make_unique<ClipboardState>(setup);
        // Starts watching the pasteboard here, before any test copies, so the first copyText
        // already lands in the history.
        clipboard->updateWatch();
    }
    // processEvents lets the clipboard state handle the pasteboard change before the caller goes
    // on to check rows.
    void copyText(const QString& text)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        pasteboard.set(std::move(data));
        QCoreApplication::processEvents();
    }
    // The image goes in as PNG bytes under image/png, the same encoding TrayStorage::png gives,
    // rather than as a QImage.
    void copyImage(const QImage& image)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("image/png"), TrayStorage::png(image));
        pasteboard.set(std::move(data));
        QCoreApplication::processEvents();
    }
    // Only URLs are set, so the clipboard sees a file entry, shown in its row by the file's name.
    void copyFiles(const QList<QUrl>& files)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(files);
        pasteboard.set(std::move(data));
        QCoreApplication::processEvents();
    }

    corvel::test::TestKit kit;
    // Points the runtime folder into the test directory, so the private drop folder and the
    // scratch file of the drop test are created under it.
    corvel::test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (dir.path() / "run").string()};
    // The system's temporary folder, whose files a drop moves: not the test's own folder.
    corvel::test::ScopedEnv temporary{"TMPDIR", (dir.path() / "tmp").string()};
    // Settings live only in memory, so keys such as clipboard.lastFolder or tray.recentFolders
    // start absent in every test.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<SoundKit> sounds;
    std::unique_ptr<CorvelModel> model;
    MemoryPasteboard pasteboard;
    std::unique_ptr<ClipboardState> clipboard;
    // A reference to the fixture's own shelf, so shelf.keep, add and files act on the same state
    // the views display.
    ShelfState& shelf = features.shelf();
};

// The expected values satisfy page = 2 × pane + 12 in both cases: 2 × 182 + 12 = 376 and 2 × 194 +
// 12 = 400.
TEST(TrayGeometry, PageAndPaneWidths)
{
    EXPECT_EQ(TrayParts::pageWidth(200), 376);
    EXPECT_EQ(TrayParts::paneWidth(200), 182);
    EXPECT_EQ(TrayParts::pageWidth(240), 400);
    EXPECT_EQ(TrayParts::paneWidth(240), 194);
}

TEST_F(TrayViews, FilesPaneEmptyAndWithFiles)
{
    QuickView view(*kit.services, "import Quelby.PanelParts\nShelfPane { width: 182; height: 204 }",
                   {{"shelf", QVariant::fromValue(&shelf)}}, QSize(182, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    // settle gives the view time to lay out and run bindings before items are looked up by name.
    view.settle(120);
    EXPECT_TRUE(visible(view, "filesEmpty"));
    EXPECT_FALSE(visible(view, "clearButton")) << "no buttons on an empty shelf";
    const QQuickItem* border = view.find(QStringLiteral("filesBorder"));
    EXPECT_TRUE(border->property("dashed").toBool());
    EXPECT_EQ(border->property("color").value<QColor>(), QColor::fromRgbF(1, 1, 1, 0.2));
    EXPECT_EQ(view.find(QStringLiteral("paneTitle"))->property("text").toString(), "Files");
    // The title's grandparent is the header row, whose height of 24 is checked here.
    EXPECT_EQ(view.find(QStringLiteral("paneTitle"))->parentItem()->parentItem()->height(), 24);
    view.save("tray-files-empty");

    const fs::path report = dir / "Desktop" / "Quarterly report with a long name.pdf";
    touch(report);
    // A user file is added by URL, while keep writes a new picture into the Tray's own storage and
    // returns its URL.
    shelf.add({url(report)});
    ASSERT_TRUE(shelf.keep(picture(300, 200)));
    view.settle(200);
    EXPECT_FALSE(visible(view, "filesEmpty"));
    EXPECT_TRUE(visible(view, "filesList"));
    EXPECT_TRUE(visible(view, "clearButton"));
    // The send button is compared with canSend rather than a fixed value, so the check holds
    // whether or not a sender exists on the machine.
    EXPECT_EQ(visible(view, "sendButton"), shelf.canSend()) << "shown only with a Bluetooth sender";
    EXPECT_FALSE(border->property("dashed").toBool());
    EXPECT_EQ(border->property("color").value<QColor>().alpha(), 0) << "no border around files";
    const QQuickItem* name = view.find(QStringLiteral("tileName"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->property("truncated").toBool()) << "a long name is cut in the middle";
    EXPECT_EQ(name->property("elide").toInt(), int(Qt::ElideMiddle));
    view.save("tray-files");
}

TEST_F(TrayViews, ShelfTileMenuActions)
{
    // keep returns an optional URL; dereferencing it assumes the picture was stored, and this file
    // becomes the Tray-owned case.
    const QUrl kept = *shelf.keep(picture(40, 40));
    const fs::path mine = dir / "Desktop" / "mine.txt";
    touch(mine);
    shelf.add({url(mine)});
    // One tile is built per file, each with its own view, so both the stored picture and the
    // user's file get the same menu.
    for (const QUrl& file : {kept, url(mine)}) {
        QuickView view(*kit.services, "import Quelby.PanelParts\nShelfTile {}",
                       {{"shelf", QVariant::fromValue(&shelf)}, {"url", file}}, QSize(70, 80));
        ASSERT_EQ(view.error().toStdString(), "");
        EXPECT_EQ(view.root()->property("actions").toStringList(),
                  (QStringList{"Open", "Show in File Manager", "Remove from Shelf"}));
        // Index 2 runs the third action, Remove from Shelf, on this tile's file.
        QMetaObject::invokeMethod(view.root(), "run", Q_ARG(QVariant, 2));
    }
    // After both removals the shelf is empty, yet only the file the Tray itself stored is deleted
    // from disk.
    EXPECT_TRUE(shelf.files().isEmpty());
    EXPECT_FALSE(QFile::exists(kept.toLocalFile())) << "a Tray file goes with its entry";
    EXPECT_TRUE(fs::exists(mine)) << "the user's file stays";
}

TEST_F(TrayViews, ClipboardPaneStates)
{
    QuickView view(
        *kit.services, "import Quelby.PanelParts\nClipboardPane { width: 182; height: 204 }",
        {{"clipboard", QVariant::fromValue(clipboard.get())}, {"shelf", QVariant::fromValue(&shelf)}},
        QSize(182, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(100);
    EXPECT_TRUE(visible(view, "emptyNotice"));
    view.save("clipboard-empty");

    // Four copies make the history newest first: row 0 the file, row 1 the image, row 2 the link,
    // row 3 the two-line text.
    copyText(QStringLiteral("Meeting notes\nsecond line"));
    copyText(QStringLiteral("https://example.org/article"));
    copyImage(picture(1440, 900));
    const fs::path doc = dir / "Budget 2025.ods";
    touch(doc);
    copyFiles({url(doc)});
    view.settle(200);
    EXPECT_TRUE(visible(view, "historyFrame"));
    EXPECT_FALSE(visible(view, "emptyNotice"));
    QQuickItem* filesRow = view.find(QStringLiteral("historyRow0"));
    ASSERT_TRUE(filesRow);
    EXPECT_EQ(filesRow->findChild<QQuickItem*>(QStringLiteral("rowText"))->property("text").toString(),
              "Budget 2025.ods");
    QQuickItem* textRow = view.find(QStringLiteral("historyRow3"));
    ASSERT_TRUE(textRow);
    // The row's line property joins the text's newline into a space, so a multi-line copy shows on
    // a single line.
    EXPECT_EQ(textRow->property("line").toString(), "Meeting notes second line") << "one line";
    QQuickItem* imageRow = view.find(QStringLiteral("historyRow1"));
    ASSERT_TRUE(imageRow);
    EXPECT_EQ(imageRow->property("kind").toInt(), int(ClipboardKind::Image));
    view.save("clipboard-list");

    // The menus: only "Remove" for text, all three for images and files.
    QVariant actions;
    // actions is asked by kind, so the menu depends on what the entry holds, not on its row.
    QMetaObject::invokeMethod(view.root(), "actions", Q_RETURN_ARG(QVariant, actions),
                              Q_ARG(QVariant, int(ClipboardKind::Text)));
    EXPECT_EQ(actions.toStringList(), QStringList{"Remove"});
    QMetaObject::invokeMethod(view.root(), "actions", Q_RETURN_ARG(QVariant, actions),
                              Q_ARG(QVariant, int(ClipboardKind::Image)));
    EXPECT_EQ(actions.toStringList(),
              (QStringList{"Keep in Tray", QStringLiteral("Save to\u2026"), "Remove"}));

    // Row 1 is the image, so Keep in Tray stores it and the shelf count goes from 0 to 1.
    QMetaObject::invokeMethod(view.root(), "run", Q_ARG(QVariant, QStringLiteral("Keep in Tray")),
                              Q_ARG(QVariant, 1));
    EXPECT_EQ(shelf.count(), 1);
    // Row 3 is the text entry; removing it leaves 3 of the 4 items.
    QMetaObject::invokeMethod(view.root(), "run", Q_ARG(QVariant, QStringLiteral("Remove")),
                              Q_ARG(QVariant, 3));
    view.settle(60);
    EXPECT_EQ(clipboard->items().size(), 3);

    // A right click on a row opens the row's own menu, and its choice runs.
    QStringList offered;
    // The chooser gets the row's menu titles and returns the index to run, here the index of Keep
    // in Tray, so the click stores the image a second time.
    partsOf(view)->menuChooser = [&](const QStringList& titles) {
        offered = titles;
        return int(titles.indexOf(QStringLiteral("Keep in Tray")));
    };
    QQuickItem* pictureRow = view.find(QStringLiteral("historyRow1"));
    ASSERT_TRUE(pictureRow);
    // The point (60, 16) inside the row is mapped to window coordinates, so the click is aimed at
    // that row.
    QTest::mouseClick(&view.window(), Qt::RightButton, {}, pictureRow->mapToScene(QPointF(60, 16)).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(offered, (QStringList{"Keep in Tray", QStringLiteral("Save to\u2026"), "Remove"}));
    EXPECT_EQ(shelf.count(), 2);

    // A click on a row pastes it: it moves to the top.
    QQuickItem* linkRow = view.find(QStringLiteral("historyRow2"));
    ASSERT_TRUE(linkRow);
    // Row 2 is still the link after the removal of row 3; clicking it puts its text on the
    // pasteboard and moves its entry to the top.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, linkRow->mapToScene(QPointF(60, 16)).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("https://example.org/article"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("https://example.org/article"));

    // Recording off shows its notice over a history it keeps.
    QQuickItem* record = view.find(QStringLiteral("recordSwitch"));
    // Clicking the switch turns recording off; the history's items stay, but the pane shows the
    // off notice instead of the list.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, record->mapToScene(QPointF(15, 9)).toPoint());
    view.settle(100);
    EXPECT_FALSE(clipboard->recording());
    EXPECT_TRUE(visible(view, "offNotice"));
    EXPECT_FALSE(visible(view, "historyFrame"));
    view.save("clipboard-off");

    // With the pasteboard unavailable, turning recording back on leaves the state blocked, and the
    // pane shows its own notice for that.
    pasteboard.setAvailable(false);
    clipboard->setRecording(true);
    view.settle(100);
    EXPECT_TRUE(clipboard->blocked());
    EXPECT_TRUE(visible(view, "blockedNotice"));
    view.save("clipboard-unavailable");
}

TEST_F(TrayViews, ClipboardPaneRewritesWithTheModel)
{
    corvel::test::ScriptedServer server;
    corvel::test::ScopedEnv key{"QB_AI_KEY", std::string("sk-pane")};
    defaults->setString(QStringLiteral("ai.base"), server.base() + QStringLiteral("/v1"));
    AIClient::Setup setup;
    setup.defaults = defaults.get();
    // The key file path does not exist, so the key comes from the QB_AI_KEY variable set just
    // above.
    setup.keyFile = dir / "no-key-file";
    AIClient client(setup);

    // Copied text, link, image: the history is newest first, so row 0 is the image, row 1 the link
    // and row 2 the text.
    copyText(QStringLiteral("hi team, meeting moved to 3\nbring the numbers"));
    copyText(QStringLiteral("https://example.org/notes"));
    copyImage(picture(300, 200));
    QuickView view(*kit.services, "import Quelby.PanelParts\nClipboardPane { width: 182; height: 204 }",
                   {{"clipboard", QVariant::fromValue(clipboard.get())},
                    {"shelf", QVariant::fromValue(&shelf)},
                    {"aiClient", QVariant::fromValue(&client)}},
                   QSize(182, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(150);
    const auto aiMenuOf = [&](int row) {
        QQuickItem* item = view.find(QStringLiteral("historyRow%1").arg(row));
        return item ? item->findChild<QQuickItem*>(QStringLiteral("aiMenu")) : nullptr;
    };
    // All three rows must exist before their menus are checked, since aiMenuOf returns null for a
    // missing row.
    ASSERT_TRUE(aiMenuOf(0) && aiMenuOf(1) && aiMenuOf(2));
    EXPECT_FALSE(aiMenuOf(0)->isVisible()) << "never on an image";
    EXPECT_TRUE(aiMenuOf(1)->isVisible()) << "a link";
    EXPECT_TRUE(aiMenuOf(2)->isVisible()) << "a text";
    EXPECT_FALSE(visible(view, "resultStrip"));

    // Switched off, or without a key: no AI menu at all.
    defaults->setBool(QStringLiteral("ai.enabled"), false);
    view.settle(30);
    EXPECT_FALSE(aiMenuOf(2)->isVisible());
    defaults->remove(QStringLiteral("ai.enabled"));
    {
        // The variable is unset only inside this block; recheck makes the client look again, and
        // the second recheck after the block picks up the restored key.
        corvel::test::ScopedEnv noKey{"QB_AI_KEY", std::nullopt};
        client.recheck();
        view.settle(30);
        EXPECT_FALSE(aiMenuOf(2)->isVisible());
    }
    client.recheck();
    view.settle(30);
    ASSERT_TRUE(aiMenuOf(2)->isVisible());

    // The sparkles menu lists the five rewrites; Summarize runs on the whole text.
    QStringList titles, symbols;
    // Returning 0 picks the first title, Summarize, and captures both lists the menu was offered.
    partsOf(view)->symbolMenuChooser = [&](const QStringList& t, const QStringList& s) {
        titles = t;
        symbols = s;
        return 0;
    };
    // holds keeps the server from answering, so the busy strip can be seen while the request stays
    // open.
    server.holds = true;
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, aiMenuOf(2)->mapToScene(QPointF(13, 16)).toPoint());
    EXPECT_EQ(titles, (QStringList{"Summarize", "Fix spelling and grammar", "Make it polite",
                                   "Translate to English", "Pull out to-dos"}));
    EXPECT_EQ(symbols, (QStringList{"text.append", "checkmark.seal", "face.smiling", "globe", "checklist"}));
    // Waits up to ten seconds for exactly one held request before checking the busy state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    view.settle(250);
    EXPECT_TRUE(visible(view, "resultStrip"));
    EXPECT_TRUE(visible(view, "stripBusy"));
    EXPECT_EQ(view.find(QStringLiteral("busyLine"))->property("text").toString(),
              QStringLiteral("Summarize\u2026"));
    EXPECT_FALSE(aiMenuOf(1)->isEnabled()) << "every AI menu waits for the rewrite";
    // With the strip shown, the history frame is at least 30 points shorter than the 204-point
    // pane.
    EXPECT_LT(view.find(QStringLiteral("historyFrame"))->height(), 204 - 30) << "the list makes room";
    view.save("clipboard-ai-busy");
    // The second message of the sent body carries the copied text unchanged, newline included.
    const corvel::Json request = corvel::Json::parse(server.requests().first().body.toStdString());
    EXPECT_EQ(request["messages"][1]["content"], "hi team, meeting moved to 3\nbring the numbers");
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer sk-pane");

    // A reply shaped as choices[0].message.content; answerHeld sends it with status 200 on the
    // held request.
    const corvel::Json reply = {
        {"choices", {{{"message", {{"content", "The meeting is now at 3. Bring the numbers."}}}}}}};
    ASSERT_TRUE(server.answerHeld({200, QByteArray::fromStdString(reply.dump())}));
    view.settle(300);
    EXPECT_TRUE(visible(view, "stripResult"));
    EXPECT_FALSE(visible(view, "stripBusy"));
    EXPECT_EQ(view.find(QStringLiteral("resultText"))->property("text").toString(),
              "The meeting is now at 3. Bring the numbers.");
    EXPECT_TRUE(aiMenuOf(1)->isEnabled());
    view.save("clipboard-ai-result");

    // Copy: on the clipboard without a new history entry, and the strip closes.
    const int before = clipboard->items().size();
    QQuickItem* copy = view.find(QStringLiteral("copyResult"));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, copy->mapToScene(QPointF(10, 11)).toPoint());
    view.settle(300);
    EXPECT_EQ(pasteboard.text(), "The meeting is now at 3. Bring the numbers.");
    EXPECT_EQ(clipboard->items().size(), before);
    EXPECT_FALSE(visible(view, "resultStrip"));

    // A failure reads as the helper's sentence until dismissed; recording off keeps it.
    server.holds = false;
    server.queue(500, "{}");
    // Index 3 is Translate to English; the request's first message must be that action's prompt.
    partsOf(view)->symbolMenuChooser = [](const QStringList&, const QStringList&) { return 3; };
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, aiMenuOf(1)->mapToScene(QPointF(13, 16)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(view, "stripFailure"); }, 10000));
    EXPECT_EQ(corvel::Json::parse(server.requests().last().body.toStdString())["messages"][0]["content"],
              ClipboardAction::prompt(ClipboardAction::Translate).toStdString());
    EXPECT_EQ(view.find(QStringLiteral("failureText"))->property("text").toString(),
              "The AI helper is not reachable right now.");
    // Turning recording off keeps the failure strip open above the off notice, so the failure text
    // stays readable.
    clipboard->setRecording(false);
    view.settle(250);
    EXPECT_TRUE(visible(view, "offNotice"));
    EXPECT_TRUE(visible(view, "resultStrip"));
    view.save("clipboard-ai-failure");
    QQuickItem* dismiss = view.find(QStringLiteral("dismissFailure"));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, dismiss->mapToScene(QPointF(6, 6)).toPoint());
    view.settle(300);
    EXPECT_FALSE(visible(view, "resultStrip"));
}

TEST_F(TrayViews, SaveChooserRemembersTheFolder)
{
    // Only the clipboard is given; the pane here supplies the singleton whose saveClipboardItem is
    // called directly.
    QuickView view(*kit.services, "import Quelby.PanelParts\nClipboardPane { width: 182; height: 204 }",
                   {{"clipboard", QVariant::fromValue(clipboard.get())}}, QSize(182, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    TrayParts* parts = partsOf(view);
    ASSERT_TRUE(parts);
    std::vector<std::tuple<QString, QString, QString>> asked;
    // Starts empty, so the first pick behaves as a cancelled chooser.
    std::optional<QString> answer;
    parts->folderPicker = [&](const QString& title, const QString& confirm, const QString& start) {
        asked.emplace_back(title, confirm, start);
        return answer;
    };

    const fs::path a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
    for (const fs::path& p : {a, b, c})
        touch(p);
    // Files first, then the image: row 0 is the image and row 1 the entry with three files.
    copyFiles({url(a), url(b), url(c)});
    copyImage(picture(20, 10));

    // Cancelled: nothing written, nothing remembered.
    EXPECT_TRUE(parts->saveClipboardItem(clipboard.get(), 0).isEmpty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::get<0>(asked[0]), "Where should this image go?");
    EXPECT_EQ(std::get<1>(asked[0]), "Save here");
    // Before any save the chooser starts in the standard Downloads location.
    EXPECT_EQ(std::get<2>(asked[0]), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    EXPECT_FALSE(defaults->contains(QStringLiteral("clipboard.lastFolder")));

    const fs::path target = dir / "Saved";
    answer = QString::fromStdString(target.string());
    // Row 1 holds three files, so count is 3 and folder is the answered path.
    const QVariantMap saved = parts->saveClipboardItem(clipboard.get(), 1);
    EXPECT_EQ(std::get<0>(asked[1]), "Where should these files go?");
    EXPECT_EQ(saved.value(QStringLiteral("count")).toInt(), 3);
    EXPECT_EQ(saved.value(QStringLiteral("folder")).toString(), *answer);
    // Saving row 0 again shows the remembered folder passed as the chooser's starting place.
    parts->saveClipboardItem(clipboard.get(), 0);
    EXPECT_EQ(std::get<2>(asked[2]), *answer) << "the next use starts where the last one saved";
}

TEST_F(TrayViews, DropGridTilesDropsAndNotices)
{
    const fs::path home = dir / "home";
    for (const char* name : {"Desktop", "Documents", "Downloads", "Pictures"})
        fs::create_directories(home / name);
    // The destinations read the four standard folders under the test's own home and its user-dirs
    // file.
    FolderDestinations folders(*defaults, home, home / ".config" / "user-dirs.dirs");
    QuickView view(*kit.services, "import Quelby.PanelParts\nFolderDropGrid { width: 376; height: 204 }",
                   {{"model", QVariant::fromValue(model.get())},
                    {"shelf", QVariant::fromValue(&shelf)},
                    {"folders", QVariant::fromValue(&folders)}},
                   QSize(376, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(150);
    EXPECT_TRUE(visible(view, "trayTile"));
    EXPECT_TRUE(visible(view, "folderTile_Desktop"));
    EXPECT_TRUE(visible(view, "folderTile_Pictures"));
    EXPECT_TRUE(visible(view, "addFolderTile"));
    // Four tiles to a row in 376 points less 24 of spacing gives (376 − 24) / 4 = 88 points for
    // each tile.
    EXPECT_EQ(view.find(QStringLiteral("addFolderTile"))->width(), (376 - 24) / 4.0);
    view.save("drop-grid");

    TrayParts* parts = partsOf(view);
    // One file onto Desktop, then three: notices with the saved name and the count.
    const fs::path report = dir / "in" / "Report.pdf";
    touch(report);
    // A Report.pdf already on Desktop makes the drop pick the free name Report 2.pdf, which the
    // notice then shows.
    touch(home / "Desktop" / "Report.pdf");
    parts->dropInto(model.get(), &shelf, {url(report)}, {}, url(home / "Desktop"), QStringLiteral("Desktop"));
    EXPECT_TRUE(fs::exists(home / "Desktop" / "Report 2.pdf"));
    EXPECT_TRUE(fs::exists(report)) << "a file from elsewhere is copied";
    ASSERT_FALSE(model->alerts().items().isEmpty());
    EXPECT_EQ(model->alerts().items().last().title, "Saved to Desktop");
    EXPECT_EQ(model->alerts().items().last().subtitle, "Report 2.pdf");
    // Desktop goes to the front of tray.recentFolders, but it is one of the four tiles already, so
    // the grid still counts 4.
    EXPECT_EQ(folders.folders().size(), 4) << "used: the recent list names Desktop, shown once";
    EXPECT_EQ(defaults->stringList(QStringLiteral("tray.recentFolders"))->first().toStdString(),
              (home / "Desktop").string());

    const fs::path x = dir / "in" / "x", y = dir / "in" / "y", z = dir / "in" / "z";
    for (const fs::path& p : {x, y, z})
        touch(p);
    // Three files give a counting title and an empty subtitle instead of a single name.
    parts->dropInto(model.get(), &shelf, {url(x), url(y), url(z)}, {}, url(home / "Documents"),
                    QStringLiteral("Documents"));
    EXPECT_EQ(model->alerts().items().last().title, "Saved 3 items to Documents");
    EXPECT_EQ(model->alerts().items().last().subtitle, "");

    // A Tray file moved out keeps its shelf entry, now at its new place.
    const QUrl kept = *shelf.keep(picture(10, 10));
    parts->dropInto(model.get(), &shelf, {kept}, {}, url(home / "Pictures"), QStringLiteral("Pictures"));
    ASSERT_EQ(shelf.count(), 1);
    EXPECT_FALSE(QFile::exists(kept.toLocalFile()));
    EXPECT_TRUE(QFile::exists(shelf.files().first().toLocalFile()));
    EXPECT_EQ(fs::path(shelf.files().first().toLocalFile().toStdString()).parent_path(), home / "Pictures");

    // An image without a file is written to the private drop folder, then moved in.
    parts->dropInto(model.get(), &shelf, {}, {QVariant(TrayStorage::png(picture(5, 5)))},
                    url(home / "Pictures"), QStringLiteral("Pictures"));
    EXPECT_EQ(model->alerts().items().last().title, "Saved to Pictures");
    EXPECT_TRUE(model->alerts().items().last().subtitle.startsWith(QStringLiteral("Image ")));
    EXPECT_TRUE(fs::is_empty(dir / "run" / "Corvel" / "Quelby-drop"));

    // A folder that cannot take anything.
    parts->dropInto(model.get(), &shelf, {url(x)}, {}, url(dir / "in" / "x" / "sub"), QStringLiteral("Gone"));
    EXPECT_EQ(model->alerts().items().last().title, "Could not save it");

    // The Tray tile: a temporary file is copied into the Tray, another file added as it is.
    const fs::path temporary = dir / "run" / "Corvel" / "scratch.txt";
    touch(temporary);
    parts->keepInTray(model.get(), &shelf, {url(temporary), url(x)}, {});
    EXPECT_EQ(model->alerts().items().last().title, "Kept in the Tray");
    // One entry from before plus two new ones: index 1 is the stored copy and index 2 the user's
    // file.
    ASSERT_EQ(shelf.count(), 3);
    EXPECT_TRUE(shelf.isStored(shelf.files().at(1)));
    EXPECT_EQ(shelf.files().at(2), url(x));

    // "Add folder" pins what the chooser gives.
    parts->folderPicker = [&](const QString&, const QString& confirm, const QString&) {
        EXPECT_EQ(confirm, "Add");
        return std::optional<QString>(QString::fromStdString((dir / "in").string()));
    };
    EXPECT_TRUE(parts->addFolder(&folders));
    view.settle(100);
    EXPECT_TRUE(visible(view, "folderTile_in"));
}

TEST_F(TrayViews, DropModeEndsWhenTheButtonIsReleased)
{
    // Drop mode is on before the page loads, so it opens straight on the drop grid.
    model->setDropMode(true);
    QuickView view(*kit.services, "import Quelby.PanelParts\nTrayPage { width: 376; height: 204 }",
                   {{"model", QVariant::fromValue(model.get())},
                    {"shelf", QVariant::fromValue(&shelf)},
                    {"clipboard", QVariant::fromValue(clipboard.get())}},
                   QSize(376, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    TrayParts* parts = partsOf(view);
    // Clears the real process arguments, so --drop-demo is absent unless a test sets it.
    parts->arguments.clear();
    bool held = true;
    // The button state comes from held, letting the test release the mouse button by setting it to
    // false.
    parts->buttons = [&] { return std::optional<bool>(held); };
    view.settle(300);
    EXPECT_TRUE(visible(view, "dropGrid"));
    EXPECT_FALSE(visible(view, "trayPanes"));
    view.save("tray-page-drop-mode");

    QObject* watch = view.root()->findChild<QObject*>(QStringLiteral("dropWatch"));
    QObject* poll = view.root()->findChild<QObject*>(QStringLiteral("dropPoll"));
    ASSERT_TRUE(watch && poll);
    EXPECT_TRUE(watch->property("running").toBool());
    // The first timer firing starts polling while the button is still down; each poll leaves drop
    // mode only once buttons reports it released.
    QMetaObject::invokeMethod(watch, "triggered");
    EXPECT_TRUE(poll->property("running").toBool());
    QMetaObject::invokeMethod(poll, "triggered");
    EXPECT_TRUE(model->dropMode()) << "still held";
    held = false;
    QMetaObject::invokeMethod(poll, "triggered");
    EXPECT_FALSE(model->dropMode());
    view.settle(400);
    EXPECT_TRUE(visible(view, "trayPanes"));
    EXPECT_FALSE(visible(view, "dropGrid"));

    // A button released before the half second ends drop mode at the first
    // look, not one poll later.
    model->setDropMode(true);
    view.settle(50);
    ASSERT_TRUE(watch->property("running").toBool());
    // With the button already up when the watch fires, drop mode ends there and no poll is
    // started.
    QMetaObject::invokeMethod(watch, "triggered");
    EXPECT_FALSE(model->dropMode()) << "the button was already up at half a second";
    EXPECT_FALSE(poll->property("running").toBool());
    view.settle(400);

    // With "--drop-demo" drop mode stays.
    parts->arguments = {QStringLiteral("quelby"), QStringLiteral("--drop-demo")};
    model->setDropMode(true);
    view.settle(50);
    EXPECT_FALSE(view.root()->findChild<QObject*>(QStringLiteral("dropGrid"))->property("watching").toBool());
}

TEST_F(TrayViews, TrayPageWithItsPanes)
{
    copyText(QStringLiteral("Quarterly numbers look good"));
    copyImage(picture(800, 600));
    ASSERT_TRUE(shelf.keep(picture(120, 90)));
    QuickView view(*kit.services, "import Quelby.PanelParts\nTrayPage { width: 376; height: 204 }",
                   {{"model", QVariant::fromValue(model.get())},
                    {"shelf", QVariant::fromValue(&shelf)},
                    {"clipboard", QVariant::fromValue(clipboard.get())}},
                   QSize(376, 204));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(200);
    EXPECT_EQ(view.find(QStringLiteral("shelfPane"))->width(), 182);
    // The clipboard pane starts at 182 + 12 = 194, right after the files pane and a 12-point gap.
    EXPECT_EQ(view.find(QStringLiteral("clipboardPane"))->x(), 182 + 12);
    EXPECT_FALSE(visible(view, "dropGrid"));
    view.save("tray-page");

    // A drag over the files area switches to drop mode (the pane asks for it).
    QMetaObject::invokeMethod(view.find(QStringLiteral("shelfPane")), "dragIn");
    EXPECT_TRUE(model->dropMode());
}

TEST_F(TrayViews, WeekChart)
{
    const corvel::Calendar calendar = *corvel::Calendar::make("Europe/Berlin", "en_US");
    // Noon UTC on 7 March 2025 is still 7 March in the Berlin calendar, so the last of the seven
    // days is today.
    const corvel::SysTime now = sys_days{year{2025} / 3 / 7} + hours{12};
    // Builds a ledger of active seconds by day key, takes the 7 days up to now, and turns them
    // into chart entries with 2025-03-07 as today.
    const auto daysWith = [&](std::map<std::string, double> active) {
        UsageLedger ledger;
        for (const auto& [key, seconds] : active)
            ledger.days[key] = {seconds, 0};
        return TrayParts::weekOf(ledger.recent(7, now, calendar), QStringLiteral("2025-03-07"), calendar);
    };
    const auto field = [](const QVariantList& days, int i, const char* name) {
        return days.at(i).toMap().value(QString::fromLatin1(name));
    };

    const QVariantList zeros = daysWith({});
    ASSERT_EQ(zeros.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(field(zeros, i, "duration").toString(), "0m");
        EXPECT_EQ(field(zeros, i, "height").toDouble(), 0);
    }
    // Entry 6 is today; dayName(5) is Friday in Qt's Monday-first numbering.
    EXPECT_EQ(field(zeros, 6, "label").toString(), QLocale().dayName(5, QLocale::ShortFormat))
        << "7 March 2025 was a Friday";
    EXPECT_EQ(field(zeros, 6, "tint").value<QColor>(), PanelColors::lime()) << "today, even without time";
    EXPECT_EQ(field(zeros, 5, "tint").value<QColor>(), PanelColors::accent());

    // A single day of 30 seconds is the peak, so its bar takes the full height of 84.
    const QVariantList one = daysWith({{"2025-03-05", 30}});
    EXPECT_EQ(field(one, 4, "height").toDouble(), 84);
    EXPECT_EQ(field(one, 4, "duration").toString(), "<1m");
    const QVariantList small = daysWith({{"2025-03-05", 60}, {"2025-03-06", 7200}});
    // 60 of a 7200-second peak gives 60 / 7200 × 84 = 0.7 points, raised to the 6-point minimum.
    EXPECT_EQ(field(small, 4, "height").toDouble(), 6) << "0.7 points, raised to the minimum";
    EXPECT_EQ(field(small, 5, "height").toDouble(), 84);
    const QVariantList tiny = daysWith({{"2025-03-05", 0.5}});
    // With 0.5 seconds the peak counts as 1 second, so the bar is 0.5 / 1 × 84 = 42.
    EXPECT_EQ(field(tiny, 4, "height").toDouble(), 42) << "the peak is at least one second";

    QuickView view(*kit.services, "import Quelby.PanelParts\nWeekChart { width: 340; height: 125 }",
                   {{"days", daysWith({{"2025-03-01", 5400},
                                       {"2025-03-02", 900},
                                       {"2025-03-04", 12000},
                                       {"2025-03-05", 3600},
                                       {"2025-03-06", 60},
                                       {"2025-03-07", 7300}})}},
                   QSize(340, 125));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(100);
    EXPECT_TRUE(visible(view, "day_2025-03-07"));
    // 3 March has no entry, so its day cell exists but its bar is hidden.
    EXPECT_EQ(view.find(QStringLiteral("day_2025-03-03"))
                  ->findChild<QQuickItem*>(QStringLiteral("dayBar"))
                  ->isVisible(),
              false);
    view.save("week-chart");
    // Replacing days with an empty list removes every day cell, today's included.
    view.root()->setProperty("days", QVariantList{});
    view.settle(30);
    EXPECT_FALSE(visible(view, "day_2025-03-07")) << "an empty list draws an empty row";
}

} // namespace
