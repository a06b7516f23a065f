/*
 * Builds a score-line label for a floater sequence. build and buildFromTable gather the values and
 * hand them to play. play styles the label, applies the description, writes the text and starts
 * floating. It then picks sounds through chooseSounds, schedules them on the level's animation
 * root and finally credits the points through credit. The level is held weakly, so a line that
 * outlives its level still shows its text but credits and plays nothing. A sound step passed by
 * pointer lets successive lines walk through the description's "sounds" list.
 */
#include "game/hud/BonusFloater.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/NumberFormat.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "game/hud/FloaterSequence.h"
#include "game/level/Level.h"

namespace {

// A number field truncated to an integer, else the fallback.
int32_t intField(const QV::LuaVar& table, const char* key, int32_t fallback) {
    const QV::LuaVar v = table.getField(key);
    // Truncation goes toward zero: 3.9 gives 3 and -2.7 gives -2.
    return v.isNumber() ? static_cast<int32_t>(std::trunc(v.toNumber())) : fallback;
}

}  // namespace

BonusFloater::BonusFloater(Level* owner) : level(owner) {
    setScale(2.0f);
    bonusScores.reserve(FloaterSequence::kInitialCapacity);
}

BonusFloater::~BonusFloater() = default;

QV::SmartPtr<BonusFloater> BonusFloater::build(const QV::LuaVar& description, Level* level,
                                               const QV::QVVector<int32_t>& values, int32_t* soundStep,
                                               int32_t chainLength, int32_t extraValue) {
    QV::SmartPtr<BonusFloater> floater(new BonusFloater(level));
    floater->chainLength = chainLength;
    floater->extraValue = extraValue;
    floater->play(description, 0, values, soundStep);
    return floater;
}

QV::SmartPtr<BonusFloater> BonusFloater::buildFromTable(FloaterSequence* sequence, const QV::LuaVar& table,
                                                        Level* level, int32_t* soundStep) {
    QV::QVVector<int32_t> values;
    const QV::LuaVar list = table.getField("bonusScores");
    // A truthy "bonusScores" that is not a table yields no values, and "bonusScore" is then not
    // read. Items of the list that are not numbers are skipped.
    if (list.toBool()) {
        if (list.isTable()) {
            for (int i = 1, n = list.length(); i <= n; ++i) {
                const QV::LuaVar v = list.getIndex(i);
                if (v.isNumber()) values.push_back(static_cast<int32_t>(std::trunc(v.toNumber())));
            }
        }
    } else if (const QV::LuaVar one = table.getField("bonusScore"); one.isNumber()) {
        values.push_back(static_cast<int32_t>(std::trunc(one.toNumber())));
    }
    QV::SmartPtr<BonusFloater> floater(new BonusFloater(level));
    // Defaults to -1 when the table gives no "extraLabelValue".
    floater->extraValue = intField(table, "extraLabelValue", -1);
    if (sequence) sequence->addFloater(floater, intField(table, "tag", 0));
    floater->play(table, intField(table, "score", 0), values, soundStep);
    return floater;
}

void BonusFloater::play(const QV::LuaVar& description, int32_t shownScore, const QV::QVVector<int32_t>& values,
                        int32_t* soundStep) {
    // Keeps the line alive while the description's set-up may run script callbacks.
    QV::SmartPtr<QV::GameNode> keep(this);
    score = shownScore;
    bonusScores = values;
    // Besides the score, only this last value counts as points.
    const int32_t lastBonus = bonusScores.empty() ? 0 : bonusScores.back();

    // Floaters sit at fractional positions while they rise.
    setFlag(QV::kRoundPos, false);
    setAnchorKind(QV::AnchorValue::kCenter);
    if (QV::LuaState* state = QV::getApplicationLuaState()) {
        const QV::LuaVar globals = state->getGlobals();
        const QV::LuaVar fontName = globals.getField("FloaterSequence_font");
        QV::ResourceManager* resources = QV::getApplicationResourceManager();
        if (fontName.isString() && resources) setFont(resources->getFont(fontName.toString()));
        const QV::LuaVar size = globals.getField("FloaterSequence_textSize");
        if (size.isNumber()) setTextSize(static_cast<float>(size.toNumber()));
    }
    // The description's own label keys; a script callback in it may end anything but this line.
    if (description.isTable()) setup(description);

    const QV::utf8string separator = QV::getNumberSymbol("DIGIT_GROUPING_SYMBOL");
    QV::utf8string text;
    // Example: score 100 and values {20, 50} give "100 20 50", each number digit-grouped with the
    // locale's symbol. A score of 0 is left out, so only "20 50" shows.
    if (score != 0) text = QV::formatGroupedInt(score, separator);
    for (int32_t value : bonusScores) {
        if (!text.empty()) text += " ";
        text += QV::formatGroupedInt(value, separator);
    }
    setText(text);
    startFloating();

    if (description.isTable()) chooseSounds(description.getField("sounds"), soundStep);
    if (!soundNames.empty()) {
        // The sounds need a live level that has an animation root; without one they are not
        // scheduled.
        const QV::SmartPtr<Level> owner = level.lock();
        const boost::shared_ptr<QV::ModifierGroup> root = owner ? owner->getAnimationRoot() : nullptr;
        if (root) {
            // "soundDelay" is truncated like the other numbers.
            const int32_t delay = intField(description, "soundDelay", kDefaultSoundDelayMs);
            // All names of one entry start together.
            QV::ModifierPtr wait = root->add(QV::ModifierDelay::create(delay));
            for (const QV::utf8string& name : soundNames) {
                wait->add(boost::make_shared<QV::ModifierSound>(name, 1.0f, 0.0f, 1.0f, 0u));
            }
        }
    }
    // With score 100 and values {20, 50}, this credits 150.
    credit(score + lastBonus, description);
}

void BonusFloater::chooseSounds(const QV::LuaVar& sounds, int32_t* soundStep) {
    soundNames.clear();
    if (!sounds.isTable()) return;
    const int count = sounds.length();
    // An empty list leaves the step unchanged.
    if (count < 1) return;
    int index = 1;
    if (soundStep) {
        // Example: with three entries, a step of 5 picks entry 3 and becomes 6; a step of 0 picks
        // entry 1.
        index = std::clamp(*soundStep, 1, count);
        ++*soundStep;
    }
    const QV::LuaVar entry = sounds.getIndex(index);
    if (entry.isString()) {
        soundNames.push_back(entry.toString());
    } else if (entry.isTable()) {
        for (int i = 1, n = entry.length(); i <= n; ++i) {
            const QV::LuaVar name = entry.getIndex(i);
            if (name.isString()) soundNames.push_back(name.toString());
        }
    }
}

void BonusFloater::credit(int32_t points, const QV::LuaVar& description) {
    const QV::LuaVar target = description.isTable() ? description.getField("target") : QV::LuaVar();
    // A missing or non-string "target" counts as "score"; any other string credits nothing.
    if (target.isString() && !target.equalsString("score")) return;
    const QV::SmartPtr<Level> owner = level.lock();
    if (!owner || points <= 0) return;
    owner->addScoreUnits(points);
    // The line has no flight to the score yet: it arrives at once.
    for (int32_t i = 0; i < points; ++i) owner->applyScoreChange(1);
}
