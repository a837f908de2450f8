/*
 * Provides the tray page's actions for QML: folder dialogs and choice menus, file and folder
 * icons, opening and revealing files, drags, saving clipboard items, dropping files into the tray
 * or a folder with a notice, and the week's usage bars. The dialog, both menus and the
 * mouse-button query are held in std::function members set to working defaults by the constructor,
 * so each can be replaced. ClipboardThumbnail is a painted item that reloads its image from a
 * ClipboardState whenever its clipboard or item id changes.
 */
#include "UI/PanelParts/Tray/TrayParts.h"

#include "Base/Defaults.h"
#include "Base/DevArgs.h"
#include "Base/PanelColors.h"
#include "Panel/CorvelAlert.h"
#include "UI/Kit/Glyphs/GlyphImageProvider.h"

#include <CorvelCore/CorvelPaths.h>

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The defaults key holding the last folder a clipboard item was saved into; saveClipboardItem
// reads it for the start folder and writes the new choice.
const QString lastFolderKey = QStringLiteral("clipboard.lastFolder");
// The height in points of a usage bar at the week's peak; barHeight scales every other day against
// it.
constexpr double barTrack = 84;

// A modal, directories-only picker. It gives nothing when cancelled or when nothing is selected,
// else the first selected path.
std::optional<QString> pickWithDialog(const QString& title, const QString& confirm, const QString& start)
{
    QFileDialog dialog(nullptr, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, confirm);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The panel never takes focus; the dialog comes to the front of its own.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// Each action carries its own index as data, so the chosen action maps back to its title's
// position; a dismissed menu gives -1.
int chooseWithMenu(const QStringList& titles)
{
    QMenu menu;
    for (int i = 0; i < titles.size(); ++i)
        menu.addAction(titles.at(i))->setData(i);
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : -1;
}

// Symbols pair with titles by index through value(), so a missing symbol is an empty name. Each
// glyph is drawn in the menu's text colour at twice the style's small icon size, and one that
// renders null leaves a plain text entry.
int chooseWithSymbolMenu(const QStringList& titles, const QStringList& symbols)
{
    QMenu menu;
    const QColor ink = menu.palette().color(QPalette::Active, QPalette::Text);
    const int side = menu.style()->pixelMetric(QStyle::PM_SmallIconSize) * 2;
    for (int i = 0; i < titles.size(); ++i) {
        const QImage glyph = GlyphImageProvider::render(symbols.value(i), ink, 500, QSize(side, side));
        QAction* action = glyph.isNull() ? menu.addAction(titles.at(i))
                                         : menu.addAction(QIcon(QPixmap::fromImage(glyph)), titles.at(i));
        action->setData(i);
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : -1;
}

} // namespace

// Besides the default dialog and menus, the button query reads the left-button state from
// m_buttons, and the developer arguments are copied into arguments for dropDemo.
TrayParts::TrayParts(QObject* parent)
    : QObject(parent), folderPicker(pickWithDialog), menuChooser(chooseWithMenu),
      symbolMenuChooser(chooseWithSymbolMenu),
      buttons([this] { return m_buttons.leftHeld(); })
{
    for (const std::string& a : DevArgs::list())
        arguments.append(QString::fromStdString(a));
}

TrayParts::~TrayParts() = default;

std::optional<QString> TrayParts::pickFolder(const QString& title, const QString& confirm, const QString& start)
{
    return pickWithDialog(title, confirm, start);
}

// A non-local URL gives nothing. A regular file whose image type Qt can read returns its own path.
// Otherwise the result is the "theme:"-prefixed specific icon name for its MIME type, then the
// generic one, then an empty string. The MIME database is shared across calls.
QString TrayParts::fileIcon(const QUrl& file)
{
    if (!file.isLocalFile())
        return {};
    static QMimeDatabase mimes;
    const QString path = file.toLocalFile();
    const QMimeType type = mimes.mimeTypeForFile(path);
    // A picture shows itself, as file managers show it.
    if (type.name().startsWith(QLatin1String("image/")) &&
        QImageReader::supportedMimeTypes().contains(type.name().toLatin1()) && QFileInfo(path).isFile())
        return path;
    if (QIcon::hasThemeIcon(type.iconName()))
        return QStringLiteral("theme:") + type.iconName();
    if (QIcon::hasThemeIcon(type.genericIconName()))
        return QStringLiteral("theme:") + type.genericIconName();
    return {};
}

// Indices 0 to 5 stand for desktop, documents, downloads, pictures, videos and music. An index
// outside them, or one whose icon the theme lacks, falls back to the plain folder icon, and to an
// empty string when even that is missing.
QString TrayParts::folderIcon(int standard)
{
    static const char* const names[] = {"user-desktop",    "folder-documents", "folder-download",
                                        "folder-pictures", "folder-videos",    "folder-music"};
    if (standard >= 0 && standard < int(std::size(names)) &&
        QIcon::hasThemeIcon(QLatin1String(names[standard])))
        return QStringLiteral("theme:") + QLatin1String(names[standard]);
    return QIcon::hasThemeIcon(QStringLiteral("folder")) ? QStringLiteral("theme:folder") : QString();
}

// Uses the same index order as folderIcon; any other index gets the generic documents symbol.
QString TrayParts::folderSymbol(int standard)
{
    static const char* const symbols[] = {"display",    "doc.text",   "arrow.down.circle",
                                          "photo.fill", "video.fill", "music.note"};
    if (standard >= 0 && standard < int(std::size(symbols)))
        return QLatin1String(symbols[standard]);
    return QStringLiteral("doc.on.doc.fill");
}

QString TrayParts::fileName(const QUrl& file)
{
    // A non-local URL has an empty local path, so its name comes back empty.
    return QFileInfo(file.toLocalFile()).fileName();
}

double TrayParts::pageWidth(double notchWidth)
{
    return std::max(notchWidth + 192, 408.0) - 32;
}

// Two panes side by side with 12 between them. With a notch of 200 the page is max(392, 408) - 32
// = 376, so each pane is (376 - 12) / 2 = 182.
double TrayParts::paneWidth(double notchWidth)
{
    return (pageWidth(notchWidth) - 12) / 2;
}

bool TrayParts::openFile(const QUrl& file)
{
    return QDesktopServices::openUrl(file);
}

void TrayParts::revealFile(const QUrl& file)
{
    // The file manager's own interface selects the file; without one, its folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id, left empty here.
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // send() only queues the call, so the folder fallback runs only without a session bus or when
    // queuing fails, not when no file manager answers.
    if (bus.isConnected() && bus.send(call))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

int TrayParts::chooseAction(const QStringList& titles)
{
    // No chooser set reads the same as a dismissed menu.
    return menuChooser ? menuChooser(titles) : -1;
}

int TrayParts::chooseWithSymbols(const QStringList& titles, const QStringList& symbols)
{
    return symbolMenuChooser ? symbolMenuChooser(titles, symbols) : -1;
}

std::unique_ptr<QMimeData> TrayParts::fileDragData(const QList<QUrl>& files)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(files);
    QByteArray gnome = "copy";
    for (const QUrl& url : files)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

void TrayParts::dragFile(QQuickItem* source, const QUrl& file)
{
    if (!source)
        return;
    auto* drag = new QDrag(source);
    // QDrag takes ownership of the mime data, hence release(). The drag allows copy and move and
    // prefers copy.
    drag->setMimeData(fileDragData({file}).release());
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// Nothing happens without a source, a clipboard or an item at that row. The drag is copy only and
// uses the item's thumbnail as its picture when there is one.
void TrayParts::dragClipboardItem(QQuickItem* source, ClipboardState* clipboard, int row)
{
    if (!source || !clipboard)
        return;
    const std::optional<ClipboardState::Item> item = clipboard->at(row);
    if (!item)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(clipboard->dragData(*item).release());
    if (!item->thumbnail.isNull())
        drag->setPixmap(QPixmap::fromImage(item->thumbnail));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

QString TrayParts::saveTitle(ClipboardState::Kind kind)
{
    return kind == ClipboardState::Kind::image ? QStringLiteral("Where should this image go?")
                                               : QStringLiteral("Where should these files go?");
}

// Starts in the last used folder, or Downloads when none is stored. Cancelling or an empty choice
// gives an empty map. The choice is remembered before saving, and the result pairs the folder with
// the number of files the clipboard reports saved.
QVariantMap TrayParts::saveClipboardItem(ClipboardState* clipboard, int row)
{
    if (!clipboard || !folderPicker)
        return {};
    const std::optional<ClipboardState::Item> item = clipboard->at(row);
    if (!item)
        return {};
    Defaults& defaults = clipboard->defaults();
    QString start = defaults.string(lastFolderKey).value_or(QString());
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const std::optional<QString> folder =
        folderPicker(saveTitle(item->kind), QStringLiteral("Save here"), start);
    if (!folder || folder->isEmpty())
        return {};
    defaults.setString(lastFolderKey, *folder);
    const int count = clipboard->save(*item, fs::path(folder->toStdString()));
    return {{QStringLiteral("folder"), *folder}, {QStringLiteral("count"), count}};
}

bool TrayParts::leftButtonHeld()
{
    // False both when no query is set and when the query has no answer.
    return buttons && buttons().value_or(false);
}

bool TrayParts::dropDemo() const
{
    // A prefix match, so any argument beginning with --drop-demo turns the demo on.
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const QString& a) { return a.startsWith(QLatin1String("--drop-demo")); });
}

// Non-local URLs are dropped. Image bytes are written out with the current time and calendar and
// appended after the files, and bytes that cannot be written are skipped.
QList<QUrl> TrayParts::withImages(const QList<QUrl>& files, const QVariantList& images) const
{
    QList<QUrl> all;
    for (const QUrl& url : files) {
        if (url.isLocalFile())
            all.append(url);
    }
    // Image data that came without a file becomes a file first.
    for (const QVariant& image : images) {
        const QByteArray bytes = image.toByteArray();
        if (bytes.isEmpty())
            continue;
        if (const std::optional<fs::path> file =
                FolderDrop::imageFile(bytes, std::chrono::system_clock::now(), corvel::Calendar::current()))
            all.append(QUrl::fromLocalFile(QString::fromStdString(file->string())));
    }
    return all;
}

// Without a model nothing is posted. The notice alert uses a checkmark symbol in the accent
// colour.
void TrayParts::post(CorvelModel* model, const FolderDrop::Notice& notice)
{
    if (!model)
        return;
    CorvelAlert alert;
    alert.kind = CorvelAlert::Kind::notice;
    alert.title = notice.title;
    alert.subtitle = notice.subtitle;
    alert.glyph = AlertGlyph::symbol(QStringLiteral("checkmark.circle.fill"));
    alert.tint = PanelColors::accent();
    alert.dwell = 3;
    alert.ttl = 600;
    model->alerts().post(std::move(alert));
}

void TrayParts::keepInTray(CorvelModel* model, ShelfState* shelf, const QList<QUrl>& files,
                           const QVariantList& images)
{
    if (!shelf)
        return;
    // The support folder is the parent of the shelf's tray folder; the kept notice is posted
    // whatever was kept.
    const fs::path support = shelf->trayFolder().parent_path();
    FolderDrop::keepInTray(withImages(files, images), *shelf, FolderTransfer::Places::standard(support));
    post(model, FolderDrop::keptNotice());
}

void TrayParts::dropInto(CorvelModel* model, ShelfState* shelf, const QList<QUrl>& files,
                         const QVariantList& images, const QUrl& folder, const QString& name)
{
    if (!shelf || !folder.isLocalFile())
        return;
    const fs::path support = shelf->trayFolder().parent_path();
    const std::vector<fs::path> saved =
        FolderDrop::saveInto(withImages(files, images), fs::path(folder.toLocalFile().toStdString()), *shelf,
                             FolderTransfer::Places::standard(support));
    // The folder counts as used only when at least one file landed in it, but the saved notice is
    // posted either way.
    if (!saved.empty() && model)
        model->folders().used(folder);
    post(model, FolderDrop::savedNotice(saved, name));
}

// Starts the picker in the home folder and pins the chosen folder. It returns false when there is
// no picker, the dialog is cancelled or the choice is empty.
bool TrayParts::addFolder(FolderDestinations* folders)
{
    if (!folders || !folderPicker)
        return false;
    const std::optional<QString> folder =
        folderPicker(QStringLiteral("Add folder"), QStringLiteral("Add"), QDir::homePath());
    if (!folder || folder->isEmpty())
        return false;
    folders->pin(QUrl::fromLocalFile(*folder));
    return true;
}

double TrayParts::barHeight(double active, double peak)
{
    // The negated test also turns NaN into 0.
    if (!(active > 0))
        return 0;
    // The peak is at least 1 and the bar at least 6. Example: 30 of a 120 peak gives 21, and 2 of
    // 120 gives 1.4, raised to 6.
    return std::max(active / std::max(peak, 1.0) * barTrack, 6.0);
}

QVariantList TrayParts::weekOf(const std::vector<DayTotal>& days, const QString& todayKey,
                               const corvel::Calendar& calendar)
{
    // Starting at 1 keeps an all-zero week from dividing by zero; its bars are simply 0.
    double peak = 1;
    for (const DayTotal& day : days)
        peak = std::max(peak, day.active);
    QVariantList list;
    const QLocale locale;
    for (const DayTotal& day : days) {
        // The calendar counts 1 = Sunday; Qt counts 1 = Monday ... 7 = Sunday.
        const int weekday = calendar.weekday(day.date);
        // Example: calendar day 1 (Sunday) becomes Qt's 7, and 2 (Monday) becomes 1.
        const int qtDay = weekday == 1 ? 7 : weekday - 1;
        const QString key = QString::fromStdString(day.key);
        const bool today = key == todayKey;
        list.append(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("label"), locale.dayName(qtDay, QLocale::ShortFormat)},
            {QStringLiteral("active"), day.active},
            {QStringLiteral("duration"), QString::fromStdString(UsageFormat::duration(day.active))},
            {QStringLiteral("today"), today},
            {QStringLiteral("height"), barHeight(day.active, peak)},
            {QStringLiteral("tint"), today ? PanelColors::lime() : PanelColors::accent()},
        });
    }
    return list;
}

QVariantList TrayParts::week(UsageTracker* tracker)
{
    if (!tracker)
        return {};
    // The last seven days and today's key come from the same clock and calendar, so the day
    // matching today is the one marked and tinted lime.
    const corvel::SysTime now = tracker->clock();
    return weekOf(tracker->ledger().recent(7, now, tracker->calendar()),
                  QString::fromStdString(UsageLedger::key(now, tracker->calendar())), tracker->calendar());
}

ClipboardThumbnail::ClipboardThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Smooths the rounded clip drawn in paint.
    setAntialiasing(true);
}

void ClipboardThumbnail::setClipboard(ClipboardState* clipboard)
{
    // Reloads only on a real change, as setItemId does.
    if (m_clipboard == clipboard)
        return;
    m_clipboard = clipboard;
    load();
}

void ClipboardThumbnail::setItemId(const QString& id)
{
    if (m_itemId == id)
        return;
    m_itemId = id;
    load();
}

void ClipboardThumbnail::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    Q_EMIT changed();
    update();
}

void ClipboardThumbnail::load()
{
    // Without a clipboard the image is cleared. Either way watchers are told and the item
    // repaints.
    m_image = m_clipboard ? m_clipboard->thumbnail(m_itemId) : QImage();
    Q_EMIT changed();
    update();
}

// Draws nothing for a null image. Otherwise the image is centred, scaled to cover the box and
// clipped to a rectangle rounded by m_radius.
void ClipboardThumbnail::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QRectF box(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    // Fills the square, cutting the long sides (the thumbnail is square already).
    const QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // Example: a 40×20 image in a 30×30 box scales to 60×30 and starts at x = -15, so 15 is cut
    // from each side.
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter->drawImage(target, m_image);
}
