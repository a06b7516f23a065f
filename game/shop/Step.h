#pragma once
#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
}

// One step of an order: the product names still to deliver, those delivered, and every name
// ever added. A stored name begins with "#" (unless empty). What it has so far: adding names.
// Registered as "Step" (base "LuaObject"). Owned by its order through a shared pointer. Main
// thread only.
class Step : public QV::LuaObject, public QV::BaseObject {
public:
    static constexpr const char* kClassName = "Step";

    Step();
    ~Step() override;

    // Appends "#" + name (the name itself when empty or already starting with "#") to
    // productNames and originalProductNames.
    void addProduct(const QV::utf8string& name);
    // The names still to deliver.
    int32_t numProductsLeft() const { return productNames.size(); }

    // The Lua class "Step" (base "LuaObject"), in StepLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<QV::utf8string> productNames;
    QV::QVVector<QV::utf8string> deliveredProductNames;
    QV::QVVector<QV::utf8string> originalProductNames;
};
