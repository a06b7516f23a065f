/*
 * Implements the shared dialog base: it is built at design size, dims the screen on show when
 * asked, reads its flags from a description, and leaves its scene at once in hideAnimated.
 */
#include "game/dialogs/KavDialog.h"

#include "engine/core/Color.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/SceneManager.h"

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
    // A description that is not a table leaves every flag at its default.
    if (!desc.isTable()) return;
    desc.tryGetBool("playShowHideSound", playShowHideSound);
    desc.tryGetBool("doDarkenBackground", doDarkenBackground);
    desc.tryGetBool("doHideAnimation", doHideAnimation);
    desc.tryGetBool("closeOnClickOutside", closeOnClickOutside);
}

void KavDialog::hideAnimated() { removeFromScene(); }
