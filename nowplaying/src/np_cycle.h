#ifndef NP_CYCLE_H
#define NP_CYCLE_H

#include "np_artwork.h"
#include "np_text.h"

#include <stddef.h>
#include <stdint.h>

enum np_status { NP_STOPPED = 0, NP_PAUSED = 1, NP_PLAYING = 2 };

/* One MPRIS player as one cycle read it. Strings are owned (NULL: absent). */
typedef struct np_player {
    char* name; /* its well-known bus name */
    int status;
    int pid; /* 0 when unknown */
    char* title;
    char* artist; /* the artists joined by ", " */
    char* album;
    char* art_url;
    char* track_id;
    int has_duration;
    double duration; /* seconds */
    int has_position;
    double position; /* seconds, when read_at was taken */
    int has_rate;
    double rate;
    double read_at; /* monotonic seconds */
} np_player;

void np_player_free(np_player* p);
void np_players_free(np_player* players, size_t n);

/* When each player last became active (appeared or started playing), so the
 * most recently active one can be told when none plays. */
typedef struct np_seen {
    char* name;
    unsigned long stamp;
    int status;
} np_seen;

typedef struct np_tracker {
    np_seen* items;
    size_t n;
    unsigned long clock;
} np_tracker;

void np_tracker_update(np_tracker* t, const np_player* players, size_t n);
void np_tracker_free(np_tracker* t);

/* The now-playing player: among those that play, the one that started last;
 * else among the paused ones the most recently active (`t` may be NULL: the
 * first). Stopped players are never chosen. -1 when there is none. */
int np_choose(const np_tracker* t, const np_player* players, size_t n);

/* What the stream remembers from one cycle to the next. */
typedef struct np_session {
    np_tracker tracker;
    int wrote;
    np_buf signature; /* of the last line written */
    int sent_art;
    uint64_t sent_hash;  /* of the artwork last sent */
    np_buf sent_track;   /* the track it was sent for */
    np_art_identity art; /* the artwork address last looked at ... */
    uint64_t art_hash;   /* ... and its bytes' hash */
    size_t art_len;
    np_buf bytes; /* scratch: artwork bytes */
    np_buf line;  /* the cycle's line, without its line feed */
    np_buf scratch;
} np_session;

void np_session_free(np_session* s);

/* The artwork address that a line passes on for the app to fetch: an https
 * one of at most NP_WEB_URL_MAX bytes (the library fetches nothing); NULL
 * for any other. */
#define NP_WEB_URL_MAX 4096u
const char* np_web_artwork(const char* url);

/* One cycle for the chosen player (NULL: nothing plays) at monotonic time
 * `now`: builds the line in s->line; 1 when it is to be written. */
int np_session_cycle(np_session* s, const np_player* chosen, double now);

#endif
