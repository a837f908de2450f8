/*
 * Two sound outputs. DemoSoundOutput keeps a reading in memory: volume and mute writes apply only
 * while it has a device, and readingChanged is emitted only when the reading differs.
 * PulseSoundOutput runs a PulseAudio threaded main loop. Its Connection, used on the loop's
 * thread, subscribes to sink, server and source events, reads the default sink and the source
 * list, and posts results as queued calls to publish and publishRecording on the GUI thread, which
 * emit only on change. When the context fails, it reports no output and reconnects after a pause
 * that doubles from two seconds to a minute; setVolume and setMuted lock the loop and write to the
 * default sink.
 */
#include "Platform/SoundOutput.h"

#include <QPointer>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <string>

void DemoSoundOutput::setVolume(double level)
{
    // Counted before the device check, so ignored writes count too.
    ++m_writes;
    if (!m_reading.hasDevice)
        return;
    Reading next = m_reading;
    // Example: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    next.volume = std::clamp(level, 0.0, 1.0);
    setReading(next);
}

void DemoSoundOutput::setMuted(bool muted)
{
    ++m_writes;
    if (!m_reading.hasDevice)
        return;
    Reading next = m_reading;
    next.muted = muted;
    setReading(next);
}

void DemoSoundOutput::setReading(const Reading& reading)
{
    if (reading == m_reading)
        return;
    m_reading = reading;
    Q_EMIT readingChanged();
}

// Everything the server thread touches. The library calls back on its own
// thread with the loop locked; results go to the GUI thread as queued calls
// on the owner, which Qt drops once the owner is gone.
struct PulseSoundOutput::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    PulseSoundOutput* owner = nullptr;
    // Written by onServerInfo on the loop's thread and read by setVolume and setMuted, each under
    // the loop's lock.
    std::string defaultSink; // guarded by the loop's lock
    // The channel count of the last sink read, so that setVolume sets every channel of it.
    uint8_t channels = 2;
    bool sinkSeen = false; // the current sink query found its sink
    // Doubles after each failure and resets on READY: 2000, 4000, 8000, 16000, 32000, then 60000
    // ms.
    int retryMs = 2000;
    // The source list is read again on every source or recording-stream
    // event; events during a read ask for one more read after it.
    bool sourcesBusy = false;
    bool sourcesAgain = false;
    bool recordingSeen = false; // the current source read found a recording input

    // The reading is captured by value, so the GUI thread gets its own copy.
    void post(bool available, const Reading& reading)
    {
        QMetaObject::invokeMethod(
            owner, [o = owner, available, reading] { o->publish(available, reading); }, Qt::QueuedConnection);
    }

    void postRecording(bool recording)
    {
        QMetaObject::invokeMethod(
            owner, [o = owner, recording] { o->publishRecording(recording); }, Qt::QueuedConnection);
    }

    void query()
    {
        // The operation is released at once and its answer arrives through onServerInfo; if it
        // cannot be started, nothing is posted.
        if (pa_operation* op = pa_context_get_server_info(context, &Connection::onServerInfo, this))
            pa_operation_unref(op);
    }

    void querySources()
    {
        if (sourcesBusy) {
            sourcesAgain = true;
            return;
        }
        // Reset before each read, so recordingSeen covers only the sources of this one.
        recordingSeen = false;
        if (pa_operation* op = pa_context_get_source_info_list(context, &Connection::onSource, this)) {
            // Busy only when a read has actually started; otherwise the next source event tries
            // again.
            sourcesBusy = true;
            pa_operation_unref(op);
        }
    }

    static void onState(pa_context* c, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            self->retryMs = 2000;
            // A new context has no read of its own in flight, so flags left from an earlier one
            // would make querySources wait forever.
            self->sourcesBusy = false;
            self->sourcesAgain = false;
            pa_context_set_subscribe_callback(c, &Connection::onEvent, self);
            const auto mask =
                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER |
                                       PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
            if (pa_operation* op = pa_context_subscribe(c, mask, nullptr, nullptr))
                pa_operation_unref(op);
            // Subscription reports only later changes, so the current sink and sources are read
            // once here.
            self->query();
            self->querySources();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            // While disconnected the owner sees no output, an empty reading and no recording.
            self->post(false, Reading{});
            self->postRecording(false);
            // Try again later: the server may start after us, or come back.
            const int wait = self->retryMs;
            self->retryMs = std::min(self->retryMs * 2, 60000);
            // The timer is started from the GUI thread through a queued call; the QPointer makes a
            // timer that outlives the owner do nothing.
            QMetaObject::invokeMethod(
                self->owner,
                [o = QPointer<PulseSoundOutput>(self->owner), wait] {
                    QTimer::singleShot(wait, o, [o] {
                        if (o)
                            o->connectServer();
                    });
                },
                Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
    }

    static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        // Only the facility is compared, so new, changed and removed events all trigger a read.
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
            self->query();
        // A recording stream that comes or goes changes its source's state,
        // and some servers report only one of the two.
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT)
            self->querySources();
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        // eol is 0 for each source, positive at the end of the list and negative on failure.
        if (eol == 0 && info) {
            CaptureSource source;
            source.name = info->name ? info->name : "";
            if (info->monitor_of_sink != PA_INVALID_INDEX)
                source.monitorOfSink = info->monitor_of_sink;
            if (const char* cls = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_CLASS))
                source.deviceClass = cls;
            source.running = info->state == PA_SOURCE_RUNNING;
            // Any one running non-monitor source makes the whole read report recording.
            self->recordingSeen = self->recordingSeen || recordsInput(source);
            return;
        }
        // The end of the list, or a failed read (which reads as "not recording").
        self->sourcesBusy = false;
        // Example: a read that fails midway (eol below 0) posts false even if a recording source
        // was seen.
        self->postRecording(eol > 0 && self->recordingSeen);
        if (self->sourcesAgain) {
            self->sourcesAgain = false;
            self->querySources();
        }
    }

    static void onServerInfo(pa_context* c, const pa_server_info* info, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        self->defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
        if (self->defaultSink.empty()) {
            // The server is reachable but has no default output: available, with an empty reading.
            self->post(true, Reading{});
            return;
        }
        // Cleared before the query so that onSink can tell a found sink from an empty answer.
        self->sinkSeen = false;
        if (pa_operation* op =
                pa_context_get_sink_info_by_name(c, self->defaultSink.c_str(), &Connection::onSink, self))
            pa_operation_unref(op);
    }

    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (eol != 0) {
            // The default sink went away between the two questions.
            if (!self->sinkSeen)
                self->post(true, Reading{});
            return;
        }
        self->sinkSeen = true;
        self->channels = info->volume.channels;
        Reading reading;
        reading.hasDevice = true;
        // Volumes above the nominal level show as full.
        reading.volume = std::clamp(double(pa_cvolume_max(&info->volume)) / PA_VOLUME_NORM, 0.0, 1.0);
        // The description is preferred; with neither a description nor a name, the reading's name
        // stays at its default.
        if (info->description && *info->description)
            reading.name = QString::fromUtf8(info->description);
        else if (info->name)
            reading.name = QString::fromUtf8(info->name);
        reading.muted = info->mute != 0;
        self->post(true, reading);
    }
};

PulseSoundOutput::PulseSoundOutput(QObject* parent) : SoundOutput(parent), m_connection(std::make_unique<Connection>())
{
    m_connection->owner = this;
    m_connection->loop = pa_threaded_mainloop_new();
    // Without a running loop, m_connection->loop stays null and every method returns early, so the
    // output is never available.
    if (!m_connection->loop)
        return;
    pa_threaded_mainloop_set_name(m_connection->loop, "quelby-audio");
    if (pa_threaded_mainloop_start(m_connection->loop) < 0) {
        pa_threaded_mainloop_free(m_connection->loop);
        m_connection->loop = nullptr;
        return;
    }
    connectServer();
}

PulseSoundOutput::~PulseSoundOutput()
{
    Connection& c = *m_connection;
    if (!c.loop)
        return;
    pa_threaded_mainloop_lock(c.loop);
    if (c.context) {
        // Callbacks are cleared before disconnecting, so the context's last state change cannot
        // reach onState and post an unavailable reading and a reconnect.
        pa_context_set_state_callback(c.context, nullptr, nullptr);
        pa_context_set_subscribe_callback(c.context, nullptr, nullptr);
        pa_context_disconnect(c.context);
        pa_context_unref(c.context);
        c.context = nullptr;
    }
    pa_threaded_mainloop_unlock(c.loop);
    pa_threaded_mainloop_stop(c.loop);
    pa_threaded_mainloop_free(c.loop);
}

// Called by the constructor and by the retry timer; any existing context is dropped and replaced
// under the lock.
void PulseSoundOutput::connectServer()
{
    Connection& c = *m_connection;
    if (!c.loop)
        return;
    pa_threaded_mainloop_lock(c.loop);
    if (c.context) {
        pa_context_set_state_callback(c.context, nullptr, nullptr);
        pa_context_set_subscribe_callback(c.context, nullptr, nullptr);
        pa_context_disconnect(c.context);
        pa_context_unref(c.context);
    }
    // Cleared so that setVolume and setMuted do nothing until the new context reports a default
    // sink.
    c.defaultSink.clear();
    c.context = pa_context_new(pa_threaded_mainloop_get_api(c.loop), "Quelby");
    if (c.context) {
        pa_context_set_state_callback(c.context, &Connection::onState, &c);
        // Never start a server of our own: the desktop runs one or none. A
        // failure to connect reaches onState, which tries again later.
        pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }
    pa_threaded_mainloop_unlock(c.loop);
}

void PulseSoundOutput::publish(bool available, const Reading& reading)
{
    // Availability and reading are compared and emitted separately, each only when it changes.
    if (available != m_available) {
        m_available = available;
        Q_EMIT availableChanged();
    }
    if (reading == m_reading)
        return;
    m_reading = reading;
    Q_EMIT readingChanged();
}

void PulseSoundOutput::publishRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    Q_EMIT recordingChanged();
}

bool PulseSoundOutput::recordsInput(const CaptureSource& source)
{
    // The monitor of an output records what plays, not a microphone.
    const bool monitor = source.monitorOfSink.has_value() || source.name.ends_with(".monitor") ||
                         source.deviceClass == "monitor";
    // Example: a running source named "out.monitor" gives false, a running microphone gives true,
    // and an idle one gives false.
    return source.running && !monitor;
}

void PulseSoundOutput::setVolume(double level)
{
    Connection& c = *m_connection;
    if (!c.loop)
        return;
    pa_threaded_mainloop_lock(c.loop);
    // Before READY, or with no default sink known, the request is dropped without any notice.
    if (c.context && pa_context_get_state(c.context) == PA_CONTEXT_READY && !c.defaultSink.empty()) {
        pa_cvolume volume;
        // Every channel gets the same volume, rounded: 0.5 gives 32768 of the nominal 65536. A
        // channel count of 0 falls back to 2.
        pa_cvolume_set(&volume, c.channels ? c.channels : 2,
                       pa_volume_t(std::clamp(level, 0.0, 1.0) * PA_VOLUME_NORM + 0.5));
        if (pa_operation* op =
                pa_context_set_sink_volume_by_name(c.context, c.defaultSink.c_str(), &volume, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(c.loop);
}

void PulseSoundOutput::setMuted(bool muted)
{
    Connection& c = *m_connection;
    if (!c.loop)
        return;
    pa_threaded_mainloop_lock(c.loop);
    if (c.context && pa_context_get_state(c.context) == PA_CONTEXT_READY && !c.defaultSink.empty()) {
        // The result is not awaited; if the server reports the sink's change, the new state comes
        // back through onEvent and query.
        if (pa_operation* op =
                pa_context_set_sink_mute_by_name(c.context, c.defaultSink.c_str(), muted, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(c.loop);
}
