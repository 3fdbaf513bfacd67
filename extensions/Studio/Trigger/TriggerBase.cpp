// The trigger bases: conditions detect nothing and actions do nothing until a
// game class overrides them.
#include "Studio/Trigger/TriggerBase.h"

namespace engine::extension {

BaseTriggerCondition::BaseTriggerCondition() = default;
BaseTriggerCondition::~BaseTriggerCondition() = default;
bool BaseTriggerCondition::init() { return true; }
bool BaseTriggerCondition::detect() { return true; }
void BaseTriggerCondition::serialize(const rapidjson::Value&) {}
void BaseTriggerCondition::removeAll() {}

BaseTriggerAction::BaseTriggerAction() = default;
BaseTriggerAction::~BaseTriggerAction() = default;
bool BaseTriggerAction::init() { return true; }
void BaseTriggerAction::done() {}
void BaseTriggerAction::serialize(const rapidjson::Value&) {}
void BaseTriggerAction::removeAll() {}

} // namespace engine::extension
