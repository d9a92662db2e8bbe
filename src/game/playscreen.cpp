#include "game/playscreen.h"

#include "core/desktop.h"
#include "core/look.h"
#include "core/numtext.h"
#include "core/placement.h"
#include "core/sound.h"
#include "core/window.h"
#include "display/flashtimer.h"
#include "display/fulldisplay.h"
#include "display/presenter.h"
#include "game/form5.h"
#include "game/numberlabel.h"
#include "rules/leaving.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

PlayScreen::PlayScreen(ScreenId id, const QString& caption)
    : QWidget(nullptr, Screen_WindowFlags)
    , self(id)
{
    Art_DressWindow(this, caption, Art_Ground());

    MenuBar = new QMenuBar(this);
    Art_KeepDesktopColours(MenuBar);
    Menus = Menu_Build(MenuBar);
    connect(Menus.IDMEnd, &QAction::triggered, this, [this] { IDMEnd_Click(); });

    Numbers = new Presenter(FullDisplay(), [this] { Round_Tick(Round, *this); }, this);
    Timer1 = Numbers->Timer();

    MMControl1 = Desktop_Current().Sound_Create(Screen_IdName(id));
}

PlayScreen::~PlayScreen() = default;

QLabel* PlayScreen::Label1_Create(qreal pointSize)
{
    auto* label = new NumberLabel(this);
    NumberLabel_Setup(label, pointSize);
    Art_SetColours(label, Colour_ToQColor(Layout_Green), Colour_ToQColor(Layout_Black));
    label->setAccessibleName(QStringLiteral("数値表示"));
    Numbers->Label_Use(label);
    return label;
}

void PlayScreen::SE_Preparation()
{
    MMControl1->Prepare();
    // The program's output has been got ready since the program started;
    // this only makes sure of it (a sound server that went away and came
    // back, sound switched on on the selection screen). It stays paused
    // until a round starts.
    if (Module1::Settings.SoundOff == FlagFalse)
        MMControl1->Prime();
}

void PlayScreen::SE_Play(const QString& name)
{
    if (Module1::Settings.SoundOff != FlagFalse)
        return;
    MMControl1->Command(QStringLiteral("Close"));
    MMControl1->SetFileName(SE_Path(name));
    MMControl1->Command(QStringLiteral("Open"));
    // A number's tick is heard as the number is seen.
    MMControl1->SetDue(Numbers->Due());
    MMControl1->Command(QStringLiteral("Play"));
}

void PlayScreen::SE_Ready()
{
    if (Module1::Settings.SoundOff == FlagFalse)
        MMControl1->Ready();
}

void PlayScreen::SE_Close()
{
    MMControl1->Command(QStringLiteral("Close"));
}

void PlayScreen::Label1_SetForeColor(Colour colour)
{
    Numbers->Label_Changed();
    Art_SetColours(Label1, Colour_ToQColor(colour), Label1->palette().color(QPalette::Window));
}

void PlayScreen::Settings_ShowColours(Colour fore, Colour back)
{
    Numbers->Label_Changed();
    Art_SetColours(Label1, Colour_ToQColor(fore), Colour_ToQColor(back));
}

void PlayScreen::Settings_ShowChecks(bool maxDisplay, bool soundOff)
{
    Menu_ShowChecks(Menus, maxDisplay, soundOff);
}

void PlayScreen::Label1_SetCaption(const QString& caption)
{
    Numbers->Label_Changed();
    Label1->setText(caption);
    // A number's name comes with it (Label1_SetReading): one change per
    // tick for a screen reader, with the sign.
    if (caption.isEmpty())
        Label1->setAccessibleName(QStringLiteral("数値表示"));
}

void PlayScreen::Label1_SetReading(qint32 number)
{
    // The colour that tells the sign is lost on a screen reader: it reads
    // the number with its sign.
    Label1->setAccessibleName(Num_Text(number));
}

void PlayScreen::Focus_HoldForRound()
{
    setAccessibleDescription(QStringLiteral("出題中"));
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void PlayScreen::Focus_Release()
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QString());
}

void PlayScreen::Timer1_Stop()
{
    Numbers->Stop();
}

void PlayScreen::Timer1_Enable()
{
    // A stream paused since the last cue resumes now, an interval before
    // the first number wants it, and one the sound server dropped is opened
    // again; neither is waited for.
    if (!Timer1->isActive())
        SE_Ready();
    Numbers->Start(Flag_IsTrue(Module1::Settings.MaxDisplay));
}

void PlayScreen::Timer1_SetInterval(qint32 ms)
{
    Timer1->setInterval(ms);
}

bool PlayScreen::Timer1_Running() const
{
    return Timer1->isActive();
}

void PlayScreen::Answer_Show()
{
    Answer_Ask();
}

NumberDisplay& PlayScreen::Display()
{
    return FullDisplay();
}

void PlayScreen::Mode_Return()
{
    // A round left midway takes its full-screen display with it.
    Display().Display_Close();
    QWidget* selection = Screen_Load(ScreenId::Form2);
    Form_PlaceAtActive(selection);
    selection->show();
    selection->activateWindow();
    SE_Close();
    Screen_Unload(self);
}

void PlayScreen::App_Leave()
{
    // The player chose to leave: a round still running must not reach its
    // answer tick while the program asks about saving.
    Timers_Stop();
    SE_Close();
    App_End();
}

void PlayScreen::Timers_Stop()
{
    Numbers->Stop();
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();
}

bool PlayScreen::event(QEvent* event)
{
    if (event->type() == Screen_UnloadEvent())
        Timers_Stop();
    return QWidget::event(event);
}

void PlayScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // On a compositor that reports its frames, they are learnt while the
    // player looks at the screen, before START.
    Numbers->Window_Shown();
}

bool PlayScreen::Close_Allowed()
{
    return !Flag_IsTrue(Playing)
        || Msg_Ask(QStringLiteral("ゲーム中です。終了しますか？"), QStringLiteral("確認"));
}

void PlayScreen::closeEvent(QCloseEvent* event)
{
    // Only a close the player asked for arrives here: the program unloads
    // screens without closing them.
    if (!Close_Allowed()) {
        event->ignore();
        return;
    }
    event->accept();
    App_Leave();
}
