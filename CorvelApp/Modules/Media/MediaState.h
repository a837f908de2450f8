#pragma once

#include "Base/Delays.h"
#include "Modules/Media/NowPlayingBridge.h"
#include "Modules/Media/WebArtwork.h"
#include "Platform/MediaPlayers.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// What plays now, for every view that shows it, and the transport. Two
// sources: the now-playing bridge, which owns the state while it reports a
// track, and otherwise a poll of the desktop's media players once a second.
// Commands go to the player of the shown track. Artwork that a player names
// by a web address is fetched here (WebArtwork). GUI thread only.
class MediaState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY artistChanged FINAL)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setPlaying NOTIFY isPlayingChanged FINAL)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged FINAL)
    // The artwork's identifier in the views' image cache ("media:" and the
    // image's content hash); empty without artwork.
    Q_PROPERTY(QString artworkID READ artworkID NOTIFY artworkChanged FINAL)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceNameChanged FINAL)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged FINAL)
    // The playing application's desktop entry name; empty when unknown.
    Q_PROPERTY(QString sourceBundleID READ sourceBundleText NOTIFY sourceBundleIDChanged FINAL)
public:
    using Clock = std::function<double()>; // seconds since the epoch

    // What the state needs of the process; all optional. Without players the
    // state makes MPRIS players of the session bus when it starts.
    struct Setup {
        MediaPlayers* players = nullptr;
        Delays* delays = nullptr;
        NowPlayingBridge::Paths bridgePaths = NowPlayingBridge::Paths::standard();
        NowPlayingBridge::Clock bridgeClock;
        Clock clock;
        std::function<bool()> awake; // polling pauses while false
        WebArtwork::Options webArtwork;
    };

    explicit MediaState(QObject* parent = nullptr);
    explicit MediaState(Setup setup, QObject* parent = nullptr);
    ~MediaState() override;

    // Starts the bridge, polls once and then every second; without a session
    // bus (the players cannot be reached) nothing.
    void start();
    // A demonstration track that plays: `title`, or a built-in one.
    void loadDemo(const std::optional<QString>& title = std::nullopt);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString artist() const { return m_artist; }
    void setArtist(const QString& artist);
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);
    double duration() const { return m_duration; }
    QImage artwork() const { return m_artwork; }
    QString artworkID() const { return m_artworkID; }
    QString sourceName() const { return m_sourceName; }
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);
    std::optional<QString> sourceBundleID() const { return m_sourceBundleID; }

    // The position at `epochSeconds`: the last reported one, advanced while
    // playing, at most the duration when one is known.
    Q_INVOKABLE double position(double epochSeconds) const;
    // position / duration in 0...1; 0 without a duration.
    Q_INVOKABLE double progress(double epochSeconds) const;

    Q_INVOKABLE void playPause();
    Q_INVOKABLE void nextTrack();
    Q_INVOKABLE void previousTrack();
    // One command: "playpause", "next track" or "previous track", with the
    // media key (16, 17, 18) used when no player is known.
    Q_INVOKABLE void transport(const QString& script, int key);
    Q_INVOKABLE void seek(double fraction);
    Q_INVOKABLE void openSource();

    // The colour of an artwork, or none when it cannot be drawn.
    static std::optional<QColor> accentColor(const QImage& image);
    static QImage demoArtwork();

    bool bridgeOwns() const { return m_bridgeOwns; }
    NowPlayingBridge& bridge() { return *m_bridge; }
    // Runs one poll of the players (what the 1-second timer runs).
    void refresh();

Q_SIGNALS:
    void titleChanged();
    void artistChanged();
    void isPlayingChanged();
    void durationChanged();
    void artworkChanged();
    void sourceNameChanged();
    void accentChanged();
    void sourceBundleIDChanged();

private:
    void apply(const std::optional<NowPlayingBridge::State>& report);
    void applyPoll(const QList<MediaPlayers::Reading>& readings);
    void clear();
    void setDuration(double duration);
    void setArtwork(const QImage& image);
    void setSourceName(const QString& name);
    void setSourceBundleID(const std::optional<QString>& id);
    void loadArtwork(const std::optional<QString>& url);
    void refreshSoon();
    MediaPlayers& players();
    double now() const { return m_clock(); }
    QString sourceBundleText() const { return m_sourceBundleID.value_or(QString()); }

    Setup m_setup;
    Clock m_clock;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    std::unique_ptr<MediaPlayers> m_ownPlayers;
    std::unique_ptr<NowPlayingBridge> m_bridge;
    std::unique_ptr<WebArtwork> m_web; // made when a web address first comes
    std::unique_ptr<Delays::Pending> m_soon;

    QString m_title;
    QString m_artist;
    bool m_playing = false;
    double m_duration = 0;
    QImage m_artwork;
    QString m_artworkID;
    QString m_sourceName;
    QColor m_accent;
    std::optional<QString> m_sourceBundleID;

    double m_elapsedAtSync = 0;
    double m_syncedAt = 0;
    QTimer m_timer;
    std::optional<MediaPlayers::Reading> m_active; // the player of the last poll
    bool m_bridgeOwns = false;
    qint32 m_reportPid = 0;
    std::optional<MediaPlayers::Identity> m_identity; // of m_reportPid
    std::optional<QString> m_artworkURL;
    bool m_polling = false;
};
