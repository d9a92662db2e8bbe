#include "rules/challenge.h"

#include "core/numtext.h"

#include <algorithm>

qint32 Bonus_Start(float interval)
{
    return static_cast<qint32>(Num_RoundEven(static_cast<double>(interval) * 1000.0 + 10500.0));
}

qint32 Bonus_Tick(qint32 bonus)
{
    return std::max(0, bonus - 100);
}

void Challenge_Reset(RoundRecord& round, ChallengeRecord& game)
{
    game.Score = 0;
    game.Level = 1;
    round.Digits = 2;
    round.Count = 2;
    round.Interval = 1.0f;
    Round_Reset(round);
    game.Bonus = Bonus_Start(round.Interval);
}

void Challenge_Score(ChallengeRecord& game)
{
    if (game.Bonus > 10000)
        game.Bonus = 10000;
    // In double precision, as ((Level - 1) * 0.1 + 1.0) * Bonus + Score; the
    // bonus is a multiple of 100, so this adds exactly (9 + Level) * Bonus / 10.
    const double total = ((game.Level - 1) * 0.1 + 1.0) * game.Bonus + game.Score;
    game.Score = static_cast<qint32>(Num_RoundEven(total));
}

bool Challenge_LevelUp(RoundRecord& round, ChallengeRecord& game)
{
    // Widened to double, the double nearest 0.1 taken off, stored as float.
    round.Interval = static_cast<float>(static_cast<double>(round.Interval) - 0.1);
    if (round.Interval < 0.5f) {
        round.Interval = 1.5f;
        round.Count = static_cast<qint16>(round.Count + 1);
        if (round.Count > 5) {
            round.Count = 2;
            round.Digits = static_cast<qint16>(round.Digits + 1);
        }
        if (round.Digits > 5)
            return false;
    }
    Round_Reset(round);
    game.Level = static_cast<qint16>(game.Level + 1);
    game.Bonus = Bonus_Start(round.Interval);
    return true;
}
