#pragma once
// What the two playing screens share: the number label, the flash timer, the
// sound device with its cues, the shared menu and the way they are left.
#include "core/menu.h"
#include "core/screens.h"
#include "core/settingsscreen.h"
#include "rules/round.h"

#include <QWidget>
#include <memory>

class FlashTimer;
class Presenter;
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
    // The presenter of the screen's numbers: hands each to the window
    // system on its deadline; its timer is the screen's flash timer.
    Presenter* Numbers = nullptr;
    FlashTimer* Timer1 = nullptr;
    QMenuBar* MenuBar = nullptr;
    SharedMenu Menus;
    std::unique_ptr<SoundDevice> MMControl1;

    // Sound cues: prepare the device (and make sure of the program's output),
    // play a cue, close the device.
    void SE_Preparation();
    void SE_Play(const QString& name) override;
    void SE_Close();
    // Unless sound is off, the output is to play by the next tick: at a
    // round's start, and when sound is switched on during a round. Never
    // waits.
    void SE_Ready();

    // RoundScreen
    void Label1_SetForeColor(Colour colour) override;
    void Label1_SetCaption(const QString& caption) override;
    void Label1_SetReading(qint32 number) override;
    void Timer1_Stop() override;
    // Enables the flash timer; a running one keeps its period and phase.
    void Timer1_Enable();
    // The flash timer's period, in ms (Round_Period of the interval).
    void Timer1_SetInterval(qint32 ms);
    // Whether a round is flashing.
    bool Timer1_Running() const;

    void Answer_Show() override;
    NumberDisplay& Display() override;

    // SettingsScreen: the number label's colours and the menu's check marks.
    void Settings_ShowColours(Colour fore, Colour back) override;
    void Settings_ShowChecks(bool maxDisplay, bool soundOff) override;

protected:
    // The exit menu item: each mode decides what it asks first.
    virtual void IDMEnd_Click() = 0;
    // The number label across the top, in the font and colours of the layout.
    QLabel* Label1_Create(qreal pointSize);
    // While a round's controls are locked the keyboard focus waits on the
    // screen itself, whose description says that numbers are being shown; a
    // screen reader announces that, where the locked START would be read as
    // a greyed-out button. Released before the controls take it back.
    void Focus_HoldForRound();
    void Focus_Release();
    // Back to the selection screen, at this screen's place.
    void Mode_Return();
    // Leaving the program: close the sound device, then App_End.
    void App_Leave();
    // Whether a player's close request may go ahead (asks while Playing).
    bool Close_Allowed();
    void closeEvent(QCloseEvent* event) override;
    // An unloaded screen stops its timers.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Stops both timers of the screen: it is being left.
    void Timers_Stop();

private:
    ScreenId self;
};
