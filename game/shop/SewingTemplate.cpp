/*
 * Registers the template's Lua class at construction and shows its design as a child icon whose
 * image comes from the resource manager.
 */
#include "game/shop/SewingTemplate.h"

#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

SewingTemplate::SewingTemplate() { setLuaClass(kClassName); }

SewingTemplate::~SewingTemplate() = default;

void SewingTemplate::setProduct(const QV::utf8string& name) {
    product = name;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    // Without a resource manager the image is null, which leaves the icon empty.
    boost::shared_ptr<QV::Image> image = resources ? resources->getImage("product" + name + ":cloth_design") : nullptr;
    if (icon) {
        icon->setImage(image);
        return;
    }
    icon = new Object();
    icon->setX(kIconX);
    icon->setY(kIconY);
    icon->setImage(image);
    addChild(icon.get());
    if (!clickable) {
        clickable = true;
        updateAppearance();
    }
}
