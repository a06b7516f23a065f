#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/ui/Label.h"

class FloaterSequence;
class Level;

namespace QV {
class LuaVar;
}

// One score line of a floater sequence: a label showing its values, which credits its points to
// the level and plays the next sound of its description's series. So far it shows the score (when
// not 0) and then every value, each digit-grouped, separated by spaces, in the font of the global
// "FloaterSequence_font" at the size of "FloaterSequence_textSize" (each when given), the
// description applied as a label description first; it floats from the start. Its points are the
// score plus the last value; with the description's "target" "score" (the default) they are
// added to the level as score units and each unit applied to the shown score at once (nothing for
// 0 or less). Keeps the "Label" Lua class; not a factory class. Owned through its reference count
// by its sequence, as a child. Main thread only.
class BonusFloater : public QV::Label {
public:
    // The delay of the sounds when the description gives none, ms.
    static constexpr int32_t kDefaultSoundDelayMs = 220;

    // Scale 2 in x and y, no text; level may be null (nothing is credited).
    explicit BonusFloater(Level* level);
    ~BonusFloater() override;

    // The line the level builds for a delivery: description, level, the values (the last one
    // counts as points), the sound step and the chain length. The sound step is the number (from
    // 1) of the entry of the description's "sounds" list the line plays, clamped to the list; it
    // then grows by one. Without a "sounds" list the step stays; null stands for step 1 and is
    // not raised. The chain length (-1 for none) and the last argument (-1 from the level) are
    // kept for the shows that later use them.
    static QV::SmartPtr<BonusFloater> build(const QV::LuaVar& description, Level* level,
                                            const QV::QVVector<int32_t>& values, int32_t* soundStep,
                                            int32_t chainLength, int32_t extraValue);
    // A line from a floater table: "bonusScores" (a list of numbers) or else "bonusScore" (one),
    // "score" (0) and "tag" (0), each number truncated and read only when it is a number; added to
    // the sequence (when not null) with that tag. The table is also the description.
    static QV::SmartPtr<BonusFloater> buildFromTable(FloaterSequence* sequence, const QV::LuaVar& table, Level* level,
                                                     int32_t* soundStep);

    // ---- BonusFloater
    // Applies the description, shows score and values, credits the points and schedules the
    // sound (on the level's animation root after "soundDelay" ms).
    void play(const QV::LuaVar& description, int32_t score, const QV::QVVector<int32_t>& values, int32_t* soundStep);
    void startFloating() { floating = true; }

    int32_t getScore() const { return score; }
    const QV::QVVector<int32_t>& getBonusScores() const { return bonusScores; }
    int32_t getChainLength() const { return chainLength; }
    bool isFloating() const { return floating; }
    // The sound names the line chose (empty without "sounds").
    const QV::QVVector<QV::utf8string>& getSoundNames() const { return soundNames; }

private:
    // The entry of "sounds" the step chooses, as names; the step raised.
    void chooseSounds(const QV::LuaVar& sounds, int32_t* soundStep);
    void credit(int32_t points, const QV::LuaVar& description);

    QV::WeakPtr<Level> level;
    int32_t score = 0;
    QV::QVVector<int32_t> bonusScores;
    int32_t chainLength = -1;
    int32_t extraValue = -1;
    bool floating = false;
    QV::QVVector<QV::utf8string> soundNames;
};
