// Label's Lua face: the class "Label" with its properties and methods. No behaviour lives here;
// every binding forwards to the label. A self that is not a label makes a binding do nothing and
// return nil; an argument of the wrong kind is ignored. None raises a Lua error.
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Label.h"

namespace QV {
namespace {

const char* const kWrapStyleNames[] = {"auto", "word", "truncate"};

// A font object (one handed out to scripts and still alive; the "null" object or a stale
// address leaves the label without font), or a font resource name. Other values change nothing.
void luaSetFont(Label* self, const LuaVar& value) {
    if (value.isString()) {
        ResourceManager* manager = getApplicationResourceManager();
        self->setFont(manager ? manager->getFont(value.toString()) : boost::shared_ptr<Font>());
        return;
    }
    void* address = nullptr;
    if (!value.toCppObject(address)) return;
    self->setFont(address ? fontFromLua(value) : boost::shared_ptr<Font>());
}

LuaVar luaGetFont(Label* self) { return fontToLua(self->getLuaTable().getState(), self->getFont()); }

// A number (truncated) or a style name; a negative result changes nothing.
void luaSetWrapStyle(Label* self, const LuaVar& value) {
    int32_t style = -1;
    if (value.isNumber()) {
        style = luaNumberToInteger<int32_t>(value.toNumber());
    } else if (value.isString()) {
        style = value.toEnumIndex(kWrapStyleNames, 3);
    }
    if (style >= 0) self->setWrapStyle(style);
}

void luaSetLayerColor(Label* self, const LuaVar& colour, int32_t layer) {
    self->setLayerColor(colorFromLua(colour), layer);
}

LuaVar luaGetLayerColor(Label* self, int32_t layer) {
    LuaVar table(self->getLuaTable().getState());
    table.makeTable();
    writeColorToLua(self->getLayerColor(layer), table);
    return table;
}

float luaGetLayerAlpha(Label* self, int32_t layer) { return self->getLayerAlpha(layer); }
void luaSetLayerAlpha(Label* self, float alpha, int32_t layer) { self->setLayerAlpha(alpha, layer); }
void luaSetText(Label* self, const utf8string& value) { self->setText(value); }
utf8string luaGetText(Label* self) { return self->getText(); }
void luaSetMaxWidth(Label* self, float value) { self->setMaxWidth(value); }
float luaGetMaxWidth(Label* self) { return self->getMaxWidth(); }
int32_t luaGetWrapStyle(Label* self) { return self->getWrapStyle(); }
void luaSetTextSize(Label* self, float value) { self->setTextSize(value); }
void luaSetTextID(Label* self, const utf8string& id) { self->setTextID(id); }
int32_t luaGetLines(Label* self) { return self->getLineCount(); }

}  // namespace

void Label::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Label", "Sprite");
    if (!cls.isTable()) {
        log("Label: the engine scripts did not create the Lua class \"Label\"\n");
        return;
    }
    // What the native setup reads: the generic description copy must not also apply them
    // through the property setters ("font" with a "section", "textID" before "text").
    std::vector<std::string> keys = {"font",      "section",   "wrapStyle",   "padStyle", "align",  "alignH",
                                     "autoFitHeight", "lineHeight", "maxWidth", "maxHeight", "textSize",
                                     "charSpacing", "textID", "textId", "text"};
    LuaVar list = cls.newTable();
    for (const std::string& key : keys) list[key.c_str()] = LuaVar::fromBool(state, true);
    for (int n = 0; n <= 10; ++n) {
        list[("color" + std::to_string(n)).c_str()] = LuaVar::fromBool(state, true);
        list[("alpha" + std::to_string(n)).c_str()] = LuaVar::fromBool(state, true);
    }
    cls["__setupKeys"] = list;

    bindSetter(cls, "setText", "text", boundFunction(state, &luaSetText));
    bindSetter(cls, "setFont", "font", boundFunction(state, &luaSetFont));
    bindSetter(cls, "setMaxWidth", "maxWidth", boundFunction(state, &luaSetMaxWidth));
    bindSetter(cls, "setWrapStyle", "wrapStyle", boundFunction(state, &luaSetWrapStyle));
    bindSetter(cls, "setAutoFitHeight", "autoFitHeight", boundMethod(state, &Label::setAutoFitHeight));
    LuaVar setTextID = boundFunction(state, &luaSetTextID);
    bindSetter(cls, "setTextID", "textID", setTextID);
    cls.getSettersTable()["textId"] = setTextID;
    bindSetter(cls, "textSize", "textSize", boundFunction(state, &luaSetTextSize));

    bindGetter(cls, "isAutoFitHeight", "autoFitHeight", boundMethod(state, &Label::isAutoFitHeight));
    cls.getGettersTable()["text"] = boundFunction(state, &luaGetText);
    cls.getGettersTable()["font"] = boundFunction(state, &luaGetFont);
    cls.getGettersTable()["maxWidth"] = boundFunction(state, &luaGetMaxWidth);
    cls.getGettersTable()["wrapStyle"] = boundFunction(state, &luaGetWrapStyle);
    cls.getGettersTable()["lines"] = boundFunction(state, &luaGetLines);

    cls["setLayerColor"] = boundFunction(state, &luaSetLayerColor);
    cls["getLayerColor"] = boundFunction(state, &luaGetLayerColor);
    cls["setLayerAlpha"] = boundFunction(state, &luaSetLayerAlpha);
    cls["getLayerAlpha"] = boundFunction(state, &luaGetLayerAlpha);
}

}  // namespace QV
