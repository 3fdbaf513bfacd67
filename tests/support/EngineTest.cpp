#include "EngineTest.h"

#include "SceneRegistration.h"
#include "platform/RenderRegistration.h"

namespace engine::test {

void EngineTest::SetUp() {
    // The engine's registrations, as the client's list makes them first.
    registerRender();
    registerScene();
    CCScriptEngineManager::purgeSharedManager();
    CCPoolManager::purgePoolManager();
}

void EngineTest::TearDown() {
    CCPoolManager::purgePoolManager();
    CCScriptEngineManager::purgeSharedManager();
}

} // namespace engine::test
