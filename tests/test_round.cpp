// The flash round on its own: the draw, the tick sequence and its exact
// order, with the random source fed the fractions each scenario needs.
#include "core/module1.h"
#include "core/numtext.h"
#include "core/random.h"
#include "display/fulldisplay.h"
#include "rules/round.h"
#include "support/fixture.h"

#include <QRegularExpression>
#include <set>

namespace {

constexpr Colour Plus = 16711680;
constexpr Colour Minus = 255;

// A playing screen and full-screen display that write down what the engine
// asks of them, in order.
class Recorder : public RoundScreen, public NumberDisplay {
public:
    QStringList calls;
    void Label1_SetForeColor(Colour c) override { calls << QStringLiteral("colour %1").arg(c); }
    void Label1_SetCaption(const QString& s) override { calls << QStringLiteral("caption '%1'").arg(s); }
    void Label1_SetReading(qint32 v) override { calls << QStringLiteral("reading %1").arg(v); }
    void Timer1_Stop() override { calls << QStringLiteral("stop timer"); }
    void SE_Play(const QString& name) override { calls << QStringLiteral("cue ") + name; }
    void Round_BeforeAnswer() override { calls << QStringLiteral("before answer"); }
    void Answer_Show() override { calls << QStringLiteral("answer dialog"); }
    void Round_AfterAnswer() override { calls << QStringLiteral("after answer"); }
    NumberDisplay& Display() override { return *this; }
    void Display_Clear() override { calls << QStringLiteral("display clear"); }
    void Display_Show() override { calls << QStringLiteral("display show"); }
    void Display_Catch() override { calls << QStringLiteral("display catch '%1'").arg(Module1::MaxText); }
    void Display_Close() override { calls << QStringLiteral("display close"); }
};

} // namespace

class RoundTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Module1::State_Reset();
        Rnd_Feed({});
    }

    // Two numbers: 3, then a 3 drawn again and rejected, then -7; the blank
    // draws a 0 (rejected) and an exact half (positive); the answer tick.
    // The caption shows the digits, what a screen reader reads the sign too.
    void tickSequenceInLabel()
    {
        RoundRecord round{1, 1.0f, 2};
        Recorder screen;
        Rnd_Feed({0.35, 0.2, 0.3, 0.75, 0.9, 0.05, 0.55, 0.5, 0.1, 0.6});

        Round_Tick(round, screen);
        QCOMPARE(screen.calls, QStringList({"colour 16711680", "cue clock", "caption '3'", "reading 3"}));
        QCOMPARE(round.Total, 3);
        QCOMPARE(round.LastValue, 3);

        screen.calls.clear();
        Round_Tick(round, screen);
        QCOMPARE(screen.calls, QStringList({"colour 255", "cue clock", "caption '7'", "reading -7"}));
        QCOMPARE(round.Total, -4);
        QCOMPARE(round.LastValue, 7);

        screen.calls.clear();
        Round_Tick(round, screen);
        QCOMPARE(screen.calls, QStringList({"colour 16711680", "caption ''"}));
        QCOMPARE(round.Total, -4);
        QCOMPARE(round.LastValue, 7);

        screen.calls.clear();
        Round_Tick(round, screen);
        QCOMPARE(screen.calls, QStringList({"colour 255", "display close", "stop timer", "before answer",
                                            "answer dialog", "after answer"}));
        QCOMPARE(round.Total, -4);
        QCOMPARE(round.Tick, qint16(4));
        QCOMPARE(Rnd_FedLeft(), 0);
    }

    // With the full-screen display on, the label's caption is never touched,
    // its colour still is, and MaxText carries the sign.
    void tickSequenceOnFullScreen()
    {
        Module1::Settings.MaxDisplay = FlagTrue;
        RoundRecord round{2, 0.5f, 1};
        Recorder screen;
        Rnd_Feed({0.42, 0.7, 0.11, 0.1, 0.99, 0.2});
        for (int i = 0; i < 3; ++i)
            Round_Tick(round, screen);
        QCOMPARE(screen.calls,
                 QStringList({"colour 255", "cue clock", "display clear", "display show", "display catch '-42'",
                              "colour 16711680", "display clear", "display catch ''",
                              "colour 16711680", "display close", "stop timer", "before answer", "answer dialog",
                              "after answer"}));
        QCOMPARE(Module1::MaxText, QString());
        QCOMPARE(round.Total, -42);
    }

    // Only the value true (-1) switches the full-screen display on.
    void otherFlagValuesCountAsOff()
    {
        Module1::Settings.MaxDisplay = 1;
        RoundRecord round{1, 1.0f, 1};
        Recorder screen;
        Rnd_Feed({0.5, 0.1});
        Round_Tick(round, screen);
        QCOMPARE(screen.calls, QStringList({"colour 16711680", "cue clock", "caption '5'", "reading 5"}));
    }

    void resetClearsRoundAndAnswerOnly()
    {
        RoundRecord round{3, 0.7f, 9, 123, 45, 6};
        Module1::Answer = 77;
        Round_Reset(round);
        QCOMPARE(round.Total, 0);
        QCOMPARE(round.LastValue, 0);
        QCOMPARE(round.Tick, qint16(0));
        QCOMPARE(Module1::Answer, 0);
        QCOMPARE(round.Digits, qint16(3));
        QCOMPARE(round.Count, qint16(9));
        QCOMPARE(round.Interval, 0.7f);
    }

    // Every digit count draws numbers of exactly that many digits, over the
    // whole range, never the last absolute value twice in a row, and both
    // signs.
    void drawsExactDigitsAndNeverRepeats()
    {
        for (qint16 digits = 1; digits <= 5; ++digits) {
            Rnd_Seed(20261220 + digits);
            RoundRecord round{digits, 1.0f, 15};
            Recorder screen;
            const qint32 low = qint32(std::pow(10, digits - 1)), high = qint32(std::pow(10, digits)) - 1;
            qint32 seenLow = high, seenHigh = low, negatives = 0;
            const int draws = 20000;
            for (int i = 0; i < draws; ++i) {
                const qint32 v = Round_Draw(round, screen);
                const qint32 a = std::abs(v);
                QVERIFY2(a >= low && a <= high, qPrintable(QString::number(v)));
                QVERIFY(a != round.LastValue);
                round.LastValue = a;
                seenLow = std::min(seenLow, a);
                seenHigh = std::max(seenHigh, a);
                negatives += v < 0;
                QCOMPARE(screen.calls.last(), QStringLiteral("colour %1").arg(v > 0 ? Plus : Minus));
            }
            if (digits <= 3) {
                QCOMPARE(seenLow, low);
                QCOMPARE(seenHigh, high);
            }
            QVERIFY2(negatives > draws * 0.45 && negatives < draws * 0.55, qPrintable(QString::number(negatives)));
        }
    }

    // Played through the ticks, as the screens play them, no number shows
    // the digits of the one before it, in the label or on the full-screen
    // display: the tick keeps the last value itself.
    void ticksNeverRepeatTheLastNumber_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("label") << false;
        QTest::newRow("full-screen display") << true;
    }
    void ticksNeverRepeatTheLastNumber()
    {
        QFETCH(bool, fullScreen);
        Module1::Settings.MaxDisplay = fullScreen ? FlagTrue : FlagFalse;
        Rnd_Seed(20261221);
        const QRegularExpression shown(fullScreen ? QStringLiteral("^display catch '-?(\\d+)'$")
                                                  : QStringLiteral("^caption '(\\d+)'$"));
        int numbers = 0;
        for (int game = 0; game < 300; ++game) {
            RoundRecord round{1, 1.0f, 15};  // as a reset leaves it, without reseeding
            Recorder screen;
            for (int tick = 0; tick < 15; ++tick)
                Round_Tick(round, screen);
            QStringList digits;
            for (const QString& call : screen.calls)
                if (const auto m = shown.match(call); m.hasMatch())
                    digits << m.captured(1);
            QCOMPARE(digits.size(), 15);
            for (qsizetype i = 1; i < digits.size(); ++i)
                QVERIFY2(digits[i] != digits[i - 1], qPrintable(digits.join(u' ')));
            numbers += int(digits.size());
        }
        QCOMPARE(numbers, 300 * 15);
    }

    // One digit: each of 1 to 9 about equally often.
    void oneDigitIsUniform()
    {
        Rnd_Seed(7);
        RoundRecord round{1, 1.0f, 1};
        Recorder screen;
        std::array<int, 10> counts{};
        for (int i = 0; i < 90000; ++i) {
            round.LastValue = 0;
            ++counts[std::size_t(std::abs(Round_Draw(round, screen)))];
        }
        QCOMPARE(counts[0], 0);
        for (int d = 1; d <= 9; ++d)
            QVERIFY2(counts[d] > 9400 && counts[d] < 10600, qPrintable(QString::number(counts[d])));
    }

    // The listed intervals give exactly 100 to 2000 ms.
    void periodsOfTheListedIntervals()
    {
        for (int i = 1; i <= 20; ++i) {
            const float interval = float(Num_Leading(QString::number(i / 10.0, 'f', 1)));
            QCOMPARE(Round_Period(interval), i * 100);
        }
    }
};

KELVORA_TEST_MAIN(RoundTest)
#include "test_round.moc"
