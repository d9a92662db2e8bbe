/*
 * Asks the player for a number in a modal box and leaves it in Module1::Answer. Answer_Ask runs
 * the dialog, whose event filter sees Text1's keys and input method commits before the edit does.
 * Enter on text that Num_Answer can read stores the value and then accepts, which ends exec.
 */
#include "game/form5.h"

#include "core/desktop.h"
#include "core/look.h"
#include "core/module1.h"
#include "core/numtext.h"
#include "core/placement.h"
#include "core/window.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

Form5::Form5()
    : QDialog(nullptr, Screen_DialogFlags)
{
    Art_DressWindow(this, QStringLiteral("Kelvora-答-"));
    Text1 = new QLineEdit(this);
    Text1->setAlignment(Qt::AlignRight);
    Text1->setFont(Face_Font(Face::Gothic, 14.25));
    Text1->setAccessibleName(QStringLiteral("答え"));
    Text1->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Text1);
    // The extra 16 is the layout's top and bottom margins, 8 each.
    setFixedSize(220, Text1->sizeHint().height() + 16);
}

bool Form5::Text1_KeyPress(int key, const QString& text)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (const auto value = Num_Answer(Text1->text())) {
            Module1::Answer = *value;
            accept();
        } else {
            // Unreadable text is dropped and the dialog stays open for another try, with
            // Module1::Answer untouched.
            Text1->clear();
            Msg_Show(QStringLiteral("数値を入力してください"), QStringLiteral("確認"));
        }
        return true;
    }
    // Lowercase letters are swallowed; everything else is typed.
    return text.size() == 1 && text[0] >= u'a' && text[0] <= u'z';
}

// Works character by character, so "1a2" is kept as "12".
QString Form5::Text1_Commit(const QString& committed)
{
    QString kept;
    for (QChar c : committed)
        if (!(c >= u'a' && c <= u'z'))
            kept += c;
    return kept;
}

void Form5::keyPressEvent(QKeyEvent* event)
{
    // Stopped here because QDialog's own handler would reject the dialog.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Form5::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // True keeps the key from the line edit; false lets it be typed.
        return Text1_KeyPress(key->key(), key->text());
    }
    if (watched == Text1 && event->type() == QEvent::InputMethod) {
        // An input method delivers typed text as a commit, not as keys.
        auto* im = static_cast<QInputMethodEvent*>(event);
        // A changed commit replaces the original in the same event, which then goes on to the
        // edit.
        const QString kept = Text1_Commit(im->commitString());
        if (kept != im->commitString())
            im->setCommitString(kept, im->replacementStart(), im->replacementLength());
    }
    return QDialog::eventFilter(watched, event);
}

void Answer_Ask()
{
    Form5* dialog = Screen_Get<Form5>();
    Form_BelongToActive(dialog);
    Form_CenterOnActive(dialog);
    dialog->Text1->setFocus();
    dialog->exec();
    Screen_Unload<Form5>();
}
