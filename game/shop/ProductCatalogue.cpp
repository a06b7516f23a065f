/*
 * Builds and queries the list of products a level can offer. collectCandidates gathers names from
 * the "product" resources of an icon section plus custom designs. build keeps the candidates whose
 * components the level objects' listed ingredients cover, adds up to customSlots designs, sorts by
 * name, and applies "validForTray" flags from the product settings, optionally logging a sorted
 * listing. The queries search entries and, when a name holds "[", retry with bracketed parts
 * removed. entries is the state shared by build, add and the queries; build clears it first, so
 * anything added before build is lost.
 */
#include "game/shop/ProductCatalogue.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/ResourceSection.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/shop/IngredientButton.h"

namespace {

// moodIndex 0 to 4 in applyCoinUnlocks picks one of these names.
const char* const kMoodNames[] = {"Fancy", "Cute", "Easy", "Inspirational", "Relaxing"};

// A component as coverage compares it: "#" + the text before its first ".".
std::string componentKey(std::string_view part) {
    // Example: "cheese.melted" gives "#cheese", and "bread", which has no ".", gives "#bread".
    std::string key = "#";
    key.append(part.substr(0, part.find('.')));
    return key;
}

// The text split at any of the separators, empty pieces dropped.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The loop runs while start is at most the text's size, so the piece after the last separator
    // is kept; "a##b+" split at "#" gives "a" and "b+".
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The text of an ingredient value: strings as they are, numbers as Lua prints them, else empty.
QV::utf8string ingredientText(const QV::LuaVar& value) {
    // Any other type gives an empty text, which build skips.
    return value.isString() || value.isNumber() ? value.toString() : QV::utf8string();
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool holdsBracket(const QV::utf8string& name) { return name.str().find('[') != std::string::npos; }

}  // namespace

void ProductCatalogue::build(Level& level, const QV::QVVector<QV::utf8string>& candidates,
                             const QV::QVVector<QV::utf8string>& designs, int32_t customSlots,
                             const QV::LuaVar& productSettings, bool printListing) {
    // Each listing call may free any object: hold them all for the walk.
    QV::QVVector<Object*> found;
    // The raw pointers are wrapped in SmartPtr before any script runs.
    level.collectObjects(found);
    QV::QVVector<QV::SmartPtr<Object>> objects;
    objects.reserve(found.size());
    for (Object* object : found) objects.push_back(QV::SmartPtr<Object>(object));

    std::set<QV::utf8string> ingredients;
    std::map<QV::utf8string, QV::utf8string> groupOfIngredient;
    std::map<QV::utf8string, int32_t> tipOfGroup;
    std::vector<std::string> listing;
    for (const QV::SmartPtr<Object>& object : objects) {
        if (object->isObsolete()) continue;
        const QV::LuaVar table = object->getLuaTable();
        if (!table.isTable()) continue;
        const QV::LuaVar skip = table.getField("dontUseInLevel");
        // Only a boolean true skips the object; a truthy non-boolean does not.
        if (skip.isBoolean() && skip.toBool()) continue;
        const QV::LuaVar list = table.getField("listPossibleIngredients");
        // A failed call is reported by the protected call and answers nil.
        const QV::LuaVar offered = list.toBool() ? list.call(table) : QV::LuaVar();
        // An object whose listing returns no table gives no line and no ingredients.
        if (!offered.isTable()) continue;
        std::string line = object->getName().str() + ":";
        for (const auto& entry : offered) {
            const QV::utf8string name = ingredientText(entry.value());
            if (name.empty()) continue;
            // The set removes duplicates across objects and keeps names in sorted order.
            ingredients.insert(name);
            line += " " + name.str();
            // When two objects list the same ingredient, the later object's group wins.
            if (!object->productGroup.empty()) groupOfIngredient[name] = object->productGroup;
        }
        if (!object->productGroup.empty()) {
            const QV::LuaVar tip = table.getField("tip");
            // The tip is converted to an integer per group, and the last object of a group with a
            // numeric tip wins.
            if (tip.isNumber()) tipOfGroup[object->productGroup] = QV::luaNumberToInteger<int32_t>(tip.toNumber());
        }
        if (printListing) listing.push_back(line);
    }

    const bool settingsUsable = productSettings.isTable();
    QV::LuaVar settings = productSettings;
    entries.clear();
    for (const QV::utf8string& candidate : candidates) {
        std::vector<std::string> components;
        // Example: "bun#patty+cheese.melted" gives the components "#bun", "#patty" and "#cheese".
        for (std::string_view group : splitAt(candidate.str(), "#")) {
            for (std::string_view part : splitAt(group, "+")) components.push_back(componentKey(part));
        }
        std::string line;
        if (printListing) {
            line = candidate.str() + ":";
            for (const std::string& component : components) line += " " + component;
        }
        const QV::utf8string* coveredBy = nullptr;
        // Ingredients are tried in sorted name order, so the covering ingredient, and with it the
        // group, comes from that order.
        for (const QV::utf8string& ingredient : ingredients) {
            // Ingredients are split into groups only: "a+b" offers one component "a+b".
            const std::vector<std::string_view> parts = splitAt(ingredient.str(), "#");
            for (std::string_view part : parts) {
                // components is not restored between ingredients, so parts removed by earlier
                // ingredients stay removed; coveredBy is the ingredient at which the list runs
                // empty. std::erase drops every copy of the key.
                std::erase(components, componentKey(part));
                if (components.empty()) break;
            }
            // Also an empty list from the start: it is covered by the first part looked at.
            if (components.empty() && !parts.empty()) {
                coveredBy = &ingredient;
                break;
            }
        }
        if (!coveredBy) {
            if (printListing) listing.push_back(line);
            continue;
        }
        if (printListing) listing.push_back(line + " => valid!");
        const auto group = groupOfIngredient.find(*coveredBy);
        if (settingsUsable && group != groupOfIngredient.end()) {
            // The entry is the Lua table held in the settings, so productGroup and productTip are
            // written into the caller's settings.
            QV::LuaVar entry = settings[candidate].get();
            if (entry.isTable()) {
                entry["productGroup"] = QV::LuaVar::fromString(entry.getState(), group->second);
                const auto tip = tipOfGroup.find(group->second);
                if (tip != tipOfGroup.end()) {
                    entry["productTip"] = QV::LuaVar::fromNumber(entry.getState(), tip->second);
                }
            }
        }
        // Every entry starts as valid for the tray; only the settings' validForTray can turn that
        // off.
        entries.push_back({candidate, true});
    }

    // Example: customSlots 3 with 2 designs shows 2; a negative customSlots shows none.
    const int32_t shown = std::min<int32_t>(customSlots, designs.size());
    for (int32_t i = 1; i <= shown; ++i) {
        const QV::utf8string& design = designs[i - 1];
        entries.push_back({design, true});
        if (settingsUsable) {
            // Design i, counted from 1, gets the settings entry under "#custom" + i, copied when
            // it is a table and otherwise written as it is.
            const QV::LuaVar model = settings["#custom" + std::to_string(i)].get();
            settings[design] = model.isTable() ? model.copy() : model;
        }
    }

    // Names are compared bytewise; equal names keep their order, so find returns the first one
    // added.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ProductEntry& a, const ProductEntry& b) { return a.name.str() < b.name.str(); });

    if (settingsUsable) {
        // Only a boolean validForTray counts, and it sets the first entry of that name.
        for (const auto& pair : settings) {
            if (!pair.value().isTable()) continue;
            const QV::LuaVar valid = pair.value().getField("validForTray");
            if (!valid.isBoolean()) continue;
            const QV::utf8string key = pair.key().toString();
            for (ProductEntry& entry : entries) {
                if (entry.name == key) {
                    entry.validForTray = valid.toBool();
                    break;
                }
            }
        }
    }

    if (printListing) {
        // One line per listing object and one per candidate, sorted together.
        std::sort(listing.begin(), listing.end());
        std::string text;
        for (const std::string& line : listing) text += line + "\n";
        // The log has no levels: the context marks the listing as a debugging aid.
        QV::log(text, "debug: possible products");
    }
}

QV::QVVector<QV::utf8string> ProductCatalogue::collectCandidates(const QV::utf8string& iconSection,
                                                                 const QV::QVVector<QV::utf8string>& designs) {
    QV::QVVector<QV::utf8string> candidates;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    const boost::shared_ptr<QV::ResourceSection> section =
        resources && !iconSection.empty() ? resources->findSection(iconSection) : nullptr;
    if (section) {
        std::set<QV::utf8string> names;
        for (const auto& resource : section->getResources()) {
            if (resource) names.insert(resource->getName());
        }
        for (const QV::utf8string& name : names) {
            // 7 is the length of "product", so "productCake" becomes the candidate "Cake".
            if (startsWith(name.str(), "product")) candidates.push_back(QV::utf8string(name.str().substr(7)));
        }
    }
    for (const QV::utf8string& design : designs) {
        // Designs follow the resource names unsorted; empty ones are skipped.
        if (!design.empty()) candidates.push_back(design);
    }
    return candidates;
}

void ProductCatalogue::add(const QV::utf8string& name) { entries.push_back({name, true}); }

QV::utf8string ProductCatalogue::stripBrackets(const QV::utf8string& name) {
    std::string text = name.str();
    // Each pass removes the first "[" through its "]"; an unclosed "[" removes the rest. Example:
    // "cake[big]#x[2]" gives "cake#x" and "a[b" gives "a".
    for (size_t open = text.find('['); open != std::string::npos; open = text.find('[')) {
        const size_t close = text.find(']', open);
        text.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    return QV::utf8string(std::move(text));
}

const ProductEntry* ProductCatalogue::find(const QV::utf8string& name) const {
    for (const ProductEntry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

bool ProductCatalogue::isValidProduct(const QV::utf8string& name, bool trayOnly) const {
    const ProductEntry* entry = find(name);
    // The exact name is tried first, then the name without bracketed parts.
    if (entry && (!trayOnly || entry->validForTray)) return true;
    entry = find(stripBrackets(name));
    return entry && (!trayOnly || entry->validForTray);
}

bool ProductCatalogue::isValidProductStart(const QV::utf8string& name) const {
    if (name.empty()) return false;
    for (const ProductEntry& entry : entries) {
        // Only a strict prefix counts: "cake" is a start when "cake#cream" exists, but
        // "cake#cream" itself is not.
        if (entry.name.str().size() > name.str().size() && startsWith(entry.name.str(), name.str())) return true;
    }
    // The recursion ends because stripBrackets leaves no "[".
    return holdsBracket(name) && isValidProductStart(stripBrackets(name));
}

bool ProductCatalogue::isValidProductOrStart(const QV::utf8string& name, bool forTray) const {
    // For the tray, a name passes as a strict prefix of an entry or as a tray-valid product.
    if (forTray) return isValidProductStart(name) || isValidProduct(name, true);
    if (name.empty()) return false;
    const std::string& text = name.str();
    for (const ProductEntry& entry : entries) {
        const std::string& other = entry.name.str();
        if (!startsWith(other, text)) continue;
        // Example with the entry "cake#cream": "cake" and "cake#cream" pass, "cak" does not.
        if (other.size() == text.size() || other[text.size()] == '#' || other[text.size()] == '.') return true;
    }
    return holdsBracket(name) && isValidProductOrStart(stripBrackets(name), false);
}

bool ProductCatalogue::isCompoundProductStart(const QV::utf8string& name) const {
    const std::string& text = name.str();
    for (const ProductEntry& entry : entries) {
        const std::string& other = entry.name.str();
        // Only prefixes followed by "#" count, so "cake" passes for "cake#cream" but not for
        // "cake.big".
        if (other.size() > text.size() && startsWith(other, text) && other[text.size()] == '#') return true;
    }
    return holdsBracket(name) && isCompoundProductStart(stripBrackets(name));
}

bool ProductCatalogue::hasProductWithPart(const QV::utf8string& prefix, const QV::utf8string& part) const {
    for (const ProductEntry& entry : entries) {
        const std::string& other = entry.name.str();
        if (!startsWith(other, prefix.str())) continue;
        const size_t at = other.find(part.str());
        // The part is searched in the whole name and must not start at 0: prefix "cake" with part
        // "cream" finds position 5 in "cake#cream".
        if (at != std::string::npos && at != 0) return true;
    }
    return holdsBracket(prefix) && hasProductWithPart(stripBrackets(prefix), part);
}

QV::utf8string ProductCatalogue::getProductIconId(const QV::utf8string& name) const {
    // Entries use the "product" id, any other name the "icon" id.
    return (find(name) ? "product" : "icon") + name;
}

boost::shared_ptr<QV::Image> ProductCatalogue::productIconWithDesign(Level& level, const QV::utf8string& name,
                                                                    const QV::utf8string& iconSection) const {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    if (!resources) return nullptr;
    // A cloth design image wins even over a catalogue entry; resources are named as id + ":" +
    // section.
    if (level.hasResource("product" + name, "cloth_design")) {
        return resources->getImage("product" + name + ":cloth_design");
    }
    if (find(name)) return resources->getImage("product" + name + ":" + iconSection);
    if (level.hasResource("icon" + name, iconSection)) return resources->getImage("icon" + name + ":" + iconSection);
    return nullptr;
}

int32_t ProductCatalogue::countCustomDesignSlots(QV::GameNode* root) {
    int32_t count = 0;
    while (count < kMaxCustomSlots &&
           Level::findChildOfType<IngredientButton>(root, "custom" + std::to_string(count + 1), true)) {
        ++count;
    }
    return count;
}

bool ProductCatalogue::applyCoinUnlocks(const QV::utf8string& productName, int32_t moodIndex) {
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return false;
    const QV::LuaVar unlocks = state->getGlobals().getField("CoinUnlocks");
    if (!unlocks.toBool() || !unlocks.isTable()) return false;
    // A mood index outside 0 to 4 gives an empty mood, which never matches.
    const QV::utf8string mood = moodIndex >= 0 && moodIndex < 5 ? kMoodNames[moodIndex] : "";
    for (const auto& pair : unlocks) {
        const QV::utf8string fragment = pair.key().toString();
        // Each key of CoinUnlocks matches when it occurs anywhere in the product name.
        if (productName.str().find(fragment.str()) == std::string::npos) continue;
        const QV::LuaVar effect = pair.value().isTable() ? pair.value().getField("effect") : QV::LuaVar();
        // The answer is true at the first match whose "effect" string equals the mood name.
        if (effect.isString() && !mood.empty() && effect.toString() == mood) return true;
    }
    return false;
}
