/*
 * Registers the page view reader with the object factory and hands out one shared instance,
 * created on the first request and reused after that.
 */
#include "Studio/Reader/WidgetReader/PageViewReader.h"

namespace engine::extension {

namespace {
PageViewReader* s_sharedPageViewReader = nullptr;
} // namespace

ObjectFactory::TInfo PageViewReader::Type("PageViewReader", &PageViewReader::createInstance);

CCObject* PageViewReader::createInstance() {
    if (s_sharedPageViewReader == nullptr) {
        s_sharedPageViewReader = new PageViewReader();
    }
    return s_sharedPageViewReader;
}

} // namespace engine::extension
