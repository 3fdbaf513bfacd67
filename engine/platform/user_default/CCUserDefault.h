// CCUserDefault: the persistent store of small user settings, boolean and
// string values under string keys. On Linux the store is an XML property
// list, "UserDefaults.plist" in the writable directory, read on first use and
// written atomically by flush() (and at exit when changed since).
//
// Settings of an older engine generation lie in "UserDefault.xml" in the
// caches directory. While that file exists every get and set consults it
// first: a value found there is moved into the store and the key's element
// removed; once its root is empty the next lookup deletes the file. Nothing
// here creates it.
#pragma once

#include <string>

namespace engine {

class CCUserDefault {
public:
    ~CCUserDefault();

    bool getBoolForKey(const char* pKey);
    bool getBoolForKey(const char* pKey, bool defaultValue);
    std::string getStringForKey(const char* pKey);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue);

    void setBoolForKey(const char* pKey, bool value);
    void setStringForKey(const char* pKey, const std::string& value);

    // Writes the store to disk; false when the write failed.
    bool flush();

    static CCUserDefault* sharedUserDefault();
    // Forgets the shared instance (it holds no data).
    static void purgeSharedUserDefault();
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();

private:
    CCUserDefault();
    static void initXMLFilePath();

    static CCUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

} // namespace engine
