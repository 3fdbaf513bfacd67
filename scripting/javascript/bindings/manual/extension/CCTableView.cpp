// cc.TableView's setDelegate, setDataSource and create: bridges that pass
// the table's scrolls, cell events and data-source questions to script
// objects, each in its own slot of the table's bindings holder (a delegate
// keeps the data source and the reverse).
//
// The data source's answers are checked: a size is a {width, height} or
// (0, 0); a count is a whole number clamped to 0 and up, else 0; a cell is
// a cc.TableViewCell, else the failure is logged and reported and the row
// shows nothing. create checks every argument before it makes anything, and
// asks the data source (reloadData) before it returns.
#include "jsb_extension.h"

#include <cmath>

#include "jsb_call.h"
#include "jsb_delegate_bridge.h"
#include "jsb_node_bindings.h"

using engine::CCSize;
using engine::extension::CCScrollView;
using engine::extension::CCTableView;
using engine::extension::CCTableViewCell;

namespace {

class JSB_TableViewDelegate : public engine::CCObject,
                              public engine::extension::CCTableViewDelegate,
                              public jsb::DelegateBridge {
public:
    explicit JSB_TableViewDelegate(JSObject* receiver) : DelegateBridge(receiver) {}
    void scrollViewDidScroll(CCScrollView* view) override { call("scrollViewDidScroll", {view}); }
    void scrollViewDidZoom(CCScrollView* view) override { call("scrollViewDidZoom", {view}); }
    void tableCellTouched(CCTableView* table, CCTableViewCell* cell) override {
        call("tableCellTouched", {table, cell});
    }
    void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) override {
        call("tableCellHighlight", {table, cell});
    }
    void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) override {
        call("tableCellUnhighlight", {table, cell});
    }
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) override {
        call("tableCellWillRecycle", {table, cell});
    }
};

class JSB_TableViewDataSource : public engine::CCObject,
                                public engine::extension::CCTableViewDataSource,
                                public jsb::DelegateBridge {
public:
    explicit JSB_TableViewDataSource(JSObject* receiver) : DelegateBridge(receiver) {}

    CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) override {
        JSContext* cx = jsb::hostContext();
        if (cx == nullptr) {
            return engine::CCSizeZero;
        }
        JS::RootedValue index(cx, JS::Int32Value(static_cast<int32_t>(idx)));
        JS::RootedValue result(cx);
        bool asked = call("tableCellSizeForIndex", {table}, JS::HandleValueArray(index), &result);
        if (!asked) {
            asked = call("cellSizeForTable", {table}, JS::HandleValueArray::empty(), &result);
        }
        CCSize size;
        // An object without a width or a height is no size.
        if (asked && jsval_to_ccsize(cx, result, &size) && !std::isnan(size.width) && !std::isnan(size.height)) {
            return size;
        }
        JS_ClearPendingException(cx);
        return engine::CCSizeZero;
    }

    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        JSContext* cx = jsb::hostContext();
        if (cx == nullptr) {
            return nullptr;
        }
        JS::RootedValue index(cx, JS::Int32Value(static_cast<int32_t>(idx)));
        JS::RootedValue result(cx);
        if (!call("tableCellAtIndex", {table}, JS::HandleValueArray(index), &result)) {
            return nullptr;
        }
        CCTableViewCell* cell =
            result.isObject() ? jsb::nativeAs<CCTableViewCell>(jsb_get_native(&result.toObject())) : nullptr;
        if (cell == nullptr) {
            // Not a cell (a plain object, another class, no object): logged,
            // reported and cleared here; the row shows nothing.
            if (!jsb::fail(cx, __FILE__, __LINE__, "tableCellAtIndex", jsb::kInvalidNative)) {
                jsb::reportPendingException(cx);
            }
        }
        return cell;
    }

    unsigned int numberOfCellsInTableView(CCTableView* table) override {
        JSContext* cx = jsb::hostContext();
        if (cx == nullptr) {
            return 0;
        }
        JS::RootedValue result(cx);
        uint32_t count = 0;
        if (call("numberOfCellsInTableView", {table}, JS::HandleValueArray::empty(), &result) &&
            jsval_to_uint32(cx, result, &count)) {
            return count;
        }
        JS_ClearPendingException(cx);
        return 0;
    }
};

} // namespace

bool js_engine_CCTableView_setDelegate(JSContext* cx, JS::CallArgs& args, CCTableView* self) {
    JS::RootedObject receiver(cx);
    if (!jsb::delegateArgument(cx, args, "js_engine_CCTableView_setDelegate", &receiver)) {
        return false;
    }
    auto* bridge = new JSB_TableViewDelegate(receiver);
    jsb::NodeBindings::of(self)->setRole(jsb::NodeBindings::kTableDelegate, bridge);
    self->setDelegate(bridge);
    bridge->release();
    return true;
}

bool js_engine_CCTableView_setDataSource(JSContext* cx, JS::CallArgs& args, CCTableView* self) {
    JS::RootedObject receiver(cx);
    if (!jsb::delegateArgument(cx, args, "js_engine_CCTableView_setDataSource", &receiver)) {
        return false;
    }
    auto* bridge = new JSB_TableViewDataSource(receiver);
    jsb::NodeBindings::of(self)->setRole(jsb::NodeBindings::kTableDataSource, bridge);
    self->setDataSource(bridge);
    bridge->release();
    return true; // not reloaded
}

bool js_engine_CCTableView_create(JSContext* cx, JS::CallArgs& args) {
    constexpr const char* kFunction = "js_engine_CCTableView_create";
    // Every argument first: nothing is made for a call that fails.
    JS::RootedObject receiver(cx);
    if (!jsb::delegateArgument(cx, args, kFunction, &receiver)) {
        return false;
    }
    engine::CCNode* container = nullptr;
    if (args.length() == 3) {
        if (!args[2].isObject()) {
            return jsb::fail(cx, __FILE__, __LINE__, kFunction, jsb::kErrorProcessing);
        }
        container = jsb::nativeAs<engine::CCNode>(jsb_get_native(&args[2].toObject()));
        if (container == nullptr) {
            return jsb::fail(cx, __FILE__, __LINE__, kFunction, jsb::kInvalidNative);
        }
    }
    CCSize size;
    if (!jsval_to_ccsize(cx, args.get(1), &size)) {
        JS_ClearPendingException(cx);
        return jsb::fail(cx, __FILE__, __LINE__, kFunction, jsb::kErrorProcessing);
    }
    auto* table = new CCTableView();
    table->autorelease();
    auto* bridge = new JSB_TableViewDataSource(receiver);
    jsb::NodeBindings::of(table)->setRole(jsb::NodeBindings::kTableDataSource, bridge);
    table->setDataSource(bridge);
    bridge->release();
    js_proxy* proxy = js_get_or_create_proxy<CCTableView>(cx, table);
    if (proxy == nullptr || proxy->obj == nullptr) {
        return false;
    }
    JS::RootedObject result(cx, proxy->obj);
    table->initWithViewSize(size, container);
    table->reloadData(); // the data source is asked before create returns
    args.rval().setObject(*result);
    return true;
}