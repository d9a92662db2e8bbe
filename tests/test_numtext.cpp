// The number and text conversions, each as a table of cases.
#include "core/numtext.h"
#include "support/fixture.h"

// Qt Test runs a slot X once for each row that X_data makes, so the names and types in addColumn
// have to match those in QFETCH, and a row streams its values in column order. The five pairs here
// share no state.
class NumTextTest : public QObject {
    Q_OBJECT
private slots:
    // A half goes to the even neighbour on either side of zero: 2.5 lies between 2 and 3 and gives
    // 2, 3.5 gives 4, -2.5 gives -2.
    void roundEven_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("2.5 down to even") << 2.5 << 2.0;
        QTest::newRow("3.5 up to even") << 3.5 << 4.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("0.5 to 0") << 0.5 << 0.0;
        // Barely above the half already rounds up, so a tolerance around .5 as wide as 0.00000001
        // would break this row.
        QTest::newRow("0.50000001 to 1") << 0.50000001 << 1.0;
        QTest::newRow("122.5") << 122.5 << 122.0;
        QTest::newRow("123.5") << 123.5 << 124.0;
        QTest::newRow("1.4") << 1.4 << 1.0;
        QTest::newRow("-1.6") << -1.6 << -2.0;
    }
    void roundEven()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(Num_RoundEven(in), out);
    }

    // Num_Leading takes the number a text starts with and ignores what follows. Its 0 can mean the
    // number zero or no number at all, which Num_Answer keeps apart.
    void leading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "15" << 15.0;
        QTest::newRow("fraction") << "0.1" << 0.1;
        QTest::newRow("blanks first") << "   7" << 7.0;
        QTest::newRow("trailing letters") << "12abc" << 12.0;
        QTest::newRow("sign") << "-3.5" << -3.5;
        QTest::newRow("plus sign") << "+4" << 4.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("only a point") << "." << 0.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("score text") << "123.5" << 123.5;
        // A blank ends the number: the result is 2, not 23.
        QTest::newRow("second number ignored") << "2 3" << 2.0;
    }
    void leading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(Num_Leading(text), value);
    }

    // Here the whole text has to be a number, or there is no value. The 0 in the refused rows only
    // fills the column and is not compared.
    void answer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<int>("value");
        QTest::newRow("negative") << "-35" << true << -35;
        QTest::newRow("plus sign") << "+35" << true << 35;
        QTest::newRow("blanks around") << "  35 " << true << 35;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("fraction up") << "12.6" << true << 13;
        QTest::newRow("half to even down") << "12.5" << true << 12;
        QTest::newRow("half to even up") << "13.5" << true << 14;
        QTest::newRow("trailing point") << "5." << true << 5;
        // .5 is a tie between 0 and 1 and goes to the even 0, which still counts as an answer.
        QTest::newRow("leading point") << ".5" << true << 0;
        QTest::newRow("full-width digits") << "３５" << true << 35;
        QTest::newRow("full-width minus") << "－３５" << true << -35;
        // This sign is the long-vowel mark U+30FC, a different character from the full-width minus
        // in the row above; both have to read as a minus.
        QTest::newRow("kana-mode minus") << "ー３５" << true << -35;
        QTest::newRow("kana-mode minus, ASCII digits") << " ー35" << true << -35;
        QTest::newRow("ideographic blanks") << "\u3000４２\u3000" << true << 42;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // 2147483648 does not fit an int, so the literal is negated as a long long and then cast.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
        // One past the largest int gives no value; it neither wraps nor stops at the limit.
        QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
        QTest::newRow("far beyond") << "-99999999999999999999" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blanks only") << "   " << false << 0;
        QTest::newRow("letters after") << "35ABC" << false << 0;
        QTest::newRow("uppercase") << "ABC" << false << 0;
        // A general floating-point parser would take this as 1000.
        QTest::newRow("exponent") << "1E3" << false << 0;
        QTest::newRow("grouping") << "1,000" << false << 0;
        QTest::newRow("currency") << "$5" << false << 0;
        QTest::newRow("blank inside") << "3 5" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("two signs") << "--5" << false << 0;
    }
    void answer()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(int, value);
        const auto got = Num_Answer(text);
        QCOMPARE(got.has_value(), numeric);
        // A refused text leaves the optional empty, and dereferencing that would be undefined.
        if (numeric)
            QCOMPARE(*got, value);
    }

    void text_data()
    {
        // The rows wrap their numbers in qint64() because a streamed value must have exactly the
        // column's type.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-35) << "-35";
        QTest::newRow("positive") << qint64(120) << "120";
        QTest::newRow("no grouping") << qint64(13485000) << "13485000";
        QTest::newRow("zero") << qint64(0) << "0";
    }
    void text()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(Num_Text(value), text);
    }

    // Blanks around are accepted as in Num_Answer, but a fraction is refused instead of rounded.
    void strict_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "255" << true << qint64(255);
        QTest::newRow("blanks around") << " 255 " << true << qint64(255);
        QTest::newRow("upper bound") << "16777215" << true << qint64(16777215);
        QTest::newRow("above") << "16777216" << false << qint64(0);
        QTest::newRow("negative") << "-1" << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }
    void strict()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        // Both bounds are inclusive: 0xFFFFFF is 16777215, which passes, while 16777216 and -1 do
        // not.
        const auto got = Num_Strict(text, 0, 0xFFFFFF);
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(*got, value);
    }
};

KELVORA_TEST_MAIN(NumTextTest)
#include "test_numtext.moc"
