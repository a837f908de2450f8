/*
 * Text helpers for the line builder: a growable buffer kept NUL-terminated, UTF-8-aware
 * truncation, JSON string and number writers, Base64 both ways, and a 64-bit hash. Each writer
 * appends to an np_buf and reports a failed allocation as 0 (-1 when decoding), keeping whatever
 * was appended before.
 */
#define _GNU_SOURCE
#include "np_text.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void np_buf_free(np_buf* b)
{
    free(b->data);
    b->data = NULL;
    b->len = b->cap = 0;
}

void np_buf_clear(np_buf* b)
{
    b->len = 0;
}

int np_buf_append(np_buf* b, const char* bytes, size_t n)
{
    /* Capacity starts at 256 and doubles until it fits the bytes plus the NUL: len 250 plus 20
       needs 271, so 256 becomes 512. When realloc fails the buffer is left unchanged. */
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap : 256;
        while (cap < b->len + n + 1)
            cap *= 2;
        char* grown = realloc(b->data, cap);
        if (!grown)
            return 0;
        b->data = grown;
        b->cap = cap;
    }
    memcpy(b->data + b->len, bytes, n);
    b->len += n;
    b->data[b->len] = '\0';
    return 1;
}

int np_buf_str(np_buf* b, const char* s)
{
    return np_buf_append(b, s, strlen(s));
}

size_t np_utf8_prefix(const char* s, size_t max)
{
    const size_t n = strnlen(s, max + 1);
    if (n <= max)
        return n;
    /* The cut starts at max and moves back while it sits on a continuation byte: with max 2 and a
       two-byte character at offsets 1 and 2, the result is 1. */
    size_t cut = max;
    /* Back off over continuation bytes (10xxxxxx) to the start of a character. */
    while (cut > 0 && ((unsigned char)s[cut] & 0xc0) == 0x80)
        --cut;
    return cut;
}

char* np_strdup_capped(const char* s, size_t max)
{
    return strndup(s, np_utf8_prefix(s, max));
}

int np_json_string(np_buf* b, const char* s)
{
    if (!np_buf_append(b, "\"", 1))
        return 0;
    const char* run = s;
    /* Plain bytes are appended a run at a time; only quote, backslash and bytes below 0x20 end a
       run, so UTF-8 bytes above 0x7f pass through unchanged. */
    for (const char* p = s;; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c != '\0' && c >= 0x20 && c != '"' && c != '\\')
            continue;
        if (!np_buf_append(b, run, (size_t)(p - run)))
            return 0;
        if (c == '\0')
            break;
        char escape[8];
        switch (c) {
        case '"': strcpy(escape, "\\\""); break;
        case '\\': strcpy(escape, "\\\\"); break;
        case '\n': strcpy(escape, "\\n"); break;
        case '\r': strcpy(escape, "\\r"); break;
        case '\t': strcpy(escape, "\\t"); break;
        default: snprintf(escape, sizeof escape, "\\u%04x", c); break;
        }
        if (!np_buf_str(b, escape))
            return 0;
        run = p + 1;
    }
    return np_buf_append(b, "\"", 1);
}

int np_json_number(np_buf* b, double v)
{
    if (!isfinite(v))
        return 0;
    char text[40];
    /* The shortest of these that reads back as the same value. */
    for (int digits = 15; digits <= 17; ++digits) {
        snprintf(text, sizeof text, "%.*g", digits, v);
        if (strtod(text, NULL) == v)
            break;
    }
    return np_buf_str(b, text);
}

int np_json_int(np_buf* b, long long v)
{
    char text[32];
    snprintf(text, sizeof text, "%lld", v);
    return np_buf_str(b, text);
}

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int np_base64(np_buf* b, const unsigned char* bytes, size_t n)
{
    char quad[4];
    /* Every three bytes become four characters; a short last group is zero-filled and its missing
       characters are "=", so two bytes give three characters and one "=". */
    for (size_t i = 0; i < n; i += 3) {
        const unsigned v = (unsigned)bytes[i] << 16 | (i + 1 < n ? (unsigned)bytes[i + 1] << 8 : 0) |
                           (i + 2 < n ? bytes[i + 2] : 0);
        quad[0] = alphabet[v >> 18 & 63];
        quad[1] = alphabet[v >> 12 & 63];
        quad[2] = i + 1 < n ? alphabet[v >> 6 & 63] : '=';
        quad[3] = i + 2 < n ? alphabet[v & 63] : '=';
        if (!np_buf_append(b, quad, 4))
            return 0;
    }
    return 1;
}

static int sextet(char c)
{
    /* The NUL check is needed because strchr would otherwise find the alphabet's terminator. */
    const char* at = c ? strchr(alphabet, c) : NULL;
    return at ? (int)(at - alphabet) : -1;
}

int np_base64_decode(np_buf* out, const char* text, size_t n)
{
    if (n % 4 != 0)
        return -1;
    for (size_t i = 0; i < n; i += 4) {
        const int last = i + 4 == n;
        /* Only the last quartet may carry padding: one "=" yields two bytes and two yield one, and
           the padded sextets count as 0. */
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        int s[4];
        for (int k = 0; k < 4; ++k) {
            s[k] = k >= 4 - pad ? 0 : sextet(text[i + k]);
            if (s[k] < 0)
                return -1;
        }
        const unsigned v = (unsigned)s[0] << 18 | (unsigned)s[1] << 12 | (unsigned)s[2] << 6 | (unsigned)s[3];
        const char bytes[3] = {(char)(v >> 16), (char)(v >> 8), (char)v};
        if (!np_buf_append(out, bytes, (size_t)(3 - pad)))
            return -1;
    }
    return 0;
}

uint64_t np_hash(const unsigned char* bytes, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}
