#ifndef NP_ARTWORK_H
#define NP_ARTWORK_H

#include "np_text.h"

#include <stddef.h>
#include <stdint.h>

/* Artwork larger than this is not read (a line carries it whole). */
#define NP_ARTWORK_MAX (8u * 1024u * 1024u)
/* An artwork address longer than this is not looked at: room for that much
 * artwork as a Base64 "data:" URI. */
#define NP_ART_URL_MAX (NP_ARTWORK_MAX / 3u * 4u + 4096u)

/* The image bytes an artwork address names: a local "file://" path or a
 * "data:" URI (Base64 or percent-encoded). Nothing is fetched from a
 * network, and a file is read only when its first bytes are an image
 * format's (a player may name any file). 1 with the bytes in `out`, 0 when
 * there are none. */
int np_artwork_load(const char* url, np_buf* out, size_t max);

/* Whether `n` bytes begin as an image file does: PNG, JPEG, GIF, WebP, BMP,
 * TIFF, or an AVIF/HEIF file. */
int np_is_image(const unsigned char* bytes, size_t n);

/* What identifies the bytes without reading them: the address and, for a
 * file, its device, inode, size and change time. Equal identities give equal
 * bytes as far as the library can tell cheaply. */
typedef struct np_art_identity {
    char* url;
    uint64_t dev, ino, size;
    int64_t mtime_ns;
} np_art_identity;

/* Fills `id` for `url`; 0 when the address names nothing readable. */
int np_art_identity_of(const char* url, np_art_identity* id);
int np_art_identity_equal(const np_art_identity* a, const np_art_identity* b);
void np_art_identity_free(np_art_identity* id);

#endif
