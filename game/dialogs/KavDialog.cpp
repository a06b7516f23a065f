#include "game/dialogs/KavDialog.h"

#include "engine/core/Color.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/SceneManager.h"

namespace {

// A boolean description key into the flag; any other type leaves it.
void readFlag(const QV::LuaVar& desc, const char* key, bool& flag) {
    QV::LuaVar value = desc.getField(key);
    if (value.isBoolean()) flag = value.toBool();
}

}  // namespace

KavDialog::KavDialog() : QV::Dialog(QV::getApplicationSceneManager()) {
    setLuaClass("KavDialog");
    setSize(kDesignWidth, kDesignHeight);
}

KavDialog::~KavDialog() = default;

void KavDialog::onShown() {
    QV::Dialog::onShown();
    if (doDarkenBackground) setCoverColor(QV::Color(0.5f, 0.0f, 0.0f, 0.0f));
}

void KavDialog::setup(const QV::LuaVar& desc) {
    QV::Dialog::setup(desc);
    if (!desc.isTable()) return;
    readFlag(desc, "playShowHideSound", playShowHideSound);
    readFlag(desc, "doDarkenBackground", doDarkenBackground);
    readFlag(desc, "doHideAnimation", doHideAnimation);
    readFlag(desc, "closeOnClickOutside", closeOnClickOutside);
}

void KavDialog::hideAnimated() { removeFromScene(); }
