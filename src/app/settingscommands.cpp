#include "app/settingscommands.h"

#include "core/desktop.h"
#include "core/module1.h"
#include "core/screens.h"
#include "display/calibrate.h"
#include "game/form1.h"
#include "game/form3.h"
#include "rules/config.h"

using Module1::Settings;

namespace {

using ColourField = Colour SettingsRecord::*;

// Two colours that must not be alike without the player's consent, and the
// question asked when they are.
struct ColourPair {
    ColourField a;
    ColourField b;
    const char* question;
};

const char* const BackPlus = "背景色とプラス色が同じです。よろしいですか？";
const char* const BackMinus = "背景色とマイナス色が同じです。よろしいですか？";
const char* const PlusMinus = "プラス色とマイナス色が同じです。よろしいですか？";

// The settings shown on the screen that is active now: the one whose menu
// started the command.
void applyToActive()
{
    Config_Apply(Screen_Name(Screen_Active()));
}

// With sound just switched on, the program's output is got ready now, on
// any screen; and a round started with NEXT may be flashing, whose next tick
// must not wait for the sound library.
void soundReady()
{
    if (Settings.SoundOff != FlagFalse)
        return;
    Desktop_Current().Sound_Prime();
    for (PlayScreen* screen : {static_cast<PlayScreen*>(Screen_Find<Form1>()), static_cast<PlayScreen*>(Screen_Find<Form3>())})
        if (screen && screen->Timer1_Running())
            screen->SE_Ready();
}

bool alike(const ColourPair& pair)
{
    return Settings.*pair.a == Settings.*pair.b;
}

// True to go on; on No the old colour is back and the player told so.
bool consent(const ColourPair& pair, ColourField field, Colour old)
{
    if (Msg_Ask(QString::fromUtf8(pair.question), QStringLiteral("確認")))
        return true;
    Msg_Show(QStringLiteral("キャンセルしました"), QStringLiteral("キャンセル報告"));
    Settings.*field = old;
    return false;
}

void colourCommand(ColourField field, const ColourPair& first, const ColourPair& second)
{
    Config_Check();
    const Colour old = Settings.*field;
    // A cancelled chooser gives back the colour it opened on, which the
    // command treats like a choice of that colour.
    Settings.*field = Desktop_Current().Color_Choose(Settings.*field);
    bool shown = false;
    if (alike(first)) {
        if (!consent(first, field, old))
            return;
        // Shown at once, so that the player sees it while the second question
        // is asked.
        Module1::ConfigChanged = FlagTrue;
        applyToActive();
        shown = true;
    }
    if (alike(second) && !consent(second, field, old)) {
        if (shown)
            applyToActive();
        return;
    }
    Module1::ConfigChanged = FlagTrue;
    applyToActive();
}

} // namespace

void Color_Back()
{
    colourCommand(&SettingsRecord::BackgroundColor, {&SettingsRecord::BackgroundColor, &SettingsRecord::PlusColor, BackPlus},
                  {&SettingsRecord::BackgroundColor, &SettingsRecord::MinusColor, BackMinus});
}

void Color_Plus()
{
    colourCommand(&SettingsRecord::PlusColor, {&SettingsRecord::BackgroundColor, &SettingsRecord::PlusColor, BackPlus},
                  {&SettingsRecord::PlusColor, &SettingsRecord::MinusColor, PlusMinus});
}

void Color_Minus()
{
    colourCommand(&SettingsRecord::MinusColor, {&SettingsRecord::BackgroundColor, &SettingsRecord::MinusColor, BackMinus},
                  {&SettingsRecord::MinusColor, &SettingsRecord::PlusColor, PlusMinus});
}

void Max_Toggle()
{
    Config_Check();
    Settings.MaxDisplay = Flag_Invert(Settings.MaxDisplay);
    applyToActive();
    if (Flag_IsTrue(Settings.MaxDisplay))
        Font_Calibrate();
    Module1::ConfigChanged = FlagTrue;
}

void Sound_Toggle()
{
    Config_Check();
    Settings.SoundOff = Flag_Invert(Settings.SoundOff);
    applyToActive();
    soundReady();
    Module1::ConfigChanged = FlagTrue;
}

void Config_Reset()
{
    Config_Check();
    if (Msg_Ask(QStringLiteral("設定を初期化します。よろしいですか？"), QStringLiteral("確認"))) {
        Config_Default();
        applyToActive();
        soundReady();
        Msg_Show(QStringLiteral("初期化しました。"), QStringLiteral("初期化報告"));
        Module1::ConfigChanged = FlagTrue;
    } else {
        Msg_Show(QStringLiteral("キャンセルしました。"), QStringLiteral("キャンセル報告"));
    }
}
