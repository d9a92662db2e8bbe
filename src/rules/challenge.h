#pragma once
// The challenge's arithmetic, without a widget: the level a game is on, its
// score and its time bonus, the reset, the advance from level to level, and
// the points of a right answer.
//
// The interval is a 32-bit float and every step stores it as one: after 0.6
// the next value is 0.49999991 (later stages 0.49999979), below 0.5, so no
// level is ever played at 500 ms. A game has 16 stages and 155 levels.
#include "rules/round.h"

struct ChallengeRecord {
    qint16 Level = 1;   // the level about to be played or being played
    qint32 Score = 0;   // points so far
    qint32 Bonus = 0;   // the time bonus of the current level
};

// The last level; a right answer there completes the game.
constexpr qint16 Challenge_LastLevel = 155;
// The bonus that a level starts with: its flash period + 10500, in ms.
qint32 Bonus_Start(float interval);
// One tick of the 100 ms bonus timer: 100 less, never below 0.
qint32 Bonus_Tick(qint32 bonus);

// Score 0, level 1, two 2-digit numbers at 1.0 s, the round reset, the
// bonus of that interval.
void Challenge_Reset(RoundRecord& round, ChallengeRecord& game);
// A right answer's points: the bonus capped at 10000, then
// (1 + 0.1 × (Level − 1)) × Bonus added to the score, halves to even.
void Challenge_Score(ChallengeRecord& game);
// The next level's parameters: 0.1 s faster; below 0.5 s, 1.5 s with one
// more number; beyond five numbers, two numbers with one more digit.
// Returns false when the digits pass five: the game is complete, and the
// caller resets it. Otherwise the round is reset, the level counted and the
// bonus set for the new interval.
bool Challenge_LevelUp(RoundRecord& round, ChallengeRecord& game);
