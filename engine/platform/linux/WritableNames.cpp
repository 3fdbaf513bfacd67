// The list of the names kept in a writable directory.
#include "platform/linux/WritableNames.h"

#include <cstring>

namespace engine {

namespace {

std::vector<WritableName>& declaredWritableNames() {
    static std::vector<WritableName> names;
    return names;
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
}

const WritableName* writableNameOf(const std::string& name) {
    for (const WritableName& entry : declaredWritableNames()) {
        if (entry.name ? name == entry.name : entry.matches && entry.matches(name)) {
            return &entry;
        }
    }
    return nullptr;
}

const std::vector<WritableName>& writableNames() { return declaredWritableNames(); }

} // namespace engine
