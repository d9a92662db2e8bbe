#pragma once
// The answer entry: one box for the signed sum. Enter confirms a number;
// lowercase letters cannot be typed. Closing it without Enter leaves Answer
// as the round reset it (0).
#include "core/screens.h"

#include <QDialog>

class QLineEdit;

class Form5 : public QDialog {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form5;
    Form5();
    void Load() {}

    QLineEdit* Text1 = nullptr;

    // The key handler of Text1; true when the key was handled (or swallowed).
    bool Text1_KeyPress(int key, const QString& text);
    // What an input method commits, with the keys Text1_KeyPress would have
    // swallowed taken out.
    static QString Text1_Commit(const QString& committed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape does nothing: the box has no cancel, and closing it would
    // judge the round as the answer 0. Enter and the close box end it.
    void keyPressEvent(QKeyEvent* event) override;
};

// Centres the answer entry over the active screen, shows it modally and
// unloads it when it closes, so that the next one opens empty.
void Answer_Ask();
