// ZipUtils: zlib and gzip data inflated in memory, whole gzip files, and CCZ
// files (a 16-byte big-endian header and a zlib stream; plain or encrypted).
// Result buffers come from malloc/realloc and the caller frees them with free.
//
// The in-memory functions keep no state and may run on any thread. The CCZ
// encryption state is process-wide and unguarded: CCZ files are read on the
// main thread only.
#pragma once

#include <cstdint>

namespace engine {

class ZipUtils {
public:
    // Inflates a zlib or gzip block (told apart by its header) into a new
    // buffer in *out, starting from outLengthHint bytes and doubling as
    // needed, but not past the setting zip.inflate_max_bytes (256 MB by
    // default). Returns the inflated length, or 0 with *out null after
    // logging the failure. Input that ends before its stream does fails.
    static unsigned int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                                unsigned int outLengthHint);
    // The setting zip.inflate_max_bytes, which bounds every inflation here:
    // the most bytes one stream may inflate to.
    static uint64_t inflateMaxBytes();
    // The same with a first buffer of 256 KB.
    static unsigned int ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);
    // The core of the two above: returns a zlib result code (0 on success)
    // and on success the inflated length in *outLength. *out holds the buffer
    // whatever the result (null only when it could not be allocated).
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int* outLength, unsigned int outLengthHint);

    // Reads and inflates the whole gzip file at the (resolved) path into *out;
    // returns its length, or -1.
    static int ccInflateGZipFile(const char* filename, unsigned char** out);
    // Reads a CCZ file through the file utilities and inflates it into *out;
    // returns the uncompressed length, or -1.
    static int ccInflateCCZFile(const char* filename, unsigned char** out);

    // The four 32-bit parts of the 128-bit key of encrypted CCZ files; all
    // four must be non-zero before such a file can be read. Setting a part
    // discards the key stream made from the old key.
    static void ccSetPvrEncryptionKeyPart(int index, unsigned int value);
    static void ccSetPvrEncryptionKey(unsigned int keyPart1, unsigned int keyPart2, unsigned int keyPart3,
                                      unsigned int keyPart4);

    // Decodes count 32-bit words in place with the key stream; false, after
    // logging which key part is missing, when the key is incomplete.
    static bool ccDecodeEncodedPvr(unsigned int* data, int count);
    // The XOR of the first min(count, 128) words.
    static unsigned int ccChecksumPvr(const unsigned int* data, int count);

private:
    static unsigned int s_uEncryptedPvrKeyParts[4];
    static unsigned int s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
};

} // namespace engine
