/*
 * Talks to MPRIS players over a private session-bus connection and drives the stream and send
 * modes. np_bus_players lists the bus names that carry the MPRIS prefix and sorts them. It then
 * asks every player for its Player properties and its owning process id in one batch. np_stream
 * repeats that each interval and passes the list through the tracker, np_choose and the session,
 * which decides whether a JSON line is written. np_send filters the players by the environment,
 * sends one command through np_bus_command and prints whether it was accepted. Every call carries
 * a timeout, and drain runs after each exchange so that unread messages do not pile up.
 */
#define _GNU_SOURCE
#include "np_bus.h"

#include "CorvelNowPlaying.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char mpris_prefix[] = "org.mpris.MediaPlayer2.";
static const char mpris_path[] = "/org/mpris/MediaPlayer2";
static const char player_interface[] = "org.mpris.MediaPlayer2.Player";

double np_now(void)
{
    /* Monotonic seconds, so read_at stamps and session times do not jump when the wall clock is
       changed. */
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

DBusConnection* np_bus_open(void)
{
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return NULL;
    DBusError error;
    dbus_error_init(&error);
    /* A private connection belongs to this code alone and has to be closed through np_bus_close. */
    DBusConnection* c = dbus_connection_open_private(address, &error);
    if (!c) {
        dbus_error_free(&error);
        return NULL;
    }
    /* Otherwise libdbus would exit the host process when the bus goes away; instead np_bus_players
       reports the loss. */
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    /* Registering obtains a unique name from the bus; until then no call can be routed. */
    if (!dbus_bus_register(c, &error)) {
        dbus_error_free(&error);
        np_bus_close(c);
        return NULL;
    }
    return c;
}

void np_bus_close(DBusConnection* c)
{
    if (!c)
        return;
    /* libdbus requires a private connection to be closed before its last reference is dropped. */
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

/* Takes ownership of m and unreferences it whether or not the send works. A NULL m, from a failed
   message build, comes back as a NULL pending call. */
static DBusPendingCall* call(DBusConnection* c, DBusMessage* m, int timeout_ms)
{
    DBusPendingCall* pending = NULL;
    if (!m)
        return NULL;
    if (!dbus_connection_send_with_reply(c, m, &pending, timeout_ms))
        pending = NULL;
    dbus_message_unref(m);
    return pending;
}

/* The reply of a pending call, NULL for an error or no answer in time. */
static DBusMessage* reply(DBusPendingCall* pending)
{
    if (!pending)
        return NULL;
    /* Waits until the reply arrives or the timeout given at send time runs out. */
    dbus_pending_call_block(pending);
    DBusMessage* r = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(pending);
    /* Error replies, including the error libdbus makes up on a timeout, become NULL, so callers
       see a single failure case. */
    if (r && dbus_message_get_type(r) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        dbus_message_unref(r);
        r = NULL;
    }
    return r;
}

static int number(DBusMessageIter* v, double* out)
{
    /* Any integer width or a double is taken, since players differ in the type they use for
       lengths and positions. */
    switch (dbus_message_iter_get_arg_type(v)) {
    case DBUS_TYPE_INT64: { dbus_int64_t x; dbus_message_iter_get_basic(v, &x); *out = (double)x; return 1; }
    case DBUS_TYPE_UINT64: { dbus_uint64_t x; dbus_message_iter_get_basic(v, &x); *out = (double)x; return 1; }
    case DBUS_TYPE_INT32: { dbus_int32_t x; dbus_message_iter_get_basic(v, &x); *out = x; return 1; }
    case DBUS_TYPE_UINT32: { dbus_uint32_t x; dbus_message_iter_get_basic(v, &x); *out = x; return 1; }
    case DBUS_TYPE_INT16: { dbus_int16_t x; dbus_message_iter_get_basic(v, &x); *out = x; return 1; }
    case DBUS_TYPE_UINT16: { dbus_uint16_t x; dbus_message_iter_get_basic(v, &x); *out = x; return 1; }
    case DBUS_TYPE_BYTE: { unsigned char x; dbus_message_iter_get_basic(v, &x); *out = x; return 1; }
    case DBUS_TYPE_DOUBLE: { double x; dbus_message_iter_get_basic(v, &x); *out = x; return 1; }
    default: return 0;
    }
}

/* A string, at most `max` bytes of it (see np_text.h). */
static char* text(DBusMessageIter* v, size_t max)
{
    const int type = dbus_message_iter_get_arg_type(v);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return NULL;
    const char* s = NULL;
    dbus_message_iter_get_basic(v, &s);
    return s ? np_strdup_capped(s, max) : NULL;
}

/* A string that names something (an address, a track): whole, or nothing
 * when longer than `max` bytes, since a cut one would name something else. */
static char* name_text(DBusMessageIter* v, size_t max)
{
    const int type = dbus_message_iter_get_arg_type(v);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return NULL;
    const char* s = NULL;
    dbus_message_iter_get_basic(v, &s);
    /* strnlen stops at max + 1, so a string of exactly max bytes is kept, and one a byte longer is
       dropped without scanning the rest of it. */
    return s && strnlen(s, max + 1) <= max ? strdup(s) : NULL;
}

/* A string, or a list of strings joined by ", " (xesam:artist is a list);
 * each artist, their count and the whole are capped. */
static char* joined(DBusMessageIter* v)
{
    if (dbus_message_iter_get_arg_type(v) != DBUS_TYPE_ARRAY)
        return text(v, NP_TEXT_MAX);
    np_buf b = {0};
    DBusMessageIter item;
    dbus_message_iter_recurse(v, &item);
    size_t count = 0;
    /* Reading stops after NP_ARTISTS_MAX artists or at the first element that is not a string.
       Empty names are skipped and not counted, so ["A", "", "B"] gives "A, B". */
    for (; count < NP_ARTISTS_MAX && dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&item)) {
        const char* s = NULL;
        dbus_message_iter_get_basic(&item, &s);
        if (!s || !*s)
            continue;
        if ((count && !np_buf_str(&b, ", ")) || !np_buf_append(&b, s, np_utf8_prefix(s, NP_ARTIST_MAX))) {
            np_buf_free(&b);
            return NULL;
        }
        ++count;
    }
    /* A list with no non-empty artist gives NULL rather than an empty string. */
    if (!count)
        return NULL;
    /* The joined text is then cut back to NP_TEXT_MAX bytes at a UTF-8 boundary. */
    b.data[np_utf8_prefix(b.data, NP_TEXT_MAX)] = '\0';
    return b.data;
}

typedef void (*entry_fn)(np_player* p, const char* key, DBusMessageIter* value);

/* Calls `fn` for each entry of an a{sv} dictionary at `it`. */
static void each_entry(DBusMessageIter* it, np_player* p, entry_fn fn)
{
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter array;
    dbus_message_iter_recurse(it, &array);
    for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&array)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&array, &entry);
        /* An entry whose key is not a string, or whose value is not a variant, is skipped without
           ending the walk. */
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = NULL;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &value);
        fn(p, key, &value);
    }
}

static void replace(char** field, char* value)
{
    /* A NULL value clears the field. An artwork address that has grown too long therefore drops
       the old one rather than keeping it. */
    free(*field);
    *field = value;
}

static void metadata_entry(np_player* p, const char* key, DBusMessageIter* v)
{
    double x;
    if (strcmp(key, "xesam:title") == 0)
        replace(&p->title, text(v, NP_TEXT_MAX));
    else if (strcmp(key, "xesam:artist") == 0)
        replace(&p->artist, joined(v));
    else if (strcmp(key, "xesam:album") == 0)
        replace(&p->album, text(v, NP_TEXT_MAX));
    else if (strcmp(key, "mpris:artUrl") == 0)
        replace(&p->art_url, name_text(v, NP_ART_URL_MAX));
    else if (strcmp(key, "mpris:trackid") == 0)
        replace(&p->track_id, name_text(v, NP_TEXT_MAX));
    else if (strcmp(key, "mpris:length") == 0 && number(v, &x)) {
        p->has_duration = 1;
        /* For example, 215000000 us becomes 215 s. */
        p->duration = x / 1e6; /* microseconds */
    }
}

static void player_entry(np_player* p, const char* key, DBusMessageIter* v)
{
    double x;
    if (strcmp(key, "PlaybackStatus") == 0) {
        const char* s = NULL;
        if (dbus_message_iter_get_arg_type(v) == DBUS_TYPE_STRING)
            dbus_message_iter_get_basic(v, &s);
        /* Any status other than "Playing" or "Paused", or a value that is not a string, counts as
           stopped. */
        p->status = s && strcmp(s, "Playing") == 0 ? NP_PLAYING : s && strcmp(s, "Paused") == 0 ? NP_PAUSED
                                                                                              : NP_STOPPED;
    } else if (strcmp(key, "Metadata") == 0) {
        each_entry(v, p, metadata_entry);
    } else if (strcmp(key, "Position") == 0 && number(v, &x)) {
        p->has_position = 1;
        p->position = x / 1e6;
    } else if (strcmp(key, "Rate") == 0 && number(v, &x)) {
        p->has_rate = 1;
        p->rate = x;
    }
}

static int by_name(const void* a, const void* b)
{
    /* Sorting by bus name makes the list order depend on the names alone, not on the order
       ListNames returns them in. */
    return strcmp(((const np_player*)a)->name, ((const np_player*)b)->name);
}

/* Drops what nobody waits for (signals, stray replies), so nothing piles up
 * over a long stream. */
static void drain(DBusConnection* c)
{
    /* A read that does not block takes in whatever has arrived, and every queued message is then
       dispatched. */
    dbus_connection_read_write(c, 0);
    while (dbus_connection_dispatch(c) == DBUS_DISPATCH_DATA_REMAINS)
        ;
}

int np_bus_players(DBusConnection* c, int timeout_ms, np_player** players, size_t* n)
{
    *players = NULL;
    *n = 0;
    if (!dbus_connection_get_is_connected(c))
        return 0;
    DBusMessage* names = reply(call(c,
                                    dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                 "org.freedesktop.DBus", "ListNames"),
                                    timeout_ms));
    /* A failed ListNames on a live connection gives an empty list and 1; only a lost connection
       returns 0. */
    if (!names) {
        drain(c);
        return dbus_connection_get_is_connected(c);
    }
    DBusMessageIter it, array;
    size_t count = 0;
    np_player* list = NULL;
    dbus_message_iter_init(names, &it);
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&it, &array);
        for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING; dbus_message_iter_next(&array)) {
            const char* name = NULL;
            dbus_message_iter_get_basic(&array, &name);
            if (!name || strncmp(name, mpris_prefix, sizeof mpris_prefix - 1) != 0)
                continue;
            /* When memory runs out, the players found so far are kept. */
            np_player* grown = realloc(list, (count + 1) * sizeof *grown);
            if (!grown)
                break;
            list = grown;
            memset(&list[count], 0, sizeof list[count]);
            list[count].name = strdup(name);
            /* If strdup fails the slot stays uncounted, and the next name reuses it. */
            if (list[count].name)
                ++count;
        }
    }
    dbus_message_unref(names);
    if (count)
        qsort(list, count, sizeof *list, by_name);

    /* All questions first, then the answers: one round trip for the lot. */
    DBusPendingCall** pending = calloc(count * 2 + 1, sizeof *pending);
    for (size_t k = 0; pending && k < count; ++k) {
        DBusMessage* m = dbus_message_new_method_call(list[k].name, mpris_path, "org.freedesktop.DBus.Properties",
                                                      "GetAll");
        const char* interface = player_interface;
        if (m)
            dbus_message_append_args(m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
        pending[2 * k] = call(c, m, timeout_ms);
        DBusMessage* q = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        const char* name = list[k].name;
        if (q)
            dbus_message_append_args(q, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        pending[2 * k + 1] = call(c, q, timeout_ms);
    }
    for (size_t k = 0; pending && k < count; ++k) {
        DBusMessage* props = reply(pending[2 * k]);
        /* The time is taken after the properties arrive, so it lies close to the moment the player
           reported its position. */
        list[k].read_at = np_now();
        if (props) {
            DBusMessageIter root;
            if (dbus_message_iter_init(props, &root))
                each_entry(&root, &list[k], player_entry);
            dbus_message_unref(props);
        }
        DBusMessage* pid = reply(pending[2 * k + 1]);
        dbus_uint32_t value = 0;
        /* A pid above INT_MAX is left at 0 (unknown) rather than wrapping to a negative number. */
        if (pid && dbus_message_get_args(pid, NULL, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID) &&
            value <= 0x7fffffff)
            list[k].pid = (int)value;
        if (pid)
            dbus_message_unref(pid);
    }
    free(pending);
    drain(c);
    *players = list;
    *n = count;
    return 1;
}

int np_bus_command(DBusConnection* c, const np_player* p, int command, double position, int timeout_ms)
{
    static const char* const methods[] = {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"};
    DBusMessage* m;
    /* methods is indexed by the command number, which equals the enum values 0 to 5. */
    if (command >= CORVEL_NP_PLAY && command <= CORVEL_NP_PREVIOUS) {
        m = dbus_message_new_method_call(p->name, mpris_path, player_interface, methods[command]);
    } else if (command == CORVEL_NP_SEEK) {
        /* SetPosition names the track, so a track that changed meanwhile is left alone. */
        if (!p->track_id || !dbus_validate_path(p->track_id, NULL) || !isfinite(position))
            return 0;
        /* A negative position is clamped to 0, and 12.5 s becomes 12500000 us. */
        dbus_int64_t us = (dbus_int64_t)llround(fmax(position, 0) * 1e6);
        const char* track = p->track_id;
        m = dbus_message_new_method_call(p->name, mpris_path, player_interface, "SetPosition");
        /* A failed append leaves m NULL, which call and reply turn into a 0 result. */
        if (m && !dbus_message_append_args(m, DBUS_TYPE_OBJECT_PATH, &track, DBUS_TYPE_INT64, &us,
                                           DBUS_TYPE_INVALID)) {
            dbus_message_unref(m);
            m = NULL;
        }
    } else {
        return 0;
    }
    /* Only a method return counts as sent. These methods return no arguments, so the reply is just
       released. */
    DBusMessage* r = reply(call(c, m, timeout_ms));
    drain(c);
    if (!r)
        return 0;
    dbus_message_unref(r);
    return 1;
}

static int emit(FILE* out, const np_buf* line)
{
    /* Each line and its newline are flushed together, so the reading host gets whole lines. Any
       failed write, such as to a closed pipe, gives 0. */
    if (fwrite(line->data, 1, line->len, out) != line->len || fputc('\n', out) == EOF)
        return 0;
    return fflush(out) == 0;
}

static void pause_for(double seconds)
{
    /* This also skips NaN, since every comparison with it is false. */
    if (!(seconds > 0))
        return;
    /* For example, 1.25 s becomes {1, 250000000}. */
    struct timespec ts = {(time_t)seconds, (long)((seconds - floor(seconds)) * 1e9)};
    /* nanosleep writes the time left into ts, so an interrupted sleep resumes for the remainder
       only. */
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
        ;
}

void np_stream(DBusConnection* c, FILE* out, double interval, long cycles)
{
    np_session s = {0};
    /* With a negative cycles the loop runs until the bus or the output fails. */
    for (long done = 0; cycles < 0 || done < cycles; ++done) {
        /* The first cycle runs at once; pauses come only between cycles. */
        if (done > 0)
            pause_for(interval);
        np_player* players = NULL;
        size_t n = 0;
        if (!np_bus_players(c, 2000, &players, &n))
            break; /* the bus is gone: the host ends and is started again */
        np_tracker_update(&s.tracker, players, n);
        const int chosen = np_choose(&s.tracker, players, n);
        const int write = np_session_cycle(&s, chosen >= 0 ? &players[chosen] : NULL, np_now());
        /* emit uses only s.line, so the players can be freed before it. */
        np_players_free(players, n);
        if (write && !emit(out, &s.line))
            break;
    }
    np_session_free(&s);
}

void np_send(DBusConnection* c, FILE* out)
{
    const char* command = getenv("CORVEL_NP_COMMAND");
    /* Without a command, nothing at all is printed. */
    if (!command)
        return;
    const int number = atoi(command);
    const char* pid_text = getenv("CORVEL_NP_PID");
    const char* title = getenv("CORVEL_NP_TITLE");
    const char* position_text = getenv("CORVEL_NP_POSITION");
    const int pid = pid_text ? atoi(pid_text) : 0;
    /* An unset position is NaN, which np_bus_command refuses for a seek. */
    const double position = position_text ? strtod(position_text, NULL) : NAN;

    np_player* players = NULL;
    size_t n = 0;
    int sent = 0;
    if (np_bus_players(c, 2000, &players, &n)) {
        /* The addressed player: the shown one when the caller names it. */
        int best = -1;
        for (size_t k = 0; k < n; ++k) {
            /* Each filter applies only when its variable is set; a player whose pid is unknown has
               pid 0. */
            if (pid_text && players[k].pid != pid)
                continue;
            if (title && (!players[k].title || strcmp(players[k].title, title) != 0))
                continue;
            /* Among the players that pass the filters, the higher status value wins; on a tie the
               earlier one in name order is kept. */
            if (best < 0 || players[k].status > players[best].status)
                best = (int)k;
        }
        if (best >= 0)
            sent = np_bus_command(c, &players[best], number, position, 2000);
    }
    np_players_free(players, n);
    np_buf line = {0};
    /* No player, no match, an unknown command or a refused call all give {"sent":false}. */
    np_buf_str(&line, sent ? "{\"sent\":true}" : "{\"sent\":false}");
    emit(out, &line);
    np_buf_free(&line);
}
