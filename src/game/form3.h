#pragma once
// The challenge screen: a game of rounds whose parameters the game sets, 155
// levels of rising difficulty, a time bonus, a score, and at the first wrong
// answer the player's name into the ranking.
#include "game/playscreen.h"
#include "rules/challenge.h"

class QLabel;
class PictureButton;

class Form3 : public PlayScreen {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form3;
    Form3();
    void Load();

    ChallengeRecord Game;
    QLabel* Label2 = nullptr;  // the score
    QLabel* Label3 = nullptr;  // the level
    PictureButton* Command1 = nullptr;  // START
    PictureButton* Command2 = nullptr;  // EXIT
    PictureButton* Command3 = nullptr;  // MODE
    PictureButton* Command4 = nullptr;  // NEXT, in START's place
    PictureButton* Command5 = nullptr;  // RANKING
    QTimer* Timer2 = nullptr;           // the bonus, every 100 ms while the answer entry is open

    void syokika();
    void lv_Up();
    void Control_Lock();
    void Control_UnLock();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Timer2_Timer();

    void Round_BeforeAnswer() override;
    void Round_AfterAnswer() override;

protected:
    void IDMEnd_Click() override;

private:
    // The five buttons, in their order.
    QList<QWidget*> buttons() const;
    // Shows the score and the level, and puts both into NEXT's accessible
    // description ("次。SCORE: 4800、LV. 5"), read where the focus lands
    // after a right answer.
    void Figures_Show();
};
