#include "app/form2.h"

#include "core/button.h"
#include "core/desktop.h"
#include "core/module1.h"
#include "core/pictures.h"
#include "core/placement.h"
#include "core/window.h"
#include "rules/config.h"
#include "rules/leaving.h"
#include "rules/ranking.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

Form2::Form2()
    : QWidget(nullptr, Screen_WindowFlags)
{
    Art_DressWindow(this, QStringLiteral("Kelvora-選択-"), Qt::black);

    auto* menuBar = new QMenuBar(this);
    // The menu keeps the desktop's colours, not the black of the screen.
    Art_KeepDesktopColours(menuBar);
    Menus = Menu_Build(menuBar);
    // Wired here because Menu_Wire leaves the exit item out.
    connect(Menus.IDMEnd, &QAction::triggered, this, [] { App_End(); });

    // The 16 is the left and right margins of 8 set below.
    Image1 = Art_Picture(this, Art_Title(QSize(MainScreen_Width - 16, 92)), QStringLiteral("Kelvora フラッシュ暗算"));
    const QSize buttonSize(140, 76);
    const QSize glyphSize(56, 40);
    Command1 = Art_Button(this, QStringLiteral("Training Mode"), QStringLiteral("練習"), QColor(0x2e, 0x8b, 0x57),
                          buttonSize, glyphSize);
    Command2 = Art_Button(this, QStringLiteral("Challenge Mode"), QStringLiteral("挑戦"), QColor(0xd2, 0x69, 0x1e),
                          buttonSize, glyphSize);

    auto* rows = new QVBoxLayout(this);
    rows->setMenuBar(menuBar);
    rows->setContentsMargins(8, 8, 8, 10);
    rows->setSpacing(10);
    rows->addWidget(Image1, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    rows->addLayout(buttons);
    Form_FixMainSize(this);

    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QToolButton::clicked, this, [this] { Command2_Click(); });
}

void Form2::Load()
{
    if (!Flag_IsTrue(Module1::Initialized)) {
        Config_Check();
        Config_Load();
        Ranking_Check();
        Module1::Initialized = FlagTrue;
        // The program has started: with sound on, its sound output is got
        // ready in the background, so that it plays in real time by the
        // time any round can start (some sound servers hold a new stream
        // back for a second or more). Nothing here waits for it, and it
        // begins once this screen has painted: loading the sound library
        // and connecting to the sound server would only make the player
        // wait longer for the first screen.
        primeOnPaint = true;
    }
    Config_Apply(Screen_IdName(Id));
    Command1->setFocus();
}

namespace {

// A mode chosen: the playing screen opens where this screen is, which goes.
void openMode(ScreenId playing)
{
    QWidget* screen = Screen_Load(playing);
    Form_PlaceAtActive(screen);
    screen->show();
    screen->activateWindow();
    // Last, because unloading the only loaded screen would quit the program; destruction is
    // deferred, so the click handler still running can return.
    Screen_Unload(Form2::Id);
}

} // namespace

void Form2::Command1_Click()
{
    openMode(ScreenId::Form1);
}

void Form2::Command2_Click()
{
    openMode(ScreenId::Form3);
}

bool Form2::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The screen's first paint is done within its first update request.
    if (primeOnPaint && event->type() == QEvent::UpdateRequest) {
        primeOnPaint = false;
        QMetaObject::invokeMethod(this, [] {
            if (Module1::Settings.SoundOff == FlagFalse)
                Desktop_Current().Sound_Prime();
        }, Qt::QueuedConnection);
    }
    return handled;
}

void Form2::closeEvent(QCloseEvent* event)
{
    // Closing the selection screen always ends the program.
    event->accept();
    App_End();
}
