#pragma once
// What the two playing screens share: the number label, the flash timer, the
// sound device with its cues, the shared menu and the way they are left.
#include "core/flashtimer.h"
#include "core/menu.h"
#include "core/screens.h"
#include "core/settingsscreen.h"
#include "rules/round.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QLabel;
class QMenuBar;
class SoundDevice;

class PlayScreen : public QWidget, public RoundScreen, public SettingsScreen {
    Q_OBJECT
public:
    PlayScreen(ScreenId id, const QString& caption);
    ~PlayScreen() override;

    RoundRecord Round;
    Flag Playing = FlagFalse;

    QLabel* Label1 = nullptr;
    FlashTimer* Timer1 = nullptr;
    QMenuBar* MenuBar = nullptr;
    SharedMenu Menus;
    std::unique_ptr<SoundDevice> MMControl1;

    // Sound cues: prepare the device, play a cue, close the device.
    void SE_Preparation();
    void SE_Play(const QString& name) override;
    void SE_Close();

    // RoundScreen
    void Label1_SetForeColor(Colour colour) override;
    void Label1_SetCaption(const QString& caption) override;
    void Timer1_Stop() override;
    // Enables the flash timer; a running one keeps its period and phase.
    void Timer1_Enable();
    // At a tick's deadline: the number drawn at its timeout reaches the
    // window system, on the full-screen display or the label.
    void Timer1_Deadline();

signals:
    // The number of a tick has been handed to the window system.
    void Presented();

public:
    void Answer_Show() override;
    NumberDisplay& Display() override;
    // The display a test puts in place of the full-screen window.
    void Display_Use(NumberDisplay* display) { display_ = display; }

    // SettingsScreen: the number label's colours and the menu's check marks.
    void Settings_ShowColours(Colour fore, Colour back) override;
    void Settings_ShowChecks(bool maxDisplay, bool soundOff) override;

protected:
    // The exit menu item: each mode decides what it asks first.
    virtual void IDMEnd_Click() = 0;
    // The number label across the top, in the font and colours of the layout.
    QLabel* Label1_Create(qreal pointSize);
    // Back to the selection screen, at this screen's place.
    void Mode_Return();
    // Leaving the program: close the sound device, then App_End.
    void App_Leave();
    // Whether a player's close request may go ahead (asks while Playing).
    bool Close_Allowed();
    void closeEvent(QCloseEvent* event) override;
    // Stops both timers of the screen: it is being left.
    void Timers_Stop();

private:
    // Lets the label and the full-screen display paint again.
    void Drawing_Release();
    // At a timed tick's lead, once its number is drawn: everything of the
    // hand-over that can be done before the deadline.
    void Handover_Prepare();

    bool eventFilter(QObject* watched, QEvent* event) override;

    ScreenId self;
    // The label as it will look at the coming deadline, drawn at the tick's
    // timeout; ready until the label changes again. Drawn on `frameWhole`,
    // as large as the window up to the label's far corner; `frame` is the
    // label's part of it.
    QImage frameWhole;
    QImage frame;
    bool frameReady = false;
    bool presentingFrame = false;
    NumberDisplay* display_ = nullptr;
};
