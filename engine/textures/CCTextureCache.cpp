// File names to shared textures; purge and dump.
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"

namespace engine {

namespace {

// Keeps one texture object per name in a dictionary, so repeated requests for a file share a
// single GL texture. A general load resolves the name to a full path, looks that up, and on a miss
// either hands over to a compressed-format loader or decodes an image and builds a texture from
// it. The dictionary's reference keeps a cached texture alive, and the purge methods work by
// giving that reference up. A single shared instance is made on first use and lasts until it is
// purged.
CCTextureCache* g_sharedTextureCache = nullptr;

std::string fullPathOf(const char* name) { return CCFileUtils::sharedFileUtils()->fullPathForFilename(name); }

// Matches anywhere in the text, not just at the end, so a doubled extension such as ".pvr.ccz"
// still counts as ".pvr".
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (g_sharedTextureCache == nullptr) {
        g_sharedTextureCache = new CCTextureCache();
    }
    return g_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    CCTextureCache* cache = g_sharedTextureCache;
    // Cleared before the release, so anything running during destruction already sees no shared
    // cache. A later sharedTextureCache() call builds a fresh, empty one.
    g_sharedTextureCache = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCTextureCache::CCTextureCache() : m_pTextures(new CCDictionary()) {
    // Holds during sharedTextureCache() because the global is assigned only after the constructor
    // has returned.
    CCAssert(g_sharedTextureCache == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCTextureCache::hasSharedTextureCache() { return g_sharedTextureCache != nullptr; }

CCTextureCache::~CCTextureCache() { CC_SAFE_RELEASE(m_pTextures); }

CCTexture2D* CCTextureCache::addImage(const char* path) {
    CCAssert(path != nullptr, "TextureCache: fileimage MUST not be NULL");
    std::string key = fullPathOf(path);
    if (key.empty()) {
        return nullptr;
    }
    if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) {
        return cached;
    }

    // The lower-case copy serves only to recognise the extension; the key keeps its case for the
    // lookup and for opening the file. The lambda takes unsigned char because tolower is undefined
    // for negative char values, which bytes of non-ASCII paths can be.
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (contains(lower, ".pvr")) {
        // Passes the resolved key rather than path: the compressed loader caches under exactly
        // what it is given, so the entry lands where the lookup above will find it next time.
        return addPVRImage(key.c_str());
    }
    if (contains(lower, ".pkm")) {
        return addETCImage(key.c_str());
    }

    // Stays unknown when no extension below matches; the load is still attempted.
    CCImage::EImageFormat format = CCImage::kFmtUnKnown;
    if (contains(lower, ".png")) {
        format = CCImage::kFmtPng;
    } else if (contains(lower, ".jpg") || contains(lower, ".jpeg")) {
        format = CCImage::kFmtJpg;
    } else if (contains(lower, ".tif") || contains(lower, ".tiff")) {
        format = CCImage::kFmtTiff;
    } else if (contains(lower, ".webp")) {
        format = CCImage::kFmtWebp;
    }

    auto* image = new CCImage();
    if (!image->initWithImageFile(key.c_str(), format)) {
        image->release();
        return nullptr;
    }
    auto* texture = new CCTexture2D();
    CCTexture2D* result = nullptr;
    if (texture->initWithImage(image)) {
        m_pTextures->setObject(texture, key);
        // The dictionary retained the texture, so dropping the creation reference leaves the cache
        // as sole owner with a count of 1. The caller gets a borrowed pointer and must retain it
        // to outlive a purge.
        texture->release();
        result = texture;
    } else {
        // An uninitialised texture (GL name 0) would draw nothing and look
        // like success to the caller; every other failure here is null.
        CCLog("engine: Couldn't create texture for file:%s in CCTextureCache", path);
        texture->release();
    }
    image->release();
    return result;
}

// A compressed-format texture for path, cached under the path as given; kind
// names the format in the failure's log line.
CCTexture2D* CCTextureCache::addCompressedImage(const char* path, bool (CCTexture2D::*init)(const char*),
                                                const char* kind) {
    CCAssert(path != nullptr, "TextureCache: fileimage MUST not be nil");
    if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(path))) {
        return cached;
    }
    const std::string fullPath = fullPathOf(path);
    // The init member pointer selects the format's loader. It reads from the resolved path, while
    // the lookup and the store use the path as given.
    auto* texture = createInitialised<CCTexture2D>([&](CCTexture2D* made) { return (made->*init)(fullPath.c_str()); });
    if (!texture) {
        CCLog("engine: Couldn't add %s:%s in CCTextureCache", kind, path);
        return nullptr;
    }
    m_pTextures->setObject(texture, path);
    return texture;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path) {
    return addCompressedImage(path, &CCTexture2D::initWithPVRFile, "PVRImage");
}

CCTexture2D* CCTextureCache::addETCImage(const char* path) {
    return addCompressedImage(path, &CCTexture2D::initWithETCFile, "ETCImage");
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    CCAssert(image != nullptr, "TextureCache: image MUST not be nil");
    std::string fullKey;
    if (key) {
        fullKey = fullPathOf(key);
        // A hit returns the existing texture and ignores image, even if its pixels differ.
        if (auto* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullKey))) {
            return cached;
        }
    }
    auto* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    if (key && !fullKey.empty()) {
        m_pTextures->setObject(texture, fullKey);
        // The creation reference goes when the autorelease pool drains. Until then the count is 2,
        // so removeUnusedTextures() does not take the new texture for an unused one.
        texture->autorelease();
    } else {
        CCLog("engine: Couldn't add UIImage in CCTextureCache");
    }
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    CCAssert(key != nullptr, "");
    return static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPathOf(key)));
}

bool CCTextureCache::reloadTexture(const char* path) {
    if (path == nullptr) {
        return false;
    }
    std::string full = fullPathOf(path);
    if (full.empty()) {
        return false;
    }
    auto* texture = static_cast<CCTexture2D*>(m_pTextures->objectForKey(full));
    if (texture == nullptr) {
        // Nothing is cached to refresh, so this becomes an ordinary first load.
        return addImage(full.c_str()) != nullptr;
    }
    auto* image = new CCImage();
    // Initialises the same texture object again, so pointers held elsewhere stay valid. When the
    // file cannot be decoded, the && stops before the texture is touched.
    bool ok = image->initWithImageFile(full.c_str(), CCImage::kFmtPng) && texture->initWithImage(image);
    image->release();
    return ok;
}

// Drops only the cache's references: textures retained elsewhere live on, but a later request for
// the same file loads a separate object.
void CCTextureCache::removeAllTextures() { m_pTextures->removeAllObjects(); }

void CCTextureCache::removeUnusedTextures() {
    if (m_pTextures->count() == 0) {
        return;
    }
    // Keys are copied out first so that the dictionary is not changed while it is being walked,
    // and so that each string outlives the element it came from.
    std::vector<std::string> unused;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        CCLog("engine: CCTextureCache: texture: %s", element->getStrKey());
        // A count of 1 is the dictionary's own reference, meaning nobody else holds the texture.
        // One with a pending autorelease counts higher and stays until a later call.
        if (element->getObject()->retainCount() == 1) {
            unused.emplace_back(element->getStrKey());
        }
    }
    for (const std::string& key : unused) {
        CCLog("engine: CCTextureCache: removing unused texture: %s", key.c_str());
        m_pTextures->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    // Searches by pointer, and gathers several keys because the same texture may be stored under
    // more than one.
    std::vector<std::string> keys;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        if (element->getObject() == texture) {
            keys.emplace_back(element->getStrKey());
        }
    }
    for (const std::string& key : keys) {
        m_pTextures->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTextureForKey(const char* key) {
    if (key == nullptr) {
        return;
    }
    m_pTextures->removeObjectForKey(fullPathOf(key));
}

CCDictionary* CCTextureCache::snapshotTextures() {
    auto* snapshot = new CCDictionary();
    CCDictElement* element = nullptr;
    // The snapshot retains each texture too, so while it lives their counts are at least 2 and
    // removeUnusedTextures() removes none of them.
    CCDICT_FOREACH(m_pTextures, element) { snapshot->setObject(element->getObject(), element->getStrKey()); }
    snapshot->autorelease();
    return snapshot;
}

void CCTextureCache::dumpCachedTextureInfo() {
    unsigned int count = 0;
    uint64_t totalBytes = 0;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        auto* texture = static_cast<CCTexture2D*>(element->getObject());
        unsigned int bpp = texture->bitsPerPixelForFormat();
        // Multiplies in 64 bits because the bit count can pass 32 bits before the division: 16384
        // x 16384 at 32 bpp is 8,589,934,592 bits, yet 1,073,741,824 bytes, which fits again.
        auto bytes =
            static_cast<uint32_t>(static_cast<uint64_t>(texture->getPixelsWide()) * texture->getPixelsHigh() * bpp / 8);
        totalBytes += bytes;
        count++;
        CCLog("engine: \"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB", element->getStrKey(),
              static_cast<unsigned long>(texture->retainCount()), static_cast<unsigned long>(texture->getName()),
              static_cast<unsigned long>(texture->getPixelsWide()),
              static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
              static_cast<unsigned long>(bytes / 1024));
    }
    // Totals come from the exact byte sum, so they can exceed the sum of the lines above, where
    // each size is rounded down to whole KB.
    CCLog("engine: CCTextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)", static_cast<long>(count),
          static_cast<unsigned long>(totalBytes / 1024), static_cast<double>(totalBytes) / (1024.0 * 1024.0));
}

} // namespace engine
