/*
 * Picks the now-playing player each cycle, turns it into one JSON line and decides whether that
 * line must be written. np_tracker_update keeps a table of bus names, each with a stamp from a
 * counter that rises whenever a player appears or starts playing. np_choose reads those stamps to
 * prefer the latest, and a name missing from the table counts as stamp 0. np_session_cycle builds
 * s->line, compares a signature of its fields with that of the last written line, and remembers
 * which artwork was sent for which track, so the artwork bytes travel once per track.
 */
#define _GNU_SOURCE
#include "np_cycle.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Zeroing after freeing leaves NULL pointers rather than freed ones, so a second call is harmless. */
void np_player_free(np_player* p)
{
    free(p->name);
    free(p->title);
    free(p->artist);
    free(p->album);
    free(p->art_url);
    free(p->track_id);
    memset(p, 0, sizeof *p);
}

/* Frees each player's strings and then the array itself; n must be the array's count. */
void np_players_free(np_player* players, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        np_player_free(&players[i]);
    free(players);
}

/* Linear search by bus name; NULL when the name is not in the table. */
static np_seen* seen(const np_tracker* t, const char* name)
{
    for (size_t i = 0; i < t->n; ++i)
        if (strcmp(t->items[i].name, name) == 0)
            return &t->items[i];
    return NULL;
}

void np_tracker_update(np_tracker* t, const np_player* players, size_t n)
{
    /* Forget players that left, so the table stays as small as the bus. */
    size_t kept = 0;
    /* Compacts in place: kept entries slide down over removed ones, keeping their order and
       stamps. */
    for (size_t i = 0; i < t->n; ++i) {
        int present = 0;
        for (size_t k = 0; k < n && !present; ++k)
            present = strcmp(players[k].name, t->items[i].name) == 0;
        if (present)
            t->items[kept++] = t->items[i];
        else
            free(t->items[i].name);
    }
    t->n = kept;
    /* A newcomer gets a fresh stamp. A known player gets one only on a change into playing, so a
       player that keeps playing keeps the stamp of when it started. Example: A appears (1), then B
       (2); A starts playing and gets 3, which it keeps in later cycles. */
    for (size_t k = 0; k < n; ++k) {
        np_seen* s = seen(t, players[k].name);
        if (!s) {
            np_seen* grown = realloc(t->items, (t->n + 1) * sizeof *grown);
            char* name = strdup(players[k].name);
            /* On allocation failure the player stays untracked this cycle, so np_choose sees stamp
               0 for it. A realloc that did succeed must still be stored, because the old pointer
               is no longer valid. */
            if (!grown || !name) {
                free(name);
                if (grown)
                    t->items = grown;
                continue;
            }
            t->items = grown;
            s = &t->items[t->n++];
            s->name = name;
            s->stamp = ++t->clock;
        } else if (players[k].status == NP_PLAYING && s->status != NP_PLAYING) {
            s->stamp = ++t->clock;
        }
        /* Stored every cycle so the next cycle can spot a change into playing. */
        s->status = players[k].status;
    }
}

void np_tracker_free(np_tracker* t)
{
    for (size_t i = 0; i < t->n; ++i)
        free(t->items[i].name);
    free(t->items);
    memset(t, 0, sizeof *t);
}

int np_choose(const np_tracker* t, const np_player* players, size_t n)
{
    int best = -1;
    unsigned long best_stamp = 0;
    /* The paused pass runs only when no player is playing; stopped players are never reached.
       Within a pass the strict comparison keeps the earlier index on a tie: stamps 0 and 0 pick
       index 0, stamps 3 and 5 pick the second. */
    for (int want = NP_PLAYING; want >= NP_PAUSED && best < 0; --want) {
        for (size_t k = 0; k < n; ++k) {
            if (players[k].status != want)
                continue;
            const np_seen* s = t ? seen(t, players[k].name) : NULL;
            const unsigned long stamp = s ? s->stamp : 0;
            if (best < 0 || stamp > best_stamp) {
                best = (int)k;
                best_stamp = stamp;
            }
        }
    }
    return best;
}

/* Zeroing afterwards leaves the session in the same state as a fresh all-zero one. */
void np_session_free(np_session* s)
{
    np_tracker_free(&s->tracker);
    np_buf_free(&s->signature);
    np_buf_free(&s->sent_track);
    np_art_identity_free(&s->art);
    np_buf_free(&s->bytes);
    np_buf_free(&s->line);
    np_buf_free(&s->scratch);
    memset(s, 0, sizeof *s);
}

/* Fields of a signature or track key: a separator no title carries, and one
 * placeholder for an absent value. */
static int field(np_buf* b, const char* text)
{
    /* Every field ends with the separator, so an absent value (the placeholder) and an empty
       string give different keys. */
    return np_buf_str(b, text ? text : "\x02") && np_buf_append(b, "\x1f", 1);
}

static int number_field(np_buf* b, int has, double v)
{
    /* %.17g reproduces any finite double exactly, so durations match in the signature only when
       equal; a missing or non-finite one becomes the placeholder. */
    char text[40] = "\x02";
    if (has && isfinite(v))
        snprintf(text, sizeof text, "%.17g", v);
    return field(b, text);
}

/* The artwork's hash and length for this cycle; its bytes are read only when
 * its address or file changed (or when they must be sent, see below). */
static void look_at_artwork(np_session* s, const char* url, uint64_t* hash, size_t* len, int* loaded)
{
    *hash = 0;
    *len = 0;
    *loaded = 0;
    np_art_identity id;
    /* Without an identity the remembered artwork is forgotten, so len stays 0 and no artwork goes
       out. */
    if (!np_art_identity_of(url, &id)) {
        np_art_identity_free(&s->art);
        s->art_len = 0;
        return;
    }
    /* Same identity as last cycle: the cached hash and length are reused without reading the
       bytes. */
    if (np_art_identity_equal(&id, &s->art)) {
        np_art_identity_free(&id);
        *hash = s->art_hash;
        *len = s->art_len;
        return;
    }
    np_art_identity_free(&s->art);
    s->art = id;
    s->art_len = 0;
    s->art_hash = 0;
    /* The new identity is stored even when loading fails, so later cycles with the same identity
       reuse the length 0 without trying again. */
    if (np_artwork_load(url, &s->bytes, NP_ARTWORK_MAX)) {
        s->art_len = s->bytes.len;
        s->art_hash = np_hash((const unsigned char*)s->bytes.data, s->bytes.len);
        *loaded = 1;
    }
    *hash = s->art_hash;
    *len = s->art_len;
}

const char* np_web_artwork(const char* url)
{
    /* strnlen stops after NP_WEB_URL_MAX + 1 bytes, so an overlong string is not scanned to its
       end. */
    return url && strncmp(url, "https://", 8) == 0 && strnlen(url, NP_WEB_URL_MAX + 1) <= NP_WEB_URL_MAX ? url
                                                                                                    : NULL;
}

static int key(np_buf* b, const char* name, const char* value)
{
    /* Each key starts with a comma because the line always opens with the playing key. */
    return np_buf_str(b, ",\"") && np_buf_str(b, name) && np_buf_str(b, "\":") && np_json_string(b, value);
}

static int number_key(np_buf* b, const char* name, double v)
{
    if (!isfinite(v))
        return 1; /* a value that is no number is left out, not the whole line */
    return np_buf_str(b, ",\"") && np_buf_str(b, name) && np_buf_str(b, "\":") && np_json_number(b, v);
}

int np_session_cycle(np_session* s, const np_player* p, double now)
{
    /* With no player the line still goes out, as playing false and pid 0. */
    const int playing = p && p->status == NP_PLAYING;
    np_buf_clear(&s->line);
    np_buf_clear(&s->scratch);

    uint64_t hash = 0;
    size_t len = 0;
    int loaded = 0;
    if (p && p->art_url)
        look_at_artwork(s, p->art_url, &hash, &len, &loaded);

    /* The track the artwork belongs to: the same bytes are sent again for a
     * new track, since the reader drops its artwork when the title changes. */
    np_buf* track = &s->scratch;
    /* The track key is built from name, track id, title and artist; it is empty when there is no
       player. */
    if (p) {
        field(track, p->name);
        field(track, p->track_id);
        field(track, p->title);
        field(track, p->artist);
    }
    /* Artwork is sent when there is some and nothing was sent yet, or its hash or its track key
       differs. Example: the same cover on the next track of an album has the same hash but a new
       title, so it goes out again. */
    int new_art = len > 0 && (!s->sent_art || hash != s->sent_hash || track->len != s->sent_track.len ||
                              (track->len && memcmp(track->data, s->sent_track.data, track->len) != 0));
    /* Bytes not read this cycle because the identity was cached are read now; they are sent only
       if their hash still equals the cached one. */
    if (new_art && !loaded) {
        loaded = np_artwork_load(p->art_url, &s->bytes, NP_ARTWORK_MAX) &&
                 np_hash((const unsigned char*)s->bytes.data, s->bytes.len) == hash;
        new_art = loaded;
    }

    np_buf_str(&s->line, "{\"playing\":");
    np_buf_str(&s->line, playing ? "true" : "false");
    np_buf_str(&s->line, ",\"pid\":");
    np_json_int(&s->line, p ? p->pid : 0);
    if (p && p->title)
        key(&s->line, "title", p->title);
    if (p && p->artist)
        key(&s->line, "artist", p->artist);
    if (p && p->album)
        key(&s->line, "album", p->album);
    const char* web = p ? np_web_artwork(p->art_url) : NULL;
    if (web)
        key(&s->line, "artworkURL", web);
    if (p && p->has_duration)
        number_key(&s->line, "duration", p->duration);
    if (p && p->has_position) {
        double e = p->position;
        /* While playing, elapsed is moved on from the read position: 30 s read at 100.0, now
           101.5, rate 1 gives 31.5. When paused, or at a rate of 0 or below, the position is sent
           as read. */
        if (playing && p->has_rate && p->rate > 0)
            e += (now - p->read_at) * p->rate;
        number_key(&s->line, "elapsed", e);
    }
    if (new_art) {
        np_buf_str(&s->line, ",\"artwork\":\"");
        np_base64(&s->line, (const unsigned char*)s->bytes.data, s->bytes.len);
        np_buf_str(&s->line, "\"");
    }
    np_buf_str(&s->line, "}");

    /* Elapsed is left out of the signature, so a paused player whose position is all that changed
       writes nothing new. */
    np_buf sig = {0};
    field(&sig, p ? p->title : NULL);
    field(&sig, p ? p->artist : NULL);
    field(&sig, playing ? "1" : "0");
    number_field(&sig, p && p->has_duration, p ? p->duration : 0);
    char art[24];
    snprintf(art, sizeof art, "%016llx", (unsigned long long)hash);
    field(&sig, len ? art : NULL);
    field(&sig, web);

    const int changed = !s->wrote || sig.len != s->signature.len ||
                        (sig.len && memcmp(sig.data, s->signature.data, sig.len) != 0);
    /* A playing player is written every cycle so that elapsed keeps moving; otherwise a line goes
       out only on a change or new artwork. */
    const int write = playing || changed || new_art;
    if (write) {
        /* The signature advances only when a line is written, so a skipped cycle compares against
           the last line actually written. */
        np_buf_free(&s->signature);
        s->signature = sig;
        s->wrote = 1;
        if (new_art) {
            s->sent_art = 1;
            s->sent_hash = hash;
            np_buf_clear(&s->sent_track);
            np_buf_append(&s->sent_track, track->data ? track->data : "", track->len);
        }
    } else {
        np_buf_free(&sig);
    }
    /* The bytes are not kept between cycles: only their hash is. */
    if (s->bytes.cap > 64 * 1024)
        np_buf_free(&s->bytes);
    return write;
}
