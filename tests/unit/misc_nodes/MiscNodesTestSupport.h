// Shared helpers of the special-node tests: the grid tests' render fixture
// (the director on the shared view, a window of one point a pixel) with a
// temporary writable directory, the image bytes of a render texture, and
// RGBA reads of saved files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/linux/FileUtilsLinux.h"
#include "unit/effects/GridTestSupport.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

namespace engine::test {

class SpecialNodeRenderTest : public GridRenderTest {
protected:
    void SetUp() override {
        GridRenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        char tmpl[] = "/tmp/velmo-special-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        writable = root + "/writable/";
        FileUtilsLinux::setWritableDirectory(writable);
        CCFileUtils::purgeFileUtils();
    }
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
        GridRenderTest::TearDown();
    }
    std::string root, writable;
};

// The pixels of an image as RGBA, rows as the image holds them.
inline std::vector<Pixel> imagePixels(CCImage* image) {
    std::vector<Pixel> out;
    const unsigned char* d = image->getData();
    const size_t n = static_cast<size_t>(image->getWidth()) * image->getHeight();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(Pixel{d[i * 4], d[i * 4 + 1], d[i * 4 + 2], d[i * 4 + 3]});
    }
    return out;
}

} // namespace engine::test
