#pragma once
// The information screen: version, release date, the maker's mail and web
// addresses as links, and a few notes. A link turns blue while the pointer
// is on it and back to black over the screen's ground, the frame and the
// caption labels; nothing else reacts to the pointer.
#include "core/screens.h"

#include <QDialog>

class QFrame;
class QLabel;
class QToolButton;
class PictureButton;

class Form8 : public QDialog {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form8;
    Form8();
    void Load();

    QToolButton* Command1 = nullptr;  // the icon: the web page
    QLabel* Image1 = nullptr;         // the title picture
    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;   // 注意：
    QLabel* Label2 = nullptr;   // the maker's notice
    QLabel* Label3 = nullptr;   // バージョン
    QLabel* Label4 = nullptr;   // 公開日
    QLabel* Label5 = nullptr;   // E-Mail：
    QLabel* Label6 = nullptr;   // HP-Address：
    QLabel* Label7 = nullptr;   // the mail link
    QLabel* Label8 = nullptr;   // the web link
    QLabel* Label9 = nullptr;   // the note on the addresses
    QLabel* Label10 = nullptr;  // questions and wishes welcome
    PictureButton* Command2 = nullptr;  // Close

    void Command1_Click();
    void Label7_Click();
    void Label8_Click();
    // The pointer has moved over `widget`.
    void Pointer_Over(QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// The information screen at the corner of the active screen, until the
// player closes it.
void Version_Show();
