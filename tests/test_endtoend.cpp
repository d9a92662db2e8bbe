// End to end through the real message boxes: what the player reads and the
// buttons offered, from the first start in an empty folder to a round.
#include "app/form2.h"
#include "app/qtdesktop.h"
#include "core/module1.h"
#include "core/random.h"
#include "display/flashtimer.h"
#include "game/form1.h"
#include "game/form5.h"
#include "support/fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The real boxes, but the end of the program is only counted: a test run
// must not be stopped by it.
class RealBoxes : public QtDesktop {
public:
    int quits = 0;
    void Quit() override { ++quits; }
};

// Reads each of the next `count` message boxes as "title | text | buttons"
// and presses the button captioned `press` (or the only one).
void readBoxes(Modals& modal, QStringList* seen, int count, const QString& press = QStringLiteral("OK"))
{
    for (int i = 0; i < count; ++i)
        modal.Expect<QMessageBox>([=](QMessageBox* box) {
        QStringList captions;
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            captions << b->text();
            if (b->text() == press || box->buttons().size() == 1)
                target = b;
        }
        // A text the box cannot show whole is marked, and fails the comparison.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const bool clipped = !label || label->width() < label->sizeHint().width();
        *seen << box->windowTitle() + " | " + box->text() + " | " + captions.join('/')
                + (clipped ? QStringLiteral(" (clipped)") : QString());
        if (target)
            target->click();
    });
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartInAnEmptyFolder()
    {
        AppFixture app;
        RealBoxes boxes;
        Desktop_Install(&boxes);
        QStringList seen;
        readBoxes(app.modal, &seen, 2);
        Form2* selection = Screen_Get<Form2>();
        QCOMPARE(seen, QStringList({"自動生成 | 設定ファイルが確認できません。自動生成します。 | OK",
                                    "自動生成 | ランキングファイルが確認できません。自動生成します。 | OK"}));
        QCOMPARE(app.read("Kelvora.config"), QByteArray("16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n"));
        // The reports come before the selection screen shows.
        QCOMPARE(selection->isVisible(), false);
        Forms_UnloadAll();
        QCOMPARE(boxes.quits, 1);
    }

    // A wrong answer read from the real boxes, then leaving with changed
    // settings: the question offers はい and いいえ.
    void wrongRoundThenLeave()
    {
        AppFixture app;
        RealBoxes boxes;
        Desktop_Install(&boxes);
        Form1* f = Open_Training(app);
        f->Combo1->setCurrentText("2");
        f->Command1->click();
        Rnd_Feed({0.35, 0.7});
        f->Timer1->Tick_Now();
        QCOMPARE(f->Label1->text(), QStringLiteral("35"));
        f->Timer1->Tick_Now();

        QStringList seen;
        app.modal.Expect<Form5>([](Form5* d) {
            QTest::keyClicks(d->Text1, "35");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        readBoxes(app.modal, &seen, 2);
        f->Timer1->Tick_Now();
        QCOMPARE(seen, QStringList({"Kelvora | 不正解! | OK", "Kelvora | Ans:-35 | OK"}));

        Module1::ConfigChanged = FlagTrue;
        seen.clear();
        readBoxes(app.modal, &seen, 2, QStringLiteral("いいえ"));
        f->Command2->click();
        QCOMPARE(seen, QStringList({"確認 | 設定が変更されています。保存しますか？ | はい/いいえ",
                                    "キャンセル報告 | 保存しませんでした。 | OK"}));
        QCOMPARE(boxes.quits, 1);
    }

    // Every question the program asks: Enter answers はい, Escape and the
    // close box answer いいえ, whatever has the focus when the box opens.
    void questionsPinTheirButtons_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("title");
        for (const char* q : {"設定が変更されています。保存しますか？", "ゲーム中です。終了しますか？",
                              "ゲーム中です。モード画面に戻りますか？",
                              "ランキングを初期化します。よろしいですか？", "設定を初期化します。よろしいですか？",
                              "背景色とプラス色が同じです。よろしいですか？", "背景色とマイナス色が同じです。よろしいですか？",
                              "プラス色とマイナス色が同じです。よろしいですか？"})
            QTest::newRow(q) << QString::fromUtf8(q) << QStringLiteral("確認");
    }
    void questionsPinTheirButtons()
    {
        QFETCH(QString, question);
        QFETCH(QString, title);
        AppFixture app;
        RealBoxes boxes;
        Desktop_Install(&boxes);
        const QList<std::pair<QString, bool>> ways{{"Enter", true}, {"Escape", false}, {"close box", false}};
        for (const auto& [way, yes] : ways) {
            QString defaultText, escapeText;
            app.modal.Expect<QMessageBox>([&, way = way](QMessageBox* box) {
                defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
                escapeText = box->escapeButton() ? box->escapeButton()->text() : QString();
                if (way == "Enter")
                    QTest::keyClick(box, Qt::Key_Return);
                else if (way == "Escape")
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
            });
            QCOMPARE(Msg_Ask(question, title), yes);
            QCOMPARE(app.modal.Pending(), 0);
            QCOMPARE(defaultText, QStringLiteral("はい"));
            QCOMPARE(escapeText, QStringLiteral("いいえ"));
        }
    }
};

KELVORA_TEST_MAIN(EndToEndTest)
#include "test_endtoend.moc"
