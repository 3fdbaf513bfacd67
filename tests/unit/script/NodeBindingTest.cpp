// The generated binding pattern, shown on cc.Node: the order of checks and
// the exact messages, which failures log the two lines, the conversion rules,
// overload order, object identity of results, the three ways of pairing (new,
// ctor, create, also for script subclasses) and the refusal of wrong-class
// objects, as `this` and as arguments.
#include "ScriptTestSupport.h"

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "jsb_cc.h"

#include <cmath>
#include <string>

namespace engine::test {
namespace {

class NodeBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerGeneratedClassesOnly();
        run("var n = new cc.Node(); var c = new cc.Node(); var d = new cc.Node();");
    }

    // The end of a frame: the autorelease pool lets go of what nobody kept.
    void endFrame() { CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(NodeBindingTest, PrototypeSurfaceIsTheNodeTableInOrder) {
    // Name and declared length of every instance function, in table order.
    const char* expected =
        "addChild 1,removeComponent 1,removeAllComponents 0,getShaderProgram 0,getChildren 0,"
        "getScriptHandler 0,convertToWorldSpaceAR 1,isIgnoreAnchorPointForPosition 0,init 0,setRotation 1,"
        "setZOrder 1,setScaleY 1,setScaleX 1,unregisterScriptHandler 0,getTag 0,getNodeToWorldTransform 0,"
        "removeChild 1,convertToWorldSpace 1,setSkewX 1,setSkewY 1,convertTouchToNodeSpace 1,"
        "removeAllChildren 0,getRotationX 0,getRotationY 0,setParent 1,getNodeToParentTransform 0,"
        "convertToNodeSpace 1,getGrid 0,setPosition 1,stopActionByTag 1,reorderChild 2,setPositionY 1,"
        "setPositionX 1,getAnchorPoint 0,getNumberOfRunningActions 0,updateTransform 0,isVisible 0,"
        "getChildrenCount 0,convertToNodeSpaceAR 1,addComponent 1,visit 0,setShaderProgram 1,getRotation 0,"
        "resumeSchedulerAndActions 0,getZOrder 0,getAnchorPointInPoints 0,runAction 1,transform 0,"
        "setVertexZ 1,setScheduler 1,stopAllActions 0,getSkewX 0,getSkewY 0,ignoreAnchorPointForPosition 1,"
        "getActionByTag 1,setRotationX 1,setRotationY 1,setAdditionalTransform 1,getScheduler 0,"
        "getOrderOfArrival 0,setActionManager 1,getPosition 0,isRunning 0,getParent 0,getPositionY 0,"
        "getPositionX 0,removeChildByTag 1,setVisible 1,getParentToNodeTransform 0,"
        "pauseSchedulerAndActions 0,getVertexZ 0,_setZOrder 1,setScale 1,getChildByTag 1,setOrderOfArrival 1,"
        "getScaleY 0,getScaleX 0,cleanup 0,getComponent 1,getContentSize 0,getBoundingBox 0,draw 0,"
        "transformAncestors 0,setUserObject 1,registerScriptHandler 1,removeFromParent 0,"
        "convertTouchToNodeSpaceAR 1,update 1,sortAllChildren 0,getWorldToNodeTransform 0,getScale 0,"
        "getCamera 0,setTag 1,stopAction 1,getActionManager 0,ctor 0,";
    std::string keys =
        evalString("Object.keys(cc.Node.prototype).map(function (k) { return k + ' ' + cc.Node.prototype[k].length; })"
                   ".join(',') + ','");
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(evalString("Object.keys(cc.Node).join(',') + ' ' + cc.Node.create.length + ' ' + cc.Node.length"),
              "create 0 0");
    // The renamed natives answer under their script names.
    EXPECT_EQ(evalNumber("n.getNumberOfRunningActions()"), 0);
    EXPECT_EQ(evalString("var b = n.getBoundingBox(); [b.x, b.y, b.width, b.height].join(',')"), "0,0,0,0");
    EXPECT_TRUE(evalBool("n.init() === true && n.isRunning() === false && n.getScriptHandler() === 0"));
}

TEST_F(NodeBindingTest, FailuresRaiseTheExactMessagesAndLogOnlyCheckFailures) {
    const MessageCase cases[] = {
        {"new cc.Node(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"cc.Node.prototype.getTag.call(cc.Node.prototype)", "Invalid Native Object", "js_engine_CCNode_getTag"},
        {"cc.Node.prototype.getTag.call({})", "Invalid Native Object", "js_engine_CCNode_getTag"},
        {"cc.Node.prototype.getTag.call(7)", "Invalid Native Object", "js_engine_CCNode_getTag"},
        // The native of `this` is checked before the count.
        {"cc.Node.prototype.setTag.call({}, 1, 2)", "Invalid Native Object", "js_engine_CCNode_setTag"},
        {"n.setTag()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"n.getTag(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"n.reorderChild(c)", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"n.setTag('x')", "Error processing arguments", "js_engine_CCNode_setTag"},
        {"n.setTag(undefined)", "Error processing arguments", "js_engine_CCNode_setTag"},
        {"n.setTag({})", "Error processing arguments", "js_engine_CCNode_setTag"},
        {"n.setParent(null)", "Error processing arguments", "js_engine_CCNode_setParent"},
        {"n.setParent({})", "Invalid Native Object", "js_engine_CCNode_setParent"},
        {"n.reorderChild(null, 1)", "Error processing arguments", "js_engine_CCNode_reorderChild"},
        {"n.reorderChild({}, 'x')", "Invalid Native Object", "js_engine_CCNode_reorderChild"},
        {"n.addChild({})", "Invalid Native Object", "js_engine_CCNode_addChild"},
        // Overloaded functions: no fitting signature gives the plain message.
        {"n.addChild(c, 'front')", "wrong number of arguments", nullptr},
        {"n.addChild(5)", "wrong number of arguments", nullptr},
        {"n.addChild()", "wrong number of arguments", nullptr},
        {"n.setPosition(5)", "wrong number of arguments", nullptr},
        {"n.removeAllChildren(1, 2)", "wrong number of arguments", nullptr},
        {"n.getPosition(1, 2)", "wrong number of arguments", nullptr},
        {"n.removeComponent(null)", "wrong number of arguments", nullptr},
        // Statics use the plain message for a wrong count too.
        {"cc.Node.create(1)", "wrong number of arguments", nullptr},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
}

TEST_F(NodeBindingTest, AThrowingConversionKeepsItsExceptionAndStillLogs) {
    std::string message;
    std::string log =
        captureStdout([&] { message = outcome("n.setTag({ valueOf: function () { throw new Error('boom'); } })"); });
    EXPECT_EQ(message, "boom");
    EXPECT_NE(log.find("Function: js_engine_CCNode_setTag"), std::string::npos) << log;
    EXPECT_NE(log.find("Error processing arguments"), std::string::npos) << log;
}

struct ConversionCase {
    const char* argument;
    double tag;
};

TEST_F(NodeBindingTest, IntegerArgumentsTruncateAndClamp) {
    const ConversionCase cases[] = {
        {"'12'", 12}, {"null", 0}, {"3.9", 3},   {"-3.9", -3}, {"1e12", 2147483647}, {"-1e12", -2147483648.0},
        {"true", 1},  {"[7]", 7},  {"' 8 '", 8},
    };
    for (const ConversionCase& c : cases) {
        std::string statement = std::string("n.setTag(") + c.argument + "); n.getTag()";
        EXPECT_EQ(evalNumber(statement.c_str()), c.tag) << c.argument;
    }
    // Unsigned parameters clamp negatives to 0; results above 2^31-1 stay positive.
    EXPECT_EQ(evalNumber("n.setOrderOfArrival(-5); n.getOrderOfArrival()"), 0);
    EXPECT_EQ(evalNumber("n.setOrderOfArrival(3000000000); n.getOrderOfArrival()"), 3000000000.0);
    EXPECT_EQ(evalNumber("n.setOrderOfArrival(1e20); n.getOrderOfArrival()"), 4294967295.0);
}

TEST_F(NodeBindingTest, NumberBooleanAndPointArguments) {
    // A float parameter takes NaN (undefined) and narrows to single precision.
    EXPECT_TRUE(std::isnan(evalNumber("n.setRotationX(undefined); n.getRotationX()")));
    EXPECT_EQ(evalNumber("n.setRotationX(0.1); n.getRotationX()"), static_cast<double>(0.1f));
    EXPECT_EQ(evalNumber("n.setScaleX('2.5'); n.getScaleX()"), 2.5);
    EXPECT_TRUE(evalBool("n.setVisible('false'); n.isVisible()"));
    EXPECT_FALSE(evalBool("n.setVisible(0); n.isVisible()"));
    EXPECT_TRUE(evalBool("n.setVisible({}); n.isVisible()"));
    EXPECT_EQ(evalString("n.setPosition({x: 1, y: 2}); var p = n.getPosition(); p.x + ',' + p.y"), "1,2");
    EXPECT_EQ(evalString("n.setPosition(3, 4); p = n.getPosition(); p.x + ',' + p.y"), "3,4");
    EXPECT_EQ(evalString("n.setPosition({x: 1}); p = n.getPosition(); p.x + ',' + p.y"), "1,NaN");
    EXPECT_EQ(evalString("n.setPosition([1, 2]); p = n.getPosition(); p.x + ',' + p.y"), "NaN,NaN");
    // Record results are fresh objects each call.
    EXPECT_FALSE(evalBool("n.getPosition() === n.getPosition()"));
    EXPECT_EQ(evalString("n.setScale(2, 3); n.getScaleX() + ',' + n.getScaleY()"), "2,3");
    EXPECT_EQ(evalNumber("n.setRotationX(0); n.setScale(4); n.getScale()"), 4);
    EXPECT_EQ(evalString("var s = n.getContentSize(); s.width + ',' + s.height"), "0,0");
    EXPECT_EQ(evalString("var t = n.getNodeToParentTransform(); [t.a, t.b, t.c, t.d].join(',')"), "4,0,0,4");
}

TEST_F(NodeBindingTest, OverloadsAreTriedInTableOrder) {
    // addChild(child), (child, z, tag), (child, z): the child's own tag stays
    // with two arguments, the given one with three.
    run("c.setTag(11); n.addChild(c, 3);");
    EXPECT_EQ(evalNumber("c.getZOrder()"), 3);
    EXPECT_EQ(evalNumber("c.getTag()"), 11);
    run("d.setTag(12); n.addChild(d, 5, 21);");
    EXPECT_EQ(evalNumber("d.getZOrder()"), 5);
    EXPECT_EQ(evalNumber("d.getTag()"), 21);
    // removeAllChildren(cleanup) takes any value by the truth rules.
    run("n.removeAllChildren(0);");
    EXPECT_EQ(evalNumber("n.getChildrenCount()"), 0);
    EXPECT_TRUE(evalBool("c.getParent() === null"));
    run("n.addChild(c); n.removeChildByTag(11, false);");
    EXPECT_EQ(evalNumber("n.getChildrenCount()"), 0);
    run("n.addChild(c); c.removeFromParent(true);");
    EXPECT_EQ(evalNumber("n.getChildrenCount()"), 0);
}

TEST_F(NodeBindingTest, ObjectResultsAreTheOneScriptObjectOfTheirNative) {
    EXPECT_TRUE(evalBool("n.getParent() === null"));
    EXPECT_TRUE(evalBool("n.getChildByTag(7) === null"));
    EXPECT_EQ(evalNumber("n.getChildren().length"), 0);
    run("c.tagged = 'c'; n.addChild(c); n.addChild(d);");
    moveEverything();
    EXPECT_TRUE(evalBool("c.getParent() === n"));
    EXPECT_EQ(evalString("c.getParent() === n && c.tagged"), "c");
    EXPECT_TRUE(evalBool("var kids = n.getChildren(); kids.length === 2 && kids[0] === c && kids[1] === d"));
    EXPECT_TRUE(evalBool("c.setTag(7); n.getChildByTag(7) === c"));
}

// A node class no script class stands for.
class UnboundNode : public CCNode {};

TEST_F(NodeBindingTest, AnUnregisteredClassIsShownAsTheDeclaredType) {
    JS::RootedValue v(cx);
    ASSERT_TRUE(eval("n", &v));
    auto* parent = static_cast<CCNode*>(jsb_get_native(&v.toObject()));
    ASSERT_NE(parent, nullptr);
    auto* child = new UnboundNode();
    child->autorelease();
    child->setTag(9);
    parent->addChild(child);
    // The array result looks children up as plain engine objects: null.
    EXPECT_TRUE(evalBool("n.getChildren()[0] === null"));
    // Through a CCNode result it becomes a cc.Node, and stays the same object.
    EXPECT_TRUE(evalBool("var u = n.getChildByTag(9); u instanceof cc.Node && u.getTag() === 9"));
    EXPECT_TRUE(evalBool("n.getChildren()[0] === u && u.getParent() === n"));
}

TEST_F(NodeBindingTest, NewCtorAndCreatePairAlsoForScriptSubclasses) {
    EXPECT_TRUE(evalBool("var a = cc.Node.create(); a instanceof cc.Node && a.getTag() === -1"));
    // A script object given a native by ctor, as the class helpers do.
    EXPECT_TRUE(evalBool("var o = Object.create(cc.Node.prototype); o.ctor() === undefined"));
    EXPECT_EQ(evalNumber("o.setTag(5); o.getTag()"), 5);
    // ES class subclass: the object keeps the subclass prototype.
    run("class Mine extends cc.Node { constructor() { super(); this.mine = true; } hello() { return 'hi'; } }"
        "var m = new Mine(); n.addChild(m); n.addChild(o);");
    moveEverything();
    EXPECT_TRUE(evalBool("m instanceof Mine && m instanceof cc.Node && m.hello() === 'hi'"));
    EXPECT_TRUE(evalBool("m.setTag(3); n.getChildByTag(3) === m && m.getParent() === n"));
    EXPECT_TRUE(evalBool("n.getChildByTag(5) === o"));
    // A second ctor gives a fresh native; the pairing stays one to one.
    EXPECT_EQ(evalNumber("var q = new cc.Node(); q.setTag(8); q.ctor(); q.getTag()"), -1);
    // Objects nobody kept go with the frame; their script objects refuse.
    endFrame();
    EXPECT_EQ(outcome("a.getTag()"), "Invalid Native Object");
    EXPECT_EQ(outcome("q.getTag()"), "Invalid Native Object");
    EXPECT_EQ(outcome("n.getTag()"), "Invalid Native Object");
    EXPECT_EQ(outcome("m.getTag()"), "Invalid Native Object");
}

TEST_F(NodeBindingTest, WrongClassObjectsAreRefusedAsThisAndAsArguments) {
    // A script object paired with an engine object that is not a node.
    CCArray* array = CCArray::create();
    JS::RootedObject holder(cx, JS_NewPlainObject(cx));
    ASSERT_TRUE(holder);
    jsb_new_proxy(static_cast<CCObject*>(array), holder);
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedValue hv(cx, JS::ObjectValue(*holder));
    ASSERT_TRUE(JS_SetProperty(cx, global, "notANode", hv));
    unsigned before = array->retainCount();
    EXPECT_EQ(outcome("cc.Node.prototype.setTag.call(notANode, 3)"), "Invalid Native Object");
    EXPECT_EQ(outcome("cc.Node.prototype.removeAllChildren.call(notANode)"), "Invalid Native Object");
    EXPECT_EQ(outcome("n.addChild(notANode)"), "Invalid Native Object");
    EXPECT_EQ(outcome("n.setParent(notANode)"), "Invalid Native Object");
    EXPECT_EQ(evalNumber("n.getChildrenCount()"), 0);
    EXPECT_EQ(array->retainCount(), before);
    // Any engine object is fine where the parameter is CCObject.
    EXPECT_EQ(outcome("n.setUserObject(notANode)"), "ok");
    EXPECT_EQ(array->retainCount(), before + 1);
}

TEST_F(NodeBindingTest, EnginePreconditionsBecomeScriptErrors) {
    run("var p2 = new cc.Node(); n.addChild(c);");
    EXPECT_EQ(outcome("p2.addChild(c)"), "child already added. It can't be added again");
    EXPECT_EQ(evalNumber("p2.getChildrenCount()"), 0);
    EXPECT_EQ(outcome("n.getChildByTag(-1)"), "Invalid tag");
    EXPECT_EQ(outcome("n.setScaleX(2); n.getScale()"),
              "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
}

TEST_F(NodeBindingTest, RegistrationDefinesAReadOnlyEnumerableClassAndKeepsTheFirstRecord) {
    EXPECT_TRUE(evalBool("var dsc = Object.getOwnPropertyDescriptor(cc, 'Node');"
                         "dsc.enumerable && !dsc.writable && dsc.configurable"));
    EXPECT_TRUE(evalBool("cc.Node = 5; typeof cc.Node === 'function'"));
    EXPECT_TRUE(evalBool("var fd = Object.getOwnPropertyDescriptor(cc.Node.prototype, 'setTag');"
                         "fd.enumerable && !fd.configurable"));
    EXPECT_TRUE(evalBool("Object.getPrototypeOf(cc.Node.prototype) === Object.prototype"));
    // The prototype itself is an object of the class without a native.
    EXPECT_EQ(outcome("cc.Node.prototype.getTag()"), "Invalid Native Object");
    run("var firstProto = cc.Node.prototype;");
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedValue nsv(cx);
    ASSERT_TRUE(JS_GetProperty(cx, global, "cc", &nsv));
    JS::RootedObject ns(cx, &nsv.toObject());
    js_register_engine_CCNode(cx, ns);
    EXPECT_TRUE(evalBool("cc.Node.prototype !== firstProto"));
    EXPECT_TRUE(evalBool("Object.getPrototypeOf(new cc.Node()) === firstProto"));
    EXPECT_TRUE(evalBool("Object.getPrototypeOf(cc.Node.create()) === firstProto"));
}

TEST_F(NodeBindingTest, AnExistingNamespaceObjectKeepsItsProperties) {
    core->reset();
    cx = core->getGlobalContext();
    run("var cc = { mine: 42 };");
    JS::RootedObject global(cx, core->getGlobalObject());
    register_all_engine(cx, global);
    EXPECT_EQ(evalNumber("cc.mine"), 42);
    EXPECT_TRUE(evalBool("typeof cc.Node === 'function'"));
}

} // namespace
} // namespace engine::test
