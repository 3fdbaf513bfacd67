// Settings: every endpoint, identifier, time-out, key and passphrase the
// system uses, looked up by a dotted key ("http.timeout_seconds").
//
// Layers, lowest first: the default given at the call site; the settings file
// shipped in the application bundle; the file named by --settings; the
// environment (VELMO_<KEY>, upper case, "." written as "__", so
// "http.timeout_seconds" is VELMO_HTTP__TIMEOUT_SECONDS).
//
// File format: one "key = value" a line; "#" starts a comment line; a value
// may be written in double quotes (with \" and \\ escapes) to keep spaces.
//
// Secret values (keys ending in .key, .passphrase, .password, .secret or
// .token, or marked secret) never appear in any message this module writes;
// describe() shows them as "<secret>". Secrets have no default in the code:
// the bundle's settings file carries them.
//
// A numeric setting is declared once, at namespace scope beside the code
// that reads it, as an IntSetting or a RealSetting: its key, its default and
// the range its values must lie in. A declaration is a constant, made before
// any code runs; it joins the lists below when its library's registration
// function (each names its own, called by the client's start before the
// layers are loaded) hands it to declareSettings(), so what the start checks
// never depends on which object files a link kept. checkDeclared() goes
// through every declaration once the layers are loaded, so the client refuses a value
// outside its range, or one that is no number, at start (exit code 2, the
// key named) instead of taking it; read later (a test or a script changing
// the environment), such a value logs one line and gives the default.
//
// A setting that names a file, directory or program of the machine, outside
// the bundle and the writable directory, is declared once as a
// HostPathSetting: only --settings and the environment set it, and the
// bundle's file, which a bundle's author writes, is ignored for it with one
// line, so a bundle cannot reach outside itself through a setting.
//
// Every other key is declared the same way, by what it holds: a TextSetting
// (an endpoint, a name, an identifier), a FlagSetting (yes or no) or a
// SecretSetting (a key or passphrase: no default, never logged). So the
// declarations are every key the client reads, and undeclaredNotes() names
// each key a settings file or the environment sets that none of them is (a
// misspelt "view.widht"), with the declared key it may mean.
//
// A settings file is read only when it is a regular file of at most
// kMaxFileBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Settings {
public:
    enum class Source { Default = 0, Bundle = 1, File = 2, Environment = 3, Explicit = 4 };

    // The largest settings file read (a few hundred lines are a large one).
    static constexpr size_t kMaxFileBytes = 1024 * 1024;

    static Settings& shared();

    // Reads a settings file into the layer; false with "path:line: reason" in
    // error for a malformed or unreadable file (the layer is left unchanged).
    bool loadFile(const std::string& path, Source layer, std::string* error);
    // Parses text as a settings file would be; name is used in errors.
    bool loadText(const std::string& text, const std::string& name, Source layer, std::string* error);
    // Takes every VELMO_* variable of the environment.
    void loadEnvironment();
    void loadEnvironment(const std::vector<std::string>& entries);
    // The highest layer: values set by the program itself (tests, command line).
    void set(const std::string& key, const std::string& value);
    // Drops every layer.
    void reset();

    void markSecret(const std::string& key);
    bool isSecret(const std::string& key) const;

    std::optional<std::string> find(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    int64_t getInt(const std::string& key, int64_t fallback) const;
    double getDouble(const std::string& key, double fallback) const;
    bool getBool(const std::string& key, bool fallback) const;
    // The layer a value comes from (Default when no layer has it).
    Source sourceOf(const std::string& key) const;

    // "key = value" with a secret's value masked; for dumps and diagnostics.
    std::string describe(const std::string& key) const;

    static std::string environmentName(const std::string& key);

    // False with "setting <key> = <value> ..." in error (a secret's value
    // masked) for the first declared numeric setting whose value is no
    // number of its kind or lies outside its range.
    bool checkDeclared(std::string* error) const;
    // One line for each key the bundle's file, the --settings file or the
    // environment sets that no declaration names ("setting view.widht
    // (velmo.settings) is not one the client reads; ignored (did you mean
    // view.width?)"), the closest declared key named when one is near; never
    // a value. The environment's variables count only in the settings' own
    // form (VELMO_<A>__<B>: a key has a dot), as the environment holds the
    // tools' and tests' VELMO_ variables too.
    std::vector<std::string> undeclaredNotes() const;
    // Whether a declaration of any kind names the key.
    static bool isDeclared(const std::string& key);

private:
    Settings() = default;

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_layers[5];
    std::vector<std::string> m_secretKeys;
};

// A setting that names something of the machine outside the bundle and the
// writable directory; the bundle's settings file cannot set it.
class HostPathSetting {
public:
    constexpr HostPathSetting(const char* key, const char* fallback) : m_key(key), m_fallback(fallback) {}
    HostPathSetting(const HostPathSetting&) = delete;
    HostPathSetting& operator=(const HostPathSetting&) = delete;
    const char* key() const { return m_key; }
    // The value from --settings or the environment, else the default.
    std::string value() const;
    // Every declaration handed to declareSettings().
    static const std::vector<const HostPathSetting*>& declared();
    static bool isDeclared(const std::string& key);

private:
    const char* m_key;
    const char* m_fallback;
};

// The common part of the numeric declarations; they join one list.
class NumericSetting {
public:
    NumericSetting(const NumericSetting&) = delete;
    NumericSetting& operator=(const NumericSetting&) = delete;
    const char* key() const { return m_key; }
    // Why the text is no value of this setting ("is outside 1 to 16384"),
    // or empty when it is one.
    virtual std::string problem(const std::string& text) const = 0;
    // Every declaration handed to declareSettings().
    static const std::vector<const NumericSetting*>& declared();

protected:
    explicit constexpr NumericSetting(const char* key) : m_key(key) {}
    ~NumericSetting() = default;

private:
    const char* m_key;
};

class IntSetting final : public NumericSetting {
public:
    constexpr IntSetting(const char* key, int64_t fallback, int64_t min, int64_t max)
        : NumericSetting(key), m_fallback(fallback), m_min(min), m_max(max) {}
    // The value, or the default when none is set or it is not one.
    int64_t value() const;
    int64_t fallback() const { return m_fallback; }
    std::string problem(const std::string& text) const override;

private:
    int64_t m_fallback;
    int64_t m_min;
    int64_t m_max;
};

class RealSetting final : public NumericSetting {
public:
    constexpr RealSetting(const char* key, double fallback, double min, double max)
        : NumericSetting(key), m_fallback(fallback), m_min(min), m_max(max) {}
    double value() const;
    double fallback() const { return m_fallback; }
    std::string problem(const std::string& text) const override;

private:
    double m_fallback;
    double m_min;
    double m_max;
};

// A text setting: an endpoint, a name, an identifier.
class TextSetting {
public:
    constexpr TextSetting(const char* key, const char* fallback) : m_key(key), m_fallback(fallback) {}
    TextSetting(const TextSetting&) = delete;
    TextSetting& operator=(const TextSetting&) = delete;
    const char* key() const { return m_key; }
    // The highest layer's text, else the default.
    std::string value() const;
    // The highest layer's text, or nothing when no layer sets it.
    std::optional<std::string> find() const;
    static const std::vector<const TextSetting*>& declared();

private:
    const char* m_key;
    const char* m_fallback;
};

// A yes-or-no setting: 1, true, yes or on, and 0, false, no or off.
class FlagSetting {
public:
    constexpr FlagSetting(const char* key, bool fallback) : m_key(key), m_fallback(fallback) {}
    FlagSetting(const FlagSetting&) = delete;
    FlagSetting& operator=(const FlagSetting&) = delete;
    const char* key() const { return m_key; }
    // The value, or the default when none is set or it is no flag (one log
    // line then).
    bool value() const;
    static const std::vector<const FlagSetting*>& declared();

private:
    const char* m_key;
    bool m_fallback;
};

// A secret: a key, passphrase, password or token. It has no default in the
// code (the bundle carries it), its declaration marks it secret, and no
// message names its value.
class SecretSetting {
public:
    explicit constexpr SecretSetting(const char* key) : m_key(key) {}
    SecretSetting(const SecretSetting&) = delete;
    SecretSetting& operator=(const SecretSetting&) = delete;
    const char* key() const { return m_key; }
    // The value, or nothing when no layer sets it.
    std::optional<std::string> value() const;
    static const std::vector<const SecretSetting*>& declared();

private:
    const char* m_key;
};

// Adds declarations to the lists the start checks and the bundle's loader
// consults; a library's registration function calls it with its own. One
// handed over again is kept once, so a test host may register again.
void declareSettings(std::initializer_list<const NumericSetting*> settings);
void declareSettings(std::initializer_list<const HostPathSetting*> settings);
void declareSettings(std::initializer_list<const TextSetting*> settings);
void declareSettings(std::initializer_list<const FlagSetting*> settings);
void declareSettings(std::initializer_list<const SecretSetting*> settings);

} // namespace engine
