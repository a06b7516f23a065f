/*
 * Builds a vehicle from the Lua global table vehicles[vehicleType], turning each entry into a
 * child sprite, wheel or door. Wheels turn in proportion to the horizontal distance the vehicle
 * moved since the last tick. Doors swap between their closed and open images. While flipped, the
 * vehicle adds an x mirror to the transform the base class computes.
 */
#include "game/shop/Vehicle.h"

#include "engine/core/Matrix3x3.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace {

boost::shared_ptr<QV::Image> imageNamed(const QV::utf8string& name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    // An empty name or a missing resource manager gives a null image without a lookup.
    return resources && !name.empty() ? resources->getImage(name) : boost::shared_ptr<QV::Image>();
}

// A part's text field, or the fallback when it is not a string.
QV::utf8string textOr(const QV::LuaVar& part, const char* key, const char* fallback) {
    QV::utf8string value(fallback);
    part.tryGetStringField(key, value);
    return value;
}

float numberOr0(const QV::LuaVar& part, const char* key) {
    float value = 0.0f;
    // A missing or non-numeric field leaves 0.
    part.tryGetFloat(key, value);
    return value;
}

}  // namespace

VehicleWheel::VehicleWheel(const QV::LuaVar& part) {
    part.tryGetFloat("rotSpeed", rotSpeed);
    setImage(imageNamed(textOr(part, "sprite", "")));
    // Centred, so that it turns about its middle and ("x", "y") is its centre.
    setAnchorKind(4);
    setPosition(numberOr0(part, "x"), numberOr0(part, "y"));
    setName(textOr(part, "name", "vehicleWheel"));
}

VehicleWheel::~VehicleWheel() = default;

VehicleDoor::VehicleDoor(const QV::LuaVar& part)
    : closeSprite(textOr(part, "closeSprite", "")), openSprite(textOr(part, "openSprite", "")) {
    // A door starts with its closed image.
    setImage(imageNamed(closeSprite));
    setPosition(numberOr0(part, "x"), numberOr0(part, "y"));
    setName(textOr(part, "name", "vehicleDoor"));
}

VehicleDoor::~VehicleDoor() = default;

void VehicleDoor::setOpen(bool open) { setImage(imageNamed(open ? openSprite : closeSprite)); }

Vehicle::Vehicle() { setLuaClass(kClassName); }

Vehicle::~Vehicle() = default;

void Vehicle::setup(const QV::LuaVar& desc) {
    Object::setup(desc);
    // The vehicle's own image is cleared, so its picture comes from the child parts added next.
    setImage({});
    vehicleType = desc.getField("vehicleType").toDisplayString();
    QV::LuaState* state = QV::getApplicationLuaState();
    const QV::LuaVar definition =
        state ? state->getGlobals().getField("vehicles").getField(vehicleType) : QV::LuaVar();
    if (definition.isTable()) {
        // Each entry goes through addPart in the table's iteration order.
        for (const auto& entry : definition) addPart(entry.value());
    } else {
        QV::logf("Vehicle: no vehicle type \"%s\" in \"vehicles\"; the vehicle has no parts\n", vehicleType.c_str());
    }
    // The starting x, so the first tick turns no wheel unless the vehicle has already moved.
    lastX = getX();
    // Vehicles start mirrored; this also marks the transform dirty.
    setFlipHorizontal(true);
}

void Vehicle::addPart(const QV::LuaVar& part) {
    if (!part.isTable()) return;
    const QV::utf8string type = textOr(part, "type", "");
    // Any other type, or no type at all, adds nothing.
    if (type == "Sprite") {
        QV::SmartPtr<QV::Sprite> sprite(
            new QV::Sprite(numberOr0(part, "x"), numberOr0(part, "y"), imageNamed(textOr(part, "sprite", ""))));
        sprite->setName(textOr(part, "name", "vehicleSprite"));
        bool visible = true;
        part.tryGetBool("visible", visible);
        sprite->setVisible(visible);
        addChildShared(sprite);
    } else if (type == "Wheel") {
        QV::SmartPtr<VehicleWheel> wheel(new VehicleWheel(part));
        addChildShared(wheel);
        wheels.push_back(wheel);
        // The floor is raised to the lowest wheel bottom: wheels with bottoms 40 and 55 leave a
        // floor of at least 55.
        if (wheel->getBottom() > getFloor()) setFloor(wheel->getBottom());
    } else if (type == "Door") {
        QV::SmartPtr<VehicleDoor> door(new VehicleDoor(part));
        addChildShared(door);
        doors.push_back(door);
    }
}

void Vehicle::tick(int32_t /*elapsedMs*/) {
    const float dx = getX() - lastX;
    if (dx == 0.0f) return;
    // Rotation grows by rotSpeed per unit moved, whatever time has passed: rotSpeed 2 and a move
    // of 5 add 10, and moving back by 5 takes the 10 off again.
    for (const QV::SmartPtr<VehicleWheel>& wheel : wheels) wheel->setRotation(wheel->rotation + wheel->rotSpeed * dx);
    lastX = getX();
}

void Vehicle::setFlipHorizontal(bool on) {
    Object::setFlipHorizontal(on);
    markTransformDirty();
}

void Vehicle::updateTransform() {
    // Nothing happens while the transform is clean, so the mirror is applied once per
    // recomputation and is not stacked on each call.
    if (!transformDirty) return;
    Object::updateTransform();
    if (!isFlipHorizontal()) return;
    // x → −x in the vehicle's space, first: forward × mirror, and mirror × inverse.
    const QV::Matrix3x3 mirror(-1.0f, 1.0f, 1.0f);
    forward.postMultiply(mirror);
    inverse = QV::Matrix3x3::multiply(mirror, inverse);
    transformed = true;
}

void Vehicle::openDoors(bool open, const QV::utf8string& name) {
    if (name.empty()) {
        const QV::QVVector<QV::SmartPtr<VehicleDoor>> all = doors;
        for (const QV::SmartPtr<VehicleDoor>& door : all) door->setOpen(open);
        return;
    }
    // With a name, only a child of that name that is a door changes; a child of that name that is
    // not a door is left alone.
    if (auto* door = dynamic_cast<VehicleDoor*>(findChild(name, true))) door->setOpen(open);
}

void Vehicle::showChild(const QV::utf8string& name, bool visible) {
    if (auto* sprite = dynamic_cast<QV::Sprite*>(findChild(name, true))) sprite->setVisible(visible);
}
