/*
 * Starts the engine's self-hosted code from a saved copy when a matching one exists, and otherwise
 * parses it and writes a copy for a later start. startSelfHostedCode passes through startFrom,
 * which reads the file, has selfHostedPayload check it against selfHostedBuild, and hands the
 * payload to the engine. On a parse the engine calls saveCopy, which wraps the bytes with
 * selfHostedFile and writes them atomically. The process-wide Copies record ties these together:
 * it keeps loaded payloads alive, remembers refused paths and carries the save path to the
 * callback. It has no lock, so starts must not overlap.
 */
#include "jsb_selfhosted_cache.h"

#include "jsb_precompiled.h"

#include "platform/AtomicFile.h"
#include "platform/CCCommon.h"

#include <js/Initialization.h>
#include <jsapi.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace jsb_internal {

namespace {

// Differs from the magic of the ".jsc" container, so neither kind of file passes for the other.
constexpr char kMagic[4] = {'V', 'S', 'H', 'C'};
constexpr uint32_t kFormatVersion = 1;
// The engine's copy is about 280 KB; anything far larger is no copy of it.
constexpr uint64_t kMaxPayload = 64ull << 20;

uint32_t crcOf(const uint8_t* data, size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    while (length > 0) {
        // A step of 1 << 30 fits a 32-bit uInt. Each call continues from the previous CRC, so the
        // result equals that of one pass over all the bytes.
        const auto step = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = crc32(crc, data, step);
        data += step;
        length -= step;
    }
    return static_cast<uint32_t>(crc);
}

// Carries the wanted file name into the dl_iterate_phdr callback and the hex id back out through
// its single data pointer.
struct NoteSearch {
    const char* file;
    std::string id;
};

// The GNU build id of the loaded object named search->file, as hex.
int findBuildId(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<NoteSearch*>(data);
    // Returning 0 moves on to the next loaded object; any other value ends the walk.
    if (!info->dlpi_name || std::strcmp(info->dlpi_name, search->file) != 0) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        // Segment addresses are relative to where the object was loaded, so the load base is
        // added.
        const auto* p = reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr);
        const uint8_t* end = p + segment.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const uint8_t* name = p + sizeof(ElfW(Nhdr));
            // The name and the descriptor are each padded to 4 bytes: a size of 5 takes 8, a size
            // of 20 stays 20.
            const uint8_t* desc = name + ((note->n_namesz + 3) & ~3u);
            const uint8_t* next = desc + ((note->n_descsz + 3) & ~3u);
            if (next > end) {
                break;
            }
            // The name size of 4 counts the terminating zero, which the memcmp covers as well.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static const char kHex[] = "0123456789abcdef";
                for (uint32_t k = 0; k < note->n_descsz; ++k) {
                    search->id += kHex[desc[k] >> 4];
                    search->id += kHex[desc[k] & 15];
                }
                return 1;
            }
            p = next;
        }
    }
    // The object was found but has no build id note, so the walk ends with the id still empty.
    return 1;
}

// Finds the library through the address of one of its functions. The id stays empty when dladdr
// fails or no loaded object has exactly the reported name, and an empty id turns the cache off.
std::string engineLibraryBuildId() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&JS_GetImplementationVersion), &info) || !info.dli_fname) {
        return {};
    }
    NoteSearch search{info.dli_fname, {}};
    dl_iterate_phdr(findBuildId, &search);
    return search.id;
}

// A copy read and checked: the file's bytes and where its payload lies.
struct Copy {
    std::string bytes;
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t offset = 0;
    size_t length = 0;
};

// The copies read, by path. The engine reads a decoded copy until it shuts
// down, so they stay for the process; a refused path is not read again.
struct Copies {
    // Each Copy sits behind a pointer, so moving it into the map leaves its bytes at the address
    // the engine will read from.
    std::map<std::string, std::unique_ptr<Copy>> read;
    std::set<std::string> refused;
    std::string saving; // the path the writer saves to, during a parse
    SelfHostedStart last = SelfHostedStart::Failed;
};

Copies& copies() {
    // Deliberately not deleted: destroying it at exit could free bytes the engine still reads.
    static Copies* c = new Copies();
    return *c;
}

// magic, version, build length, build, payload length, CRC-32
size_t headerBytes(const std::string& build) { return 12 + build.size() + 8 + 4; }

bool saveCopy(JSContext*, JS::SelfHostedCache payload) {
    // The engine's callback has no parameter for a path, so startFrom leaves it in the shared
    // record; an empty one means that nothing is saved.
    const std::string& path = copies().saving;
    if (!path.empty()) {
        std::vector<uint8_t> file = selfHostedFile(payload.data(), payload.size(), selfHostedBuild());
        if (!engine::ccWriteFileAtomically(path, file.data(), file.size())) {
            // A start that cannot save still runs; the next one parses again.
            engine::CCLog("script host: could not save the built-in code to %s", path.c_str());
        }
    }
    return true;
}

} // namespace

const std::string& selfHostedBuild() {
    // Joins the container build id and the library's own id, so two builds of the library that
    // report the same version still do not share a copy.
    static const std::string build = [] {
        const std::string library = engineLibraryBuildId();
        return library.empty() ? std::string() : jsb_precompiled_build_id() + "/" + library;
    }();
    return build;
}

bool selfHostedPayload(const uint8_t* bytes, size_t size, const std::string& build, size_t* offset, size_t* length) {
    if (!bytes || build.empty() || size < 12 || std::memcmp(bytes, kMagic, 4) != 0 ||
        jsb_get_le(bytes + 4, 4) != kFormatVersion || jsb_get_le(bytes + 8, 4) != build.size()) {
        return false;
    }
    // The stored build length has been matched by now, so this header size holds for the file too.
    const size_t header = headerBytes(build);
    if (size < header || std::memcmp(bytes + 12, build.data(), build.size()) != 0) {
        return false;
    }
    const uint64_t payload = jsb_get_le(bytes + 12 + build.size(), 8);
    const auto crc = static_cast<uint32_t>(jsb_get_le(bytes + 12 + build.size() + 8, 4));
    // The payload must fill the rest of the file exactly, so both a cut file and one with extra
    // bytes fail. The CRC is computed last, once the length is known to lie within the buffer.
    if (payload == 0 || payload > kMaxPayload || payload != size - header || crcOf(bytes + header, payload) != crc) {
        return false;
    }
    *offset = header;
    *length = static_cast<size_t>(payload);
    return true;
}

std::vector<uint8_t> selfHostedFile(const uint8_t* payload, size_t length, const std::string& build) {
    const size_t header = headerBytes(build);
    std::vector<uint8_t> out(header + length);
    std::memcpy(out.data(), kMagic, 4);
    jsb_put_le(out.data() + 4, kFormatVersion, 4);
    jsb_put_le(out.data() + 8, build.size(), 4);
    std::memcpy(out.data() + 12, build.data(), build.size());
    jsb_put_le(out.data() + 12 + build.size(), length, 8);
    jsb_put_le(out.data() + 12 + build.size() + 8, crcOf(payload, length), 4);
    if (length > 0) {
        std::memcpy(out.data() + header, payload, length);
    }
    return out;
}

namespace {

SelfHostedStart startFrom(JSContext* cx, const std::string& path) {
    const std::string& build = selfHostedBuild();
    Copies& c = copies();
    // Without a build id or a path the code is parsed with no cache and no save callback.
    if (build.empty() || path.empty()) {
        return JS::InitSelfHostedCode(cx) ? SelfHostedStart::Parsed : SelfHostedStart::Failed;
    }
    // A refused path skips the copy altogether, even one still held in c.read.
    if (!c.refused.count(path)) {
        auto it = c.read.find(path);
        if (it == c.read.end()) {
            auto copy = std::make_unique<Copy>();
            // The 4096 extra bytes leave room for the header around a payload of the largest size.
            // A copy is stored once it has passed the check, so a later start in this process uses
            // it without reading the file again.
            if (engine::ccReadWholeFile(path, &copy->bytes, kMaxPayload + 4096) &&
                selfHostedPayload(copy->data(), copy->bytes.size(), build, &copy->offset, &copy->length)) {
                it = c.read.emplace(path, std::move(copy)).first;
            } else if (struct stat st; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
                // Something that is no file holds the name (the read said
                // which): it is left alone, and nothing is saved over it.
                c.refused.insert(path);
            }
        }
        if (it != c.read.end()) {
            const Copy& copy = *it->second;
            if (JS::InitSelfHostedCode(cx, JS::SelfHostedCache(copy.data() + copy.offset, copy.length))) {
                return SelfHostedStart::Decoded;
            }
            // The next start on this path then parses instead of offering the same bytes again. It
            // also saves nothing, because the path stays refused for this process; with the file
            // removed, a later process can save a new copy.
            c.refused.insert(path);
            std::remove(path.c_str());
            return SelfHostedStart::CopyRefused;
        }
    }
    // Set before the call because saveCopy runs inside it, and cleared afterwards so that no path
    // outlives this start.
    c.saving = c.refused.count(path) ? std::string() : path;
    const bool started = JS::InitSelfHostedCode(cx, nullptr, saveCopy);
    c.saving.clear();
    return started ? SelfHostedStart::Parsed : SelfHostedStart::Failed;
}

} // namespace

SelfHostedStart startSelfHostedCode(JSContext* cx, const std::string& path) {
    // Recorded for every outcome, failures included, so lastSelfHostedStart reflects the latest
    // attempt.
    copies().last = startFrom(cx, path);
    return copies().last;
}

SelfHostedStart lastSelfHostedStart() { return copies().last; }

} // namespace jsb_internal
