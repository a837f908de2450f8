#pragma once

#include "Base/Delays.h"
#include "Modules/Clipboard/ClipboardImages.h"
#include "Modules/Shelf/ShelfState.h"

#include <CorvelCore/Calendar.h>

#include <QAbstractListModel>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Defaults;
class Pasteboard;
class PasteKeys;
class PowerGate;
class QMimeData;
class ClipboardState;

// The clipboard history for the views: one row per item, newest first.
class ClipboardHistory : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The clipboard state makes its history.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the item's id as text
        KindRole,                  // ClipboardKind
        LineRole,                  // the text on one line (line feeds as spaces)
        TextRole,                  // the text as copied
        FirstFileRole,             // the first file of a files item; empty for other kinds
        SourceRole,                // the application it came from; empty when unknown
    };

    explicit ClipboardHistory(ClipboardState& state);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

private:
    friend class ClipboardState;
    ClipboardState& m_state;
};

// What an item holds, for the views (QML reaches capitalised keys only).
namespace ClipboardKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Text, Link, Image, Files };
Q_ENUM_NS(Value)
} // namespace ClipboardKind

// What the user copies, for this run only: the 30 newest distinct items,
// newest first; pictures are files in the app's private runtime folder,
// removed when their item leaves the history. It watches the clipboard's change signal while recording
// (nothing polls), skips its own writes and concealed content, and puts an
// item back on the clipboard and into the application in front. GUI thread only.
class ClipboardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged FINAL)
    // No clipboard can be read (no display server).
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged FINAL)
    Q_PROPERTY(ClipboardHistory* items READ history CONSTANT FINAL)
public:
    enum class Kind { text, link, image, files };
    using Clock = std::function<corvel::SysTime()>;

    struct Item {
        QUuid id;
        Kind kind = Kind::text;
        QString text;                  // as copied; for images "Image <w>×<h>", for files their names
        std::filesystem::path imageFile; // the PNG of an image item, in the history's private folder
        QByteArray image;              // the PNG, only when no file could be written for it
        QByteArray imageHash;          // SHA-256 of the image's bytes
        QImage thumbnail;              // what the list shows of an image (at most 66 pixels a side)
        QList<QUrl> files;             // the files of a files item
        corvel::SysTime date;          // of the capture
        std::optional<QString> source; // the application in front at the capture
        bool operator==(const Item& other) const { return id == other.id; }
    };

    // What the history needs of the process; all optional.
    struct Setup {
        Pasteboard* pasteboard = nullptr; // none: a clipboard of this process only
        PasteKeys* keys = nullptr;        // none: nothing is ever pasted or named
        Defaults* defaults = nullptr;     // none: a store in memory
        PowerGate* powerGate = nullptr;   // none: always awake
        Delays* delays = nullptr;         // the paste keystroke's short wait; none: Qt timers
        Clock clock;                      // none: the system clock
        // The app's private runtime folder, where pictures are kept; empty:
        // the standard one (corvel::CorvelPaths::runtimeDirectory()).
        std::filesystem::path runtimeFolder;
    };

    static constexpr int limit = 30;
    static constexpr int thumbnailPixels = 66;
    static constexpr double pasteDelay = 0.15;
    // Formats that mark content which must not be recorded (password managers).
    static const QSet<QString>& skipped();
    // The user default "clipboard.offer": true when absent or not a Boolean.
    static bool offers(const Defaults& defaults);

    explicit ClipboardState(QObject* parent = nullptr);
    explicit ClipboardState(Setup setup, QObject* parent = nullptr);
    ~ClipboardState() override;

    const QList<Item>& items() const { return m_items; }
    ClipboardHistory* history() { return m_history.get(); }
    bool recording() const { return m_recording; }
    // Stores the switch; on: records what is on the clipboard now (unless it
    // repeats the newest item), and watches from then on; off: stops watching.
    void setRecording(bool recording);
    bool blocked() const { return m_blocked; }
    bool watching() const { return m_watching; }
    // The settings store it reads its switches from (the save chooser keeps its folder there too).
    Defaults& defaults() const { return *m_defaults; }

    // Starts or stops watching the clipboard by `recording`; the app calls it
    // once at start-up, then the switch does.
    void updateWatch();
    // Called for each newly recorded image or files item while offers are on.
    std::function<void(const Item&)> onCopied;

    // Puts the item back on the clipboard, moves it to the top and, 0.15
    // seconds later, pastes it into the application in front.
    void paste(const Item& item);
    // Puts text on the clipboard without touching the history; pastes it when asked.
    Q_INVOKABLE void use(const QString& text, bool paste);
    void remove(const Item& item);
    // The PNG bytes of an image item (read from its file); empty for other kinds.
    QByteArray imageBytes(const Item& item) const;
    const ClipboardImages& images() const { return m_images; }
    // Writes an image or files item into `folder`; how many files it wrote.
    int save(const Item& item, const std::filesystem::path& folder);
    // The data a drag of the item carries: text; an image as its PNG and a
    // file in the private drag folder; the first file of a files item.
    std::unique_ptr<QMimeData> dragData(const Item& item);
    // Keeps an image or files item in the Tray: images as new files, files as copies.
    bool keepInTray(const Item& item, ShelfState& shelf);

    // The same for the views, by row.
    Q_INVOKABLE void pasteAt(int row);
    Q_INVOKABLE void removeAt(int row);
    Q_INVOKABLE bool keepAt(int row, ShelfState* shelf);
    std::optional<Item> at(int row) const;
    // The thumbnail of the item with this id; null when none.
    QImage thumbnail(const QString& id) const;

    // One look at the clipboard (what a change signal runs).
    void poll();
    // The files of a "text/uri-list" or "x-special/gnome-copied-files" text.
    static QList<QUrl> fileList(const QByteArray& uriList, const QByteArray& gnomeCopied);
    // The one-line text of an item's row.
    static QString line(const QString& text);

Q_SIGNALS:
    void recordingChanged();
    void blockedChanged();
    void itemsChanged();

private:
    void onChanged();
    void setBlocked(bool blocked);
    std::optional<Item> capture();
    void write(std::unique_ptr<QMimeData> data);
    void insertFront(const Item& item);
    // The item has left the history: its picture goes.
    void discard(const Item& item);
    void schedulePaste();
    bool awake() const;

    std::unique_ptr<Pasteboard> m_ownPasteboard;
    Pasteboard* m_pasteboard;
    PasteKeys* m_keys;
    std::unique_ptr<Defaults> m_ownDefaults;
    Defaults* m_defaults;
    PowerGate* m_powerGate;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    Clock m_clock;
    std::unique_ptr<ClipboardHistory> m_history;
    ClipboardImages m_images;
    std::unique_ptr<Delays::Pending> m_pasteStep;

    QList<Item> m_items;
    bool m_recording = true;
    bool m_blocked = false;
    bool m_watching = false;
    bool m_missedWhileAway = false;
    int m_lastCount = 0;
    // The change count our own last write produced: that change, and only
    // that one, is not recorded.
    std::optional<int> m_ownCount;
    QMetaObject::Connection m_watch;
};
