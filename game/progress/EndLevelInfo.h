#pragma once
#include <cstdint>

// The result of one finished shift: who played what, the score against the three star
// thresholds, the stars and what the win brought. Made by KavLevel::scoreShift and kept by the
// current profile (KavPlayer::lastEndLevelInfo, a shared pointer) until the next gameplay level
// starts or another result replaces it; the end-of-shift dialog reads it in between. A plain
// record: fields are read and set directly. Main thread only.
class EndLevelInfo {
public:
    // Every field but unlockedNew and the three "new" flags, which start false.
    EndLevelInfo(int32_t episode, int32_t shift, int32_t level, bool won, int32_t score, int32_t star1Score,
                 int32_t star2Score, int32_t star3Score, int32_t maximumScore, bool hasEvent, bool eventCompleted,
                 int32_t stars, int32_t coinsBefore, int32_t attentionPointsAtShiftStart, bool mouseFound);
    virtual ~EndLevelInfo();

    int32_t episode = 1;
    int32_t shift = 1;  // the shift played; -1 in the profile already resolved to a position 1..4
    int32_t level = 1;
    bool hasEvent = false;
    bool eventCompleted = false;  // the event ended with every step passed
    int32_t score = 0;
    int32_t star1Score = 0;
    int32_t star2Score = 0;
    int32_t star3Score = 0;
    int32_t maximumScore = 0;
    int32_t stars = 0;  // 0..3
    int32_t coinsBefore = 0;
    int32_t attentionPointsAtShiftStart = 0;
    bool won = false;  // score reached star1Score
    bool unlockedNew = false;
    bool mouseFound = false;
    // The shift's best score before this one was below threshold 1, 2, 3.
    bool star1New = false;
    bool star2New = false;
    bool star3New = false;
};
