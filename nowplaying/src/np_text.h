#ifndef NP_TEXT_H
#define NP_TEXT_H

#include <stddef.h>
#include <stdint.h>

/* A growable byte buffer; every append reports failure (out of memory) as 0. */
typedef struct np_buf {
    char* data;
    size_t len;
    size_t cap;
} np_buf;

void np_buf_free(np_buf* b);
void np_buf_clear(np_buf* b);
int np_buf_append(np_buf* b, const char* bytes, size_t n);
int np_buf_str(np_buf* b, const char* s);

/* A JSON string literal of UTF-8 text: quotes, backslashes and control
 * characters escaped, so a line feed inside a title never splits a line. */
int np_json_string(np_buf* b, const char* s);
/* A JSON number; 0 (nothing appended) for a value that is not finite. */
int np_json_number(np_buf* b, double v);
int np_json_int(np_buf* b, long long v);

/* Standard Base64 (RFC 4648, "=" padding, no line breaks). */
int np_base64(np_buf* b, const unsigned char* bytes, size_t n);
/* Decodes standard Base64, ignoring nothing: any other character fails (-1). */
int np_base64_decode(np_buf* out, const char* text, size_t n);

/* What a player may make the library carry: a title, album or the joined
 * artists at most NP_TEXT_MAX bytes, each artist at most NP_ARTIST_MAX and at
 * most NP_ARTISTS_MAX of them. Any program on the bus can claim to be a
 * player, and the app shows these texts. */
#define NP_TEXT_MAX 1024u
#define NP_ARTIST_MAX 256u
#define NP_ARTISTS_MAX 16u

/* The length of the longest start of UTF-8 `s` that is at most `max` bytes
 * and ends on a character's boundary. */
size_t np_utf8_prefix(const char* s, size_t max);
/* A copy of that start (NULL when out of memory). */
char* np_strdup_capped(const char* s, size_t max);

/* FNV-1a, 64 bits: tells artwork apart by its bytes. */
uint64_t np_hash(const unsigned char* bytes, size_t n);

#endif
