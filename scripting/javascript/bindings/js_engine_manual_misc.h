// Hand-written bindings of the file utilities, the caches and the menus:
// the search-path lists and whole-file reads of cc.FileUtils, the purges and
// constructors the generated pattern cannot make safe, the menu and menu-item
// creators with their script callbacks, setCallback and the row and column
// alignment of menus. register_engine_js_misc adds their rows after the
// generated registration (called from register_engine_js_extensions).
#pragma once

#include <js/TypeDecls.h>

// Adds the rows of this file to the generated prototypes and constructors;
// rows of a class that is not registered are left out.
void register_engine_js_misc(JSContext* cx, JS::HandleObject global, JS::HandleObject ns);

// cc.FileUtils
bool js_engine_CCFileUtils_purgeFileUtils(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCFileUtils_setSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCFileUtils_setSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCFileUtils_getSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCFileUtils_getSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCFileUtils_getStringFromFile(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCFileUtils_getByteArrayFromFile(JSContext* cx, unsigned argc, JS::Value* vp);

// The caches
bool js_engine_CCAnimationCache_addAnimationsWithDictionary(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCTextureCache_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCTextureCache_ctor(JSContext* cx, unsigned argc, JS::Value* vp);

// Menus and menu items
bool js_engine_CCMenu_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItem_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItemSprite_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItemImage_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItemLabel_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItemFont_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItemAtlasFont_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItemToggle_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenuItem_setCallback(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenu_alignItemsInRows(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCMenu_alignItemsInColumns(JSContext* cx, unsigned argc, JS::Value* vp);
