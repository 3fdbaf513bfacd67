// The user-defaults store file and the one-way move from the older XML file.
#include "platform/user_default/CCUserDefault.h"

#include "platform/AtomicFile.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/PlistIO.h"
#include "platform/RenderRegistration.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/WritableNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <tinyxml2.h>

namespace engine {

// Null until the first sharedUserDefault call and again after a purge; the user defaults
// themselves are in the file-local Store, so this pointer's state says nothing about them.
CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

namespace {

constexpr const char* kStoreFileName = "UserDefaults.plist";
constexpr const char* kLegacyFileName = "UserDefault.xml";

// isBool tells which of the two other fields counts. The setters keep a single kind per key, so
// setting a string over a boolean changes the kind as well as the value.
struct Value {
    bool isBool = false;
    bool boolValue = false;
    std::string stringValue;
};

// The store of one writable directory, loaded on first use there.
struct Store {
    // Empty until the first load; currentStore compares it with the wanted path to decide whether
    // to load, and no write at exit or on a directory change happens while it is empty.
    std::string path;
    std::map<std::string, Value> values;
    bool dirty = false;
};

Store& store();

// Writes the whole map as alternating key and value elements, in key order: a = true and b = "hi"
// become <key>a</key><true/><key>b</key><string>hi</string>. The dirty flag falls only after a
// successful write, so after a failed one flushAtExit still tries again.
bool writeStore(Store& s) {
    const std::string text = plist::xmlDocument([&s](tinyxml2::XMLPrinter& out) {
        out.OpenElement("dict");
        for (const auto& [key, value] : s.values) {
            // Compact mode puts no line breaks or indents inside the element; loadStore parses
            // with white space preserved and would take them as part of the key or the string.
            out.OpenElement("key", true);
            out.PushText(key.c_str());
            out.CloseElement(true);
            if (value.isBool) {
                out.OpenElement(value.boolValue ? "true" : "false", true);
                out.CloseElement(true);
            } else {
                out.OpenElement("string", true);
                out.PushText(value.stringValue.c_str());
                out.CloseElement(true);
            }
        }
        out.CloseElement();
    });
    if (!ccWriteFileAtomically(s.path, text.data(), text.size())) {
        return false;
    }
    s.dirty = false;
    return true;
}

void flushAtExit() {
    Store& s = store();
    if (s.dirty && !s.path.empty()) {
        writeStore(s);
    }
}

void loadStore(Store& s, const std::string& path) {
    // Set before anything can fail: with a missing or unreadable file the path still matches on
    // the next call, so currentStore does not load again and clear values set since.
    s.path = path;
    s.values.clear();
    s.dirty = false;
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    FILE* f = std::fopen(path.c_str(), "rb");
    // No file is the normal state of a new directory: the store starts empty and nothing is
    // logged.
    if (!f) {
        return;
    }
    tinyxml2::XMLError result = doc.LoadFile(f);
    std::fclose(f);
    const tinyxml2::XMLElement* dict = doc.RootElement();
    // In a plist the dict is a child of the root; a root of another name is itself read as the
    // dict.
    if (dict && std::strcmp(dict->Name(), "plist") == 0) {
        dict = dict->FirstChildElement("dict");
    }
    if (result != tinyxml2::XML_SUCCESS || !dict) {
        CCPlatformLog("user defaults: %s is unreadable; starting empty", path.c_str());
        return;
    }
    for (const tinyxml2::XMLElement* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        // A value belongs to a key by position alone, as the element right after it. A key with
        // nothing after it ends the reading.
        const tinyxml2::XMLElement* v = k->NextSiblingElement();
        if (!v) {
            break;
        }
        Value value;
        if (std::strcmp(v->Name(), "true") == 0 || std::strcmp(v->Name(), "false") == 0) {
            value.isBool = true;
            value.boolValue = v->Name()[0] == 't';
        } else if (std::strcmp(v->Name(), "string") == 0) {
            // GetText gives null for an empty element, which is how writeStore's empty string
            // comes back.
            value.stringValue = v->GetText() ? v->GetText() : "";
        } else {
            // Other kinds of value are not kept in memory, so the next write of the store leaves
            // them out.
            continue;
        }
        s.values[k->GetText() ? k->GetText() : ""] = value;
    }
}

Store& store() {
    static Store s;
    return s;
}

// The store of the current writable directory.
Store& currentStore() {
    Store& s = store();
    std::string path = CCFileUtils::sharedFileUtils()->getWritablePath() + kStoreFileName;
    // The writable directory can change while the program runs. The one Store object is reused, so
    // the old directory's unsaved values must be written before loadStore clears them; references
    // into the map do not outlive such a change.
    if (s.path != path) {
        if (s.dirty && !s.path.empty()) {
            writeStore(s);
        }
        static bool registered = false;
        if (!registered) {
            registered = true;
            // Registered after store() has built its static object: exit work runs in reverse
            // order, so the handler still finds the Store alive. The flag keeps later directory
            // changes from registering it again.
            std::atexit(flushAtExit);
        }
        loadStore(s, path);
    }
    return s;
}

// The older file's element for the key, with its document in *doc (the
// caller deletes it); null when there is none.
tinyxml2::XMLElement* getXMLNodeForKey(const char* pKey, tinyxml2::XMLDocument** doc) {
    *doc = nullptr;
    // Leaves *doc null, which deleteNode accepts; on the returns after the document is made, the
    // caller has one to delete even when no element comes back.
    if (!pKey || !CCUserDefault::isXMLFileExist()) {
        return nullptr;
    }
    auto* xmlDoc = new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
    *doc = xmlDoc;
    unsigned long size = 0;
    unsigned char* data =
        CCFileUtils::sharedFileUtils()->getFileData(CCUserDefault::getXMLFilePath().c_str(), "rb", &size);
    if (!data) {
        CCPlatformLog("can not read xml file");
        return nullptr;
    }
    // The parser works on its own copy of the text, so the buffer can go at once.
    xmlDoc->Parse(reinterpret_cast<const char*>(data), size);
    delete[] data;
    tinyxml2::XMLElement* root = xmlDoc->RootElement();
    if (!root) {
        CCPlatformLog("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* cur = root->FirstChildElement();
    if (!cur) {
        // Once the last key has been taken out, the saved file has a root without elements; the
        // next lookup removes the file, and later ones stop at the existence test.
        std::remove(CCUserDefault::getXMLFilePath().c_str());
        return nullptr;
    }
    for (; cur; cur = cur->NextSiblingElement()) {
        if (std::strcmp(cur->Name(), pKey) == 0) {
            return cur;
        }
    }
    return nullptr;
}

// Removes the element and saves the older file; the document goes either way.
void deleteNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node) {
    // Without a matching element the older file is not rewritten; only the document is freed.
    if (doc && node) {
        doc->DeleteNode(node);
        doc->SaveFile(CCUserDefault::getXMLFilePath().c_str(), false);
    }
    delete doc;
}

// Takes the key's value out of the older file: true, with the element's text,
// when it has one. The element is removed either way, so a key migrates once.
bool takeXMLValue(const char* pKey, std::string* text) {
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(pKey, &doc);
    const bool found = node && node->FirstChild();
    if (found) {
        *text = node->FirstChild()->Value();
    }
    // Frees the node, so the text has to be copied and found worked out before this.
    deleteNode(doc, node);
    return found;
}

void deleteNodeByKey(const char* pKey) {
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(pKey, &doc);
    deleteNode(doc, node);
}

} // namespace

// Runs when sharedUserDefault first builds its static instance, which must come before that method
// tests and sets the pointer, or this would clear it again.
CCUserDefault::CCUserDefault() { m_spUserDefault = nullptr; }

CCUserDefault::~CCUserDefault() {}

CCUserDefault* CCUserDefault::sharedUserDefault() {
    initXMLFilePath();
    // The instance holds no data; one that lives as long as the process
    // serves every purge, so a forgotten instance is never leaked.
    static CCUserDefault instance;
    if (!m_spUserDefault) {
        m_spUserDefault = &instance;
    }
    return m_spUserDefault;
}

// Drops only the pointer: loaded values, unsaved changes and the older file's path all stay.
void CCUserDefault::purgeSharedUserDefault() { m_spUserDefault = nullptr; }

void CCUserDefault::initXMLFilePath() {
    if (!m_sbIsFilePathInitialized) {
        // Worked out once for the process, unlike the store's path, which follows the writable
        // directory on each access.
        m_sFilePath = FileUtilsLinux::getCachesPath() + kLegacyFileName;
        m_sbIsFilePathInitialized = true;
    }
}

const std::string& CCUserDefault::getXMLFilePath() { return m_sFilePath; }

bool CCUserDefault::isXMLFileExist() {
    FILE* fp = std::fopen(m_sFilePath.c_str(), "r");
    if (!fp) {
        return false;
    }
    std::fclose(fp);
    return true;
}

bool CCUserDefault::getBoolForKey(const char* pKey) { return getBoolForKey(pKey, false); }

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue) {
    std::string legacy;
    // The older file is asked first, so a value still in it wins over the store's. An element
    // without content is removed and the lookup goes on in the store.
    if (takeXMLValue(pKey, &legacy)) {
        const bool ret = legacy == "true";
        setBoolForKey(pKey, ret);
        // The older file has already lost the element, so the value is put on disk now instead of
        // waiting for a later flush.
        flush();
        return ret;
    }
    if (!pKey) {
        return defaultValue;
    }
    Store& s = currentStore();
    auto it = s.values.find(pKey);
    if (it == s.values.end()) {
        return defaultValue;
    }
    if (it->second.isBool) {
        return it->second.boolValue;
    }
    // A string reads as the store's boolean of it: yes/true or a non-zero number.
    const std::string& text = it->second.stringValue;
    // The empty test is needed because strchr also finds the terminating zero, which would make an
    // empty string true.
    if (!text.empty() && std::strchr("YyTt", text[0])) {
        return true;
    }
    // Reads leading digits only: "12abc" gives 12 and is true, "0.5" gives 0 and is false, as is
    // text without a number.
    return std::atoi(text.c_str()) != 0;
}

std::string CCUserDefault::getStringForKey(const char* pKey) { return getStringForKey(pKey, ""); }

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue) {
    std::string legacy;
    if (takeXMLValue(pKey, &legacy)) {
        setStringForKey(pKey, legacy);
        flush();
        return legacy;
    }
    if (!pKey) {
        return defaultValue;
    }
    Store& s = currentStore();
    auto it = s.values.find(pKey);
    if (it == s.values.end()) {
        return defaultValue;
    }
    if (it->second.isBool) {
        // The digits read back as the same boolean if they are later stored as a string, through
        // the atoi in getBoolForKey.
        return it->second.boolValue ? "1" : "0";
    }
    return it->second.stringValue;
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value) {
    // The getters prefer the older file, so an element left there would hide the new value and
    // then overwrite it.
    deleteNodeByKey(pKey);
    if (!pKey) {
        return;
    }
    Store& s = currentStore();
    Value& v = s.values[pKey];
    v.isBool = true;
    v.boolValue = value;
    v.stringValue.clear();
    // The change is in memory only until flush, a change of writable directory or a normal exit
    // writes it.
    s.dirty = true;
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value) {
    deleteNodeByKey(pKey);
    if (!pKey) {
        return;
    }
    Store& s = currentStore();
    Value& v = s.values[pKey];
    v.isBool = false;
    v.stringValue = value;
    s.dirty = true;
}

bool CCUserDefault::flush() {
    Store& s = currentStore();
    // Writes even when nothing has changed; false means the file could not be written.
    return writeStore(s);
}

// Matched by its exact name, so there is no test function, and marked as holding saves. The list
// keeps the pointers, which is fine for literals; declaring it twice leaves one entry.
void declareUserDefaultStore() { declareWritableName({"the user defaults", kStoreFileName, nullptr, true}); }

} // namespace engine
