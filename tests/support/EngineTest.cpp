#include "EngineTest.h"

namespace engine::test {

void EngineTest::SetUp() {
    CCScriptEngineManager::purgeSharedManager();
    CCPoolManager::purgePoolManager();
}

void EngineTest::TearDown() {
    CCPoolManager::purgePoolManager();
    CCScriptEngineManager::purgeSharedManager();
}

} // namespace engine::test
