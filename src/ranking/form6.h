#pragma once
// The name entry after a game over: one box of at most eight characters,
// starting with the name last confirmed in this run. Enter confirms a name
// that is not blank; closing the box keeps the name as it was.
#include "core/screens.h"

#include <QDialog>

class QLineEdit;

class Form6 : public QDialog {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form6;
    // The limit, in characters as the player sees them.
    static constexpr int NameLength = 8;
    Form6();
    void Load();

    QLineEdit* Text1 = nullptr;

    // Enter in Text1.
    void Text1_Enter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape does nothing: closing the box would enter the score under the
    // last name. Enter confirms; the close box stays a way out.
    void keyPressEvent(QKeyEvent* event) override;
};

// How many characters the player sees in a text.
int Text_Characters(const QString& text);

// Centres the name entry over the active screen and shows it modally.
void Name_Ask();
