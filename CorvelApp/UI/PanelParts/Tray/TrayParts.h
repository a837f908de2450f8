#pragma once

#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Shelf/FolderDestinations.h"
#include "Modules/Shelf/FolderDrop.h"
#include "Modules/Shelf/ShelfState.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/CorvelModel.h"
#include "Platform/PointerButtons.h"

#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

// What the Tray page's views ask of the desktop and of the feature states:
// file icons, opening and showing files, the context menus, drags out of the
// panel, the folder choosers and the drop grid's drops with their notices.
class TrayParts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Asks the user for a folder: the dialog's title, its confirm button and
    // where it starts; none when cancelled. Tests replace it.
    using FolderPicker = std::function<std::optional<QString>(const QString& title, const QString& confirm,
                                                              const QString& start)>;
    // Shows a context menu of these titles; the index chosen, -1 when none. Tests replace it.
    using MenuChooser = std::function<int(const QStringList& titles)>;
    // The same with a glyph beside each title (the clipboard's AI menu). Tests replace it.
    using SymbolMenuChooser = std::function<int(const QStringList& titles, const QStringList& symbols)>;

    explicit TrayParts(QObject* parent = nullptr);
    ~TrayParts() override;

    // The desktop's folder dialog, on top of everything (the panel never takes focus).
    static std::optional<QString> pickFolder(const QString& title, const QString& confirm, const QString& start);

    FolderPicker folderPicker;
    MenuChooser menuChooser;
    SymbolMenuChooser symbolMenuChooser;
    // Whether the left button is held now; none without a display. Tests replace it.
    std::function<std::optional<bool>()> buttons;
    // Launch arguments, for the drop grid's "--drop-demo" switch.
    QStringList arguments;

    // The icon-cache identifier of a file's icon: the picture itself for an
    // image, else its type's theme icon; "" when neither is known.
    Q_INVOKABLE static QString fileIcon(const QUrl& file);
    Q_INVOKABLE static QString fileName(const QUrl& file);
    // A destination folder's theme icon ("theme:folder-pictures") and its
    // glyph when the theme has none; `standard` as FolderDestination has it.
    Q_INVOKABLE static QString folderIcon(int standard);
    Q_INVOKABLE static QString folderSymbol(int standard);
    // The page's width for a notch width, and one pane's.
    Q_INVOKABLE static double pageWidth(double notchWidth);
    Q_INVOKABLE static double paneWidth(double notchWidth);

    Q_INVOKABLE static bool openFile(const QUrl& file);
    // Shows the file selected in the file manager (or opens its folder).
    Q_INVOKABLE static void revealFile(const QUrl& file);
    Q_INVOKABLE int chooseAction(const QStringList& titles);
    Q_INVOKABLE int chooseWithSymbols(const QStringList& titles, const QStringList& symbols);

    // Drags out of the panel.
    static std::unique_ptr<QMimeData> fileDragData(const QList<QUrl>& files);
    Q_INVOKABLE void dragFile(QQuickItem* source, const QUrl& file);
    Q_INVOKABLE void dragClipboardItem(QQuickItem* source, ClipboardState* clipboard, int row);

    // The clipboard pane's "Save to…": asks for a folder (starting at the last
    // one chosen, else Downloads) and saves the item there; the folder and count.
    Q_INVOKABLE QVariantMap saveClipboardItem(ClipboardState* clipboard, int row);
    static QString saveTitle(ClipboardState::Kind kind);

    // The drop grid: whether the left button is still held (false without a display),
    // and whether drop mode is held open for demonstrations.
    Q_INVOKABLE bool leftButtonHeld();
    Q_INVOKABLE bool dropDemo() const;
    // A drop on the Tray tile or on a folder tile: the file URLs and image data it carried.
    Q_INVOKABLE void keepInTray(CorvelModel* model, ShelfState* shelf, const QList<QUrl>& files,
                                const QVariantList& images);
    Q_INVOKABLE void dropInto(CorvelModel* model, ShelfState* shelf, const QList<QUrl>& files,
                              const QVariantList& images, const QUrl& folder, const QString& name);
    // The "Add folder" tile: asks for a folder and pins it.
    Q_INVOKABLE bool addFolder(FolderDestinations* folders);

    // The week chart: the tracker's last seven days, oldest first, each a map
    // with "key", "label" (the short weekday), "active", "duration",
    // "today", "height" (of the bar, 0 ... 84) and "tint".
    Q_INVOKABLE static QVariantList week(UsageTracker* tracker);
    static QVariantList weekOf(const std::vector<DayTotal>& days, const QString& todayKey,
                               const corvel::Calendar& calendar);
    // The bar of a day: its share of the peak (at least 1 second) of 84
    // points, never below 6 when there is any time; 0 without time.
    static double barHeight(double active, double peak);

private:
    QList<QUrl> withImages(const QList<QUrl>& files, const QVariantList& images) const;
    static void post(CorvelModel* model, const FolderDrop::Notice& notice);

    PointerButtons m_buttons;
};

// An image item's thumbnail in the clipboard list, in a rounded square.
class ClipboardThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ClipboardState* clipboard READ clipboard WRITE setClipboard NOTIFY changed FINAL)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY changed FINAL)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed FINAL)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed FINAL)
public:
    explicit ClipboardThumbnail(QQuickItem* parent = nullptr);

    ClipboardState* clipboard() const { return m_clipboard; }
    void setClipboard(ClipboardState* clipboard);
    QString itemId() const { return m_itemId; }
    void setItemId(const QString& id);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool hasImage() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    void load();

    QPointer<ClipboardState> m_clipboard;
    QString m_itemId;
    double m_radius = 5;
    QImage m_image;
};
