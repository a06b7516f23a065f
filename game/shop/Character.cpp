/*
 * Sets up a shop character from Lua descriptions and works out its values, walk animation timing,
 * station and queue place. setup applies the level's "default" character type, then the type named
 * by the description's "traits", then the description itself, and recurses through setup under a
 * depth guard. calcValue starts from the level's difficulty value, and then the station, the queue
 * place's sprite or object and its queue station each scale and shift it, in that order. The queue
 * link is kept in step with the QueuePosition's occupant, and signals report when the link changes
 * or when the queue is reached.
 */
#include "game/shop/Character.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/GraphicsSettings.h"
#include "game/level/Level.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"
#include "game/shop/QueueStation.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Station.h"

namespace {

// Deeper nesting of character types than this is taken for a loop.
constexpr int32_t kMaxSetupDepth = 8;
constexpr const char* kEmotionPart = "emo";

// Holds one level of set-up nesting for as long as it lives.
class SetupNesting {
public:
    // The counter is raised here and lowered in the destructor, so every return from setup,
    // including nested ones, leaves it as it was; copying is deleted so each raise has exactly one
    // lowering.
    explicit SetupNesting(int32_t& depth) : depth(depth) { ++depth; }
    ~SetupNesting() { --depth; }
    SetupNesting(const SetupNesting&) = delete;
    SetupNesting& operator=(const SetupNesting&) = delete;

private:
    int32_t& depth;
};

// levelDesc.characterTypes; nil when either is missing.
QV::LuaVar characterTypes(QV::LuaState* state) {
    // A missing or closed state gives nil, which setup treats like a level without character
    // types.
    if (!state || !state->isOpen()) return {};
    const QV::LuaVar levelDesc = state->getGlobals().getField("levelDesc");
    // A raw lookup, so no metamethod of levelDesc runs.
    return levelDesc.isTable() ? levelDesc.rawGetByKey(QV::LuaVar::fromString(state, "characterTypes")) : QV::LuaVar();
}

// A level without its character types makes every character say so: once per level is enough.
void reportMissingTypes(const char* what) {
    // Held weakly, so a level that has gone no longer counts as reported and a later level reports
    // again.
    static QV::WeakPtr<Level> reportedLevel;
    static bool reportedOutsideLevel = false;
    if (Level* level = Level::getCurrent()) {
        if (reportedLevel.lock().get() == level) return;
        reportedLevel = level;
    } else {
        // Outside any level the message goes out once for the whole run.
        if (reportedOutsideLevel) return;
        reportedOutsideLevel = true;
    }
    QV::logf("Character: \"levelDesc\" has no %s; characters are set up from their own descriptions\n", what);
}

// The number under name in the object's Lua table's table `tableName`; false when either is not
// there.
bool modifierOf(const QV::LuaObject& object, const char* tableName, const QV::utf8string& name, float& out) {
    const QV::LuaVar& own = object.getLuaTable();
    if (!own.isTable()) return false;
    const QV::LuaVar table = own.getField(tableName);
    if (!table.isTable()) return false;
    const QV::LuaVar entry = table.rawGetByKey(QV::LuaVar::fromString(own.getState(), name));
    if (!entry.isNumber()) return false;
    out = static_cast<float>(entry.toNumber());
    return true;
}

// Multipliers apply before adders: with a factor of 2 and an addend of 3, a value of 10 becomes
// 23, not 26.
void applyModifiers(const QV::LuaObject& object, const QV::utf8string& name, float& value) {
    float factor = 0.0f;
    if (modifierOf(object, "valueMultipliers", name, factor)) value *= factor;
    float addend = 0.0f;
    if (modifierOf(object, "valueAdders", name, addend)) value += addend;
}

}  // namespace

Character::Character() {
    setFlag(QV::kRoundPos, true);
    // Appended directly: there is nothing to replay yet.
    appearance.push_back({kEmotionPart, QV::utf8string(), kEmotionFlags});
    setLuaClass(kClassName);
}

// queueReached starts false rather than copied, so the copy's first onQueueReached fires its
// signal again.
Character::Character(const Character& other)
    : Object(other),
      direction(other.direction),
      walkFrameDistanceHor(other.walkFrameDistanceHor),
      walkFrameDistanceVer(other.walkFrameDistanceVer),
      queueLink(other.queueLink),
      verticalWalkMultiplier(other.verticalWalkMultiplier),
      station(other.station),
      selectSound(other.selectSound),
      doWalkToLock(other.doWalkToLock),
      needsToExitForLevelEnd(other.needsToExitForLevelEnd),
      queueReached(false),
      walkSpeed(other.walkSpeed) {
    setLuaClass(kClassName);
}

Character::~Character() = default;

// ---- Set-up

void Character::setup(const QV::LuaVar& desc) {
    QV::SmartPtr<QV::GameNode> keep(this);  // the descriptions' setters run scripts
    // One type's traits naming another that names it back would recurse without end; past the
    // limit the rest of this description, its own fields included, is skipped.
    if (setupDepth >= kMaxSetupDepth) {
        QV::logf("Character \"%s\": its character types nest deeper than %d; the rest is skipped\n",
                 getName().c_str(), kMaxSetupDepth);
        return;
    }
    SetupNesting nesting(setupDepth);
    // When the description carries no state, the state of the character's own Lua table is used.
    QV::LuaState* state = desc.getState() ? desc.getState() : getLuaTable().getState();
    const QV::LuaVar types = characterTypes(state);
    if (!types.isTable()) {
        reportMissingTypes("table \"characterTypes\"");
    } else if (const QV::LuaVar base = types.rawGetByKey(QV::LuaVar::fromString(state, "default")); !base.isTable()) {
        reportMissingTypes("character type \"default\"");
    } else if (!(base == desc)) {
        setup(base);
    }

    if (desc.isTable()) {
        // A traits string names a character type, applied after the default and before desc's own
        // fields; a missing type is passed over silently, and any other non-table value is logged.
        if (const QV::LuaVar traits = desc.getField("traits"); traits.isString()) {
            const QV::utf8string typeName = traits.toString();
            const QV::LuaVar type =
                types.isTable() ? types.rawGetByKey(QV::LuaVar::fromString(state, typeName)) : QV::LuaVar();
            if (type.isTable()) {
                setup(type);
            } else if (!type.isNil()) {
                QV::logf("Character: the character type \"%s\" is a %s, not a table; it is skipped\n",
                         typeName.c_str(), type.typeName().c_str());
            }
            // The nested setup above runs first, so the innermost traits name sets the name and
            // outer ones leave it.
            if (getName().empty()) setName(typeName);
        }
    }

    // Object's own settings come after the types, so desc's fields override theirs.
    Object::setup(desc);
    if (desc.isTable()) {
        if (const QV::LuaVar multiplier = desc.getField("verticalWalkMultiplier"); multiplier.isNumber()) {
            verticalWalkMultiplier = static_cast<float>(multiplier.toNumber());
        }
    }
    loadValueModifiers();
}

// ---- Values and looks

float Character::calcValue(const QV::utf8string& name, float defaultValue) {
    Level* level = Level::getCurrent();
    // Without a current level the default value stands before the modifiers apply.
    float value = level ? level->calcDifficultyValue(name, defaultValue, this) : defaultValue;
    if (QV::SmartPtr<Station> at = station.lock()) applyModifiers(*at, name, value);
    if (const boost::shared_ptr<QueuePosition> place = getQueueLink()) {
        const int32_t kind = place->target.getKind();
        // Only sprite and object targets are asked for an owning sprite whose modifiers apply.
        if (kind == Target::kSprite || kind == Target::kObject) {
            if (SpriteExt* owner = place->target.getSprite()) applyModifiers(*owner, name, value);
        }
        if (QueueStation* queueStation = findQueueStationOf(level, place.get())) {
            applyModifiers(*queueStation, name, value);
        }
    }
    return value;
}

void Character::collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) {
    Object::collectAnimationParts(name, parts);
    // Only a direction from kUp through kRight indexes kDirectionNames; any other adds no part.
    if (direction >= kUp && direction <= kRight) parts.parts.push_back({kDirectionNames[direction], kDirectionFlags});
}

int32_t Character::getAnimationFrameTime(const QV::utf8string& name) {
    // Animations without "walk" in the name keep Object's timing; a walk frame lasts as long as
    // covering its distance takes at the current speed.
    if (name.findString("walk") < 0) return Object::getAnimationFrameTime(name);
    const bool sideways = direction == kLeft || direction == kRight;
    float distance = walkFrameDistanceVer;
    if (sideways) {
        distance = walkFrameDistanceHor;
        // Sideways walking may take a per-emotion distance from walkFrameDistanceList in place of
        // walkFrameDistanceHor.
        const QV::utf8string emotion = getEmotion();
        const QV::LuaVar& own = getLuaTable();
        const QV::LuaVar list =
            own.isTable() && !emotion.empty() ? own.getField("walkFrameDistanceList") : QV::LuaVar();
        if (list.isTable()) {
            const QV::LuaVar entry = list.rawGetByKey(QV::LuaVar::fromString(own.getState(), emotion));
            if (entry.isNumber()) distance = static_cast<float>(entry.toNumber());
        }
    }
    updateWalkSpeed();
    float speed = walkSpeed;
    // Vertical walking scales the speed by verticalWalkMultiplier; sideways walking does not.
    if (!sideways) speed *= verticalWalkMultiplier;
    if (!(speed >= 1.0f)) speed = 1.0f;  // also NaN
    // Clamped before the cut to int: scripts may give any distance.
    float frameTime = distance * 1000.0f / speed;
    constexpr float kLongest = 2147483520.0f;  // the largest float below 2^31
    // A NaN or sub-millisecond result becomes 1 ms, and the cap keeps the cast to int32 in range.
    if (!(frameTime >= 1.0f)) frameTime = 1.0f;
    if (frameTime > kLongest) frameTime = kLongest;
    return static_cast<int32_t>(frameTime);
}

// The anchor sits at half the width and at the height plus the floor offset.
void Character::onFloorChanged(int32_t /*flag*/) { setAnchorPoint(getWidth() * 0.5f, getHeight() + getFloor()); }

void Character::onCreate() {
    QV::SmartPtr<QV::GameNode> keep(this);
    onFloorChanged(1);
    syncSpritePosition();
    calcSpriteObstructs();
    updateShadow();
    updateOverheadPosition();
    updateWorldPosition();
}

Target Character::getTarget() const {
    // A character at a station takes the station's target; in a queue whose place belongs to an
    // object, that object's target; otherwise its own.
    if (QV::SmartPtr<Station> at = station.lock()) return at->getTarget();
    if (const boost::shared_ptr<QueuePosition> place = getQueueLink()) {
        if (place->target.getKind() == Target::kObject) {
            if (Object* owner = place->target.getObject()) return owner->getTarget();
        }
    }
    return Object::getTarget();
}

void Character::setEmotion(const QV::utf8string& value) { setAppearance(kEmotionPart, value, 0); }

QV::utf8string Character::getEmotion() const {
    QV::utf8string base;
    QV::utf8string emotion;
    for (const AppearancePart& part : appearance) {
        if (part.part == "base") base = part.value;
        if (part.part == kEmotionPart) emotion = part.value;
    }
    // A base part containing "_RUN" reports RUN in place of the emotion part, which also picks the
    // walkFrameDistanceList entry.
    return base.findString("_RUN") >= 0 ? QV::utf8string("RUN") : emotion;
}

void Character::setDirection(int32_t d) {
    // The same or an out-of-range direction is ignored, so no replay happens for it.
    if (d == direction || d < kUp || d > kRight) return;
    QV::SmartPtr<QV::GameNode> keep(this);  // replaying runs the level's hooks
    direction = d;
    const int32_t count = getFrameCount();
    // The walk's progress is kept as a fraction, so the replayed animation resumes at the same
    // point even with another frame count: frame 3 of 7 (fraction 0.5) becomes frame 5 of 11.
    const float fraction = count > 1 ? static_cast<float>(getFrame()) / static_cast<float>(count - 1) : 0.0f;
    replayCurrentAnimation();
    if (currentRecord.animation.findString("walk") >= 0) {
        setFrame(static_cast<int32_t>(static_cast<float>(getFrameCount() - 1) * fraction));
    }
}

// ---- Stations

void Character::onEnterStation(Station* value) { station = value; }

// The argument is not compared: leaving any station clears the link.
void Character::onLeaveStation(Station* /*value*/) { station = nullptr; }

// Null once the station is gone, since the link is only locked here.
Station* Character::getStation() const { return station.lock().get(); }

// ---- Queue place

void Character::onQueueReached() {
    // The flag makes the signal fire once per link; only resetQueueLink clears it.
    if (queueReached) return;
    const boost::shared_ptr<QueuePosition> place = getQueueLink();
    if (!place) return;
    // The flag is set even when the place has no queue, so no later call signals for this link.
    queueReached = true;
    if (!place->getQueue()) return;
    QV::SmartPtr<QV::GameNode> keep(this);  // the handlers may run scripts
    // The queue is held so that a handler dropping it leaves the reference passed to the signal
    // valid.
    boost::shared_ptr<QV::BaseObject> keepQueue = place->getQueue()->sharedFromThis();
    queueReachedSignal(*place->getQueue());
}

void Character::setQueueLink(const boost::shared_ptr<QueuePosition>& position) {
    if (!position) return;
    const boost::shared_ptr<QueuePosition> old = getQueueLink();
    // Linking to the same place again does nothing: its occupant and the signal are left alone.
    if (old == position) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    if (old) {
        // The link goes first, so that the old place's clearing does not reset it again.
        queueLink.reset();
        if (old->getCharacter().get() == this) old->clearOccupant();
    }
    queueLink = position;
    position->setOccupant(this);
    queueLinkSignal();
}

// Unlike setQueueLink, this fires no signal.
void Character::resetQueueLink() {
    queueReached = false;
    const boost::shared_ptr<QueuePosition> old = getQueueLink();
    if (!old) return;
    queueLink.reset();
    // The old place is cleared only if this character still occupies it.
    if (old->getCharacter().get() == this) old->clearOccupant();
}

// GCC takes the group key inside boost's connect for unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection Character::connectQueueReached(const std::function<void(const Queue&)>& slot) {
    return queueReachedSignal.connect(slot);
}

boost::signals2::connection Character::connectQueueLinkChanged(const std::function<void()>& slot) {
    return queueLinkSignal.connect(slot);
}
#pragma GCC diagnostic pop

// ---- Walking

void Character::updateWalkSpeed() {
    // A locked character walks at animationWalkSpeed, otherwise at walkSpeed, both passed through
    // calcValue.
    walkSpeed = calcValue(getLockCount() > 0 ? "animationWalkSpeed" : "walkSpeed", kDefaultWalkSpeed);
}

QV::SmartPtr<Character> Character::castToCharacter(QV::BaseObject* object) {
    // Null when the object is no Character.
    return QV::SmartPtr<Character>(dynamic_cast<Character*>(object));
}
