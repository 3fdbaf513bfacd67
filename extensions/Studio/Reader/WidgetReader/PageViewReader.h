// PageViewReader: a page view record is read exactly as a layout record.
// Registered with the object factory as "PageViewReader".
#pragma once

#include "Studio/Reader/WidgetReader/LayoutReader.h"

namespace engine::extension {

class PageViewReader : public LayoutReader {
public:
    static CCObject* createInstance();

    static ObjectFactory::TInfo Type;

protected:
    PageViewReader() = default;
};

} // namespace engine::extension
