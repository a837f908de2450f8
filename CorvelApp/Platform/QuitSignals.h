#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session that ends, a terminal's Ctrl+C
// or hang-up) into an orderly quit on the GUI thread, so the quit sequence
// still writes what it must. A second signal while quitting ends the process
// at once. One per process; GUI thread only.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (a pipe could be made).
    bool installed() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // One of the signals arrived; the number of the signal.
    void received(int signal);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};
