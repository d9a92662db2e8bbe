/*
 * Runs a flash round as a sequence stepped by the screen's timer. Round_Reset has to come before
 * the first tick, since Round_Tick tells numbers, blank and answer apart only by comparing Tick
 * with Count. The signed sum builds up in Total, while LastValue feeds back into the next draw.
 */
#include "rules/round.h"

#include "core/numtext.h"
#include "core/random.h"

#include <cmath>
#include <cstdlib>

qint32 Round_Period(float interval)
{
    return static_cast<qint32>(Num_RoundEven(static_cast<double>(interval) * 1000.0));
}

void Round_Reset(RoundRecord& round)
{
    Rnd_Reseed();
    round.Total = 0;
    Module1::Answer = 0;
    round.LastValue = 0;
    round.Tick = 0;
}

qint32 Round_Draw(RoundRecord& round, RoundScreen& screen)
{
    Q_ASSERT_X(round.Digits >= 1 && round.Digits <= 9, "Round_Draw", "digits outside 1-9");
    const double upper = std::pow(10.0, round.Digits);
    const double lower = std::pow(10.0, round.Digits - 1);
    qint32 v = 0;
    do {
        // Out-of-range draws are thrown away: with two digits, 0.057 gives 5, below 10, and is
        // drawn again, while 0.57 gives 57. LastValue has no sign, so the comparison must come
        // before the sign is chosen.
        v = static_cast<qint32>(std::floor(Rnd_Next() * upper));
    } while (v < lower || v == round.LastValue);
    // A fraction of exactly one half rounds to 0: positive.
    if (Num_RoundEven(Rnd_Next()) == 1.0)
        v = -v;
    screen.Label1_SetForeColor(v > 0 ? Module1::Settings.PlusColor : Module1::Settings.MinusColor);
    return v;
}

void Round_Tick(RoundRecord& round, RoundScreen& screen)
{
    round.Tick = static_cast<qint16>(round.Tick + 1);
    const qint32 v = Round_Draw(round, screen);
    const bool maxDisplay = Flag_IsTrue(Module1::Settings.MaxDisplay);

    // With Count 3, ticks 1 to 3 show numbers, tick 4 is the blank and tick 5 the answer.
    if (round.Tick == round.Count + 1) {
        // The blank: the display stays open but shows only its background.
        if (maxDisplay) {
            Module1::MaxText.clear();
            screen.Display().Display_Clear();
            screen.Display().Display_Catch();
        } else {
            screen.Label1_SetCaption(QString());
        }
        return;
    }

    if (round.Tick > round.Count + 1) {
        screen.Display().Display_Close();
        // Stopped before the modal answer entry, whose event loop would otherwise go on delivering
        // ticks.
        screen.Timer1_Stop();
        screen.Round_BeforeAnswer();
        screen.Answer_Show();
        screen.Round_AfterAnswer();
        return;
    }

    screen.SE_Play(QStringLiteral("clock"));
    round.Total += v;
    round.LastValue = std::abs(v);
    if (maxDisplay) {
        Module1::MaxText = Num_Text(v);
        screen.Display().Display_Clear();
        screen.Display().Display_Show();
        screen.Display().Display_Catch();
    } else {
        screen.Label1_SetCaption(Num_Text(std::abs(v)));
        screen.Label1_SetReading(v);
    }
}
