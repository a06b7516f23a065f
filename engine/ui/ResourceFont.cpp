// The font resource kind: Lua and property-file descriptions, the font's images, and the
// remembered font.
#include "engine/ui/ResourceFont.h"

#include <boost/make_shared.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PropertyNode.h"
#include "engine/files/PropertyStore.h"
#include "engine/files/PropertyValue.h"
#include "engine/files/PropertyVector.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/render/Image.h"
#include "engine/resources/ResourceImage.h"
#include "engine/ui/BitmapFont.h"

namespace QV {

ResourceFont::~ResourceFont() = default;

// A font still alive from an earlier load, kept by another owner, is taken back without reading
// the file again. A description is read only when no such font lives.
void ResourceFont::load(ResourceManager* manager) {
    if (!font) font = lastFont.lock();
    if (!font) {
        loaded = false;
        if (file.endsWith(".lua")) {
            loadLuaDescription(manager);
        } else {
            loadPropertyDescription(manager);
        }
    }
    setLoaded();
}

void ResourceFont::loadLuaDescription(ResourceManager* manager) {
    // The manager's Lua state is preferred over the application's. When neither exists, nothing
    // loads and no error is set.
    LuaState* state = manager && manager->getState() ? manager->getState() : getApplicationLuaState();
    if (!state) return;
    LuaVar description = state->runFile(file, false, true);
    // A script that yields nil or false makes no font.
    if (!description.toBool()) return;

    boost::shared_ptr<Image> mainImage;
    LuaVar imageEntry = description.getField("image");
    utf8string imageFile;
    // The main image is optional: the font is built even when the entry or its file is missing.
    if (imageEntry.isTable() && imageEntry.tryGetStringField("file", imageFile)) {
        mainImage = loadImage(imageFile, manager);
    }
    font = boost::make_shared<BitmapFont>(description, mainImage);
    // Remembered weakly so that a load after unload can take back a font that is still in use
    // elsewhere.
    lastFont = font;

    LuaVar layerEntries = description.getField("layers");
    // Entries that are not tables are skipped, and each table entry adds one layer.
    for (const auto& pair : layerEntries) {
        const LuaVar& entry = pair.value();
        if (!entry.isTable()) continue;
        boost::shared_ptr<Image> image;
        utf8string layerFile;
        if (entry.tryGetStringField("file", layerFile)) image = loadImage(layerFile, manager);
        Color colour;
        LuaVar colourValue = entry.getField("color");
        // A missing, nil or false color leaves the default-constructed colour.
        if (colourValue.toBool()) colour = colorFromLua(colourValue);
        LuaVar padding = entry.getField("padding");
        // A padding that is not a number counts as 0.
        const float pad = padding.isNumber() ? luaNumberToFloat(padding.toNumber()) : 0.0f;
        font->addLayer(boost::make_shared<FontLayer>(image, pad, colour));
    }
}

void ResourceFont::loadPropertyDescription(ResourceManager* manager) {
    PropertyStore store;
    PropertyNodePtr description = store.load(file) ? store.getNode("font") : PropertyNodePtr();
    if (!description) {
        setError(kErrorSubResource);
        return;
    }

    boost::shared_ptr<Image> mainImage;
    PropertyNodePtr imageNode = description->getNode("image");
    if (imageNode && imageNode->getValue("file")) mainImage = loadImage(imageNode->getString("file"), manager);
    font = boost::make_shared<BitmapFont>(*description, mainImage);
    lastFont = font;

    PropertyPtr layersChild = description->findChild("layers");
    const QVVector<PropertyPtr>* entries = nullptr;
    // The layers may be given as a vector or as a node; either way their children are read, and
    // anything else means no layers.
    if (PropertyVectorPtr vector = toPropertyVector(layersChild)) {
        entries = &vector->getChildren();
    } else if (PropertyNodePtr node = toPropertyNode(layersChild)) {
        entries = &node->getChildren();
    }
    if (!entries) return;
    for (const PropertyPtr& child : *entries) {
        PropertyNodePtr entry = toPropertyNode(child);
        if (!entry) continue;
        boost::shared_ptr<Image> image;
        if (entry->getValue("file")) image = loadImage(entry->getString("file"), manager);
        Color colour;
        // The color is an ARGB integer. The cast keeps all 32 bits, so -1 becomes 0xFFFFFFFF.
        if (PropertyValuePtr value = entry->getValue("color")) colour = Color::fromARGB(static_cast<uint32_t>(value->toInt()));
        PropertyValuePtr padding = entry->getValue("padding");
        // A missing padding counts as 0.
        font->addLayer(boost::make_shared<FontLayer>(image, padding ? padding->toFloat() : 0.0f, colour));
    }
}

boost::shared_ptr<Image> ResourceFont::loadImage(const utf8string& name, ResourceManager* manager) const {
    // Names are relative to the font file's folder. Example: "fonts/main.lua" with "glyphs.png"
    // gives "fonts/glyphs.png"; a file with no folder uses the name as it stands.
    const utf8string folder = getDirectoryPart(file);
    ResourceImage image(renderer, folder.empty() ? name : folder + "/" + name, 1, 1);
    image.load(manager);
    // The resource object ends with this call, and the returned shared pointer is what keeps the
    // image alive.
    if (image.getError() != kErrorNone) return {};
    return image.lockImage();
}

void ResourceFont::unload() {
    ResourceObject::unload();
    // Only the strong reference is dropped; lastFont still refers to the font weakly.
    font.reset();
}

bool ResourceFont::isSameFile(const ResourceObject& other) const {
    // Only another font resource can match, so an image resource of the same file never does.
    return dynamic_cast<const ResourceFont*>(&other) != nullptr && ResourceObject::isSameFile(other);
}

// Counts as loaded while the font is held here or while any other owner keeps the last font alive.
bool ResourceFont::isLoaded() const { return font != nullptr || !lastFont.expired(); }

boost::shared_ptr<Font> ResourceFont::getFontProduct() const { return getFont(); }

boost::shared_ptr<BitmapFont> ResourceFont::getFont() const { return font ? font : lastFont.lock(); }

void ResourceFont::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceFont"); }

}  // namespace QV
