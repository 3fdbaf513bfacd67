/*
 * Builds a widget tree from JSON by recursion. For each record the object factory makes a widget
 * from its class name, a widget reader fills it from "options", and only then are its "children"
 * built the same way and attached. A class without its own reader goes through a fallback reader
 * and then a custom step. A record that yields no widget returns null, and its parent carries on
 * with the next child.
 */
#include "Studio/Reader/WidgetPropertiesReader0300.h"

#include "Studio/GUI/ListView.h"
#include "Studio/GUI/PageView.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/GUIReader.h"
#include "Studio/Reader/ReaderTypes.h"
#include "Studio/Reader/WidgetReader/WidgetReaderProtocol.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine::extension {

using DH = DictionaryHelper;

ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& data, const char* fullPath,
                                                     const char* fileName) {
    return readTopLevel(data, fullPath, fileName);
}

const char* WidgetPropertiesReader0300::readerNameForCustomWidget(ui::Widget* widget) {
    // The first row that accepts the widget wins, so a row for a derived class has to stand before
    // the row of its base. Rows without a test function are passed over.
    for (const ReaderClass& reader : readerClasses()) {
        if (reader.readsCustom != nullptr && reader.readsCustom(widget)) {
            return reader.name().c_str();
        }
    }
    // No widget at all.
    return "WidgetReader";
}

ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& data) {
    // Stays in scope until the call returns, recursion over the children included, so a nested
    // record is checked with its parents still counted. It has to be constructed before the depth
    // test below.
    Nesting level(m_nesting);
    if (tooDeep(level)) {
        return nullptr;
    }
    const char* classNameText = DH::getStringValue_json(data, "classname", nullptr);
    if (classNameText == nullptr) {
        // A record that is no object at all was never a widget.
        if (data.IsObject()) {
            refuseClass(data, nullptr);
        }
        return nullptr;
    }
    const std::string className = classNameText;
    const rapidjson::Value& options = DH::getSubDictionary_json(data, "options");
    ObjectFactory* factory = ObjectFactory::getInstance();
    ui::Widget* widget = factory->createGUI(className);
    if (widget == nullptr) {
        refuseClass(data, classNameText);
        return nullptr;
    }

    // If widgetClassName gives "Button", the reader asked for is "ButtonReader", the very name
    // that reader registers; renaming either side sends the class to the fallback.
    const std::string readerName = ui::widgetClassName(className) + "Reader";
    if (WidgetReaderProtocol* reader = factory->createWidgetReaderProtocol(readerName)) {
        setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        // The known class's options go in before the custom ones, so a custom callback finds them
        // applied and can override them.
        setPropsForAllWidgetFromJsonDictionary(factory->createWidgetReaderProtocol(readerNameForCustomWidget(widget)),
                                               widget, options);
        // Missing, null or no text: an empty document.
        const char* custom = DH::getStringValue_json(options, "customProperty", "");
        // Lives only to the end of this block, so a callback must copy whatever it wants to keep
        // from it.
        rapidjson::Document customOptions;
        DH::parse(customOptions, custom, std::char_traits<char>::length(custom));
        setPropsForAllCustomWidgetFromJsonDictionary(className, widget, customOptions);
    }

    auto* pageView = dynamic_cast<ui::PageView*>(widget);
    auto* listView = dynamic_cast<ui::ListView*>(widget);
    const int children = DH::getArrayCount_json(data, "children", 0);
    for (int i = 0; i < children; ++i) {
        // A null child is dropped without a gap: if the second of three records fails, the first
        // and third are still attached, so positions in the parent can differ from i.
        ui::Widget* child = widgetFromJsonDictionary(DH::getDictionaryFromArray_json(data, "children", i));
        if (child == nullptr) {
            continue;
        }
        if (pageView != nullptr) {
            // Pages are layouts; anything else is left out.
            if (auto* page = dynamic_cast<ui::Layout*>(child)) {
                pageView->addPage(page);
            }
        } else if (listView != nullptr) {
            listView->pushBackCustomItem(child);
        } else {
            widget->addChild(child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        ui::Widget* widget,
                                                                        const rapidjson::Value& options) {
    // The factory can return no reader, for the fallback name too; the widget then stays as it was
    // created.
    if (reader != nullptr) {
        reader->setPropsFromJsonDictionary(widget, options);
    }
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              ui::Widget* widget,
                                                                              const rapidjson::Value& customOptions) {
    GUIReader::shareReader()->parseCustomWidget(classType, widget, customOptions);
}

} // namespace engine::extension
