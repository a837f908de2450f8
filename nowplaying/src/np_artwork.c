#define _GNU_SOURCE
#include "np_artwork.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The value of one hex digit in either letter case, or -1 for any other character. */
static int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Percent-decodes n bytes of text into out (a string); 0 on a bad escape. */
static int percent_decode(np_buf* out, const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '%') {
            /* An escape needs two more bytes inside the n given: "%4" at the end fails, while
               "%41" decodes to one byte. */
            if (i + 2 >= n)
                return 0;
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0)
                return 0;
            c = (char)(hi << 4 | lo);
            i += 2;
        }
        if (!np_buf_append(out, &c, 1))
            return 0;
    }
    return 1;
}

/* The local path of a "file://" address (host empty or "localhost"); 1 with
 * the path in `path`, else 0 with `path` freed. */
static int file_path(const char* url, np_buf* path)
{
    np_buf_clear(path);
    if (strncmp(url, "file://", 7) != 0)
        return 0;
    const char* rest = url + 7;
    if (strncmp(rest, "localhost/", 10) == 0)
        rest += 9;
    if (rest[0] != '/')
        return 0;
    /* The query and fragment parts are not part of the path. */
    size_t n = strcspn(rest, "?#");
    /* Longer than any path could be, even with every byte escaped. */
    if (n > 3 * (size_t)PATH_MAX)
        return 0;
    /* A decoded NUL would cut the path short at open, so it is refused, as is an empty result. */
    if (!percent_decode(path, rest, n) || path->len == 0 || memchr(path->data, '\0', path->len)) {
        np_buf_free(path);
        return 0;
    }
    return 1;
}

int np_is_image(const unsigned char* b, size_t n)
{
    static const char* const brands[] = {"avif", "avis", "heic", "heix", "heif", "mif1", "msf1"};
    if (n >= 8 && memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0)
        return 1;
    if (n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
        return 1;
    if (n >= 6 && (memcmp(b, "GIF87a", 6) == 0 || memcmp(b, "GIF89a", 6) == 0))
        return 1;
    if (n >= 12 && memcmp(b, "RIFF", 4) == 0 && memcmp(b + 8, "WEBP", 4) == 0)
        return 1;
    /* "BM", the file size, then four reserved bytes that are zero. */
    if (n >= 14 && b[0] == 'B' && b[1] == 'M' && !b[6] && !b[7] && !b[8] && !b[9])
        return 1;
    if (n >= 4 && (memcmp(b, "II*\0", 4) == 0 || memcmp(b, "MM\0*", 4) == 0))
        return 1;
    /* ISO base media files carry "ftyp" at offset 4 and the major brand at offset 8; only the
       listed brands count. */
    if (n >= 12 && memcmp(b + 4, "ftyp", 4) == 0)
        for (size_t i = 0; i < sizeof brands / sizeof *brands; ++i)
            if (memcmp(b + 8, brands[i], 4) == 0)
                return 1;
    return 0;
}

static int read_file(const char* path, np_buf* out, size_t max)
{
    /* O_NONBLOCK keeps open from waiting on a FIFO, which the S_ISREG test then refuses. */
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && (uint64_t)st.st_size <= max;
    /* Only the head of a file that is no image is ever read. */
    unsigned char head[16];
    /* pread leaves the file offset at 0, so the loop below reads from the start, the head
       included. */
    const ssize_t got_head = ok ? pread(fd, head, sizeof head, 0) : -1;
    ok = ok && got_head > 0 && np_is_image(head, (size_t)got_head);
    char chunk[65536];
    while (ok) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        /* The running length is checked as well, since the file can grow after fstat. */
        if (got < 0 || out->len + (size_t)got > max || !np_buf_append(out, chunk, (size_t)got))
            ok = 0;
    }
    close(fd);
    return ok && out->len > 0;
}

static int data_uri(const char* url, np_buf* out, size_t max)
{
    if (strncmp(url, "data:", 5) != 0)
        return 0;
    const char* comma = strchr(url + 5, ',');
    if (!comma)
        return 0;
    const size_t header = (size_t)(comma - (url + 5));
    /* The ";base64" must end the header right before the comma, as in "data:image/png;base64,". */
    const int base64 = header >= 7 && strncmp(comma - 7, ";base64", 7) == 0;
    const char* body = comma + 1;
    const size_t n = strlen(body);
    int ok;
    /* These are rough bounds checked before decoding: four Base64 characters give at most three
       bytes and three escape characters give one. The exact length is checked after. */
    if (base64)
        ok = n / 4 * 3 <= max + 2 && np_base64_decode(out, body, n) == 0;
    else
        ok = n <= max * 3 && percent_decode(out, body, n);
    return ok && out->len > 0 && out->len <= max;
}

int np_artwork_load(const char* url, np_buf* out, size_t max)
{
    /* out is emptied first and again on failure, so a 0 result always leaves it empty. */
    np_buf_clear(out);
    if (!url || !*url)
        return 0;
    np_buf path = {0};
    int ok;
    if (file_path(url, &path))
        ok = read_file(path.data, out, max);
    else
        ok = data_uri(url, out, max);
    np_buf_free(&path);
    if (!ok)
        np_buf_clear(out);
    return ok;
}

int np_art_identity_of(const char* url, np_art_identity* id)
{
    /* The identity of a "data:" URI is its address alone, with the file fields left zero. */
    memset(id, 0, sizeof *id);
    if (!url || !*url)
        return 0;
    np_buf path = {0};
    if (file_path(url, &path)) {
        struct stat st;
        const int ok = stat(path.data, &st) == 0 && S_ISREG(st.st_mode);
        np_buf_free(&path);
        if (!ok)
            return 0;
        id->dev = (uint64_t)st.st_dev;
        id->ino = (uint64_t)st.st_ino;
        id->size = (uint64_t)st.st_size;
        /* Modification time in nanoseconds, so a rewrite within the same second still differs. */
        id->mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    } else if (strncmp(url, "data:", 5) != 0) {
        return 0;
    }
    id->url = strdup(url);
    return id->url != NULL;
}

int np_art_identity_equal(const np_art_identity* a, const np_art_identity* b)
{
    /* An identity with no address equals nothing, not even itself, so a failed lookup never counts
       as unchanged. */
    return a->url && b->url && strcmp(a->url, b->url) == 0 && a->dev == b->dev && a->ino == b->ino &&
           a->size == b->size && a->mtime_ns == b->mtime_ns;
}

void np_art_identity_free(np_art_identity* id)
{
    free(id->url);
    /* Zeroing after the free leaves id empty, so freeing it again or reusing it is harmless. */
    memset(id, 0, sizeof *id);
}
