// Guards of the tile effects' rows: a shuffle reads count entries of the
// array it is given, so a count past the array's length is refused
// ("Error processing arguments") before the native reads past the copy.
#include "jsb_cc.h"

#include "actions/CCActionTiledGrid.h"

namespace {

bool countWithin(JSContext* cx, const jsb::UintArray& array, uint32_t count) {
    if (count <= array.size()) {
        return true;
    }
    return jsb::fail(cx, __FILE__, __LINE__, "jsb_check_count_within", jsb::kErrorProcessing);
}

} // namespace

bool jsb_check_count_within(JSContext* cx, engine::CCShuffleTiles*, const jsb::UintArray& array, uint32_t count) {
    return countWithin(cx, array, count);
}

bool jsb_check_count_within(JSContext* cx, engine::CCTurnOffTiles*, const jsb::UintArray& array, uint32_t count) {
    return countWithin(cx, array, count);
}
