#include "game/playscreen.h"

#include "core/desktop.h"
#include "core/flashtimer.h"
#include "core/handover.h"
#include "core/look.h"
#include "core/placement.h"
#include "core/window.h"
#include "display/form7.h"
#include "display/fulldisplay.h"
#include "display/sound.h"
#include "game/form5.h"
#include "game/numberlabel.h"
#include "rules/leaving.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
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

    Timer1 = new FlashTimer(this);
    connect(Timer1, &FlashTimer::timeout, this, [this] {
        // A timed tick draws now and shows at its deadline. The label's new
        // caption and colour are set now too, but its painting waits: a
        // repaint that the event loop ran before the deadline would hand the
        // number to the window system early.
        const bool timed = Timer1->TickDeadline() >= 0;
        Form7::HoldDrawing(timed);
        if (timed)
            Label1->setUpdatesEnabled(false);
        Round_Tick(Round, *this);
        if (!Timer1->isActive()) {
            Drawing_Release();
            return;
        }
        if (timed)
            Handover_Prepare();
    });
    connect(Timer1, &FlashTimer::deadline, this, [this] { Timer1_Deadline(); });

    MMControl1 = Desktop_Current().Sound_Create(Screen_IdName(id));
}

PlayScreen::~PlayScreen() = default;

QLabel* PlayScreen::Label1_Create(qreal pointSize)
{
    auto* label = new NumberLabel(this);
    NumberLabel_Setup(label, pointSize);
    Art_SetColours(label, Colour_ToQColor(Layout_Green), Colour_ToQColor(Layout_Black));
    label->setAccessibleName(QStringLiteral("数値表示"));
    label->installEventFilter(this);
    return label;
}

void PlayScreen::SE_Preparation()
{
    MMControl1->Prepare();
}

void PlayScreen::SE_Play(const QString& name)
{
    if (Module1::Settings.SoundOff != FlagFalse)
        return;
    MMControl1->Command(QStringLiteral("Close"));
    MMControl1->SetFileName(SE_Path(name));
    MMControl1->Command(QStringLiteral("Open"));
    MMControl1->Command(QStringLiteral("Play"));
}

void PlayScreen::SE_Close()
{
    MMControl1->Command(QStringLiteral("Close"));
}

bool PlayScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::Paint && presentingFrame) {
        QPainter(Label1).drawImage(0, 0, frame);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayScreen::Label1_SetForeColor(Colour colour)
{
    frameReady = false;
    Art_SetColours(Label1, Colour_ToQColor(colour), Label1->palette().color(QPalette::Window));
}

void PlayScreen::Settings_ShowColours(Colour fore, Colour back)
{
    frameReady = false;
    Art_SetColours(Label1, Colour_ToQColor(fore), Colour_ToQColor(back));
}

void PlayScreen::Settings_ShowChecks(bool maxDisplay, bool soundOff)
{
    Menu_ShowChecks(Menus, maxDisplay, soundOff);
}

void PlayScreen::Label1_SetCaption(const QString& caption)
{
    frameReady = false;
    Label1->setText(caption);
    Label1->setAccessibleName(caption.isEmpty() ? QStringLiteral("数値表示") : caption);
}

void PlayScreen::Drawing_Release()
{
    Form7::HoldDrawing(false);
    Label1->setUpdatesEnabled(true);
}

void PlayScreen::Handover_Prepare()
{
    // The label's next frame, drawn now off screen: at the deadline it is
    // only copied, which takes the same short time every tick. Drawing the
    // label anew takes longer, more for each glyph picture it has to make,
    // and more after a second of nothing with the caches gone cold (the
    // figures: docs/benchmarks.md).
    // It is drawn where the label lies in its window, on a picture reaching
    // from the window's corner: the label then fills its glyphs at the very
    // device positions its own repaint in the window does, so the two give
    // the same pixels and share the label's kept pictures.
    const qreal dpr = Label1->devicePixelRatioF();
    const QPoint at = Label1->mapTo(Label1->window(), QPoint(0, 0));
    const QSize pixels = (QSizeF(Label1->size() + QSize(at.x(), at.y())) * dpr).toSize();
    if (frameWhole.size() != pixels)
        frameWhole = QImage(pixels, QImage::Format_RGB32);
    frameWhole.setDevicePixelRatio(dpr);
    Label1->render(&frameWhole, at);
    // The label's part of it, without a copy.
    frame = Image_View(frameWhole, QRect(QPointF(at * dpr).toPoint(), (QSizeF(Label1->size()) * dpr).toSize()) & frameWhole.rect());
    frame.setDevicePixelRatio(dpr);
    frameReady = true;
    // The window system's wait for the last frame, and the display's
    // number put into its window's buffer, both before the deadline.
    Window_PaintAhead(Label1, Label1->rect());
    if (Form7* display = Screen_Find<Form7>())
        display->Present_Prepare();
}

void PlayScreen::Timer1_Stop()
{
    Timer1->stop();
    Drawing_Release();
}

namespace {

// How long before its deadline a tick is decided and drawn: room for the
// longest the lead's work was measured to take (docs/benchmarks.md). On the
// label that is the step, its frame and the wait for the window system,
// longer after a second of nothing (the caches gone cold, the wake-up
// late); a millisecond and a half before the deadline the wait turns into a
// spin. The full-screen display draws glyphs of several hundred points and
// puts them into the window's buffer, several times the label's work, and
// at a round's first tick it is also shown, and its first paint and the
// window system's mapping of it come before the number can be made ready.
constexpr int LabelLeadMs = 10;
// The first tick of a round is slower: in the first round of a run its step
// takes longer than the other ticks' (docs/benchmarks.md).
constexpr int LabelFirstLeadMs = 15;
constexpr int DisplayLeadMs = 40;
constexpr int DisplayFirstLeadMs = 100;

} // namespace

void PlayScreen::Timer1_Enable()
{
    // Starting a running timer would begin its period anew.
    if (Timer1->isActive())
        return;
    // The sound is made ready now, before the first number wants it, and so
    // are the outlines of the label's digits: the first ticks' leads, which
    // make the label's pictures of them, then spend no time loading them.
    if (Module1::Settings.SoundOff == FlagFalse)
        MMControl1->Warm();
    {
        QImage scratch(Label1->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        p.setFont(Label1->font());
        p.drawText(scratch.rect(), Qt::AlignCenter, QStringLiteral("0123456789"));
    }
    if (Flag_IsTrue(Module1::Settings.MaxDisplay)) {
        Display().Display_Prepare();
        Timer1->setLead(DisplayLeadMs, DisplayFirstLeadMs);
    } else {
        Timer1->setLead(LabelLeadMs, LabelFirstLeadMs);
    }
    Timer1->start();
}

void PlayScreen::Timer1_Deadline()
{
    Drawing_Release();
    Form7* display = Screen_Find<Form7>();
    const bool onDisplay = display && display->isVisible() && Flag_IsTrue(Module1::Settings.MaxDisplay);
    if (onDisplay)
        display->Present();
    // The frame goes straight into the window's buffer and out to the
    // window system. The toolkit's own repaint of the label (working out
    // what is dirty, preparing and flushing the buffer) takes far longer
    // than this, and longest at the first number after minutes without one
    // (docs/benchmarks.md). It is painted now, not in the lead: the
    // window system may copy the buffer to the screen at any time (an
    // exposure does), and the number must not get there early. The label's
    // own repaint, which its updates being enabled again asks for, comes
    // later with the same pixels.
    const auto drawFrame = [this](QPainter& p) { p.drawImage(QPointF(0, 0), frame); };
    if (!frameReady || !Window_PaintAhead(Label1, Label1->rect(), drawFrame) || !Window_Flush(Label1, Label1->rect())) {
        presentingFrame = frameReady;
        Label1->repaint();
    }
    presentingFrame = frameReady = false;
    if (!onDisplay && display && display->isVisible())
        display->Present();
    emit Presented();
}

void PlayScreen::Answer_Show()
{
    Answer_Ask();
}

NumberDisplay& PlayScreen::Display()
{
    return display_ ? *display_ : FullDisplay();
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
    Timer1->stop();
    Drawing_Release();
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();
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
