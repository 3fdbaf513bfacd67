// The list of the names kept in a writable directory.
#include "platform/linux/WritableNames.h"

#include <cstring>
#include <deque>

namespace engine {

namespace {

std::vector<WritableName>& declaredWritableNames() {
    static std::vector<WritableName> names;
    return names;
}

// The files SQLite keeps beside a database while it is used.
const struct {
    const char* suffix;
    const char* what;
} kSideFiles[] = {
    {"-journal", "the rollback journal of "},
    {"-wal", "the write-ahead log of "},
    {"-shm", "the write-ahead log's index of "},
};

// A side file of a declared store, as writableNameOf gives it.
struct SideFile {
    size_t store; // in declaredWritableNames()
    const char* suffix;
    std::string what;
    std::string name;
    WritableName entry{};
};

// Never moved once made: their entries' texts are their own strings.
std::deque<SideFile>& sideFiles() {
    static std::deque<SideFile> files;
    return files;
}

const WritableName* declaredOf(const std::string& name, size_t* index) {
    const std::vector<WritableName>& names = declaredWritableNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const WritableName& entry = names[i];
        if (entry.name ? name == entry.name : entry.matches && entry.matches(name)) {
            *index = i;
            return &entry;
        }
    }
    return nullptr;
}

void declareSideFiles(size_t store) {
    const WritableName& entry = declaredWritableNames()[store];
    for (const auto& kind : kSideFiles) {
        SideFile& file = sideFiles().emplace_back();
        file.store = store;
        file.suffix = kind.suffix;
        file.what = std::string(kind.what) + entry.what;
        file.name = entry.name ? std::string(entry.name) + kind.suffix : std::string();
        // Alone, a side file is no save: SQLite reads it only beside its
        // store.
        file.entry = {file.what.c_str(), entry.name ? file.name.c_str() : nullptr, nullptr, false, false};
    }
}

bool sameEntry(const WritableName& a, const WritableName& b) {
    if (a.name || b.name) {
        return a.name && b.name && std::strcmp(a.name, b.name) == 0;
    }
    return a.matches == b.matches;
}

} // namespace

void declareWritableName(const WritableName& entry) {
    for (const WritableName& known : declaredWritableNames()) {
        if (sameEntry(known, entry)) {
            return;
        }
    }
    declaredWritableNames().push_back(entry);
    if (entry.sqlite) {
        declareSideFiles(declaredWritableNames().size() - 1);
    }
}

const WritableName* writableNameOf(const std::string& name) {
    size_t store = 0;
    if (const WritableName* entry = declaredOf(name, &store)) {
        return entry;
    }
    for (const SideFile& file : sideFiles()) {
        const size_t length = std::strlen(file.suffix);
        if (name.size() > length && name.compare(name.size() - length, length, file.suffix) == 0 &&
            declaredOf(name.substr(0, name.size() - length), &store) && store == file.store) {
            return &file.entry;
        }
    }
    return nullptr;
}

const std::vector<WritableName>& writableNames() { return declaredWritableNames(); }

} // namespace engine
