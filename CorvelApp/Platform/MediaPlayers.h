#pragma once

#include "Platform/SerialWork.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What a player may make the app show: any program on the session bus can
// claim to be one, so its texts are cut to these lengths (UTF-16 units, never
// inside a surrogate pair) where they come in.
namespace MediaText {
inline constexpr qsizetype textLimit = 1024;  // a title, an album, the joined artists
inline constexpr qsizetype artistLimit = 256; // one artist
inline constexpr qsizetype artistsLimit = 16; // artists joined
// An artwork address: room for 8 MB of artwork as a Base64 "data:" URI.
inline constexpr qsizetype artUrlLimit = 8 * 1024 * 1024 / 3 * 4 + 4096;
QString capped(const QString& text, qsizetype limit = textLimit);
// The first `artistsLimit` non-empty artists, each capped, joined by ", ",
// the whole capped.
QString artists(const QStringList& names);
} // namespace MediaText

// The desktop's media players (MPRIS on the session bus): what each plays,
// which application a process is, and the transport commands. Every answer
// arrives later on the GUI thread through a callback that is dropped when its
// context object is gone. Without a bus nothing is found and nothing is sent.
class MediaPlayers {
public:
    enum class Command { play, pause, playPause, stop, next, previous };
    enum class Key { playPause = 16, next = 17, previous = 18 };

    // One player as one poll read it.
    struct Reading {
        QString service;  // its bus name
        QString status;   // "Playing", "Paused" or "Stopped"
        QString title;
        QString artist;   // the artists joined by ", "
        double position = 0; // seconds
        double duration = 0; // seconds; 0 when unknown
        QString artUrl;
        QString trackId;
        QString desktopEntry; // of the application, as Identity has it
        QString name;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    // The application behind a player.
    struct Identity {
        QString service;
        QString desktopEntry; // the desktop file's name without ".desktop"; empty when it gives none
        QString name;         // its display name
        friend bool operator==(const Identity&, const Identity&) = default;
    };

    virtual ~MediaPlayers() = default;

    // Whether players can be reached at all (there is a session bus); when
    // not, polls answer nothing and commands do nothing, now and later.
    virtual bool reachable() const { return true; }
    // Every player, sorted by bus name.
    virtual void poll(QObject* context, std::function<void(QList<Reading>)> done) = 0;
    // The player owned by process `pid`; none when no player is.
    virtual void identify(qint64 pid, QObject* context, std::function<void(std::optional<Identity>)> done) = 0;
    virtual void command(const QString& service, Command command) = 0;
    // Moves the track `trackId` of that player to `seconds`; a player that
    // moved on to another track ignores it.
    virtual void setPosition(const QString& service, const QString& trackId, double seconds) = 0;
    // Brings the player's window forward.
    virtual void raise(const QString& service) = 0;
    // A media key: as the desktop routes one, to the player that plays, else the first.
    virtual void pressKey(Key key) = 0;
};

// MPRIS over QtDBus on one connection. The players' bus names are followed
// as the bus announces them, so polling while none runs costs no bus call.
// One poll reads the players at a time; polls asked for meanwhile share its answer.
class DBusMediaPlayers final : public QObject, public MediaPlayers {
    Q_OBJECT
public:
    explicit DBusMediaPlayers(const QDBusConnection& bus, QObject* parent = nullptr);

    bool reachable() const override { return m_bus.isConnected(); }
    void poll(QObject* context, std::function<void(QList<Reading>)> done) override;
    void identify(qint64 pid, QObject* context, std::function<void(std::optional<Identity>)> done) override;
    void command(const QString& service, Command command) override;
    void setPosition(const QString& service, const QString& trackId, double seconds) override;
    void raise(const QString& service) override;
    void pressKey(Key key) override;

    // The reading of one GetAll answer of the player interface.
    static Reading reading(const QString& service, const QVariantMap& properties);

private:
    struct Poller {
        QPointer<QObject> context;
        std::function<void(QList<Reading>)> done;
    };
    // Reads every player and answers the pollers waiting.
    QCoro::Task<> read();

    QDBusConnection m_bus;
    QStringList m_players;       // the players' bus names, sorted
    bool m_playersKnown = false; // until the bus has listed them, each poll asks it
    QList<Poller> m_pollers;     // waiting for the read under way
    SerialWork m_unpack;
};

// Nothing on a bus: demonstration runs and tests; records what was sent.
class DemoMediaPlayers final : public MediaPlayers {
public:
    QList<Reading> readings;
    std::optional<Identity> identity;
    QStringList sent; // "<service> <what>"

    void poll(QObject* context, std::function<void(QList<Reading>)> done) override;
    void identify(qint64 pid, QObject* context, std::function<void(std::optional<Identity>)> done) override;
    void command(const QString& service, Command command) override;
    void setPosition(const QString& service, const QString& trackId, double seconds) override;
    void raise(const QString& service) override;
    void pressKey(Key key) override;
};
