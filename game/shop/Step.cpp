#include "game/shop/Step.h"

Step::Step() { setLuaClass(kClassName); }

Step::~Step() = default;

void Step::addProduct(const QV::utf8string& name) {
    const QV::utf8string stored = name.empty() || name.str().front() == '#' ? name : QV::utf8string("#") + name;
    productNames.push_back(stored);
    originalProductNames.push_back(stored);
}
