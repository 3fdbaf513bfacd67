// Bodies of the tile-map layer's hand-written rows: the flip flags of one
// cell and a copy of every cell (GIDs with their flags) as a Uint32Array.
// Cells outside the layer or read after releaseMap are script errors: the
// engine's own checks raise them for one cell, the copy checks before it
// reads, and it never reads past the cells the layer holds, whatever size a
// script has given the layer since.
#include "jsb_cc.h"

#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <cstdint>
#include <cstring>

using engine::CCTMXLayer;

bool js_engine_CCTMXLayer_tileFlagsAt(JSContext* cx, JS::CallArgs& args, CCTMXLayer* self) {
    // A value that is no point asks for the first cell, as it always has.
    engine::CCPoint position(0, 0);
    if (!jsb::toPoint(cx, args[0], &position)) {
        position = engine::CCPoint(0, 0);
    }
    engine::ccTMXTileFlags_ flags{};
    self->tileGIDAt(position, &flags);
    return jsb::fromUint32(cx, static_cast<uint32_t>(flags), args.rval());
}

bool js_engine_CCTMXLayer_getTiles(JSContext* cx, JS::CallArgs& args, CCTMXLayer* self) {
    const unsigned int* tiles = self->getTiles();
    if (tiles == nullptr) {
        JS_ReportErrorUTF8(cx, "TMXLayer: the tiles map has been released");
        return false;
    }
    const engine::CCSize& size = self->getLayerSize();
    // Multiplied as floats and truncated. A negative or undefined product is a
    // layer of no cells; more cells than the array holds would read past it.
    const double cells = static_cast<double>(size.width * size.height);
    const size_t count = cells >= 1 ? (cells < 4294967296.0 ? static_cast<size_t>(cells) : SIZE_MAX) : 0;
    if (count > self->getTileCount()) {
        JS_ReportErrorUTF8(cx, "TMXLayer: the layer size exceeds its tiles");
        return false;
    }
    JS::RootedObject array(cx, JS_NewUint32Array(cx, count));
    if (!array) {
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "Can't allocate enough memory.");
        return false;
    }
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        uint32_t* data = JS_GetUint32ArrayData(array, &shared, nogc);
        std::memcpy(data, tiles, count * sizeof(uint32_t));
    }
    args.rval().setObject(*array);
    return true;
}
