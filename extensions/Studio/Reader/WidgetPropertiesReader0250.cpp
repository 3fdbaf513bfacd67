/*
 * Builds the widget tree of an older UI file by a depth-first walk over its JSON records. For each
 * record, widgetFromJsonDictionary finds the class row and its setter in kOlderSetters, makes the
 * widget, lets the setter apply the options and then walks the children. The setters share one
 * shape: placement first, then the properties of the class behind a dynamic_cast, then colour; the
 * scroll view's setter starts with the whole layout setter. The walk has to start from
 * createWidget, because readTopLevel fills in the directory that imageName puts before file names
 * and loads the sheets that merged frames come from.
 */
#include "Studio/Reader/WidgetPropertiesReader0250.h"

#include "CCDirector.h"
#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/ScrollView.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/WidgetReader/LabelReader.h"
#include "Studio/Reader/WidgetReader/LayoutReader.h"
#include "Studio/Reader/WidgetReader/ScrollViewReader.h"
#include "Studio/Reader/WidgetReader/TextFieldReader.h"
#include "Studio/Reader/WidgetReader/WidgetReader.h"

#include "support/Numbers.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {

using Setter = void (WidgetPropertiesReader0250::*)(ui::Widget*, const rapidjson::Value&);

// Ties a widget class to the member function that reads its options. The class is identified by
// the address of its static Type record, so a row matches only if the widget row points at that
// same object.
struct OlderSetter {
    const ObjectFactory::TInfo* record;
    Setter setter;
};

// How this generation reads each class it knew; the names its files give
// them by are those of the widget rows (Studio/GUI/WidgetTypes.h).
const OlderSetter kOlderSetters[] = {
    {&ui::Button::Type, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {&ui::CheckBox::Type, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {&ui::ImageView::Type, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {&ui::Label::Type, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {&ui::LabelAtlas::Type, &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {&ui::LabelBMFont::Type, &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {&ui::Layout::Type, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {&ui::LoadingBar::Type, &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {&ui::ScrollView::Type, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {&ui::Slider::Type, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
    {&ui::TextField::Type, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
};

// Compares record addresses, not names, so several older names that share one record would reach
// the same setter. Null means the class has a widget row but no setter in this generation, which
// the caller treats like an unknown class.
Setter olderSetter(const ui::WidgetClass& widgetClass) {
    for (const OlderSetter& known : kOlderSetters) {
        if (known.record == widgetClass.record) {
            return known.setter;
        }
    }
    return nullptr;
}

} // namespace

ui::Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& data, const char* fullPath,
                                                     const char* fileName) {
    return readTopLevel(data, fullPath, fileName);
}

// Gives null for a record that is too deep, has no classname or names a class without a setter,
// and in each case its children are not visited. The widget's own options are applied before its
// children are added, so a setter runs on a widget that has received no children from the file
// yet.
ui::Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& data) {
    // The guard must be made before the first return, since its destructor takes the level back on
    // each way out. The root counts as 1, its child as 2, and the count is 1 again when the next
    // child starts, so siblings share a level.
    Nesting level(m_nesting);
    if (tooDeep(level)) {
        return nullptr;
    }
    const char* className = DH::getStringValue_json(data, "classname", nullptr);
    if (className == nullptr) {
        // A record that is no object at all was never a widget.
        if (data.IsObject()) {
            refuseClass(data, nullptr);
        }
        return nullptr;
    }
    const rapidjson::Value& options = DH::getSubDictionary_json(data, "options");
    const ui::WidgetClass* widgetClass = ui::olderWidgetClass(className);
    // Two lookups must both succeed: the name must have a widget row, and that row's record must
    // be in kOlderSetters. Either failure leaves setter null and leads to the same refusal.
    const Setter setter = widgetClass != nullptr ? olderSetter(*widgetClass) : nullptr;
    if (setter == nullptr) {
        refuseClass(data, className);
        return nullptr;
    }
    ui::Widget* widget = widgetClass->make();
    (this->*setter)(widget, options);
    if (widget == nullptr) {
        return nullptr;
    }
    // Without a "children" array the count falls back to 0, and the record is a leaf.
    const int children = DH::getArrayCount_json(data, "children", 0);
    for (int i = 0; i < children; ++i) {
        // A child that gives no widget is skipped without ending the loop, so the siblings after
        // it are still added, in the order of the file.
        if (ui::Widget* child = widgetFromJsonDictionary(DH::getDictionaryFromArray_json(data, "children", i))) {
            widget->addChild(child);
        }
    }
    return widget;
}

// The base declares this and the next method pure virtual, so they must be defined for the class
// to be instantiable. Here the setter from kOlderSetters does the work, and the walk calls
// neither.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, ui::Widget*,
                                                                        const rapidjson::Value&) {}

void WidgetPropertiesReader0250::setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, ui::Widget*,
                                                                              const rapidjson::Value&) {}

// The returned pointer has two possible owners. A merged name points into the JSON document, while
// a file name points into storage, so storage must outlive the use of the result and must not be
// reused while an earlier result is still needed. Callers that pass several names to one call
// therefore keep a string for each.
const char* WidgetPropertiesReader0250::imageName(const rapidjson::Value& options, const char* key, bool merged,
                                                  std::string& storage) const {
    const char* name = DH::getStringValue_json(options, key, nullptr);
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    if (merged) {
        // A frame the sheets lack is no image.
        return WidgetReader::frameExists(name) ? name : nullptr;
    }
    // No separator is added, so the directory has to end with one: "ui/" and "a.png" give
    // "ui/a.png".
    storage = m_strFilePath + name;
    return storage.c_str();
}

// The common first step of the setters; the scroll view reaches it through the layout setter.
// "ignoreSize" is applied only when the key is present, so a record without it keeps what the
// widget was made with, and it is applied before the placement properties.
void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    if (DH::checkObjectExist_json(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(DH::getBooleanValue_json(options, "ignoreSize"));
    }
    WidgetReader::setPlacementProps(widget, options);
}

// The common last step of the setters, shared with WidgetReader so that both read colours alike.
// The static_cast is unchecked and relies on createInstance giving a WidgetReader.
void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options) {
    static_cast<WidgetReader*>(WidgetReader::createInstance())->setColorPropsFromJsonDictionary(widget, options);
}

// Reads textures, nine-slice data and title. Absent title text, font size and font name leave the
// button's own values, whereas the title colour is set on each read.
void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<ui::Button*>(widget);
    if (button != nullptr) {
        const bool scale9 = DH::getBooleanValue_json(options, "scale9Enable", false);
        button->setScale9Enabled(scale9);
        const bool merged = DH::getBooleanValue_json(options, "useMergedTexture", false);
        // Three strings, because the three pointers below may point into them and must all stay
        // valid until loadTextures returns.
        std::string normalStorage, pressedStorage, disabledStorage;
        const char* normal = imageName(options, "normal", merged, normalStorage);
        const char* pressed = imageName(options, "pressed", merged, pressedStorage);
        const char* disabled = imageName(options, "disabled", merged, disabledStorage);
        // The kind must agree with how imageName read the names: frame names go with PLIST,
        // directory paths with LOCAL. Both follow from the same merged flag.
        const ui::TextureResType kind = merged ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL;
        if (scale9) {
            const CCRect insets = LayoutReader::capInsetsOf(options);
            button->loadTextures(normal, pressed, disabled, kind);
            button->setCapInsets(insets);
            // The size is changed only when both keys are present. A record with "scale9Width"
            // alone keeps the size the button has after its textures are loaded.
            if (DH::checkObjectExist_json(options, "scale9Width") &&
                DH::checkObjectExist_json(options, "scale9Height")) {
                button->setSize(CCSize(DH::getFloatValue_json(options, "scale9Width", 0.0f),
                                       DH::getFloatValue_json(options, "scale9Height", 0.0f)));
            }
        } else {
            button->loadTextures(normal, pressed, disabled, kind);
        }
        if (DH::checkObjectExist_json(options, "text")) {
            if (const char* text = DH::getStringValue_json(options, "text", nullptr)) {
                button->setTitleText(text);
            }
        }
        // Each missing channel counts as 255, so a record without these keys gets a white title,
        // and one with only "textColorR" at 0 gets 0, 255, 255.
        button->setTitleColor(ccc3(WidgetReader::byteOf(options, "textColorR", 255),
                                   WidgetReader::byteOf(options, "textColorG", 255),
                                   WidgetReader::byteOf(options, "textColorB", 255)));
        if (DH::checkObjectExist_json(options, "fontSize")) {
            button->setTitleFontSize(static_cast<float>(DH::getIntValue_json(options, "fontSize", 0)));
        }
        if (DH::checkObjectExist_json(options, "fontName")) {
            button->setTitleFontName(WidgetReader::textOf(options, "fontName"));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Follows the button's pattern with a single image. A missing name, or a merged frame the sheets
// lack, reaches loadTexture as null.
void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* imageView = dynamic_cast<ui::ImageView*>(widget);
    if (imageView != nullptr) {
        const bool merged = DH::getBooleanValue_json(options, "useMergedTexture", false);
        std::string storage;
        const char* image = imageName(options, "fileName", merged, storage);
        const bool scale9 = DH::getBooleanValue_json(options, "scale9Enable", false);
        imageView->setScale9Enabled(scale9);
        imageView->loadTexture(image, merged ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL);
        // Insets and explicit size are read only in nine-slice mode; otherwise "scale9Width" and
        // "scale9Height" are ignored even when present.
        if (scale9) {
            if (DH::checkObjectExist_json(options, "scale9Width") &&
                DH::checkObjectExist_json(options, "scale9Height")) {
                imageView->setSize(CCSize(DH::getFloatValue_json(options, "scale9Width", 0.0f),
                                          DH::getFloatValue_json(options, "scale9Height", 0.0f)));
            }
            imageView->setCapInsets(LayoutReader::capInsetsOf(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The label's own options are read by LabelReader::setLabelProps, so a change there also changes
// how these older files are read.
void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(ui::Widget* widget,
                                                                    const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* label = dynamic_cast<ui::Label*>(widget)) {
        LabelReader::setLabelProps(label, options);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The atlas is set up in one setProperty call that needs all of its values together. If one is
// missing, the widget gets only its placement and colour, and no partial setup is tried.
void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<ui::LabelAtlas*>(widget);
    const char* charMapFile = DH::getStringValue_json(options, "charMapFile", nullptr);
    // The file name must also be non-empty, because joining an empty one would pass the bare
    // directory as the character map.
    const bool complete = DH::checkObjectExist_json(options, "stringValue") && charMapFile != nullptr &&
                          charMapFile[0] != '\0' && DH::checkObjectExist_json(options, "itemWidth") &&
                          DH::checkObjectExist_json(options, "itemHeight") &&
                          DH::checkObjectExist_json(options, "startCharMap");
    if (atlas != nullptr && complete) {
        // This generation wrote item sizes in pixels.
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        // Dividing by the content scale factor turns pixels into points: an "itemWidth" of 48 at a
        // factor of 2 gives 24. The division is done in float, and ccSaturatingInt brings the
        // result back to the int that setProperty takes.
        atlas->setProperty(WidgetReader::textOf(options, "stringValue"), m_strFilePath + charMapFile,
                           ccSaturatingInt(static_cast<float>(DH::getIntValue_json(options, "itemWidth", 0)) / scale),
                           ccSaturatingInt(static_cast<float>(DH::getIntValue_json(options, "itemHeight", 0)) / scale),
                           WidgetReader::textOf(options, "startCharMap"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The font file is joined to the directory here and not through imageName, so "useMergedTexture"
// has no effect on this class. The font is set before the text.
void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* font = dynamic_cast<ui::LabelBMFont*>(widget)) {
        font->setFntFile((m_strFilePath + WidgetReader::textOf(options, "fileName")).c_str());
        font->setText(WidgetReader::textOf(options, "text"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Loads the five images of the box in one call. A name that is missing is passed as null in its
// own place, so the others keep their positions.
void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* box = dynamic_cast<ui::CheckBox*>(widget)) {
        const bool merged = DH::getBooleanValue_json(options, "useMergedTexture", false);
        // The five imageName calls are arguments of one call, and their order of evaluation is not
        // fixed. Each needs its own string, or a later result could overwrite an earlier one
        // before loadTextures reads it.
        std::string backGround, selected, cross, backGroundDisabled, crossDisabled;
        box->loadTextures(imageName(options, "backGroundBox", merged, backGround),
                          imageName(options, "backGroundBoxSelected", merged, selected),
                          imageName(options, "frontCross", merged, cross),
                          imageName(options, "backGroundBoxDisabled", merged, backGroundDisabled),
                          imageName(options, "frontCrossDisabled", merged, crossDisabled),
                          merged ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Loads the bar's texture, then sets its direction and percentage. An absent "percent" sets 0 and
// does not keep the bar's earlier value.
void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(widget)) {
        const bool merged = DH::getBooleanValue_json(options, "useMergedTexture", false);
        std::string storage;
        bar->loadTexture(imageName(options, "texture", merged, storage),
                         merged ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL);
        const int direction = DH::getIntValue_json(options, "direction", 0);
        // Only the two known values are cast to the enum. Another number in the file leaves the
        // bar's direction as it was.
        if (direction == ui::LoadingBarTypeLeft || direction == ui::LoadingBarTypeRight) {
            bar->setDirection(static_cast<ui::LoadingBarType>(direction));
        }
        bar->setPercent(DH::getIntValue_json(options, "percent", 0));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Sets the nine-slice mode first, then the bar, the ball's three images, the percentage and last
// the progress texture. "length" matters only for a nine-slice bar that names a "barFileName".
void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* slider = dynamic_cast<ui::Slider*>(widget)) {
        const bool scale9 = DH::getBooleanValue_json(options, "barTextureScale9Enable", false);
        slider->setScale9Enabled(scale9);
        const float length = DH::getFloatValue_json(options, "length", 0.0f);
        const bool merged = DH::getBooleanValue_json(options, "useMergedTexture", false);
        const ui::TextureResType kind = merged ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL;
        // The bar texture is touched only when the key exists. An existing but empty name still
        // gets here and is passed on as null.
        if (DH::checkObjectExist_json(options, "barFileName")) {
            std::string storage;
            slider->loadBarTexture(imageName(options, "barFileName", merged, storage), kind);
            if (scale9) {
                // The file gives only a length, so the height is taken from the slider's content
                // size, read after the bar texture is loaded. With a length of 200 and a content
                // height of 14 the slider becomes 200 by 14.
                slider->setSize(CCSize(length, slider->getContentSize().height));
            }
        }
        std::string normal, pressed, disabled;
        slider->loadSlidBallTextures(imageName(options, "ballNormal", merged, normal),
                                     imageName(options, "ballPressed", merged, pressed),
                                     imageName(options, "ballDisabled", merged, disabled), kind);
        slider->setPercent(DH::getIntValue_json(options, "percent", 0));
        std::string progress;
        // Unlike the bar, the progress texture is loaded without checking for its key, so a record
        // that lacks it passes null.
        slider->loadProgressBarTexture(imageName(options, "progressBarFileName", merged, progress), kind);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The field's own options are read by TextFieldReader::setTextFieldProps; this setter adds only
// the placement before it and the colour after it.
void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* field = dynamic_cast<ui::TextField*>(widget)) {
        TextFieldReader::setTextFieldProps(field, options);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Serves plain panels and, called from the scroll view setter, scroll views too, since the cast to
// Layout accepts both. What is added here therefore applies to both unless it is guarded like the
// clipping below.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<ui::Layout*>(widget);
    if (panel != nullptr) {
        // A scroll view's own clipping is not the file's to change here.
        if (dynamic_cast<ui::ScrollView*>(widget) == nullptr) {
            panel->setClippingEnabled(DH::getBooleanValue_json(options, "clipAble", false));
        }
        LayoutReader::setBackGroundProps(panel, options);
        const bool merged = DH::getBooleanValue_json(options, "useMergedTexture", false);
        std::string storage;
        const char* image = imageName(options, "backGroundImage", merged, storage);
        panel->setBackGroundImage(image, merged ? ui::UI_TEX_TYPE_PLIST : ui::UI_TEX_TYPE_LOCAL);
        // The nine-slice mode is asked of the panel and not read from the options, so this check
        // has to stay after setBackGroundProps and the other steps that may change the mode.
        // Insets in the file are ignored when the mode is off.
        if (panel->isBackGroundImageScale9Enabled()) {
            panel->setBackGroundImageCapInsets(LayoutReader::capInsetsOf(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Runs the complete layout setter first, so placement, background and colour are done before the
// scrolling properties. The colour step then runs a second time at the end, with the same options.
void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForLayoutFromJsonDictionary(widget, options);
    auto* scrollView = dynamic_cast<ui::ScrollView*>(widget);
    if (scrollView != nullptr) {
        // A missing "innerWidth" or "innerHeight" is passed as 0. The call comes after the layout
        // setter, so the placement properties have already been applied to the view.
        scrollView->setInnerContainerSize(CCSize(DH::getFloatValue_json(options, "innerWidth", 0.0f),
                                                 DH::getFloatValue_json(options, "innerHeight", 0.0f)));
        const int direction = ScrollViewReader::directionOf(options);
        // A negative result from directionOf means there is no direction to apply, and the view
        // keeps its own. Testing before the cast keeps negative numbers out of the enum.
        if (direction >= 0) {
            scrollView->setDirection(static_cast<ui::SCROLLVIEW_DIR>(direction));
        }
        scrollView->setBounceEnabled(DH::getBooleanValue_json(options, "bounceEnable", false));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace engine::extension
