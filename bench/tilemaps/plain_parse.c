/* The floor a TMX load is compared with: a plain parse of the same file.
 * Reads the file, parses it with expat, takes each layer's width and height
 * and its data text, decodes the base64, inflates it with zlib into a buffer
 * of width x height GIDs and keeps the GID array; nothing is drawn or laid
 * out. Repeats that --loads times and prints us/load (the file is read from
 * disk each time, as the client does).
 *
 *   plain_parse MAP.tmx LOADS
 */
#include <expat.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

/* One of these lives for each parse() call and reaches every expat callback as user data. It
   starts zeroed, so the first realloc of the null text pointer acts as a malloc. */
struct state {
    char* text;
    size_t length, capacity;
    /* Nonzero between the start and the end of a data element; text() drops characters that arrive
       at other times. */
    int in_data;
    /* Taken from the latest layer element and used by end() to size the GID array, so a layer
       element has to come before its data. */
    long width, height;
    uint32_t* gids;
    unsigned long checksum;
};

/* Expat's list alternates names and values and ends with a null, hence the step of two. A missing
   attribute gives an empty text, which atol turns into 0. */
static const char* attribute(const char** atts, const char* name) {
    for (int i = 0; atts[i]; i += 2) {
        if (strcmp(atts[i], name) == 0) {
            return atts[i + 1];
        }
    }
    return "";
}

static void start(void* data, const char* name, const char** atts) {
    struct state* s = data;
    if (strcmp(name, "layer") == 0) {
        s->width = atol(attribute(atts, "width"));
        s->height = atol(attribute(atts, "height"));
    } else if (strcmp(name, "data") == 0) {
        s->in_data = 1;
        /* Only the length goes back to zero; the buffer and its capacity serve the next layer
           again. */
        s->length = 0;
    }
}

/* Expat may hand over one element's text in several pieces, none of them null-terminated, so each
   is appended by its length. */
static void text(void* data, const char* chars, int len) {
    struct state* s = data;
    if (!s->in_data) {
        return;
    }
    if (s->length + (size_t)len + 1 > s->capacity) {
        /* Doubling keeps reallocations rare: a first piece of 100 characters gives a capacity of
           202. */
        s->capacity = (s->length + (size_t)len + 1) * 2;
        s->text = realloc(s->text, s->capacity);
    }
    memcpy(s->text + s->length, chars, (size_t)len);
    s->length += (size_t)len;
}

/* Gives 0 to 63, or -1 for other characters. Padding and line breaks thus fall out in end(). */
static int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

static void end(void* data, const char* name) {
    struct state* s = data;
    if (strcmp(name, "data") != 0 || !s->in_data) {
        return;
    }
    s->in_data = 0;
    /* The extra 3 bytes cover the rounded division and the tail: 10 characters allocate 9 bytes
       and decode to at most 7. */
    unsigned char* bytes = malloc(s->length / 4 * 3 + 3);
    size_t n = 0;
    unsigned int bits = 0, count = 0;
    for (size_t i = 0; i < s->length; ++i) {
        int v = sextet((unsigned char)s->text[i]);
        if (v < 0) {
            continue;
        }
        bits = (bits << 6) | (unsigned int)v;
        if (++count == 4) {
            bytes[n++] = (unsigned char)(bits >> 16);
            bytes[n++] = (unsigned char)(bits >> 8);
            bytes[n++] = (unsigned char)bits;
            bits = count = 0;
        }
    }
    /* Three leftover characters carry 18 bits, of which the low 2 are dropped; two carry 12, of
       which the low 4 are dropped. "QQ" is 16 and 16, so bits is 1040 and the byte is 65. */
    if (count == 3) {
        bytes[n++] = (unsigned char)(bits >> 10);
        bytes[n++] = (unsigned char)(bits >> 2);
    } else if (count == 2) {
        bytes[n++] = (unsigned char)(bits >> 4);
    }
    uLongf size = (uLongf)(s->width * s->height * 4);
    s->gids = malloc(size ? size : 1);
    /* uncompress takes the capacity in size and leaves the real length there, so a layer that
       inflates to too few bytes fails as well. */
    if (uncompress((Bytef*)s->gids, &size, bytes, n) != Z_OK || size != (uLongf)(s->width * s->height * 4)) {
        fprintf(stderr, "inflate failed\n");
        exit(1);
    }
    free(bytes);
    s->checksum += s->gids[s->width * s->height - 1];
}

static unsigned long parse(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        perror(path);
        exit(1);
    }
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* buffer = malloc((size_t)size);
    if (fread(buffer, 1, (size_t)size, f) != (size_t)size) {
        exit(1);
    }
    fclose(f);

    struct state s = {0};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &s);
    XML_SetElementHandler(parser, start, end);
    XML_SetCharacterDataHandler(parser, text);
    if (XML_Parse(parser, buffer, (int)size, 1) == XML_STATUS_ERROR) {
        fprintf(stderr, "%s: %s\n", path, XML_ErrorString(XML_GetErrorCode(parser)));
        exit(1);
    }
    XML_ParserFree(parser);
    free(buffer);
    free(s.text);
    free(s.gids);
    return s.checksum;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s MAP.tmx LOADS\n", argv[0]);
        return 2;
    }
    long loads = atol(argv[2]);
    unsigned long checksum = 0;
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (long i = 0; i < loads; ++i) {
        checksum += parse(argv[1]);
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    /* The nanosecond difference may be negative and still sums correctly: from 1.9 s to 2.1 s is
       1000000 - 800000 = 200000 us. */
    double us = ((double)(b.tv_sec - a.tv_sec) * 1e6 + (double)(b.tv_nsec - a.tv_nsec) / 1e3) / (double)loads;
    printf("loads=%ld us/load=%.3f checksum=%lu\n", loads, us, checksum);
    return 0;
}
