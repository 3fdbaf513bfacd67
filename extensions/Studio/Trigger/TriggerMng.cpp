// The trigger manager: the script engine's trigger text, and the native
// triggers by event and by id.
#include "Studio/Trigger/TriggerMng.h"

#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Trigger/TriggerObj.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "script_support/CCScriptSupport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <utility>
#include <vector>

namespace engine::extension {

namespace {

TriggerMng* s_sharedTriggerMng = nullptr;

// Trigger text deeper than this is not handed on: writing it back recurses
// once a level.
constexpr int kMaxTriggerDepth = 128;

// Whether value nests no deeper than limit (walked without recursion).
bool withinDepth(const rapidjson::Value& value, int limit) {
    // A stack of values still to visit, each with its level. The root is level 1 and plain values
    // count too: in [[5]] the 5 is at level 3, so that text passes a limit of 3 and fails a limit
    // of 2.
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        // The pair is copied out before pop_back() destroys it, and the pushes below may move the
        // vector's storage.
        auto [current, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) {
            return false;
        }
        if (current->IsArray()) {
            for (const rapidjson::Value& element : current->GetArray()) {
                pending.emplace_back(&element, depth + 1);
            }
        } else if (current->IsObject()) {
            for (const auto& member : current->GetObject()) {
                pending.emplace_back(&member.value, depth + 1);
            }
        }
    }
    return true;
}

} // namespace

TriggerMng::TriggerMng() { m_pTriggerObjs = new CCDictionary(); }

TriggerMng::~TriggerMng() {
    // Has to run before the releases, since it walks the event lists to reach the triggers.
    removeAll();
    CC_SAFE_RELEASE_NULL(m_pEventTriggers);
    CC_SAFE_RELEASE_NULL(m_pTriggerObjs);
}

TriggerMng* TriggerMng::getInstance() {
    if (s_sharedTriggerMng == nullptr) {
        s_sharedTriggerMng = new TriggerMng();
    }
    return s_sharedTriggerMng;
}

void TriggerMng::destroyInstance() {
    delete s_sharedTriggerMng;
    // Cleared so that the next getInstance() makes a new manager. Pointers obtained earlier are
    // invalid after this.
    s_sharedTriggerMng = nullptr;
}

std::string TriggerMng::compactText(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Accept() recurses once for each nested level, so text from a file needs the withinDepth()
    // check first, as parse() does.
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void TriggerMng::parse(const rapidjson::Value& root) {
    const int count = DictionaryHelper::getArrayCount_json(root, "Triggers");
    // With a script engine present the triggers go to it as text and no native trigger is made,
    // even when the list is empty or too deep.
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        const rapidjson::Value& triggers = DictionaryHelper::getSubDictionary_json(root, "Triggers");
        if (count > 0 && withinDepth(triggers, kMaxTriggerDepth)) {
            engine->parseConfig(CCScriptEngineProtocol::STUDIO, compactText(triggers));
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = DictionaryHelper::getDictionaryFromArray_json(root, "Triggers", i);
        TriggerObj* trigger = TriggerObj::create();
        if (trigger == nullptr) {
            continue;
        }
        // The record is read in before getEvents() and getId() are asked, as the trigger is filed
        // under their results.
        trigger->serialize(element);
        for (unsigned int event : trigger->getEvents()) {
            add(event, trigger);
        }
        // A later trigger with the same id takes the place of the earlier one in this lookup,
        // while the earlier one stays in its event lists.
        m_pTriggerObjs->setObject(trigger, static_cast<intptr_t>(trigger->getId()));
    }
}

void TriggerMng::add(unsigned int event, TriggerObj* trigger) {
    if (trigger == nullptr) {
        return; // ignored: a null trigger is not added
    }
    if (m_pEventTriggers == nullptr) {
        m_pEventTriggers = new CCDictionary();
    }
    auto* triggers = static_cast<CCArray*>(m_pEventTriggers->objectForKey(static_cast<intptr_t>(event)));
    if (triggers == nullptr) {
        // The new array is not owned here; storing it in the dictionary below is what keeps it
        // alive.
        triggers = CCArray::create();
    }
    // A trigger that names the same event twice is listed once, so it appears a single time in
    // what get() returns.
    if (!triggers->containsObject(trigger)) {
        triggers->addObject(trigger);
        m_pEventTriggers->setObject(triggers, static_cast<intptr_t>(event));
    }
}

void TriggerMng::removeAll() {
    if (m_pEventTriggers == nullptr) {
        return; // no triggers were added: nothing to remove
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pEventTriggers, element) {
        auto* triggers = static_cast<CCArray*>(element->getObject());
        for (unsigned int i = 0; i < triggers->count(); ++i) {
            // A trigger listed under three events gets this call three times. The calls come
            // before the lists are emptied, as that drops the references the lists hold.
            static_cast<TriggerObj*>(triggers->objectAtIndex(i))->removeAll();
        }
    }
    m_pEventTriggers->removeAllObjects();
}

CCArray* TriggerMng::get(unsigned int event) const {
    if (m_pEventTriggers == nullptr) {
        return nullptr; // no triggers were added: none for the event
    }
    // The array is the manager's own, not a copy, and is null for an event with no triggers.
    return static_cast<CCArray*>(m_pEventTriggers->objectForKey(static_cast<intptr_t>(event)));
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const {
    // No null check is needed as in get(), because the constructor makes this dictionary. The id
    // is cast as in parse(), so that the keys match.
    return static_cast<TriggerObj*>(m_pTriggerObjs->objectForKey(static_cast<intptr_t>(id)));
}

} // namespace engine::extension
