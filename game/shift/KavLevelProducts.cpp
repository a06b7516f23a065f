// The shop shift's product catalogue and its custom design slots: the level gathers what the
// catalogue is built from (its icon section, the player's designs, its game layer and its
// "productSettings") and answers for the catalogue's lookups; the slots "custom" + n and
// "template" + n show the player's designs.
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/SewingTemplate.h"

namespace {

// The player's designs; none without a profile.
QV::QVVector<QV::utf8string> currentDesigns() {
    // Returns a copy of the profile's list, so later pushes to the profile's designs do not show
    // up in a list taken earlier.
    KavPlayer* player = Level::currentProfile();
    return player ? player->designedcloths : QV::QVVector<QV::utf8string>();
}

int32_t designCount() {
    KavPlayer* player = Level::currentProfile();
    return player ? static_cast<int32_t>(player->designedcloths.size()) : 0;
}

// The Lua global of that name; nil without an open state.
QV::LuaVar global(const char* name) {
    // Any missing link, whether no state or a closed one, gives a nil LuaVar, and callers read
    // that as absent or false.
    QV::LuaState* state = QV::getApplicationLuaState();
    return state && state->isOpen() ? state->getGlobals().getField(name) : QV::LuaVar();
}

}  // namespace

void KavLevel::buildProductCatalogue() {
    // Held so the level outlives the build even if a script it runs drops the level's last other
    // reference.
    QV::SmartPtr<Level> self(this);  // the objects' listings run scripts
    // Without a level table the catalogue gets nil settings instead of failing.
    const QV::LuaVar settings = table.isTable() ? table.getField("productSettings") : QV::LuaVar();
    // Only a boolean true turns the listing on; a number or string, even a truthy one, leaves it
    // off.
    const QV::LuaVar print = global("PRINT_POSSIBLE_PRODUCTS");
    catalogue.build(*this, collectProductCandidates(), currentDesigns(), countCustomDesignSlots(), settings,
                    print.isBoolean() && print.toBool());
}

QV::QVVector<QV::utf8string> KavLevel::collectProductCandidates() const {
    return ProductCatalogue::collectCandidates(iconSection(), currentDesigns());
}

QV::utf8string KavLevel::iconSection() const {
    // A missing field gives an empty section, and the empty section is passed on unchanged with no
    // suffix.
    const QV::utf8string section =
        table.isTable() ? table.getField("resourceSection").toDisplayString() : QV::utf8string();
    // For example "bakery" becomes "bakery_icons".
    return section.empty() ? section : section + "_icons";
}

QV::utf8string KavLevel::stripBrackets(const QV::utf8string& name) { return ProductCatalogue::stripBrackets(name); }

bool KavLevel::isValidProduct(const QV::utf8string& name, bool trayOnly) const {
    return catalogue.isValidProduct(name, trayOnly);
}

bool KavLevel::isValidProductStart(const QV::utf8string& name) const { return catalogue.isValidProductStart(name); }

bool KavLevel::isValidProductOrStart(const QV::utf8string& name, bool forTray) const {
    return catalogue.isValidProductOrStart(name, forTray);
}

bool KavLevel::isCompoundProductStart(const QV::utf8string& name) const {
    return catalogue.isCompoundProductStart(name);
}

bool KavLevel::hasProductWithPart(const QV::utf8string& prefix, const QV::utf8string& part) const {
    return catalogue.hasProductWithPart(prefix, part);
}

QV::utf8string KavLevel::getProductIconId(const QV::utf8string& name) const { return catalogue.getProductIconId(name); }

boost::shared_ptr<QV::Image> KavLevel::productIconWithDesign(const QV::utf8string& name) {
    return catalogue.productIconWithDesign(*this, name, iconSection());
}

void KavLevel::addPossibleProduct(const QV::utf8string& name) { catalogue.add(name); }

int32_t KavLevel::countCustomDesignSlots() const {
    // The static helper takes a non-const level, so the const is cast away here.
    return ProductCatalogue::countCustomDesignSlots(const_cast<KavLevel*>(this));
}

void KavLevel::updateCustomDesignSlots(bool fillMissing) {
    QV::SmartPtr<Level> self(this);  // showing, hiding and rebuilding run scripts
    // Buttons are numbered from 1; the first missing "custom" + n ends the pass, so a gap hides
    // nothing after it.
    for (int32_t i = 1; i <= ProductCatalogue::kMaxCustomSlots; ++i) {
        QV::SmartPtr<IngredientButton> button(
            findChildOfType<IngredientButton>(this, "custom" + std::to_string(i), true));
        if (!button) break;
        // With fillMissing, a slot past the last design gets the fallback appended. With one
        // design and three buttons, buttons 2 and 3 each add one, and the catalogue is rebuilt
        // after each.
        if (fillMissing && designCount() < i) {
            if (KavPlayer* player = currentProfile()) {
                // A missing "FallBackDesign" gives an empty design, as its text is empty.
                player->designedcloths.push_back(global("FallBackDesign").toDisplayString());
                buildProductCatalogue();
            }
        }
        // Read again on each pass because the fill step above may have just grown the list.
        const QV::QVVector<QV::utf8string> designs = currentDesigns();
        if (static_cast<int32_t>(designs.size()) >= i) {
            // Slot n shows design n - 1, since the slots count from 1 and the list from 0.
            const QV::utf8string& design = designs[i - 1];
            button->setVisible(true);
            setIngredientName(button.get(), design);
            button->setBaseAnimation("button" + design);
        } else {
            button->setVisible(false);
        }
    }
    // Templates are never filled; they only show the designs that exist after the button pass.
    for (int32_t i = 1; i <= ProductCatalogue::kMaxCustomSlots; ++i) {
        QV::SmartPtr<SewingTemplate> sewing(
            findChildOfType<SewingTemplate>(this, "template" + std::to_string(i), true));
        if (!sewing) break;
        const QV::QVVector<QV::utf8string> designs = currentDesigns();
        if (static_cast<int32_t>(designs.size()) >= i) {
            sewing->setVisible(true);
            sewing->setProduct(designs[i - 1]);
            sewing->setCustomIndex(i - 1);
        } else {
            sewing->setVisible(false);
        }
    }
}

void KavLevel::cutUpDress(int32_t index) {
    KavPlayer* player = currentProfile();
    // An out-of-range index or a missing profile changes nothing.
    if (!player || index < 0 || index >= static_cast<int32_t>(player->designedcloths.size())) return;
    const QV::utf8string design = player->designedcloths[index];
    // A design already containing "_cut" is left alone, so a dress is cut at most once.
    if (design.str().find("_cut") != std::string::npos) return;
    player->setDesignedCloth(index, design + "_cut");
    // Held because the rebuild and the slot refresh both run scripts.
    QV::SmartPtr<Level> self(this);
    buildProductCatalogue();
    updateCustomDesignSlots(false);
}

QV::QVVector<QV::utf8string> KavLevel::customProducts() const {
    QV::QVVector<QV::utf8string> designs = currentDesigns();
    const int32_t shown = countCustomDesignSlots();
    while (static_cast<int32_t>(designs.size()) > shown) designs.pop_back();
    return designs;
}

bool KavLevel::applyCoinUnlocks(const QV::utf8string& productName, int32_t moodIndex) {
    return ProductCatalogue::applyCoinUnlocks(productName, moodIndex);
}
