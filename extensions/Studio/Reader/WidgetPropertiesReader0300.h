// WidgetPropertiesReader0300: the reader of UI files of version 250 and
// later. It makes widgets through the object factory and applies their
// options through the widget readers registered as the class name followed
// by "Reader"; a class without a reader of its own (a widget class of the
// game's) is read by the reader of the nearest known class and handed its
// "customProperty" text, parsed, for the callbacks registered with the UI
// reader. A page view takes its children as pages, a list view as items.
#pragma once

#include "Studio/Reader/WidgetPropertiesReader.h"

namespace engine::extension {

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    ui::Widget* createWidget(const rapidjson::Value& data, const char* fullPath, const char* fileName) override;
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& data) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    // Runs the callback registered with the UI reader for classType, if any.
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;

    // The reader name of a widget of a class without a reader of its own:
    // that of the first known class it is, in the order of the reader rows
    // (Studio/Reader/ReaderTypes.h).
    static const char* readerNameForCustomWidget(ui::Widget* widget);
};

} // namespace engine::extension
