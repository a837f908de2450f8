/*
 * Relays the quit signals to the GUI thread through a self-pipe: the handler only records the
 * signal and writes its number as one byte, and a notifier on the read end calls drain(), which
 * emits received(). The pipe ends and the pending flag are file-level state, set up by the
 * constructor and reset by the destructor.
 */
#include "Platform/QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written by the handler, read on the GUI thread: the self-pipe.
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t pending = 0;
constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onQuitSignal(int signal)
{
    // A second signal while the first is being handled: the user means it.
    if (pending != 0)
        ::_exit(128 + signal);
    // pending stays set until the destructor, so any later handled signal exits at once with 128
    // plus its number, e.g. 130 for SIGINT.
    pending = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps slow system calls that the signal interrupts from failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    pending = 0;
}

void QuitSignals::drain()
{
    unsigned char byte = 0;
    int last = 0;
    // The read end is non-blocking, so the loop stops once the pipe is empty; of several bytes
    // only the last is reported.
    while (::read(pipeEnds[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        Q_EMIT received(last);
}
