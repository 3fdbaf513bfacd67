/*
 * Keeps settings as text in layers and looks a key up from the highest layer down, so the first
 * hit wins over the lower ones and over the caller's fallback. Files and text are parsed whole
 * before a layer changes; the environment replaces its layer outright. One mutex guards the layers
 * and the secret marks. Setting objects passed to declareSettings are kept by pointer in one list
 * per kind; their values are read from the shared store at the call, and the lists also serve the
 * check of numeric ranges and the notes on unknown keys.
 */
#include "support/Settings.h"

#include "platform/CCCommon.h"
#include "support/Trim.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

extern char** environ;

namespace engine {

namespace {

constexpr const char* kEnvPrefix = "VELMO_";

bool validKey(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    return std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Unquotes a value written in double quotes; false when the quoting is broken.
bool parseValue(const std::string& raw, std::string& out) {
    // Without an opening quote the text is taken as it stands, so quotes or backslashes further in
    // are part of the value.
    if (raw.empty() || raw.front() != '"') {
        out = raw;
        return true;
    }
    out.clear();
    for (size_t i = 1; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\') {
            if (i + 1 >= raw.size()) {
                return false;
            }
            char next = raw[++i];
            if (next != '"' && next != '\\') {
                return false;
            }
            out += next;
        } else if (c == '"') {
            // The closing quote must be the last character: "a" b is refused.
            return i + 1 == raw.size();
        } else {
            out += c;
        }
    }
    return false;
}

// Two underscores become a dot and the rest is lower-cased, read from the left: AUDIO__MAX_VOICES
// gives audio.max_voices, and three underscores give a dot and then one underscore.
std::string keyFromEnvironment(const std::string& name) {
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '_' && i + 1 < name.size() && name[i + 1] == '_') {
            key += '.';
            ++i;
        } else {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        }
    }
    return key;
}

} // namespace

Settings& Settings::shared() {
    // Never deleted, so it can still be read while other statics are destroyed at exit.
    static Settings* instance = new Settings();
    return *instance;
}

// Adds the prefix and maps the key's characters: net.time-out gives NET__TIME_OUT after the
// prefix.
std::string Settings::environmentName(const std::string& key) {
    std::string name = kEnvPrefix;
    for (char c : key) {
        if (c == '.') {
            name += "__";
        } else if (c == '-') {
            name += '_';
        } else {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// Parses into a map of its own first, so one bad line leaves the layer as it was. On success the
// keys are merged: those named again are replaced and earlier ones stay, and within the text the
// last of two equal keys counts.
bool Settings::loadText(const std::string& text, const std::string& name, Source layer, std::string* error) {
    std::map<std::string, std::string> parsed;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string content = trimmed(line);
        // A # starts a comment only at the head of a line; after a value it belongs to the value.
        if (content.empty() || content[0] == '#') {
            continue;
        }
        // The first = splits the line, so a value may hold more of them. With none the key stays
        // empty.
        size_t eq = content.find('=');
        std::string key = eq == std::string::npos ? std::string() : trimmed(content.substr(0, eq));
        std::string value;
        if (eq == std::string::npos || !validKey(key) || !parseValue(trimmed(content.substr(eq + 1)), value)) {
            // Never quote the line: it may hold a secret.
            if (error) {
                *error = name + ":" + std::to_string(lineNumber) + ": expected 'key = value'";
            }
            return false;
        }
        parsed[key] = value;
    }
    if (layer == Source::Bundle) {
        for (auto it = parsed.begin(); it != parsed.end();) {
            // Works from the list of declared host paths, so these must be declared before the
            // bundle's text is loaded; a key declared later would stay in the layer.
            if (HostPathSetting::isDeclared(it->first)) {
                CCLog("settings: %s sets %s, which names a file of this machine outside the bundle; ignored "
                      "(only --settings or the environment set it)",
                      name.c_str(), it->first.c_str());
                it = parsed.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Taken late, so parsing and logging run without the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [key, value] : parsed) {
        m_layers[static_cast<int>(layer)][key] = value;
    }
    return true;
}

bool Settings::loadFile(const std::string& path, Source layer, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = path + ":0: " + why;
        }
        return false;
    };
    // Judged on the descriptor, opened without waiting: a FIFO or a device
    // named here must not hold the start, and a directory would read as no
    // settings.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return fail(std::string("cannot read the settings file: ") + std::strerror(errno));
    }
    struct stat st;
    std::string text;
    std::string why;
    // The branches below only fill why, so the one close after them serves success and failure
    // alike.
    if (::fstat(fd, &st) != 0) {
        why = "cannot read the settings file";
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a directory, not a settings file";
    } else if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file, not a settings file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        why = "is " + std::to_string(st.st_size) + " bytes, over the " + std::to_string(kMaxFileBytes) +
              " bytes a settings file may hold";
    } else {
        // One byte past the bound shows a file that grew while read.
        text.resize(kMaxFileBytes + 1);
        size_t got = 0;
        // read may return less than asked, so it is repeated up to the end of the file, an error
        // or a full buffer; an interrupted call is tried again.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n < 0) {
                    why = "cannot read the settings file";
                }
                break;
            }
            got += static_cast<size_t>(n);
        }
        text.resize(got);
        if (why.empty() && got > kMaxFileBytes) {
            why = "is over the " + std::to_string(kMaxFileBytes) + " bytes a settings file may hold";
        }
    }
    ::close(fd);
    if (!why.empty()) {
        return fail(why);
    }
    return loadText(text, path, layer, error);
}

void Settings::loadEnvironment(const std::vector<std::string>& entries) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The layer is emptied first, so a variable that is gone since the last call loses its
    // setting.
    auto& layer = m_layers[static_cast<int>(Source::Environment)];
    layer.clear();
    for (const std::string& entry : entries) {
        size_t eq = entry.find('=');
        // The 6 here and below is the length of kEnvPrefix and must change with it. The prefix
        // holds no =, so in a matching entry eq is at least 6 and eq - 6 cannot wrap.
        if (eq == std::string::npos || entry.compare(0, 6, kEnvPrefix) != 0) {
            continue;
        }
        std::string key = keyFromEnvironment(entry.substr(6, eq - 6));
        // An entry that is the bare prefix before its = leaves an empty key and is dropped here.
        if (validKey(key)) {
            // Taken as it is, without the trimming and unquoting of loadText.
            layer[key] = entry.substr(eq + 1);
        }
    }
}

void Settings::loadEnvironment() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        entries.emplace_back(*e);
    }
    loadEnvironment(entries);
}

void Settings::set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_layers[static_cast<int>(Source::Explicit)][key] = value;
}

// Empties the layers only; secret marks and declarations stay.
void Settings::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& layer : m_layers) {
        layer.clear();
    }
}

void Settings::markSecret(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_secretKeys.begin(), m_secretKeys.end(), key) == m_secretKeys.end()) {
        m_secretKeys.push_back(key);
    }
}

// A key is secret by its ending or by a mark. The mutex is not recursive, so this and find must
// not be called with it held; describe calls them one after the other.
bool Settings::isSecret(const std::string& key) const {
    for (const char* suffix : {".key", ".passphrase", ".password", ".secret", ".token"}) {
        if (endsWith(key, suffix)) {
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_secretKeys.begin(), m_secretKeys.end(), key) != m_secretKeys.end();
}

std::optional<std::string> Settings::find(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // From the highest layer down; sourceOf must keep the same order, or it would name another
    // layer than the one whose value find returns.
    for (int i = 4; i >= 1; --i) {
        auto it = m_layers[i].find(key);
        if (it != m_layers[i].end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

Settings::Source Settings::sourceOf(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 4; i >= 1; --i) {
        if (m_layers[i].count(key)) {
            return static_cast<Source>(i);
        }
    }
    return Source::Default;
}

// A key set to the empty text gives that text; the fallback is for a key that no searched layer
// holds.
std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    return find(key).value_or(fallback);
}

int64_t Settings::getInt(const std::string& key, int64_t fallback) const {
    auto value = find(key);
    if (!value) {
        return fallback;
    }
    int64_t result = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    auto [ptr, ec] = std::from_chars(begin, end, result);
    // The whole text must be the number: 12abc, +5, a leading space and a value beyond int64_t
    // fall back.
    if (ec != std::errc() || ptr != end) {
        CCLog("setting %s is not a whole number; using %lld", key.c_str(), static_cast<long long>(fallback));
        return fallback;
    }
    return result;
}

// from_chars does not look at the locale, so 0.5 reads the same under a locale with a decimal
// comma.
double Settings::getDouble(const std::string& key, double fallback) const {
    auto value = find(key);
    if (!value) {
        return fallback;
    }
    double result = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    auto [ptr, ec] = std::from_chars(begin, end, result);
    if (ec != std::errc() || ptr != end) {
        CCLog("setting %s is not a number; using the default", key.c_str());
        return fallback;
    }
    return result;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    auto value = find(key);
    if (!value) {
        return fallback;
    }
    std::string v = *value;
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    if (v == "1" || v == "true" || v == "yes" || v == "on") {
        return true;
    }
    if (v == "0" || v == "false" || v == "no" || v == "off") {
        return false;
    }
    CCLog("setting %s is not a boolean; using %s", key.c_str(), fallback ? "true" : "false");
    return fallback;
}

// Stops at the first declared number that is set and does not fit; an unset one keeps its default
// and is passed over.
bool Settings::checkDeclared(std::string* error) const {
    for (const NumericSetting* setting : NumericSetting::declared()) {
        const auto value = find(setting->key());
        if (!value) {
            continue;
        }
        const std::string problem = setting->problem(*value);
        if (!problem.empty()) {
            if (error) {
                *error = "setting " + describe(setting->key()) + " " + problem;
            }
            return false;
        }
    }
    return true;
}

std::string Settings::describe(const std::string& key) const {
    auto value = find(key);
    if (!value) {
        return key + " (unset)";
    }
    return key + " = " + (isSecret(key) ? std::string("<secret>") : *value);
}

namespace {

// The declarations of one kind. Never destroyed: declarations may be read
// while statics go.
template <typename T> std::vector<const T*>& declarationsOf() {
    // Built at the first call, so static initialisers in other files may declare settings whatever
    // order they run in.
    static auto* list = new std::vector<const T*>();
    return *list;
}

std::vector<const NumericSetting*>& declarations() { return declarationsOf<NumericSetting>(); }

template <typename T> std::string numberText(T value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

template <typename T> std::optional<T> parseNumber(const std::string& text) {
    T result{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, result);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts nan, which would slip through rangeProblem because both of its
        // comparisons are false for it.
        if (std::isnan(result)) {
            return std::nullopt;
        }
    }
    return result;
}

template <typename T> std::string rangeProblem(const std::optional<T>& value, T min, T max, const char* kind) {
    if (!value) {
        return std::string("is not ") + kind;
    }
    // Both ends are allowed. The empty text returned below means that there is nothing wrong.
    if (*value < min || *value > max) {
        return "is outside " + numberText(min) + " to " + numberText(max);
    }
    return {};
}

// The value when it is one, else the default with one log line.
template <typename T>
T readDeclared(const NumericSetting& setting, T fallback, const std::optional<std::string>& text) {
    if (!text) {
        return fallback;
    }
    const std::string problem = setting.problem(*text);
    if (!problem.empty()) {
        CCLog("setting %s %s; using %s", setting.key(), problem.c_str(), numberText(fallback).c_str());
        return fallback;
    }
    // An empty problem means that the text parsed and is in range, so there is a value to take, as
    // long as T is the type problem parses with.
    return *parseNumber<T>(*text);
}

std::vector<const HostPathSetting*>& hostPaths() { return declarationsOf<HostPathSetting>(); }
std::vector<const TextSetting*>& texts() { return declarationsOf<TextSetting>(); }
std::vector<const FlagSetting*>& flags() { return declarationsOf<FlagSetting>(); }
std::vector<const SecretSetting*>& secrets() { return declarationsOf<SecretSetting>(); }

template <typename T> bool listNames(const std::vector<const T*>& list, const std::string& key) {
    return std::any_of(list.begin(), list.end(), [&](const T* s) { return key == s->key(); });
}

// Every declared key, whatever its kind.
std::vector<std::string> declaredKeys() {
    // Must list the same kinds as Settings::isDeclared; a kind missing here would never be
    // suggested by nearestKey.
    std::vector<std::string> keys;
    auto add = [&](const auto& list) {
        for (const auto* setting : list) {
            keys.emplace_back(setting->key());
        }
    };
    add(declarations());
    add(hostPaths());
    add(texts());
    add(flags());
    add(secrets());
    return keys;
}

// The edits (an insertion, a deletion, a change or two neighbours swapped)
// that turn a into b.
size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b, so d[i][0]
    // is i deletions and d[0][j] is j insertions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two crossed neighbours cost one edit on top of the prefixes before them: prot and
            // port are 1 apart, where two changes would make 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The declared key nearest to key, when one is near enough to be what was
// meant: a quarter of its length in edits, at least one and at most three.
std::string nearestKey(const std::string& key, const std::vector<std::string>& keys) {
    // A key of 3 characters allows 1 edit, one of 10 allows 2 and one of 20 allows 3.
    const size_t limit = std::clamp<size_t>(key.size() / 4, 1, 3);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const std::string& candidate : keys) {
        const size_t distance = editDistance(key, candidate);
        // Among equally near keys the alphabetically first wins, so the answer does not hang on
        // the order of declaration. While best is empty a tie at limit + 1 cannot pass, as no text
        // sorts before the empty one.
        if (distance < bestDistance || (distance == bestDistance && candidate < best)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return bestDistance <= limit ? best : std::string();
}

} // namespace

std::string HostPathSetting::value() const {
    // The bundle's layer never holds the key: loadText dropped it.
    return Settings::shared().getString(m_key, m_fallback);
}

const std::vector<const HostPathSetting*>& HostPathSetting::declared() { return hostPaths(); }

bool HostPathSetting::isDeclared(const std::string& key) { return listNames(hostPaths(), key); }

std::string TextSetting::value() const { return Settings::shared().getString(m_key, m_fallback); }

// Tells an unset key from one set to the fallback's text, which value cannot.
std::optional<std::string> TextSetting::find() const { return Settings::shared().find(m_key); }

const std::vector<const TextSetting*>& TextSetting::declared() { return texts(); }

bool FlagSetting::value() const { return Settings::shared().getBool(m_key, m_fallback); }

const std::vector<const FlagSetting*>& FlagSetting::declared() { return flags(); }

std::optional<std::string> SecretSetting::value() const { return Settings::shared().find(m_key); }

const std::vector<const SecretSetting*>& SecretSetting::declared() { return secrets(); }

bool Settings::isDeclared(const std::string& key) {
    return listNames(declarations(), key) || listNames(hostPaths(), key) || listNames(texts(), key) ||
           listNames(flags(), key) || listNames(secrets(), key);
}

std::vector<std::string> Settings::undeclaredNotes() const {
    // The highest of the layers a studio or a player writes, for each key.
    std::map<std::string, std::string> where;
    {
        // The block ends the lock before the search below; the layers are visited so that a later
        // one overwrites the origin noted by an earlier one.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [key, value] : m_layers[static_cast<int>(Source::Bundle)]) {
            where[key] = "velmo.settings";
        }
        for (auto& [key, value] : m_layers[static_cast<int>(Source::File)]) {
            where[key] = "the --settings file";
        }
        for (auto& [key, value] : m_layers[static_cast<int>(Source::Environment)]) {
            // A variable whose key has no dot is passed over without a note.
            if (key.find('.') != std::string::npos) {
                where[key] = environmentName(key);
            }
        }
    }
    const std::vector<std::string> keys = declaredKeys();
    std::vector<std::string> notes;
    for (const auto& [key, from] : where) {
        if (isDeclared(key)) {
            continue;
        }
        // Names the key and where it was set, not the value, which may be a secret under a
        // mistyped key.
        std::string note = "setting " + key + " (" + from + ") is not one the client reads; ignored";
        const std::string near = nearestKey(key, keys);
        if (!near.empty()) {
            note += " (did you mean " + near + "?)";
        }
        notes.push_back(note);
    }
    return notes;
}

const std::vector<const NumericSetting*>& NumericSetting::declared() { return declarations(); }

std::string IntSetting::problem(const std::string& text) const {
    return rangeProblem(parseNumber<int64_t>(text), m_min, m_max, "a whole number");
}

// Looked up at the call, so a change in the layers shows at the next read.
int64_t IntSetting::value() const { return readDeclared(*this, m_fallback, Settings::shared().find(key())); }

std::string RealSetting::problem(const std::string& text) const {
    return rangeProblem(parseNumber<double>(text), m_min, m_max, "a number");
}

double RealSetting::value() const { return readDeclared(*this, m_fallback, Settings::shared().find(key())); }

namespace {
// Compares pointers, not keys, so declaring the same object twice lists it once. The list keeps
// the pointers, so the objects must outlive its use.
template <typename T> void addOnce(std::vector<const T*>& list, std::initializer_list<const T*> settings) {
    for (const T* setting : settings) {
        if (std::find(list.begin(), list.end(), setting) == list.end()) {
            list.push_back(setting);
        }
    }
}
} // namespace

void declareSettings(std::initializer_list<const NumericSetting*> settings) { addOnce(declarations(), settings); }

void declareSettings(std::initializer_list<const HostPathSetting*> settings) { addOnce(hostPaths(), settings); }

void declareSettings(std::initializer_list<const TextSetting*> settings) { addOnce(texts(), settings); }

void declareSettings(std::initializer_list<const FlagSetting*> settings) { addOnce(flags(), settings); }

void declareSettings(std::initializer_list<const SecretSetting*> settings) {
    addOnce(secrets(), settings);
    // Marks the keys, so that isSecret and describe treat them as secret even without one of the
    // known endings.
    for (const SecretSetting* setting : settings) {
        Settings::shared().markSecret(setting->key());
    }
}

} // namespace engine
