#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
}

// One step of an order: the product names still to deliver, those delivered, and every name
// ever added. A stored name begins with "#" (unless empty). An item matches a stored name equal
// to it or to its bracket-stripped form; counting looks for the stripped name inside the stored
// ones. Registered as "Step" (base "LuaObject"). Owned by its order through a shared pointer.
// Main thread only.
class Step : public QV::LuaObject, public QV::BaseObject {
public:
    static constexpr const char* kClassName = "Step";

    Step();
    ~Step() override;

    // Appends "#" + name (the name itself when empty or already starting with "#") to
    // productNames and originalProductNames.
    void addProduct(const QV::utf8string& name);
    // The first remaining name equal to item or to item without its "[...]" parts leaves the
    // list and is returned; empty when none matches. With deliver the level's Lua
    // "fireTrigger"("orderDelivered", item, name) runs first (a failing call is logged and
    // changes nothing), then the name is recorded as delivered.
    QV::utf8string deliverProduct(const QV::utf8string& item, bool deliver);
    // The same, telling a match apart from none also when the stored name is empty.
    bool matchProduct(const QV::utf8string& item, bool deliver, QV::utf8string& name);
    // deliverProduct; whether a name matched.
    bool removeProduct(const QV::utf8string& item, bool deliver);
    // The remaining names that contain the bracket-stripped name.
    int32_t countProduct(const QV::utf8string& name) const;
    // Every remaining name counts as delivered, without a trigger.
    void deliverAll();
    // The names still to deliver.
    int32_t numProductsLeft() const { return productNames.size(); }

    // The Lua class "Step" (base "LuaObject"), in StepLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<QV::utf8string> productNames;
    QV::QVVector<QV::utf8string> deliveredProductNames;
    QV::QVVector<QV::utf8string> originalProductNames;
};
