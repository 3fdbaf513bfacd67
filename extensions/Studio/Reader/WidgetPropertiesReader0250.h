// WidgetPropertiesReader0250: the reader of UI files older than version 250
// (and of files without a version). It knows the widget classes by the
// older names of the widget rows (Studio/GUI/WidgetTypes.h), makes the
// widgets itself and applies each record's options with a setter per class. Its images are plain names, file names
// relative to the UI file's directory or, when the record's "useMergedTexture" is true, sprite-frame names.
#pragma once

#include "Studio/Reader/WidgetPropertiesReader.h"

namespace engine::extension {

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    ui::Widget* createWidget(const rapidjson::Value& data, const char* fullPath, const char* fileName) override;
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& data) override;
    // Both do nothing in this generation.
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;

    virtual void setPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);

protected:
    // An image name as this generation writes it: a frame name unchanged
    // when useMergedTexture is true (null for a frame the cache lacks);
    // else the directory followed by the name, or null for a missing or
    // empty name.
    const char* imageName(const rapidjson::Value& options, const char* key, bool merged, std::string& storage) const;
};

} // namespace engine::extension
