#pragma once

#include "Base/Delays.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The app's side of the now-playing library: runs the system's perl with the
// host script and the library in a child process, reads its JSON lines and
// hands each to its owner as a report (a value) or as nothing playing (no
// value). A child that ends is started again after a delay that grows while
// runs stay short. Commands go out through the library's send mode, one short
// child each. GUI thread only.
class NowPlayingBridge : public QObject {
    Q_OBJECT
public:
    struct State {
        QString title; // never empty in a report
        QString artist;
        bool playing = false;
        double elapsed = 0;
        double duration = 0;
        qint32 pid = 0;
        QImage artwork; // null when none
        QString artworkURL; // the player's web address of the artwork, which the library does not fetch
    };

    struct Paths {
        QString interpreter = QStringLiteral("/usr/bin/perl");
        QString script;
        QString library;
        // lib/quelby/libCorvelNowPlaying.so and share/quelby/nowplaying.pl
        // beside the running executable's bin/ folder.
        static Paths standard();
    };

    // The library's send-mode commands (CorvelNowPlaying.h).
    enum class Command { play = 0, pause = 1, toggle = 2, stop = 3, next = 4, previous = 5, seek = 6 };

    // Restart delays: the first, the longest, and the run after which the
    // next restart starts again from the first.
    static constexpr double firstDelay = 3;
    static constexpr double longestDelay = 300;
    static constexpr double steadyRun = 60;

    using Clock = std::function<double()>; // seconds, monotonic

    NowPlayingBridge(Paths paths, Delays& delays, Clock clock = {}, QObject* parent = nullptr);
    ~NowPlayingBridge() override;

    std::function<void(const std::optional<State>&)> onUpdate;

    // Launches the child when the library file exists; otherwise the bridge never runs.
    void start();
    bool available() const { return m_available; }
    bool running() const { return m_process != nullptr; }
    // The delay before the pending restart (0 when none is pending).
    double restartDelay() const { return m_restart ? m_delay : 0; }

    // Sends a command to the player of process `pid` (0: the now-playing one);
    // a seek names the shown `title` and the position in seconds, so it never
    // reaches another track. `done` gets whether the player took it.
    void send(Command command, qint32 pid, const std::optional<QString>& title = std::nullopt,
              std::optional<double> position = std::nullopt, std::function<void(bool)> done = {});

    // Output of the child: split into lines, each handled (see the .cpp). A
    // line longer than `lineLimit` bytes is dropped whole.
    void receive(const QByteArray& chunk);
    // Room for the largest artwork the library sends, in Base64, and the texts.
    static constexpr qsizetype lineLimit = 12 * 1024 * 1024;

    // The session bus address the children get; empty when none is known.
    static QString busAddress();

private:
    void launch();
    void childEnded();
    void handle(const QJsonObject& line);

    Paths m_paths;
    Delays& m_delays;
    Clock m_clock;
    bool m_available = false;
    QProcess* m_process = nullptr;
    QByteArray m_buffer;
    bool m_skipping = false; // inside a line that was too long
    std::unique_ptr<Delays::Pending> m_restart;
    double m_delay = 0;
    double m_startedAt = 0;
    QImage m_lastArtwork;
    QString m_lastTitle;
};
