/*
 * Tracks one order step's products. addProduct stores '#'-prefixed names in both the pending and
 * the original lists. matchProduct removes one matching pending name and, when delivering, fires
 * the level's orderDelivered trigger and records the name as delivered. deliverAll moves every
 * pending name without a trigger. originalProductNames only grows.
 */
#include "game/shop/Step.h"

#include "engine/lua/LuaVar.h"
#include "game/level/Level.h"
#include "game/shop/ProductCatalogue.h"

Step::Step() { setLuaClass(kClassName); }

Step::~Step() = default;

void Step::addProduct(const QV::utf8string& name) {
    // "tea" becomes "#tea"; "#tea" and "" are stored as given.
    const QV::utf8string stored = name.empty() || name.str().front() == '#' ? name : QV::utf8string("#") + name;
    productNames.push_back(stored);
    originalProductNames.push_back(stored);
}

QV::utf8string Step::deliverProduct(const QV::utf8string& item, bool deliver) {
    QV::utf8string name;
    matchProduct(item, deliver, name);
    return name;
}

bool Step::matchProduct(const QV::utf8string& item, bool deliver, QV::utf8string& name) {
    const QV::utf8string stripped = ProductCatalogue::stripBrackets(item);
    int32_t found = -1;
    for (int32_t i = 0; i < productNames.size(); ++i) {
        // The item itself is not prefixed, so "tea" never matches a stored "#tea".
        if (productNames[i] == item || productNames[i] == stripped) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    name = productNames[found];
    if (deliver) {
        // The trigger's scripts may reach this step; the match is settled by then.
        if (Level* level = Level::getCurrent()) {
            const QV::LuaVar table = level->getLuaTable();
            if (table.isTable()) table.getField("fireTrigger").call(table, "orderDelivered", item, name);
        }
        // Recorded even if the trigger has already taken the name off the pending list.
        deliveredProductNames.push_back(name);
    }
    // The trigger may have changed the list: take out the first entry still holding the name.
    for (int32_t i = 0; i < productNames.size(); ++i) {
        if (productNames[i] == name) {
            productNames.erase(productNames.begin() + i);
            break;
        }
    }
    // True once a match was found, whether or not the second search still found the name to erase.
    return true;
}

bool Step::removeProduct(const QV::utf8string& item, bool deliver) {
    QV::utf8string name;
    return matchProduct(item, deliver, name);
}

int32_t Step::countProduct(const QV::utf8string& name) const {
    const std::string wanted = ProductCatalogue::stripBrackets(name).str();
    int32_t count = 0;
    for (const QV::utf8string& entry : productNames) {
        // A substring test: "#tea" counts both "#tea" and "#teapot", and a name that strips to
        // empty text counts every non-empty entry.
        if (!entry.empty() && entry.str().find(wanted) != std::string::npos) ++count;
    }
    return count;
}

void Step::deliverAll() {
    for (const QV::utf8string& name : productNames) deliveredProductNames.push_back(name);
    productNames.clear();
}
