#pragma once

#include "Base/SoundKit.h"

#include <CorvelCore/Calendar.h>

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class Defaults;

// The Tray's files, oldest first, kept under the default "shelf.files" as
// their paths. Files the app wrote for the shelf live in the Tray folder, the
// only folder whose files the shelf ever deletes. GUI thread only.
class ShelfState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<QUrl> files READ files NOTIFY filesChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY filesChanged FINAL)
    // A nearby-sending program exists (the files pane shows its button only then).
    Q_PROPERTY(bool canSend READ canSend CONSTANT FINAL)
public:
    static constexpr const char* key = "shelf.files";

    // What the shelf needs of the process; all optional.
    struct Setup {
        Defaults* defaults = nullptr;           // none: a store in memory
        std::filesystem::path supportDirectory; // empty: the user's support folder
        std::function<void(SoundKit::Cue)> cue; // none: silent
        std::function<corvel::SysTime()> clock; // names kept images; none: the system clock
        std::optional<QString> sender;          // the nearby sender; none: looked up in $PATH; empty: none
        // Starts the sender with the files; none: FileSending::send.
        std::function<bool(const QString& program, const QStringList& files)> send;
    };

    explicit ShelfState(QObject* parent = nullptr);
    explicit ShelfState(Setup setup, QObject* parent = nullptr);
    ~ShelfState() override;

    QList<QUrl> files() const { return m_files; }
    int count() const { return int(m_files.size()); }
    const std::filesystem::path& trayFolder() const { return m_tray; }
    bool canSend() const { return m_sender.has_value(); }

    // Appends the file URLs not yet on the shelf (plays "on" when any was new).
    Q_INVOKABLE void add(const QList<QUrl>& urls);
    // Takes the file off the shelf; deletes it when it lies in the Tray folder.
    Q_INVOKABLE void remove(const QUrl& url);
    // Empties the shelf, deleting only the files in the Tray folder (plays "off").
    Q_INVOKABLE void clear();
    // Offers every file to the nearby sender; false when there is none or nothing to send.
    Q_INVOKABLE bool send();
    // Writes the PNG into the Tray folder and adds it; none when nothing was written.
    std::optional<QUrl> keep(const QByteArray& pngBytes);
    std::optional<QUrl> keep(const QImage& image);
    // Copies the files into the Tray folder and adds the copies.
    QList<QUrl> keepCopies(const QList<QUrl>& files);
    // A shelf file moved elsewhere: its entry follows it, in place.
    void relocate(const QUrl& from, const QUrl& to);

    bool isStored(const QUrl& url) const;

Q_SIGNALS:
    void filesChanged();

private:
    void save();
    // The Tray folder is made by the data folder's rule; false when it cannot be used.
    bool trayUsable() const;
    void play(SoundKit::Cue cue) const;

    std::unique_ptr<Defaults> m_ownDefaults;
    Defaults* m_defaults;
    std::filesystem::path m_tray;
    std::function<void(SoundKit::Cue)> m_cue;
    std::function<corvel::SysTime()> m_clock;
    std::optional<QString> m_sender;
    std::function<bool(const QString&, const QStringList&)> m_send;
    QList<QUrl> m_files;
};
