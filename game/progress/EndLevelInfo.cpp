/*
 * Builds the end-of-shift record from the values passed, field by field. Fields not among the
 * parameters keep their declared defaults.
 */
#include "game/progress/EndLevelInfo.h"

// The initialiser list follows the members' declaration order, not the parameter order, so won and
// mouseFound come last. unlockedNew and the three star flags start false.
EndLevelInfo::EndLevelInfo(int32_t episode, int32_t shift, int32_t level, bool won, int32_t score, int32_t star1Score,
                           int32_t star2Score, int32_t star3Score, int32_t maximumScore, bool hasEvent,
                           bool eventCompleted, int32_t stars, int32_t coinsBefore, int32_t attentionPointsAtShiftStart,
                           bool mouseFound)
    : episode(episode),
      shift(shift),
      level(level),
      hasEvent(hasEvent),
      eventCompleted(eventCompleted),
      score(score),
      star1Score(star1Score),
      star2Score(star2Score),
      star3Score(star3Score),
      maximumScore(maximumScore),
      stars(stars),
      coinsBefore(coinsBefore),
      attentionPointsAtShiftStart(attentionPointsAtShiftStart),
      won(won),
      mouseFound(mouseFound) {}

EndLevelInfo::~EndLevelInfo() = default;
