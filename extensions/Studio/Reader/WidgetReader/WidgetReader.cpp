/*
 * Applies the keys that widget records share and gives the class readers their helpers. A class
 * reader calls setPropsFromJsonDictionary() first, then applies its own keys, and calls
 * setColorPropsFromJsonDictionary() last; the base method does not make that last call itself.
 * Images go through loadResource(), which asks resourceName() for a kind and a name and calls the
 * loader unless the kind is -1. The readers hold no state of a record, so one shared instance can
 * serve widget after widget.
 */
#include "Studio/Reader/WidgetReader/WidgetReader.h"

#include "Studio/GUI/LayoutParameter.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/GUIReader.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/InputRefusal.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
WidgetReader* s_sharedWidgetReader = nullptr;

// A layout parameter as the "layoutParameter" object describes it, or null
// for a type the containers do not know.
ui::LayoutParameter* layoutParameterOf(const rapidjson::Value& layoutParameter) {
    // The type decides which class is created; the margin is common to both and is set once after
    // the branches. An unlisted type returns before that, while parameter is still null.
    const int type = DH::getIntValue_json(layoutParameter, "type", 0);
    ui::LayoutParameter* parameter = nullptr;
    if (type == ui::LAYOUT_PARAMETER_RELATIVE) {
        ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
        relative->setRelativeName(WidgetReader::textOf(layoutParameter, "relativeName"));
        relative->setRelativeToWidgetName(WidgetReader::textOf(layoutParameter, "relativeToName"));
        const int align = DH::getIntValue_json(layoutParameter, "align", 0);
        // Only the alignment is dropped when it is out of range; the names and the margin of the
        // same parameter are still applied.
        if (align >= ui::RELATIVE_ALIGN_NONE && align <= ui::RELATIVE_LOCATION_BELOW_RIGHTALIGN) {
            relative->setAlign(static_cast<ui::RelativeAlign>(align));
        }
        parameter = relative;
    } else if (type == ui::LAYOUT_PARAMETER_LINEAR) {
        ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
        const int gravity = DH::getIntValue_json(layoutParameter, "gravity", 0);
        if (gravity >= ui::LINEAR_GRAVITY_NONE && gravity <= ui::LINEAR_GRAVITY_CENTER_HORIZONTAL) {
            linear->setGravity(static_cast<ui::LinearGravity>(gravity));
        }
        parameter = linear;
    } else {
        return nullptr;
    }
    // "marginDown" is the bottom margin.
    parameter->setMargin(ui::Margin(DH::getFloatValue_json(layoutParameter, "marginLeft", 0.0f),
                                    DH::getFloatValue_json(layoutParameter, "marginTop", 0.0f),
                                    DH::getFloatValue_json(layoutParameter, "marginRight", 0.0f),
                                    DH::getFloatValue_json(layoutParameter, "marginDown", 0.0f)));
    return parameter;
}
} // namespace

ObjectFactory::TInfo WidgetReader::Type("WidgetReader", &WidgetReader::createInstance);

CCObject* WidgetReader::createInstance() {
    if (s_sharedWidgetReader == nullptr) {
        s_sharedWidgetReader = new WidgetReader();
    }
    // No reference is added for the caller. One that releases the reader without having retained
    // it would leave the static pointer dangling.
    return s_sharedWidgetReader;
}

bool WidgetReader::frameExists(const char* name) {
    // The null test must come first, as it keeps a null name from the cache lookup. The message
    // has its own test because a std::string cannot be built from a null pointer.
    return CCRefuseInput(name != nullptr &&
                             CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) != nullptr,
                         GUIReader::shareReader()->getFileName(),
                         std::string("UI file: no sprite frame \"") + (name ? name : "") + "\" is loaded");
}

const char* WidgetReader::textOf(const rapidjson::Value& options, const char* key) {
    return DH::getStringValue_json(options, key, "");
}

unsigned char WidgetReader::byteOf(const rapidjson::Value& options, const char* key, int def) {
    const int value = DH::checkObjectExist_json(options, key) ? DH::getIntValue_json(options, key, def) : def;
    // Values outside 0 to 255 wrap instead of being clamped: 300 gives 44, 256 gives 0 and -1
    // gives 255.
    return static_cast<unsigned char>(value & 0xff);
}

// Decides both whether to load and under what name. On -1 the name is left untouched and must not
// be used. For a local file the name points into storage, so the caller has to keep storage alive
// and unchanged until the loader returns; for a sprite frame it points at the text of the JSON
// value.
int WidgetReader::resourceName(const rapidjson::Value& options, const char* key, EmptyPath rule, std::string& storage,
                               const char*& name) {
    const rapidjson::Value& reference = DH::getSubDictionary_json(options, key);
    const int kind = DH::getIntValue_json(reference, "resourceType", 0);
    const char* path = DH::getStringValue_json(reference, "path", nullptr);
    // A frame name is passed on without the directory. The empty-path rule is not consulted here:
    // an empty name gives -1 whatever the rule.
    if (kind == ui::UI_TEX_TYPE_PLIST) {
        // The widgets take a frame name for one the cache holds (no name
        // is nothing to load).
        if (path == nullptr || path[0] == '\0' || !frameExists(path)) {
            return -1;
        }
        name = path;
        return kind;
    }
    if (kind != ui::UI_TEX_TYPE_LOCAL) {
        return -1;
    }
    if (path == nullptr || path[0] == '\0') {
        switch (rule) {
        // Returning the kind with a null name still makes the caller run its loader, unlike Skip,
        // which suppresses the call.
        case EmptyPath::Null: name = nullptr; return kind;
        case EmptyPath::Skip: return -1;
        case EmptyPath::Required: break;
        }
    }
    // With the directory "ui/" and the path "bar.png" the name becomes "ui/bar.png". A missing
    // path gets here only under Required and adds nothing, which leaves "ui/".
    storage = GUIReader::shareReader()->getFilePath();
    storage += path ? path : "";
    name = storage.c_str();
    return kind;
}

// Size, tags, touch, name, position and order are written for every record, so a missing key
// resets them to the default given here. Scale, rotation and visibility are touched only when
// their key is present.
void WidgetReader::setPlacementProps(ui::Widget* widget, const rapidjson::Value& options) {
    widget->setSize(
        CCSize(DH::getFloatValue_json(options, "width", 0.0f), DH::getFloatValue_json(options, "height", 0.0f)));
    widget->setTag(DH::getIntValue_json(options, "tag", 0));
    widget->setActionTag(DH::getIntValue_json(options, "actiontag", 0));
    widget->setTouchEnabled(DH::getBooleanValue_json(options, "touchAble", false));
    widget->setName(DH::getStringValue_json(options, "name", "default"));
    widget->setPosition(
        CCPoint(DH::getFloatValue_json(options, "x", 0.0f), DH::getFloatValue_json(options, "y", 0.0f)));
    if (DH::checkObjectExist_json(options, "scaleX")) {
        widget->setScaleX(DH::getFloatValue_json(options, "scaleX", 1.0f));
    }
    if (DH::checkObjectExist_json(options, "scaleY")) {
        widget->setScaleY(DH::getFloatValue_json(options, "scaleY", 1.0f));
    }
    if (DH::checkObjectExist_json(options, "rotation")) {
        widget->setRotation(DH::getFloatValue_json(options, "rotation", 0.0f));
    }
    if (DH::checkObjectExist_json(options, "visible")) {
        widget->setVisible(DH::getBooleanValue_json(options, "visible"));
    }
    widget->setZOrder(DH::getIntValue_json(options, "ZOrder", 0));
}

void WidgetReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    if (DH::checkObjectExist_json(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(DH::getBooleanValue_json(options, "ignoreSize"));
    }
    const int sizeType = DH::getIntValue_json(options, "sizeType", 0);
    // Compared with the two known values before the cast; a 7 leaves the widget's size type as it
    // was.
    if (sizeType == ui::SIZE_ABSOLUTE || sizeType == ui::SIZE_PERCENT) {
        widget->setSizeType(static_cast<ui::SizeType>(sizeType));
    }
    const int positionType = DH::getIntValue_json(options, "positionType", 0);
    if (positionType == ui::POSITION_ABSOLUTE || positionType == ui::POSITION_PERCENT) {
        widget->setPositionType(static_cast<ui::PositionType>(positionType));
    }
    widget->setSizePercent(CCPoint(DH::getFloatValue_json(options, "sizePercentX", 0.0f),
                                   DH::getFloatValue_json(options, "sizePercentY", 0.0f)));
    widget->setPositionPercent(CCPoint(DH::getFloatValue_json(options, "positionPercentX", 0.0f),
                                       DH::getFloatValue_json(options, "positionPercentY", 0.0f)));
    setPlacementProps(widget, options);
    if (DH::checkObjectExist_json(options, "layoutParameter")) {
        // A null result means the type was not recognised, and the widget then keeps the layout
        // parameter it had.
        if (ui::LayoutParameter* parameter = layoutParameterOf(DH::getSubDictionary_json(options, "layoutParameter"))) {
            widget->setLayoutParameter(parameter);
        }
    }
}

void WidgetReader::setColorPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    if (DH::checkObjectExist_json(options, "opacity")) {
        widget->setOpacity(byteOf(options, "opacity", 255));
    }
    // Opacity is left alone without its key, but the colour is set each time: a record with no
    // colour keys gives 255, 255, 255, and one with only "colorR" 0 gives 0, 255, 255.
    widget->setColor(
        ccc3(byteOf(options, "colorR", 255), byteOf(options, "colorG", 255), byteOf(options, "colorB", 255)));
    // Plain widgets turn about their centre, containers about their corner.
    const float anchorDefault = widget->getWidgetType() == ui::WidgetTypeWidget ? 0.5f : 0.0f;
    // Each axis falls back separately. A plain widget with only "anchorPointX" 1 gets (1, 0.5), a
    // container (1, 0).
    const float anchorX = DH::checkObjectExist_json(options, "anchorPointX")
                              ? DH::getFloatValue_json(options, "anchorPointX", anchorDefault)
                              : anchorDefault;
    const float anchorY = DH::checkObjectExist_json(options, "anchorPointY")
                              ? DH::getFloatValue_json(options, "anchorPointY", anchorDefault)
                              : anchorDefault;
    widget->setAnchorPoint(CCPoint(anchorX, anchorY));
    // Both flips are written even without their keys, which turns them off.
    widget->setFlipX(DH::getBooleanValue_json(options, "flipX", false));
    widget->setFlipY(DH::getBooleanValue_json(options, "flipY", false));
}

} // namespace engine::extension
