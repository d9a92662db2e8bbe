#pragma once
// The training screen: the player picks digits, count and interval and plays
// single rounds. Nothing is scored or stored.
#include "game/playscreen.h"

class QComboBox;
class QLabel;
class PictureButton;

class Form1 : public PlayScreen {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form1;
    Form1();
    void Load();

    QComboBox* Combo1 = nullptr;  // digits
    QComboBox* Combo2 = nullptr;  // count
    QComboBox* Combo3 = nullptr;  // interval in seconds
    // The caption pictures; each caption is its chooser's label, which is
    // how a screen reader names the chooser.
    QLabel* Image1 = nullptr;  // 桁数:
    QLabel* Image2 = nullptr;  // 桁
    QLabel* Image3 = nullptr;  // 間隔:
    QLabel* Image4 = nullptr;  // 秒
    QLabel* Image5 = nullptr;  // コマ数:
    QLabel* Image6 = nullptr;  // コマ
    PictureButton* Command1 = nullptr;  // START
    PictureButton* Command2 = nullptr;  // EXIT
    PictureButton* Command3 = nullptr;  // MODE

    void syokika();
    void Control_Lock();
    void Control_UnLock();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    void Round_BeforeAnswer() override {}
    void Round_AfterAnswer() override;

protected:
    void IDMEnd_Click() override;
};
