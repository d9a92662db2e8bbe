// The ranking store: default bytes, the check, the reset, reading and saving
// the table byte for byte.
#include "core/module1.h"
#include "ranking/form4.h"
#include "ranking/form6.h"
#include "rules/ranking.h"
#include "support/fixture.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
// The default names as file bytes: CRLF after each line, the last one included. The literals are
// spelled out here so that a change to the defaults or to the line ending shows up as a byte
// difference.
const QByteArray Names = "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n";
const QByteArray Scores = "150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n";
const QString Missing = QStringLiteral("ランキングファイルが確認できません。自動生成します。");
const QString Question = QStringLiteral("ランキングを初期化します。よろしいですか？");
} // namespace

// Qt Test runs each private slot as one test, and a slot whose name ends in _data supplies rows to
// the slot it is named after. QFETCH finds columns by name and type, so a renamed or retyped
// column has to change in both slots. Tests that touch files or screens build their own AppFixture
// first and read the messages shown from its desktop log; the pure conversions (defaultBytes,
// readLines, everyLineComesBackByteForByte, insert) work on values alone.
class RankingTest : public QObject {
    Q_OBJECT
private slots:
    void defaultBytes()
    {
        const QByteArray names = Ranking_Bytes(Ranking_DefaultNames(), false);
        const QByteArray scores = Ranking_Bytes(Ranking_DefaultScores(), false);
        QCOMPARE(names, Names);
        QCOMPARE(scores, Scores);
        // Five names of 8 letters with 2 bytes of line ending each: 5 * 10 = 50.
        QCOMPARE(names.size(), 50);
        // Three scores of six digits and two of five, each with CRLF: 3 * 8 + 2 * 7 = 38.
        QCOMPARE(scores.size(), 38);
        // The second argument adds one empty line after the five. The generated files go without
        // it, while a save from the screen writes it.
        QCOMPARE(Ranking_Bytes(Ranking_DefaultScores(), true), Scores + "\r\n");
    }

    // Which files exist before the check, and whether it must rewrite both.
    void check_data()
    {
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("scores");
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("both present") << true << true << true;
        QTest::newRow("empty DATA folder") << false << false << true;
        // One file present is not enough: the pair is replaced together, so names and scores
        // always belong to the same table. Here the existing scores "1" give way to the default
        // ones.
        QTest::newRow("names missing") << false << true << true;
        QTest::newRow("scores missing") << true << false << true;
        // The files can only be made if the check creates the folder as well.
        QTest::newRow("no DATA folder") << false << false << false;
    }
    void check()
    {
        QFETCH(bool, names);
        QFETCH(bool, scores);
        QFETCH(bool, dataFolder);
        AppFixture app;
        if (dataFolder)
            QDir().mkpath(app.path("DATA"));
        if (names)
            app.write("DATA/Data1.data", "kept\r\n");
        if (scores)
            app.write("DATA/Data2.data", "1\r\n");
        Ranking_Check();
        // With both files there, the check shows no message and leaves the content alone, even
        // though "kept" is a single line and no full table.
        if (names && scores) {
            QVERIFY(app.desktop.log.isEmpty());
            QCOMPARE(app.read("DATA/Data1.data"), QByteArray("kept\r\n"));
            return;
        }
        // One message covers both files, however many were missing.
        QCOMPARE(app.desktop.log, QStringList({Ok("自動生成", Missing)}));
        QCOMPARE(app.read("DATA/Data1.data"), Names);
        QCOMPARE(app.read("DATA/Data2.data"), Scores);
    }

    void reset_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QByteArray>("names");
        QTest::newRow("confirmed") << false << true
                                   << QStringList({YesNo("確認", Question), Ok("初期化報告", "初期化しました。")}) << Names;
        QTest::newRow("declined") << false << false
                                  << QStringList({YesNo("確認", Question), Ok("キャンセル報告", "キャンセルしました。")})
                                  << QByteArray("ZZZ\r\n");
        // The reset runs the check before it asks. With the scores file missing, the check has
        // already replaced "ZZZ" by the default names, so declining the question still leaves the
        // defaults.
        QTest::newRow("file missing first") << true << false
                                            << QStringList({Ok("自動生成", Missing), YesNo("確認", Question),
                                                            Ok("キャンセル報告", "キャンセルしました。")})
                                            << Names;
    }
    void reset()
    {
        QFETCH(bool, missing);
        QFETCH(bool, yes);
        QFETCH(QStringList, log);
        QFETCH(QByteArray, names);
        AppFixture app;
        app.write("DATA/Data1.data", "ZZZ\r\n");
        if (!missing)
            app.write("DATA/Data2.data", "9\r\n");
        // The answer has to be queued before the reset runs, since the question comes up inside
        // that call.
        app.desktop.Answer({yes});
        Ranking_Reset();
        QCOMPARE(app.desktop.log, log);
        QCOMPARE(app.read("DATA/Data1.data"), names);
    }

    void readLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("blanks and quotes raw") << QByteArray("  A \"B\"\r\n'C'\r\n\r\nD\r\nE\r\n")
                                               << QStringList({"  A \"B\"", "'C'", "", "D", "E"});
        QTest::newRow("after the fifth ignored") << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n")
                                                 << QStringList({"1", "2", "3", "4", "5"});
        // The last line counts without a line ending, and the places the file does not fill become
        // empty texts, so callers always get five.
        QTest::newRow("short file") << QByteArray("1\r\n2") << QStringList({"1", "2", "", "", ""});
        QTest::newRow("empty file") << QByteArray() << QStringList({"", "", "", "", ""});
        QTest::newRow("LF only") << QByteArray("a\nb\nc\nd\ne\n") << QStringList({"a", "b", "c", "d", "e"});
        QTest::newRow("UTF-8 name") << QByteArray("山田\r\n2\r\n3\r\n4\r\n5\r\n")
                                    << QStringList({"山田", "2", "3", "4", "5"});
        // A name cut in the middle of a character spoils only its own line.
        QTest::newRow("broken ending stays on its line") << QByteArray("A\xE5\xB1\r\nB\r\n3\r\n4\r\n5\r\n")
                                                         << QStringList({QStringLiteral("A") + QChar(0xDCE5) + QChar(0xDCB1), "B", "3", "4", "5"});
        // The mark is taken off the first line and remembered in the bom flag. The literal is
        // split in two because a hex escape runs on through every hex digit, and "\xBFAB" would be
        // read as one escape.
        QTest::newRow("byte-order mark is not a name") << QByteArray("\xEF\xBB\xBF" "AB\r\n2\r\n3\r\n4\r\n5\r\n")
                                                       << QStringList({"AB", "2", "3", "4", "5"});
    }
    void readLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        const RankingFile got = Ranking_Lines(content);
        // The lines are copied into a QStringList so that a failure prints as a list comparison.
        QCOMPARE(QStringList(got.lines.begin(), got.lines.end()), lines);
        QCOMPARE(got.bom, content.startsWith("\xEF\xBB\xBF"));
    }

    // Whatever a file holds, a save writes its five lines back byte for byte:
    // characters cut short, bytes that are no UTF-8 at all (a Shift_JIS
    // name), a byte-order mark.
    void everyLineComesBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut character") << QByteArray("A\xE5\xB1\r\nB\r\nC\r\nD\r\nE\r\n");
        QTest::newRow("Shift_JIS") << QByteArray("\x8E\x52\x93\x63\r\nB\r\nC\r\nD\r\nE\r\n");
        // In turn: an overlong form of "/", an encoded surrogate (U+D800), a value just past
        // U+10FFFF, and a byte that never occurs in UTF-8. A lenient decoder would accept or
        // replace some of these and lose the original bytes.
        QTest::newRow("overlong and surrogate forms") << QByteArray("\xC0\xAF\r\n\xED\xA0\x80\r\n\xF4\x90\x80\x80\r\n\xFF\r\nE\r\n");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF山田\r\nB\r\nC\r\nD\r\nE\r\n");
        // In a QString this character is a surrogate pair, whose low half must not be taken for
        // one of the lone surrogates that stand for raw bytes.
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80\r\nB\r\nC\r\nD\r\nE\r\n");
    }
    void everyLineComesBackByteForByte()
    {
        QFETCH(QByteArray, content);
        const RankingFile file = Ranking_Lines(content);
        // This holds only for rows of exactly five lines ending in CRLF. The added "\r\n" is the
        // empty line a save appends; a shorter file would gain lines, and one with bare LF would
        // come back with CRLF.
        QCOMPARE(Ranking_Bytes(file.lines, true, file.bom), content + "\r\n");
    }

    // Reading and saving an unchanged table: five lines and one empty line,
    // every text byte for byte.
    void readThenSaveKeepsEveryByte()
    {
        AppFixture app;
        const QByteArray names = "  lead\r\n\"quoted\"\r\n山田\r\n<b>x</b>\r\nE&E\r\nsixth\r\n";
        app.write("DATA/Data1.data", names);
        app.write("DATA/Data2.data", "\xEF\xBB\xBF" + Scores);
        Form4* ranking = Screen_Get<Form4>();
        // A new Form4 shows the default table; the file's fourth line, "<b>x</b>", appears only
        // after fileread.
        QCOMPARE(ranking->Label1[3]->text(), QStringLiteral("DDDDDDDD"));  // before any read
        ranking->fileread();
        QCOMPARE(ranking->Label1[0]->text(), QStringLiteral("  lead"));
        ranking->filesave();
        // The sixth line is gone and one empty line follows the fifth.
        QCOMPARE(app.read("DATA/Data1.data"), QByteArray("  lead\r\n\"quoted\"\r\n山田\r\n<b>x</b>\r\nE&E\r\n\r\n"));
        // The byte-order mark is kept per file: the scores had one and keep it, the names had none
        // and gain none.
        QCOMPARE(app.read("DATA/Data2.data"), "\xEF\xBB\xBF" + Scores + "\r\n");
        QVERIFY(app.desktop.log.isEmpty());
    }

    void unreadableAndUnwritableAreReported()
    {
        AppFixture app;
        // Opening a folder as a file fails for reading and for writing alike, so this one obstacle
        // serves both halves of the test.
        QDir().mkpath(app.path("DATA/Data1.data"));  // a folder where the file should be
        app.write("DATA/Data2.data", Scores);
        Form4* ranking = Screen_Get<Form4>();
        ranking->fileread();
        QCOMPARE(app.desktop.log, QStringList({Ok("確認", "ランキングファイルを読み込めませんでした。\n" + app.path("DATA/Data1.data"))}));
        // After a failed read the screen still shows its default names, not empty ones.
        QCOMPARE(ranking->Label1[0]->text(), QStringLiteral("AAAAAAAA"));
        // Cleared so that the next comparison sees only what the save reports.
        app.desktop.log.clear();
        ranking->filesave();
        QCOMPARE(app.desktop.log, QStringList({Ok("保存報告", "ランキングファイルを保存できませんでした。\n" + app.path("DATA/Data1.data"))}));
        // A failure on the names does not stop the scores from being saved: the trailing empty
        // line, absent from the file written above, shows that it was rewritten.
        QCOMPARE(app.read("DATA/Data2.data"), Scores + "\r\n");
    }

    // The insertion: strictly greater displaces, ties go below, moved score
    // texts become whole numbers (halves to even), texts above the place
    // stay as they were.
    void insert_data()
    {
        QTest::addColumn<QStringList>("scores");
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("namesAfter");
        QTest::addColumn<QStringList>("scoresAfter");
        const QStringList d{"150000", "130000", "100000", "70000", "50000"};
        QTest::newRow("150001 is first") << d << 150001 << QStringList{"NEW", "A", "B", "C", "D"}
                                         << QStringList{"150001", "150000", "130000", "100000", "70000"};
        QTest::newRow("a tie goes below") << d << 150000 << QStringList{"A", "NEW", "B", "C", "D"}
                                          << QStringList{"150000", "150000", "130000", "100000", "70000"};
        // Equal to the last score is not greater, so nothing moves and the new name is lost.
        QTest::newRow("50000 enters no place") << d << 50000 << QStringList{"A", "B", "C", "D", "E"} << d;
        QTest::newRow("0 enters no place") << d << 0 << QStringList{"A", "B", "C", "D", "E"} << d;
        QTest::newRow("fifth place") << d << 60000 << QStringList{"A", "B", "C", "D", "NEW"}
                                     << QStringList{"150000", "130000", "100000", "70000", "60000"};
        // 130000 takes the second place, and what it pushes down is rewritten as whole numbers:
        // 123.5 goes up to 124, 122.5 goes down to 122, and "abc", being no number, becomes 0. The
        // old fifth entry, "1", drops out.
        QTest::newRow("moved halves to even")
            << QStringList{"150000", "123.5", "122.5", "abc", "1"} << 130000 << QStringList{"A", "NEW", "B", "C", "D"}
            << QStringList{"150000", "130000", "124", "122", "0"};
        // A text counts by the number it begins with, past leading blanks: 1000.7 and 200.5 both
        // beat 150, so the new entry goes third. Their texts are not tidied, because they did not
        // move.
        QTest::newRow("texts above stay as read")
            << QStringList{"1000.7x", " 200.5", "100", "50", "10"} << 150 << QStringList{"A", "B", "NEW", "C", "D"}
            << QStringList{"1000.7x", " 200.5", "150", "100", "50"};
        // Compared as text, "10000" would sort below "9000" and enter no place.
        QTest::newRow("numeric, not textual") << QStringList{"9000", "8000", "7000", "6000", "5000"} << 10000
                                              << QStringList{"NEW", "A", "B", "C", "D"}
                                              << QStringList{"10000", "9000", "8000", "7000", "6000"};
        // The first score stays above 5 and keeps its text. The second moves down, and is
        // therefore converted and held at the smallest 32-bit value, -2147483648.
        QTest::newRow("beyond 32 bits is clamped")
            << QStringList{"99999999999", "-99999999999", "1", "1", "1"} << 5 << QStringList{"A", "NEW", "B", "C", "D"}
            << QStringList{"99999999999", "5", "-2147483648", "1", "1"};
    }
    void insert()
    {
        QFETCH(QStringList, scores);
        QFETCH(int, score);
        QFETCH(QStringList, namesAfter);
        QFETCH(QStringList, scoresAfter);
        RankingColumn names{"A", "B", "C", "D", "E"}, table;
        // std::copy does not check the size of its target, so a row must give no more than five
        // scores.
        std::copy(scores.begin(), scores.end(), table.begin());
        Ranking_Insert(names, table, score, QStringLiteral("NEW"));
        QCOMPARE(QStringList(names.begin(), names.end()), namesAfter);
        QCOMPARE(QStringList(table.begin(), table.end()), scoresAfter);
    }

    // The screen's insertion reads the files afresh, saves both (also when
    // nothing changed), keeps PlayerName and shows nothing.
    void irekaeReadsAndSaves()
    {
        AppFixture app;
        app.write("DATA/Data1.data", Names);
        app.write("DATA/Data2.data", Scores);
        Form4* ranking = Screen_Get<Form4>();
        // An entry put on the screen but in no file. If irekae worked from the labels instead of
        // reading again, "stale" would turn up in the saved names.
        ranking->SetEntry(0, "stale", "1");
        Module1::PlayerName = QStringLiteral("ME");
        ranking->irekae(130001, QStringLiteral("<b>x</b>"));
        QCOMPARE(app.read("DATA/Data1.data"), QByteArray("AAAAAAAA\r\n<b>x</b>\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\n\r\n"));
        QCOMPARE(app.read("DATA/Data2.data"), QByteArray("150000\r\n130001\r\n130000\r\n100000\r\n70000\r\n\r\n"));
        QCOMPARE(ranking->Label1[1]->text(), QStringLiteral("<b>x</b>"));
        // Plain text keeps a name such as "<b>x</b>" from being drawn as bold markup.
        QCOMPARE(ranking->Label1[1]->textFormat(), Qt::PlainText);
        QCOMPARE(Module1::PlayerName, QStringLiteral("ME"));
        QVERIFY(!ranking->isVisible());
        QVERIFY(app.desktop.log.isEmpty());
        // What a screen reader says as the ranking opens: the table as shown.
        QCOMPARE(ranking->accessibleDescription(),
                 QStringLiteral("壱 AAAAAAAA 150000、弐 <b>x</b> 130001、参 BBBBBBBB 130000、四 CCCCCCCC 100000、"
                                "五 DDDDDDDD 70000"));

        // A score of 0 enters no place. The files already end in an empty line from the first
        // save, and saving again must leave one such line, not add another.
        ranking->irekae(0, QStringLiteral("ME"));
        QCOMPARE(app.read("DATA/Data2.data"), QByteArray("150000\r\n130001\r\n130000\r\n100000\r\n70000\r\n\r\n"));
    }

    // The RANKING flow reports a missing file first, then shows the
    // default ranking, read from the files it made.
    void rankingShowsAfterTheCheck()
    {
        AppFixture app;
        app.write("DATA/Data2.data", Scores);
        QStringList shown;
        // The handler is registered before Ranking_Show, which does not return until the screen is
        // closed. The texts are gathered while the screen exists, and Escape then ends it.
        app.modal.Expect<Form4>([&](Form4* r) {
            for (QLabel* l : r->Label1)
                shown << l->text();
            QTest::keyClick(r, Qt::Key_Escape);
        });
        Ranking_Show();
        QCOMPARE(app.desktop.log, QStringList({Ok("自動生成", Missing)}));
        QCOMPARE(shown, QStringList({"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE"}));
        QCOMPARE(Screen_Find<Form4>(), nullptr);
    }

    // The name box: eight characters as the player sees them, however they
    // arrive; Enter refuses a blank name; the name is trimmed.
    void nameEntry()
    {
        AppFixture app;
        // Set before Form6 is made, since the box takes the current name as its starting text.
        Module1::PlayerName = QStringLiteral("OLD");
        Form6* d = Screen_Get<Form6>();
        QCOMPARE(d->windowTitle(), QStringLiteral("Kelvora-名前-"));
        QCOMPARE(d->Text1->text(), QStringLiteral("OLD"));
        d->show();
        d->Text1->clear();
        QTest::keyClicks(d->Text1, "ABCDEFGHI");
        // The ninth key is refused.
        QCOMPARE(d->Text1->text(), QStringLiteral("ABCDEFGH"));
        d->Text1->setCursorPosition(2);
        QTest::keyClick(d->Text1, Qt::Key_X);
        // A full box also refuses a key typed in the middle, instead of pushing the last character
        // out.
        QCOMPARE(d->Text1->text(), QStringLiteral("ABCDEFGH"));

        // Committed by an input method: as much as fits.
        d->Text1->setText(QStringLiteral("山田"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("太郎花子さんです"));
        QCoreApplication::sendEvent(d->Text1, &commit);
        // Two characters are there already, so six of the eight committed ones go in and the last
        // two are cut.
        QCOMPARE(d->Text1->text(), QStringLiteral("山田太郎花子さん"));

        // A character beyond the Basic Multilingual Plane counts as one.
        d->Text1->clear();
        commit.setCommitString(QStringLiteral("𠮷野家ABCDEF"));
        QCoreApplication::sendEvent(d->Text1, &commit);
        // Nine characters were committed and the last is cut. The first takes two UTF-16 units, so
        // the text kept is 9 units long; a limit counted in units, as QLineEdit's own maxLength
        // is, would have stopped one character early.
        QCOMPARE(Text_Characters(d->Text1->text()), 8);
        QCOMPARE(d->Text1->text(), QStringLiteral("𠮷野家ABCDE"));

        // U+3000 is the full-width space of Japanese input. It counts as blank too, so trimming
        // leaves nothing, and the refusal empties the box and keeps the dialog open.
        d->Text1->setText(QStringLiteral(" \u3000 "));
        QTest::keyClick(d->Text1, Qt::Key_Return);
        QCOMPARE(app.desktop.log, QStringList({Ok("確認", "名前を入力してください")}));
        QCOMPARE(d->Text1->text(), QString());
        QVERIFY(d->isVisible());
        // Enter in the now empty box is refused with a second message, and the stored name is
        // still the old one.
        QTest::keyClick(d->Text1, Qt::Key_Return);
        QCOMPARE(app.desktop.log.size(), 2);
        QCOMPARE(Module1::PlayerName, QStringLiteral("OLD"));

        QTest::keyClicks(d->Text1, "  ABC ");
        QTest::keyClick(d->Text1, Qt::Key_Return);
        QCOMPARE(Module1::PlayerName, QStringLiteral("ABC"));
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    // Closing the name entry by its close box keeps the name as it was.
    void nameEntryClosed()
    {
        AppFixture app;
        Module1::PlayerName = QStringLiteral("KEPT");
        app.modal.Expect<Form6>([](Form6* d) {
            // The box is edited first, so the test shows that typing alone does not store a name:
            // only an accepted Enter does.
            QTest::keyClicks(d->Text1, "NEW");
            d->close();
        });
        Name_Ask();
        QCOMPARE(Module1::PlayerName, QStringLiteral("KEPT"));
        // Run before the check so that a deletion still waiting in the event queue does not make
        // Form6 look loaded.
        Flush_Deletes();
        QVERIFY(!Screen_IsLoaded(ScreenId::Form6));
    }
};

KELVORA_TEST_MAIN(RankingTest)
#include "test_ranking.moc"
