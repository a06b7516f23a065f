#pragma once
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"
#include "game/level/Object.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A turning wheel of a vehicle: a sprite anchored at its centre, at ("x", "y") with the image
// "sprite", turned by rotSpeed for each unit the vehicle moves. Made by Vehicle only.
class VehicleWheel : public QV::Sprite {
public:
    explicit VehicleWheel(const QV::LuaVar& part);
    ~VehicleWheel() override;

    float rotSpeed = 0.0f;
};

// A door of a vehicle that shows "closeSprite" while closed (as it starts) and "openSprite"
// while open. Made by Vehicle only.
class VehicleDoor : public QV::Sprite {
public:
    explicit VehicleDoor(const QV::LuaVar& part);
    ~VehicleDoor() override;

    void setOpen(bool open);

    QV::utf8string closeSprite;
    QV::utf8string openSprite;
};

// A car of the street: a level object without an image of its own that builds itself from the
// definition vehicles[vehicleType] (parts of type "Sprite", "Wheel" and "Door") and is drawn
// mirrored. The engine's horizontal flip mirrors a sprite's own image only; a vehicle has none,
// so while flipped it mirrors its space about its own x instead: the parts, their images and the
// wheels' turns are drawn mirrored, their stored positions and rotations unchanged. Whatever
// moves it changes its x; its tick turns the wheels by the distance moved since the last tick
// (and does nothing else). Registered as "Vehicle" (base "Object") with the
// methods "openDoors"(open, name) and "showChild"(name, visible). Owned like Object; the parts
// are also its children. Main thread only.
class Vehicle : public Object {
public:
    static constexpr const char* kClassName = "Vehicle";

    Vehicle();
    ~Vehicle() override;

    // Object's setup, then the parts of the vehicle's definition.
    void setup(const QV::LuaVar& desc) override;
    // Turns the wheels by rotSpeed × the x moved since the last tick; no Object tick.
    void tick(int32_t elapsedMs) override;
    // The flip also mirrors the vehicle's matrices (see above).
    void setFlipHorizontal(bool on) override;
    void updateTransform() override;

    // Every door with an empty name, else the door of that name below the vehicle; a name that
    // finds no door does nothing.
    void openDoors(bool open, const QV::utf8string& name);
    // The sprite of that name below the vehicle is shown or hidden; nothing when none is found.
    void showChild(const QV::utf8string& name, bool visible);

    const QV::utf8string& getVehicleType() const { return vehicleType; }
    const QV::QVVector<QV::SmartPtr<VehicleWheel>>& getWheels() const { return wheels; }
    const QV::QVVector<QV::SmartPtr<VehicleDoor>>& getDoors() const { return doors; }

    // The Lua class "Vehicle" (base "Object"), in VehicleLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    void addPart(const QV::LuaVar& part);

    QV::utf8string vehicleType;
    QV::QVVector<QV::SmartPtr<VehicleWheel>> wheels;
    QV::QVVector<QV::SmartPtr<VehicleDoor>> doors;
    float lastX = 0.0f;
};
