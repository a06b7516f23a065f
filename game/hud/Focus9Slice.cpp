/*
 * Sets the spotlight's Lua class name and starts it hidden.
 */
#include "game/hud/Focus9Slice.h"

Focus9Slice::Focus9Slice() {
    setLuaClass(kClassName);
    setVisible(false);
}

Focus9Slice::~Focus9Slice() = default;
