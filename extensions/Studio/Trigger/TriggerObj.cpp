// A trigger: building its lists from the scene file, asking its conditions
// and running its actions.
#include "Studio/Trigger/TriggerObj.h"

#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "Studio/Trigger/TriggerBase.h"
#include "cocoa/CCArray.h"
#include "support/Create.h"

namespace engine::extension {

// No lists exist until init() makes them, so the other methods test both pointers for null before
// they use them.
TriggerObj::TriggerObj() = default;

TriggerObj::~TriggerObj() {
    CC_SAFE_RELEASE_NULL(m_pCons);
    CC_SAFE_RELEASE_NULL(m_pActs);
}

// Both old lists are released first, so a second call starts the trigger over with empty ones. The
// id and the event ids stay as they were.
bool TriggerObj::init() {
    CC_SAFE_RELEASE_NULL(m_pCons);
    CC_SAFE_RELEASE_NULL(m_pActs);
    m_pCons = CCArray::create();
    m_pActs = CCArray::create();
    if (m_pCons == nullptr || m_pActs == nullptr) {
        // Nothing has been retained yet at this point, so the pointers are just dropped; a release
        // here would be one too many.
        m_pCons = nullptr;
        m_pActs = nullptr;
        return false;
    }
    // create() hands back autoreleased arrays. Without these holds they would be gone once the
    // pool drains.
    m_pCons->retain();
    m_pActs->retain();
    return true;
}

TriggerObj* TriggerObj::create() {
    return createInitialised<TriggerObj>([](TriggerObj* trigger) { return trigger->init(); });
}

bool TriggerObj::detect() {
    if (!m_bEnabled || m_pCons == nullptr || m_pCons->count() == 0) {
        return true; // a disabled trigger, or one without conditions, passes
    }
    // The conditions are joined by "or", in list order: with answers false, true, false the second
    // one ends the loop and the third is not asked.
    for (unsigned int i = 0; i < m_pCons->count(); ++i) {
        auto* condition = static_cast<BaseTriggerCondition*>(m_pCons->objectAtIndex(i));
        if (condition->detect()) {
            return true;
        }
    }
    return false;
}

void TriggerObj::done() {
    if (!m_bEnabled || m_pActs == nullptr) {
        return; // a disabled trigger, or one without actions, does nothing
    }
    // Held through the run: an action may empty the lists.
    CCArray* actions = CCArray::create();
    // The copy also fixes what runs: an action added meanwhile waits for the next done(), and
    // disabling the trigger halfway does not stop the rest, since the flag is read once above.
    actions->addObjectsFromArray(m_pActs);
    for (unsigned int i = 0; i < actions->count(); ++i) {
        static_cast<BaseTriggerAction*>(actions->objectAtIndex(i))->done();
    }
}

void TriggerObj::removeAll() {
    if (m_pCons != nullptr) {
        // Each part is told while the list still holds it; emptying the list afterwards may
        // destroy it.
        for (unsigned int i = 0; i < m_pCons->count(); ++i) {
            static_cast<BaseTriggerCondition*>(m_pCons->objectAtIndex(i))->removeAll();
        }
        m_pCons->removeAllObjects();
    }
    if (m_pActs != nullptr) {
        for (unsigned int i = 0; i < m_pActs->count(); ++i) {
            static_cast<BaseTriggerAction*>(m_pActs->objectAtIndex(i))->removeAll();
        }
        m_pActs->removeAllObjects();
    }
}

namespace {

// Every element of the array member key that has a class name making a T:
// serialized, initialised and appended.
template <typename T> void readParts(const rapidjson::Value& value, const char* key, CCArray* into) {
    const int count = DictionaryHelper::getArrayCount_json(value, key);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = DictionaryHelper::getDictionaryFromArray_json(value, key, i);
        const char* className = DictionaryHelper::getStringValue_json(element, "classname");
        if (className == nullptr) {
            continue;
        }
        CCObject* made = ObjectFactory::getInstance()->createObject(className);
        auto* part = dynamic_cast<T*>(made);
        // Null when the factory made nothing or made the wrong kind, such as an action class named
        // under "conditions". The element is then skipped and the rest are still read.
        if (part == nullptr) {
            continue;
        }
        // The part reads its element first, so its init() can already work with those values.
        part->serialize(element);
        part->init();
        if (into != nullptr) {
            into->addObject(part);
        }
    }
}

} // namespace

// Needs init() first: without the lists the parts are made but not kept. Parts and event ids are
// appended, so a second call adds to what the first one read.
void TriggerObj::serialize(const rapidjson::Value& value) {
    m_uId = static_cast<unsigned int>(DictionaryHelper::getIntValue_json(value, "id"));
    readParts<BaseTriggerCondition>(value, "conditions", m_pCons);
    readParts<BaseTriggerAction>(value, "actions", m_pActs);
    const int count = DictionaryHelper::getArrayCount_json(value, "events");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& event = DictionaryHelper::getDictionaryFromArray_json(value, "events", i);
        const int id = DictionaryHelper::getIntValue_json(event, "id");
        // Negative ids are dropped before the cast would turn them into huge unsigned ones: 3, -1,
        // 7 leaves 3 and 7.
        if (id >= 0) {
            m_vEvents.push_back(static_cast<unsigned int>(id));
        }
    }
}

} // namespace engine::extension
