// The attribute component: the value store, its JSON fallback and the file
// reading.
#include "Studio/Components/CCComAttribute.h"

#include "Studio/Components/CCComponentJson.h"
#include "Studio/Json/DictionaryHelper.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/Create.h"

namespace engine::extension {

// Pairs the class name with its creator during static initialisation.
ObjectFactory::TInfo CCComAttribute::Type("CCComAttribute", &CCComAttribute::createInstance);

CCComAttribute::CCComAttribute() { m_strName = "CCComAttribute"; }

CCComAttribute::~CCComAttribute() { CC_SAFE_RELEASE_NULL(m_pAttributes); }

bool CCComAttribute::init() {
    // A second init keeps the values already stored. The retain holds the dictionary for the
    // component's lifetime and is matched by the release in the destructor.
    if (m_pAttributes == nullptr) {
        m_pAttributes = CCDictionary::create();
        m_pAttributes->retain();
    }
    return true;
}

CCComAttribute* CCComAttribute::create() {
    return createInitialised<CCComAttribute>([](CCComAttribute* attribute) { return attribute->init(); });
}

CCObject* CCComAttribute::createInstance() { return create(); }

bool CCComAttribute::serialize(void* json) {
    ComponentJson head;
    std::string full;
    // The head must be read first, as the path is built from it; the short circuit skips the path
    // when that fails.
    if (!readComponentHead(this, json, head) || !componentFilePath(head, full)) {
        return false;
    }
    // The result of parse is not passed on: true means the head and path were obtained, and with
    // an unreadable file the getters still work from stored values and defaults.
    parse(full);
    return true;
}

// A key is a C string; null names nothing (nothing is stored, getters give
// their default).
void CCComAttribute::setInt(const char* key, int value) {
    // Before init there is no dictionary, and the setters then store nothing.
    if (key != nullptr && m_pAttributes != nullptr) {
        m_pAttributes->setObject(CCInteger::create(value), key);
    }
}

void CCComAttribute::setFloat(const char* key, float value) {
    if (key != nullptr && m_pAttributes != nullptr) {
        m_pAttributes->setObject(CCFloat::create(value), key);
    }
}

void CCComAttribute::setBool(const char* key, bool value) {
    if (key != nullptr && m_pAttributes != nullptr) {
        m_pAttributes->setObject(CCBool::create(value), key);
    }
}

void CCComAttribute::setCString(const char* key, const char* value) {
    if (key != nullptr && m_pAttributes != nullptr) {
        // A null value is stored as an empty string, so it still hides the file's member instead
        // of clearing the key.
        m_pAttributes->setObject(CCString::create(value != nullptr ? value : ""), key);
    }
}

// The returned object is borrowed from the dictionary, which keeps ownership.
CCObject* CCComAttribute::stored(const char* key) const {
    if (key == nullptr || m_pAttributes == nullptr) {
        return nullptr; // no key, or nothing stored: no value
    }
    return m_pAttributes->objectForKey(key);
}

int CCComAttribute::getInt(const char* key, int def) const {
    // A stored value ends the search even when its type is wrong. After setFloat("hp", 2.5),
    // getInt("hp", 7) gives 7, whatever the file holds under "hp".
    if (CCObject* object = stored(key)) {
        auto* value = dynamic_cast<CCInteger*>(object);
        return value != nullptr ? value->getValue() : def;
    }
    // Checking for the member first keeps a missing one, which gives def, apart from one of
    // another kind, which gives 0.
    if (key != nullptr && DictionaryHelper::checkObjectExist_json(m_doc, key)) {
        return DictionaryHelper::getIntValue_json(m_doc, key);
    }
    return def;
}

float CCComAttribute::getFloat(const char* key, float def) const {
    if (CCObject* object = stored(key)) {
        auto* value = dynamic_cast<CCFloat*>(object);
        return value != nullptr ? value->getValue() : def;
    }
    if (key != nullptr && DictionaryHelper::checkObjectExist_json(m_doc, key)) {
        return DictionaryHelper::getFloatValue_json(m_doc, key);
    }
    return def;
}

bool CCComAttribute::getBool(const char* key, bool def) const {
    // The test is on the object, not its value, so a stored false still hides a true in the file.
    if (CCObject* object = stored(key)) {
        auto* value = dynamic_cast<CCBool*>(object);
        return value != nullptr ? value->getValue() : def;
    }
    if (key != nullptr && DictionaryHelper::checkObjectExist_json(m_doc, key)) {
        return DictionaryHelper::getBooleanValue_json(m_doc, key);
    }
    return def;
}

const char* CCComAttribute::getCString(const char* key, const char* def) const {
    if (CCObject* object = stored(key)) {
        auto* value = dynamic_cast<CCString*>(object);
        // The text is not copied: it belongs to the stored string, so a caller that keeps it must
        // copy it before the key is set again.
        return value != nullptr ? value->getCString() : def;
    }
    if (key != nullptr && DictionaryHelper::checkObjectExist_json(m_doc, key)) {
        return DictionaryHelper::getStringValue_json(m_doc, key);
    }
    return def;
}

bool CCComAttribute::parse(const std::string& jsonFile) {
    const std::string text = readComponentFile(jsonFile.c_str());
    // Returning here leaves the document from an earlier parse in place, and its members stay
    // readable.
    if (text.empty()) {
        return false; // a missing or empty file: nothing parsed
    }
    DictionaryHelper::parse(m_doc, text.data(), text.size());
    // A null document counts as failure, so a file holding just the JSON literal null also gives
    // false.
    return !m_doc.IsNull();
}

} // namespace engine::extension
