// The help menu: the read-me opened from each main screen without bringing
// back the selection screen, and the information screen with its texts, its
// placement, its links and how they follow the pointer; on Windows, the
// call that opens them.
#include "app/form2.h"
#include "app/qtdesktop.h"
#include "core/menu.h"
#include "core/module1.h"
#include "game/form1.h"
#include "game/form3.h"
#include "info/form8.h"
#include "info/maker.h"
#include "support/fixture.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolButton>

namespace {

// The named main screen, opened from the selection screen as the player
// would, moved somewhere of its own.
QWidget* openScreen(AppFixture& app, const QString& name, SharedMenu** menu)
{
    const QPoint selectionAt(140, 90);
    QWidget* screen = nullptr;
    if (name == "Form1") {
        Form1* training = Open_Training(app, selectionAt);
        screen = training;
        *menu = &training->Menus;
    } else if (name == "Form3") {
        Form3* challenge = Open_Challenge(app, selectionAt);
        screen = challenge;
        *menu = &challenge->Menus;
    } else {
        app.writeDefaults();
        Form2* selection = Show_Selection();
        selection->move(selectionAt);
        screen = selection;
        *menu = &selection->Menus;
    }
    screen->move(333, 222);
    screen->activateWindow();
    return screen;
}

QColor textOf(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}

QWidget* byName(Form8* f, const QString& name)
{
    const QMap<QString, QWidget*> widgets{
        {"ground", f},         {"Frame1", f->Frame1},     {"Label2", f->Label2}, {"Label3", f->Label3},
        {"Label4", f->Label4}, {"Label5", f->Label5},     {"Label6", f->Label6}, {"Label7", f->Label7},
        {"Label8", f->Label8}, {"Label10", f->Label10},   {"Label9", f->Label9}, {"Label1", f->Label1},
        {"Command1", f->Command1}, {"Command2", f->Command2}, {"Image1", f->Image1}};
    return widgets.value(name);
}

} // namespace

class InfoTest : public QObject {
    Q_OBJECT
private slots:
    void readMeFromEveryScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("selection") << "Form2";
        QTest::newRow("training") << "Form1";
        QTest::newRow("challenge") << "Form3";
    }
    void readMeFromEveryScreen()
    {
        QFETCH(QString, screen);
        AppFixture app;
        SharedMenu* menu = nullptr;
        openScreen(app, screen, &menu);
        menu->IDMReadMe->trigger();
        QCOMPARE(app.desktop.log, QStringList({Shell("READ ME.txt", Module1::AppDir())}));
        // The selection screen stays closed behind a playing screen.
        QCOMPARE(Screen_IsLoaded(ScreenId::Form2), screen == "Form2");
    }

    // The information screen at the corner of the screen whose menu was
    // used, with its rows, its notes and its links in the ordinary colour.
    void versionAtTheCorner_data()
    {
        readMeFromEveryScreen_data();
    }
    void versionAtTheCorner()
    {
        QFETCH(QString, screen);
        AppFixture app;
        SharedMenu* menu = nullptr;
        QWidget* active = openScreen(app, screen, &menu);
        QStringList seen;
        QPoint at;
        app.modal.Expect<Form8>([&](Form8* f) {
            at = f->pos();
            for (QLabel* l : {f->Label3, f->Label4, f->Label5, f->Label6, f->Label7, f->Label8, f->Label10, f->Label1,
                              f->Label9})
                seen << l->text();
            QCOMPARE(f->windowTitle(), QStringLiteral("Kelvora-情報-"));
            QCOMPARE(textOf(f->Label7), QColor(0, 0, 0));
            QCOMPARE(textOf(f->Label8), QColor(0, 0, 0));
            QCOMPARE(textOf(f->Label1), QColor(255, 0, 0));
            QCOMPARE(textOf(f->Label9), QColor(0, 0, 0));
            QCOMPARE(f->Label7->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(f->Label8->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(f->Command1->text(), QString());
            f->Command2->click();
        });
        menu->IDMVersion->trigger();
        QCOMPARE(at, active->pos());
        // The version and the addresses are the build's (CMakeLists.txt),
        // the version with two digits for its minor and patch numbers.
        const QRegularExpression versionForm(QStringLiteral("^\\d+\\.\\d\\d\\.\\d\\d$"));
        QVERIFY(versionForm.match(QStringLiteral(KELVORA_VERSION_TEXT)).hasMatch());
        QCOMPARE(seen, QStringList({"バージョン：" KELVORA_VERSION_TEXT, "　　公開日：2003/08/29", "　　E-Mail：", "HP-Address：",
                                    KELVORA_MAIL_ADDRESS, KELVORA_WEB_ADDRESS,
                                    "質問･要望･感想･バグ情報はメールおよびHP掲示板にてお気軽に", "注意：",
                                    "表示されている E-Mailアドレス、HPのURLは2003/08/29現在のものです。"}));
        Flush_Deletes();
        QVERIFY(!Screen_IsLoaded(ScreenId::Form8));
    }

    // The icon and the web link open the same page; the mail link opens a
    // mail to the maker. The screen stays open.
    void links()
    {
        AppFixture app;
        Form8* f = Screen_Get<Form8>();
        f->show();
        f->Command1->click();
        QTest::mouseClick(f->Label8, Qt::LeftButton);
        QTest::mouseClick(f->Label7, Qt::LeftButton);
        QTest::mouseClick(f->Label3, Qt::LeftButton);
        const QString dir = Module1::AppDir();
        QCOMPARE(app.desktop.log, QStringList({Shell(Maker_WebAddress(), dir), Shell(Maker_WebAddress(), dir),
                                               Shell("mailto:" + Maker_MailAddress(), dir)}));
        QVERIFY(f->isVisible());
    }

    // The pointer's path over the screen, and the link colours after it.
    void pointer_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("mailBlue");
        QTest::addColumn<bool>("webBlue");
        QTest::newRow("onto the mail link") << QStringList{"Label7"} << true << false;
        QTest::newRow("onto the web link") << QStringList{"Label8"} << false << true;
        QTest::newRow("from one link to the other") << QStringList{"Label7", "Label8"} << false << true;
        for (const char* reset : {"ground", "Frame1", "Label4", "Label5", "Label6"})
            QTest::addRow("link, then %s", reset) << QStringList{"Label7", reset} << false << false;
        for (const char* still : {"Command1", "Image1", "Command2", "Label2", "Label3", "Label10", "Label1", "Label9"})
            QTest::addRow("link, then %s", still) << QStringList{"Label8", still} << false << true;
    }
    void pointer()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, mailBlue);
        QFETCH(bool, webBlue);
        AppFixture app;
        Form8* f = Screen_Get<Form8>();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        for (const QString& name : path) {
            QWidget* w = byName(f, name);
            QVERIFY2(w, qPrintable(name));
            // A point of the widget that no child covers, as the pointer
            // would find it, moved to over the window as the window system
            // reports it (a move sent to the widget itself lands elsewhere
            // on a scaled screen).
            QPoint inside = w == f ? QPoint(4, 4) : (w == f->Frame1 ? QPoint(3, 3) : w->rect().center());
            QTest::mouseMove(f->windowHandle(), w->mapTo(f, inside));
        }
        const QColor blue(0, 0, 255), black(0, 0, 0);
        QCOMPARE(textOf(f->Label7), mailBlue ? blue : black);
        QCOMPARE(textOf(f->Label8), webBlue ? blue : black);
    }

    // Each showing is a new screen, its links black again.
    void eachShowingStartsAfresh()
    {
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Screen_Get<Form2>();
        selection->show();
        app.modal.Expect<Form8>([](Form8* f) {
            f->Pointer_Over(f->Label7);
            f->close();
        });
        app.modal.Expect<Form8>([](Form8* f) {
            QCOMPARE(textOf(f->Label7), QColor(0, 0, 0));
            f->close();
        });
        Version_Show();
        Flush_Deletes();
        Version_Show();
    }

#ifdef Q_OS_WIN
    // The program's own call on Windows (ShellExecute): the target is found
    // in the folder given, gets "1" as its parameter, and runs on its own.
    // A command script stands in for the read-me's viewer.
    void shellExecuteOnWindows()
    {
        AppFixture app;
        app.write("probe.cmd", "@echo opened with %1 > opened.txt\r\n");
        QtDesktop desktop;
        desktop.Shell_Open(QStringLiteral("probe.cmd"), app.path(""));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(app.path("opened.txt")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(app.read("opened.txt").trimmed(), QByteArray("opened with 1"), 5000);
    }
#endif
};

KELVORA_TEST_MAIN(InfoTest)
#include "test_info.moc"
