// The class-name registry: registered records make their class, the first
// record of a name is kept (also after it is destroyed), scene
// files' component names are substituted before the lookup and only
// components come back, and only widget readers convert to the reader
// interface. The component names are the engine's own components' records
// (the scene-reader tests of this binary need them); the expectations
// compare with what those names create.
#include "EngineTest.h"
#include "unit/Studio/StudioRegistration.h"

#include "Studio/Reader/WidgetReader/WidgetReaderProtocol.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "base_nodes/component/CCComponent.h"
#include "cocoa/CCAutoreleasePool.h"

#include <string>
#include <typeinfo>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

class TestPlain : public CCObject {
public:
    static CCObject* createInstance() { return (new TestPlain())->autorelease(); }
};

class TestPlainOther : public CCObject {
public:
    static CCObject* createInstance() { return (new TestPlainOther())->autorelease(); }
};

class TestReader : public CCObject, public WidgetReaderProtocol {
public:
    static CCObject* createInstance() {
        static TestReader* shared = new TestReader();
        return shared;
    }
    void setPropsFromJsonDictionary(ui::Widget*, const rapidjson::Value&) override {}
};

// Each class's own record, registered in this order as a library's
// registration (or a game's code) hands them over.
const ObjectFactory::TInfo kPlain("TestPlain", &TestPlain::createInstance);
const ObjectFactory::TInfo kPlainAgain("TestPlain", &TestPlainOther::createInstance);
const ObjectFactory::TInfo kReader("TestReader", &TestReader::createInstance);
const ObjectFactory::TInfo kNoCreator("TestNoCreator");

class ObjectFactoryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerStudio();
        for (const ObjectFactory::TInfo* record : {&kPlain, &kPlainAgain, &kReader, &kNoCreator}) {
            ObjectFactory::getInstance()->registerType(*record);
        }
    }
};

TEST_F(ObjectFactoryTest, SceneComponentNamesAreSubstitutedAndOnlyComponentsReturn) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    struct Case {
        const char* inFile;
        const char* looksUp; // null: nothing is created
    };
    const Case cases[] = {
        {"CCSprite", "CCComRender"},
        {"CCTMXTiledMap", "CCComRender"},
        {"CCParticleSystemQuad", "CCComRender"},
        {"CCArmature", "CCComRender"},
        {"GUIComponent", "CCComRender"},
        {"CCComRender", "CCComRender"},
        {"CCComAudio", "CCComAudio"},
        {"CCBackgroundAudio", "CCComAudio"},
        {"CCComController", "CCComController"},
        {"CCComAttribute", "CCComAttribute"},
        {"CCScene", nullptr},
        {"ccsprite", nullptr},
        {"CCSprite ", nullptr},
        {"", nullptr},
        {"TestPlain", nullptr},     // registered, but no component
        {"TestNoCreator", nullptr}, // registered without a creator
        {"TestReader", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inFile);
        CCComponent* component = factory->createComponent(c.inFile);
        if (c.looksUp == nullptr) {
            EXPECT_EQ(component, nullptr);
            continue;
        }
        ASSERT_NE(component, nullptr);
        CCObject* direct = factory->createObject(c.looksUp);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(typeid(*component), typeid(*direct)) << "made as " << c.looksUp;
        // A new, autoreleased object each time.
        EXPECT_EQ(component->retainCount(), 1u);
        EXPECT_TRUE(CCPoolManager::sharedPoolManager()->getCurReleasePool()->contains(component));
        EXPECT_NE(factory->createComponent(c.inFile), component);
    }
    // The four component names make four different classes.
    EXPECT_NE(typeid(*factory->createObject("CCComRender")), typeid(*factory->createObject("CCComAudio")));
    EXPECT_NE(typeid(*factory->createObject("CCComController")), typeid(*factory->createObject("CCComAttribute")));
}

TEST_F(ObjectFactoryTest, TheFirstRecordOfANameIsKeptAndOutlivesItsRecord) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(typeid(*factory->createObject("TestPlain")), typeid(TestPlain));
    // Registering again, now or later, changes nothing.
    factory->registerType(ObjectFactory::TInfo(std::string("TestPlain"), &TestPlainOther::createInstance));
    EXPECT_EQ(typeid(*factory->createObject("TestPlain")), typeid(TestPlain));
    {
        ObjectFactory::TInfo local("TestLocal", &TestPlainOther::createInstance);
        EXPECT_EQ(local._class, "TestLocal");
        // A record alone registers nothing.
        EXPECT_FALSE(factory->isRegistered("TestLocal"));
        factory->registerType(local);
    }
    // The record is emptied when it goes; the registry's copy stays.
    CCObject* made = factory->createObject("TestLocal");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(TestPlainOther));
    // Unknown names and names without a creator give null.
    EXPECT_EQ(factory->createObject("TestUnknown"), nullptr);
    EXPECT_EQ(factory->createObject("TestNoCreator"), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance(), factory);
}

TEST_F(ObjectFactoryTest, OnlyWidgetReadersConvertToTheReaderInterface) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    WidgetReaderProtocol* reader = factory->createWidgetReaderProtocol("TestReader");
    ASSERT_NE(reader, nullptr);
    // A shared reader: the same one each time.
    EXPECT_EQ(factory->createWidgetReaderProtocol("TestReader"), reader);
    EXPECT_EQ(dynamic_cast<CCObject*>(reader), factory->createObject("TestReader"));
    // Something that is no reader is made, left to its pool, and gives null.
    CCAutoreleasePool* pool = CCPoolManager::sharedPoolManager()->getCurReleasePool();
    const unsigned int before = pool ? pool->entryCount() : 0;
    EXPECT_EQ(factory->createWidgetReaderProtocol("TestPlain"), nullptr);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->getCurReleasePool()->entryCount(), before + 1);
    EXPECT_EQ(factory->createWidgetReaderProtocol("CCComRender"), nullptr);
    EXPECT_EQ(factory->createWidgetReaderProtocol("TestUnknown"), nullptr);
    EXPECT_EQ(factory->createWidgetReaderProtocol("TestNoCreator"), nullptr);
}

} // namespace
