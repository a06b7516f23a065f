#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {
class GameNode;
class Image;
class LuaVar;
}  // namespace QV

class Level;

// One product of the catalogue: its name and whether the hero's tray may assemble it.
struct ProductEntry {
    QV::utf8string name;
    bool validForTray = true;
};

// The products a shift can make: candidate names (the level's "product..." icons and the player's
// designs) kept when every component of them is covered by an ingredient some level object
// offers, plus the designs shown in the custom design slots. A name is taken apart at "#"
// (groups), "+" (components of a candidate) and "." (the rest of a component is ignored); a part
// in square brackets is an annotation the lookups retry without. Every lookup takes the first
// entry of a name. The delimiters are ASCII, so positions found in the bytes are those of the
// characters and no name is cut inside a character.
// Owned by the shop shift's level, which gathers the designs and the candidates; the tray, the
// orders and the customers ask it. Nothing is cached between builds. Main thread only.
class ProductCatalogue {
public:
    // Rebuilds the list: the ingredients of the objects of the level's game layer (those not marked
    // "dontUseInLevel", through their Lua "listPossibleIngredients"), each candidate that they
    // cover, the first customSlots designs, then sorted by name and "validForTray" taken from
    // productSettings (a table keyed by product name; anything else writes and reads nothing).
    // "productGroup" and "productTip" of the covering object go into productSettings[candidate].
    // With printListing the objects, candidates and components go to the log.
    void build(Level& level, const QV::QVVector<QV::utf8string>& candidates,
               const QV::QVVector<QV::utf8string>& designs, int32_t customSlots, const QV::LuaVar& productSettings,
               bool printListing);
    // The "product..." names of the icon section with "product" cut off, in no defined order,
    // then the non-empty designs in order. Nothing from a missing section.
    static QV::QVVector<QV::utf8string> collectCandidates(const QV::utf8string& iconSection,
                                                          const QV::QVVector<QV::utf8string>& designs);

    // Appended valid for the tray, unsorted and unchecked; the next build drops it.
    void add(const QV::utf8string& name);
    void clear() { entries.clear(); }
    const QV::QVVector<ProductEntry>& getEntries() const { return entries; }

    // ---- Lookups
    // Every "[...]" removed; an unclosed "[" cuts the rest.
    static QV::utf8string stripBrackets(const QV::utf8string& name);
    // The first entry of that name (trayOnly: it must be valid for the tray), else the same for
    // the stripped name.
    bool isValidProduct(const QV::utf8string& name, bool trayOnly) const;
    // Some entry is longer than name and begins with it (retried stripped when name holds "[").
    bool isValidProductStart(const QV::utf8string& name) const;
    // forTray: a start or a tray product. Otherwise some entry is name, or continues it with
    // "#" or "." (retried stripped when name holds "[").
    bool isValidProductOrStart(const QV::utf8string& name, bool forTray) const;
    // Some entry continues name with "#" (retried stripped when name holds "[").
    bool isCompoundProductStart(const QV::utf8string& name) const;
    // Some entry beginning with prefix holds part after its first character (retried with the
    // stripped prefix when it holds "[").
    bool hasProductWithPart(const QV::utf8string& prefix, const QV::utf8string& part) const;

    // ---- Icons
    // "product" + name for a catalogue name, else "icon" + name.
    QV::utf8string getProductIconId(const QV::utf8string& name) const;
    // The design's image of "cloth_design", else the catalogue icon, else the level's "icon"
    // image of the icon section; empty when none applies.
    boost::shared_ptr<QV::Image> productIconWithDesign(Level& level, const QV::utf8string& name,
                                                       const QV::utf8string& iconSection) const;

    // ---- Custom design slots and unlocks
    // The IngredientButtons "custom1", "custom2", ... below root before the first missing one
    // (obsolete nodes skipped), at most kMaxCustomSlots.
    static int32_t countCustomDesignSlots(QV::GameNode* root);
    // Some key of the Lua global "CoinUnlocks" occurs in productName and its value's "effect" is
    // the mood of that index ("Fancy", "Cute", "Easy", "Inspirational", "Relaxing").
    static bool applyCoinUnlocks(const QV::utf8string& productName, int32_t moodIndex);

    static constexpr int32_t kMaxCustomSlots = 100;

private:
    // The first entry named exactly name, or null.
    const ProductEntry* find(const QV::utf8string& name) const;

    QV::QVVector<ProductEntry> entries;
};
