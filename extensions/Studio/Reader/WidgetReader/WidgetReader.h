// WidgetReader: the reader of the keys every widget record of a current UI
// file shares (sizes and positions with their types and percentages, tag,
// action tag, name, transform, visibility, z order, layout parameter) and
// of the colour, anchor and flip keys each class reader applies last; the
// base of the class readers, with their helpers for resource references.
// One shared instance per reader class lives for the whole process; it is
// registered with the object factory as "WidgetReader".
//
// Values from a file that name no member of an enumeration (a size type of
// 7, a layout type of -1) are not applied: the widget keeps what it had, as
// it would for a missing key.
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReaderProtocol.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "cocoa/CCObject.h"

#include <string>

namespace engine::ui {
class Widget;
}

namespace engine::extension {

class WidgetReader : public CCObject, public WidgetReaderProtocol {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);

    static ObjectFactory::TInfo Type;

    // What a reader does with a kind-0 reference whose "path" is missing or
    // empty: hand the loader a null name, make no call, or hand it the
    // directory alone (the reader needs a path there).
    enum class EmptyPath { Null, Skip, Required };

    // Calls load(name, kind) as the resource reference options[key] asks:
    // kind 1 passes its "path" unchanged (no call for a frame the cache
    // lacks), kind 0 the UI file's directory
    // followed by it (the rule for an empty path applies), any other kind
    // loads nothing.
    template <typename Load>
    static void loadResource(const rapidjson::Value& options, const char* key, EmptyPath rule, Load load) {
        std::string name;
        const char* path = nullptr;
        const int kind = resourceName(options, key, rule, name, path);
        if (kind >= 0) {
            load(path, kind);
        }
    }

    // Whether the sprite-frame cache holds a frame of that name (a file may
    // name one its sheets lack; the widgets take only loaded frames). Logs
    // one line when it does not.
    static bool frameExists(const char* name);
    // The keys both file generations read alike (size to order).
    static void setPlacementProps(ui::Widget* widget, const rapidjson::Value& options);
    // A text member, or "" when it is missing, null or no text.
    static const char* textOf(const rapidjson::Value& options, const char* key);
    // A colour or opacity byte: the integer member's low 8 bits, def when
    // the member is absent.
    static unsigned char byteOf(const rapidjson::Value& options, const char* key, int def);

protected:
    WidgetReader() = default;

private:
    // The kind to load with (-1: no call) and the name, kept in storage.
    static int resourceName(const rapidjson::Value& options, const char* key, EmptyPath rule, std::string& storage,
                            const char*& name);
};

} // namespace engine::extension
