// The level sprite's animations: appearance parts, the names they compose to (with the cache),
// starting an animation on its images, advancing it frame by frame and finishing it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/render/Image.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/Level.h"
#include "game/level/SpriteExt.h"

namespace {

// The requested animation's part: mandatory, worth 512.
constexpr uint32_t kRequestedNameFlags = animation_flags::kMandatory | 512u;
// The parts removeAllAppearances keeps.
constexpr const char* kLastingParts[] = {"mood", "gender", "special", "base"};

// "name" or "name:section" for a section that is not empty.
QV::utf8string inSection(const QV::utf8string& name, const QV::utf8string& section) {
    // The section is joined only when it is not empty, so an empty section leaves the bare name as
    // the resource key.
    return section.empty() ? name : name + ":" + section;
}

// The result can be null; every caller here checks it before use and falls back to a null image or
// "not found".
QV::ResourceManager* resources() { return QV::getApplicationResourceManager(); }

// The composition search over one sorted part list: every ordering of every subset of the parts
// after the root, depth first, the best existing name kept.
class NameSearch {
public:
    // The search holds references to the caller's part list and section, so both must outlive it;
    // used starts all false and marks the parts already in the name being built.
    NameSearch(const QV::QVVector<AnimationPart>& parts, const QV::utf8string& section, uint32_t required)
        : parts(parts), section(section), required(required), used(parts.size(), false) {}

    // Precondition: parts is not empty, which composeAnimationName ensures. The root alone is the
    // fallback result, with its worth minus the mandatory bit as the score to beat, even when no
    // image exists under that name.
    void run() {
        const AnimationPart& root = parts[0];
        best = root.text;
        bestScore = root.flags & ~animation_flags::kMandatory;
        std::string name = root.text.str();
        used[0] = true;
        search(name, root.flags, bestScore, 1);
    }

    QV::utf8string best;
    uint32_t bestScore = 0;

private:
    // name is built in place (bytes): each part appended and taken off again.
    void search(std::string& name, uint32_t mask, uint32_t score, int32_t depth) {
        const int32_t count = parts.size();
        for (int32_t i = 1; i < count; ++i) {
            if (used[i]) continue;
            const size_t length = name.size();
            name += '_';
            name += parts[i].text.str();
            // Scores add only worth bits, while the mask ORs whole flags so it can be checked
            // against required.
            const uint32_t newScore = score + (parts[i].flags & ~animation_flags::kMandatory);
            const uint32_t newMask = mask | parts[i].flags;
            // A further level is opened only while some part is still unused: depth counts the
            // appended parts and count includes the root.
            if (depth + 1 < count) {
                used[i] = true;
                search(name, newMask, newScore, depth + 1);
                used[i] = false;
            }
            // An equal score wins only at a strictly greater depth, so of walk_left_sad and
            // walk_sad_left (same score, same depth) the one found first stays.
            const bool better = newScore > bestScore || (newScore == bestScore && depth > bestDepth);
            // The existence lookup runs last, only for a candidate that would win and carries
            // every required bit.
            if (better && (newMask & required) == required && exists(QV::utf8string(name))) {
                best = QV::utf8string(name);
                bestScore = newScore;
                bestDepth = depth;
            }
            // Cuts the name back to before this part's "_text" so the next sibling starts from the
            // same prefix.
            name.resize(length);
        }
    }

    // Through the current level when there is one, otherwise the resource manager under
    // "name:section".
    bool exists(const QV::utf8string& name) const {
        if (Level* level = Level::getCurrent()) return level->hasResource(name, section);
        QV::ResourceManager* manager = resources();
        return manager && manager->hasResource(name + ":" + section);
    }

    const QV::QVVector<AnimationPart>& parts;
    const QV::utf8string& section;
    uint32_t required;
    std::vector<bool> used;
    int32_t bestDepth = 0;
};

// Compares texts only and in order, so flags and flip state play no part in a cache match.
bool sameTexts(const QV::QVVector<AnimationPart>& a, const QV::QVVector<AnimationPart>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text) return false;
    }
    return true;
}

}  // namespace

// ---- Appearance

void SpriteExt::setBaseAnimation(const QV::utf8string& value) { setAppearance("base", value, 0); }

// Goes through getAppearance, so asking for the base appends an empty "base" part when none
// exists.
QV::utf8string SpriteExt::getBaseAnimation() { return getAppearance("base"); }

// Even this getter changes the list: a missing part is appended with an empty value and flags 0,
// and an empty string is returned.
QV::utf8string SpriteExt::getAppearance(const QV::utf8string& part) {
    for (const AppearancePart& entry : appearance) {
        if (entry.part == part) return entry.value;
    }
    appearance.push_back({part, QV::utf8string(), 0});
    return QV::utf8string();
}

void SpriteExt::setAppearance(const QV::utf8string& part, const QV::utf8string& value, uint32_t flags) {
    bool found = false;
    for (AppearancePart& entry : appearance) {
        if (entry.part != part) continue;
        // An unchanged value with flags 0 or the same flags returns before any replay. Example:
        // "mood" is "sad" with flags 256; setting "sad" with flags 0 does nothing.
        if (entry.value == value && (flags == 0 || flags == entry.flags)) return;
        entry.value = value;
        if (flags != 0) entry.flags = flags;
        found = true;
        break;
    }
    // A new part with flags 0 is neither mandatory nor worth anything in composition.
    if (!found) appearance.push_back({part, value, flags});
    replayAfterAppearanceChange();
}

// Only the first entry with that part name is removed, then the animation is replayed.
void SpriteExt::removeAppearance(const QV::utf8string& part) {
    for (int i = 0; i < appearance.size(); ++i) {
        if (appearance[i].part == part) {
            appearance.erase(appearance.begin() + i);
            replayAfterAppearanceChange();
            return;
        }
    }
}

// Holds a reference so the sprite outlives the replay even if a step inside it drops its last
// other reference.
void SpriteExt::replayAfterAppearanceChange() {
    QV::SmartPtr<QV::GameNode> keep(this);
    // With an empty base the current record is played anyway, so resolveAnimationImages clears the
    // image. When neither record can be played nothing is replayed and the old image stays.
    if (getBaseAnimation().empty()) {
        playAnimationRecord(currentRecord);
    } else if (canPlayAnimation(currentRecord.animation)) {
        playAnimationRecord(currentRecord);
    } else if (canPlayAnimation(defaultRecord.animation)) {
        playAnimationRecord(defaultRecord);
    }
}

void SpriteExt::removeAllAppearances() {
    // Walks backwards so erasing an entry does not skip the one after it.
    for (int i = appearance.size(); i-- > 0;) {
        const QV::utf8string& name = appearance[i].part;
        if (std::none_of(std::begin(kLastingParts), std::end(kLastingParts),
                         [&name](const char* kept) { return name == kept; })) {
            appearance.erase(appearance.begin() + i);
        }
    }
}

// ---- Names

void SpriteExt::collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) {
    // The parts keep the appearance order; "base" leads only because the constructor adds it
    // first, and composeAnimationName treats the first part as the root.
    for (const AppearancePart& entry : appearance) parts.parts.push_back({entry.value, entry.flags});
    // A request equal to the base is left out so it is not composed twice, as in "walk_walk".
    if (!name.empty() && name != getBaseAnimation()) parts.parts.push_back({name, kRequestedNameFlags});
}

void SpriteExt::applyAutoMirroring(AnimationPartList& parts) const {
    // Acts once per list: a decided flipState returns at once. Example: {"walk","left"} becomes
    // {"walk","right"}, marked mirrored.
    if (!allowAutoHorizontalFlip || parts.flipState != AnimationPartList::kUndecided) return;
    parts.flipState = AnimationPartList::kNotMirrored;
    for (AnimationPart& part : parts.parts) {
        if (part.text == "left") {
            part.text = "right";
            parts.flipState = AnimationPartList::kMirrored;
            return;
        }
    }
}

bool SpriteExt::resolveAnimationName(AnimationPartList& parts, QV::utf8string& name, bool checkExists,
                                     bool applyFlip) {
    // Without a base nothing resolves, and name is left as it was.
    if (getBaseAnimation().empty()) return false;
    if (allowAutoHorizontalFlip) {
        applyAutoMirroring(parts);
        // The flip is set in both directions, so an unmirrored list clears an earlier mirroring.
        if (applyFlip) setFlipHorizontal(parts.flipState == AnimationPartList::kMirrored);
    }
    const QV::utf8string section = calcSection();
    bool complete = true;
    const QV::utf8string candidate =
        parts.parts.size() == 1 ? parts.parts[0].text : composeAnimationName(parts, section, complete);
    // Without checkExists an incomplete composition fails before any lookup.
    if (!checkExists && !complete) return false;
    bool exists = false;
    if (Level* level = Level::getCurrent()) {
        exists = level->hasResource(candidate, section);
    } else if (QV::ResourceManager* manager = resources()) {
        exists = manager->hasResource(inSection(candidate, section));
    }
    if (!exists) return false;
    name = candidate;
    return true;
}

QV::utf8string SpriteExt::composeAnimationName(AnimationPartList parts, const QV::utf8string& section,
                                               bool& complete) {
    // Composing nothing gives an empty, incomplete name, which also keeps NameSearch from reading
    // a missing root.
    if (parts.parts.empty()) {
        complete = false;
        return {};
    }
    // The first collected part ("base") stays first and roots the search; the others follow by
    // descending flags, equal flags in the order they were collected.
    std::stable_sort(parts.parts.begin() + 1, parts.parts.end(),
                     [](const AnimationPart& a, const AnimationPart& b) { return a.flags > b.flags; });
    uint32_t required = 0;
    for (const AnimationPart& part : parts.parts) {
        // Required gathers every flag bit of the mandatory parts, worth bits included, which is
        // what the score check below compares against.
        if (part.flags & animation_flags::kMandatory) required |= part.flags;
    }
    // The cache is matched after sorting and on texts alone; the section and flip state are not
    // compared.
    for (const CompositionCacheEntry& entry : compositionCache) {
        if (sameTexts(entry.parts, parts.parts)) {
            complete = entry.complete;
            return entry.name;
        }
    }
    NameSearch search(parts.parts, section, required);
    search.run();
    // Scores add disjoint worth bits. With base (mandatory, 4096) and "left" (mandatory, 512),
    // walk_left scores 4608, which covers required, so it is complete. Only "walk" existing gives
    // 4096, which misses 512, so it is incomplete.
    complete = ((search.bestScore | animation_flags::kMandatory) & required) == required;
    compositionCache.push_back({parts.parts, parts.flipState, search.best, complete});
    return search.best;
}

// The name is ignored: the answer is always the current record's frame time.
int32_t SpriteExt::getAnimationFrameTime(const QV::utf8string& /*name*/) { return currentRecord.frameTime; }

// Works on its own part list with applyFlip false, so the sprite's mirroring is untouched; it can
// still add a cache entry.
bool SpriteExt::canPlayAnimation(const QV::utf8string& name) {
    AnimationPartList parts;
    collectAnimationParts(name, parts);
    dropEmptyParts(parts);
    QV::utf8string resolved;
    return resolveAnimationName(parts, resolved, false, false);
}

void SpriteExt::dropEmptyParts(AnimationPartList& parts) {
    // Backwards so erasing does not skip a neighbour.
    for (int i = parts.parts.size(); i-- > 0;) {
        if (parts.parts[i].text.empty()) parts.parts.erase(parts.parts.begin() + i);
    }
}

// ---- Starting

void SpriteExt::playAnimation(const QV::utf8string& name, int32_t cycles, int32_t whenFinished, int32_t frameTime,
                              bool reversed) {
    // Animation takes the frame time before the when-finished action, the reverse of this method's
    // parameters.
    playAnimationRecord(Animation(name, cycles, frameTime, whenFinished, reversed));
}

void SpriteExt::playAnimationRecord(const Animation& record) {
    QV::SmartPtr<QV::GameNode> keep(this);
    // The layers are cleared first because alias resolution in resolveAnimationImages appends to
    // them.
    imageLayers.clear();
    AnimationPartList parts;
    collectAnimationParts(record.animation, parts);
    dropEmptyParts(parts);
    resolveAnimationImages(record, parts);
}

void SpriteExt::replayCurrentAnimation() { playAnimationRecord(currentRecord); }

void SpriteExt::resolveAnimationImages(const Animation& record, AnimationPartList& parts) {
    QV::SmartPtr<QV::GameNode> keep(this);
    // The world floor is taken before the image changes, so updateDepthOrder later gets the
    // difference the new image made.
    const float oldWorldFloor = getWorldFloor();
    if (getBaseAnimation().empty()) {
        setImage({});
        return;
    }
    QV::utf8string name = record.animation;
    if (!resolveAnimationName(parts, name, true, true)) {
        // An unresolved name still replaces the current record, but the image, frame and position
        // stay.
        currentRecord.assign(record);
        return;
    }
    const QV::utf8string section = calcSection();
    Level* level = Level::getCurrent();

    // A name that a level resource "name=..." stands for is drawn as that image over the name
    // the other parts compose to: the part that is the name's last piece leaves the list.
    if (level) {
        const QV::utf8string alias = level->resolveResourceAlias(name);
        if (!alias.empty()) {
            // Example: "walk_left_hat" has "hat" as its last piece. The "hat" part leaves the
            // list, its alias image becomes a layer, and the recursion resolves "walk_left". A
            // name with no matching part falls through and plays under its own name.
            const int32_t cut = name.findLastChar('_');
            const QV::utf8string last = cut < 0 ? name : name.substr(cut + 1);
            for (int i = 0; i < parts.parts.size(); ++i) {
                if (parts.parts[i].text != last) continue;
                parts.parts.erase(parts.parts.begin() + i);
                QV::ResourceManager* manager = resources();
                imageLayers.push_back(manager ? manager->getImage(inSection(alias, section)) : nullptr);
                resolveAnimationImages(record, parts);
                return;
            }
        }
    }

    int32_t frameTime = record.frameTime;
    // Resolves through getAnimationFrameTime, which returns the current record's frame time.
    if (frameTime == Animation::kFrameTimeOwn) frameTime = getAnimationFrameTime(record.animation);
    if (frameTime < 1) {
        frameTime = defaultRecord.frameTime;
        // Gives up before touching any state. A record with zero cycles goes on with a frame time
        // below 1, which advanceAnimation never steps.
        if (frameTime < 1 && record.cycles != 0) return;
    }

    // Read before setImage, since the new image may reset the frame.
    const int32_t savedFrame = getFrame();
    // record may be currentRecord itself: nothing of it is read after this.
    currentRecord.assign(record);
    currentRecord.frameTime = frameTime;
    animationFull = name;

    QV::ResourceManager* manager = resources();
    setImage(manager ? manager->getImage(inSection(name, section)) : nullptr);

    // Elapsed time starts over for the new record.
    frameElapsed = 0;
    const int32_t count = getFrameCount();
    int32_t first = 0;
    if (retainFrame) {
        // The old frame is clamped to the new count: saved 7 with 5 frames gives 4. With 0 frames
        // this gives -1, which setFrame ignores.
        first = savedFrame <= 0 ? 0 : std::min(savedFrame, count - 1);
    } else if (currentRecord.reversed) {
        first = count - 1;
    }
    setFrame(first);

    // The floor callback, position sync and obstruction come before the depth sort, which needs
    // the final world floor, and before the shadow and overhead, which follow it.
    onFloorChanged(0);
    syncSpritePosition();
    calcSpriteObstructs();
    updateDepthOrder(getWorldFloor() - oldWorldFloor);
    updateShadow();
    updateOverheadPosition();
    updateWorldPosition();

    level = Level::getCurrent();
    if (!level) return;
    // The story decision is made once; a record that already carries one keeps it on later plays.
    if (currentRecord.playDuringStory == Animation::kStoryUnset) {
        currentRecord.playDuringStory =
            level->shouldPlayInStoryMode(currentRecord.animation) ? Animation::kStoryYes : Animation::kStoryNo;
    }
    // The level's hold applies before the first frame advances.
    cycleHold = level->getHoldCycleDuration(currentRecord.animation);
}

void SpriteExt::addImageLayer(const QV::utf8string& name) {
    QV::ResourceManager* manager = resources();
    // The name is used as given, with no section added; without a manager a null layer is
    // appended.
    imageLayers.push_back(manager ? manager->getImage(name) : nullptr);
}

// ---- Advancing

void SpriteExt::advanceAnimation(int32_t dt) {
    Level* level = Level::getCurrent();
    // During a story only records marked to play in story mode advance.
    if (level && level->inStoryMode() && currentRecord.playDuringStory != Animation::kStoryYes) return;
    if (currentRecord.cycles == 0) return;
    // A hold swallows the whole tick. Example: a hold of 100 ms and dt 250 leaves -150 and
    // advances no frame; the next tick plays on. The clamp keeps the subtraction from wrapping.
    if (cycleHold > 0) {
        const int64_t left = int64_t(cycleHold) - dt;
        cycleHold = static_cast<int32_t>(std::max<int64_t>(left, std::numeric_limits<int32_t>::min()));
        return;
    }
    QV::SmartPtr<QV::GameNode> keep(this);
    const int32_t frameTime = currentRecord.frameTime;
    int64_t elapsed = int64_t(frameElapsed) + dt;
    if (frameTime >= 1) {
        // Whole cycles beyond the next two change nothing but the cycles left and the number of
        // cycle sounds: a huge step skips them instead of stepping through every frame.
        const int64_t count = std::max(getFrameCount(), 1);
        // Example: 4 frames at 100 ms make 400 ms cycles. An elapsed 2000 ms is 5 whole cycles, so
        // 3 are skipped, leaving 800 ms. With 2 cycles left the skip is capped at 1, leaving 1600
        // ms and 1 cycle.
        const int64_t cycleMs = count * frameTime;
        const int64_t whole = elapsed / cycleMs;
        if (whole > 2) {
            int64_t skip = whole - 2;
            if (currentRecord.cycles > 0) skip = std::min<int64_t>(skip, currentRecord.cycles - 1);
            elapsed -= skip * cycleMs;
            if (currentRecord.cycles > 0) currentRecord.cycles -= static_cast<int32_t>(skip);
        }
    }
    // Clamped because an endless record's elapsed time may still exceed the int32 range.
    frameElapsed = static_cast<int32_t>(std::min<int64_t>(elapsed, std::numeric_limits<int32_t>::max()));
    // A frame time below 1 never advances; the test is repeated because finishCycleAnimation can
    // start another record.
    while (frameElapsed >= currentRecord.frameTime && currentRecord.frameTime >= 1) {
        frameElapsed -= currentRecord.frameTime;
        const int32_t count = getFrameCount();
        const int32_t current = getFrame();
        const bool reversed = currentRecord.reversed;
        // The cycle sound plays when leaving the frame that starts a cycle in the playing
        // direction.
        const bool atCycleStart = reversed ? current == count - 1 : current == 0;
        level = Level::getCurrent();
        if (level && atCycleStart) {
            const QV::utf8string sound = level->getAnimationSound(currentRecord.animation);
            if (!sound.empty()) playSample(sound, 1.0f, 0.0f, 1.0f);
        }
        const int32_t next = reversed ? current - 1 : current + 1;
        // Wraps -1 to the last frame and count to 0.
        setFrame(QV::positiveModulo(next, count));
        const bool cycleEnded = reversed ? next < 0 : next >= count;
        if (!cycleEnded) continue;
        // Negative cycles never count down, so endless records never finish here.
        if (currentRecord.cycles > 0) {
            currentRecord.cycles -= 1;
            if (currentRecord.cycles == 0) {
                finishCycleAnimation();
                // Whatever elapsed time is left stays in frameElapsed.
                break;
            }
        }
        level = Level::getCurrent();
        // A hold set here takes effect on the next call; frames still owed in this call keep
        // advancing.
        cycleHold = level ? level->getHoldCycleDuration(currentRecord.animation) : 0;
    }
}

void SpriteExt::finishCycleAnimation() {
    const int32_t count = getFrameCount();
    // An endless record of several frames keeps running; a single-frame one does end.
    if (currentRecord.cycles < 0 && count > 1) return;
    currentRecord.cycles = 0;
    const bool reversed = currentRecord.reversed;
    // Rewind shows the first frame in the playing direction and stay shows the last. Any other
    // action only stops the record.
    switch (currentRecord.whenFinished) {
        case Animation::kRewind:
            setFrame(reversed ? count - 1 : 0);
            break;
        case Animation::kStay:
            setFrame(reversed ? 0 : count - 1);
            break;
        case Animation::kDefault:
            // Playing the default record only when it is not the current one keeps the default
            // from restarting itself.
            if (currentRecord.animation != defaultRecord.animation) playAnimationRecord(defaultRecord);
            break;
        default:
            break;
    }
}

void SpriteExt::matchFrameTimeTo(int32_t duration) {
    const boost::shared_ptr<QV::Image>& image = getImage();
    // An image without frames leaves the frame time as it is; no image counts as one frame.
    if (image && image->getFrameCount() <= 0) return;
    const int32_t count = image ? image->getFrameCount() : 1;
    // Example: 1200 ms over 3 cycles of 4 frames gives 100 ms; fewer than 1 cycle counts as 1.
    // Integer division can give 0, which advanceAnimation never steps.
    currentRecord.frameTime = duration / (std::max(1, currentRecord.cycles) * count);
}
