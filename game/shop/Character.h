#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/Object.h"

namespace QV {
class BaseObject;
class LuaState;
class LuaVar;
}  // namespace QV

class Queue;
class QueuePosition;
class Station;

// The base of every figure that walks over the shop floor: customers, the hero, the staff and the
// passers-by. To the level object it adds a facing out of four, which takes part in every image
// name it resolves; an emotion (the appearance part "emo"); a walk speed, with the frame time of
// its "walk" animations paced so that the feet keep up with the ground covered; the queue place it
// holds, with a signal when it gets one and one when it first reaches it; the station it is in,
// with the hooks stations call; a work place that follows the station or the queue place; tuning
// values that pass through the station's and the queue's modifiers; and a set-up from the
// level's table of character types. Registered as "Character" (base "Object"). Owned like
// Object; holds its queue place and its station weakly. Main thread only.
class Character : public Object {
public:
    static constexpr const char* kClassName = "Character";

    // Facings (direction), also the index of their names.
    static constexpr int32_t kUp = 0;
    static constexpr int32_t kDown = 1;
    static constexpr int32_t kLeft = 2;
    static constexpr int32_t kRight = 3;
    static constexpr const char* kDirectionNames[4] = {"up", "down", "left", "right"};
    // The appearance flags of the emotion part and of the facing's entry.
    static constexpr uint32_t kEmotionFlags = 0x10u;
    static constexpr uint32_t kDirectionFlags = 0x20u;
    // Walk speed when the tuning values give none, units a second.
    static constexpr float kDefaultWalkSpeed = 600.0f;

    // Facing down, drawn at whole pixels, with an empty emotion.
    Character();
    // Object's copy and the members below, except the signals (new, unconnected); the copy has
    // not reached its queue place.
    Character(const Character& other);
    ~Character() override;

    // ---- LuaObject: the level's "characterTypes": "default", then the type named by the
    // description's "traits" (an unnamed character takes that name), each set up the same way;
    // then Object's set-up with the description, "verticalWalkMultiplier", and modifier tables of
    // its own.
    void setup(const QV::LuaVar& desc) override;

    // ---- SpriteExt
    // The level's value for this character, then the modifiers ("valueMultipliers", then
    // "valueAdders") of its station, of its queue place's object and of the queue station whose
    // queue holds the place.
    float calcValue(const QV::utf8string& name, float defaultValue) override;
    // SpriteExt's parts, then the facing's name.
    void collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) override;
    // For a name containing "walk": the frame's ground distance (by facing; facing sideways, the
    // Lua "walkFrameDistanceList" entry of the emotion when there is one) × 1000 / speed (at
    // least 1; facing up or down times verticalWalkMultiplier), at least 1 ms. Else SpriteExt's.
    int32_t getAnimationFrameTime(const QV::utf8string& name) override;
    // The anchor at the feet, raised by the floor: (width / 2, height + floor) of the frame.
    void onFloorChanged(int32_t flag) override;

    // ---- Object
    // The anchor, position, obstructed cells, shadow, overhead and world position brought in step.
    void onCreate() override;
    bool isCharacter() const override { return true; }

    // ---- Actor: the station's work place, else the queue place's object's, else Object's.
    Target getTarget() const override;

    // ---- Character, in the order derived classes override them
    // The "emo" part.
    virtual void setEmotion(const QV::utf8string& value);
    // "RUN" while the base animation contains "_RUN", else the "emo" part.
    virtual QV::utf8string getEmotion() const;
    // Faces d (kUp .. kRight; another value is ignored). The images follow; a walk keeps its
    // step: the new strip starts at the same share of its frames.
    virtual void setDirection(int32_t d);
    // The first arrival at the linked place raises queueReached with the place's queue; later
    // arrivals, and a call without a place, do nothing.
    virtual void onQueueReached();
    virtual void onWalkStart() {}
    virtual void onWalkFinished(const Target& /*target*/) {}
    virtual void onComeToStation(Station* /*station*/) {}
    virtual void onEnterStation(Station* value);
    virtual void onLeaveStation(Station* value);
    virtual QV::utf8string getSelectSound() const { return selectSound; }

    // ---- Queue place
    // The linked place while it lives.
    boost::shared_ptr<QueuePosition> getQueueLink() const { return queueLink.lock(); }
    // Takes the place (nothing for an empty one or the place already held): the old place is
    // left (it forgets this character when it held it), the new one holds this character, then
    // queueLinkChanged. Whether the place was reached stays as it was.
    void setQueueLink(const boost::shared_ptr<QueuePosition>& position);
    // Not reached; the place is left (it forgets this character when it held it).
    void resetQueueLink();
    bool isQueueReached() const { return queueReached; }
    // The caller keeps the connection (in a scoped connection, for instance).
    boost::signals2::connection connectQueueReached(const std::function<void(const Queue&)>& slot);
    boost::signals2::connection connectQueueLinkChanged(const std::function<void()>& slot);

    // ---- Walking
    // The walk speed from the character's values: "animationWalkSpeed" while its actor is locked
    // (as in a scripted animation), else "walkSpeed"; 600 when the value is not set.
    void updateWalkSpeed();
    int32_t getDirection() const { return direction; }
    Station* getStation() const;

    // The object as a Character; empty when it is none.
    static QV::SmartPtr<Character> castToCharacter(QV::BaseObject* object);

    // The Lua class "Character" (base "Object"), in CharacterLua.cpp. bindMembers stores the
    // class's own names into cls anew.
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

    // Fields in their order.
    int32_t direction = kDown;
    float walkFrameDistanceHor = 1.0f;  // ground per "walk" frame facing sideways
    float walkFrameDistanceVer = 1.0f;  // the same facing up or down
    boost::weak_ptr<QueuePosition> queueLink;
    float verticalWalkMultiplier = 1.0f;
    QV::WeakPtr<Station> station;
    QV::utf8string selectSound;
    bool doWalkToLock = false;  // a walk first locks its target's cell
    // Whether the end of the shift sends this character to an exit and waits for it to leave;
    // the passers-by clear it.
    bool needsToExitForLevelEnd = true;
    bool queueReached = false;
    float walkSpeed = 0.0f;  // units a second, as updateWalkSpeed found it
    boost::signals2::signal<void(const Queue&)> queueReachedSignal;
    boost::signals2::signal<void()> queueLinkSignal;

private:
    // The nesting of set-ups through "default" and "traits"; a type table that names itself
    // (directly or around a loop) would nest for ever.
    int32_t setupDepth = 0;
};
