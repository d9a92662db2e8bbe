/*
 * Asks for a player's name in a modal dialog and leaves the result in Module1::PlayerName.
 * Name_Ask prepares the dialog and blocks in exec; meanwhile the event filter sends Enter to
 * Text1_Enter, which alone writes the name and accepts. NameLimit trims each edit that is too
 * long, counting graphemes with the same helper as Text_Characters.
 */
#include "ranking/form6.h"

#include "core/desktop.h"
#include "core/look.h"
#include "core/module1.h"
#include "core/placement.h"
#include "core/window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>
#include <QVBoxLayout>

namespace {

QStringList characters(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    // The finder starts at 0 and returns -1 past the end, so empty text gives an empty list. A
    // surrogate pair or a base with its combining mark stays one entry, though QString::size would
    // count two.
    while (finder.toNextBoundary() != -1) {
        out << text.mid(from, finder.position() - from);
        from = finder.position();
    }
    return out;
}

// Keeps the box at eight characters, whether they are typed, pasted or
// committed by an input method (its composition is not counted). Of text put
// in, as much as fits is kept; a key typed into a full box does nothing.
class NameLimit : public QValidator {
public:
    NameLimit(QLineEdit* edit, int characterLimit)
        : QValidator(edit)
        , limit(characterLimit)
    {
        // validate sees only the new text, so the last text is kept here for it to compare with.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted = text; });
    }

    State validate(QString& input, int& pos) const override
    {
        const QStringList now = characters(input);
        if (now.size() <= limit)
            return Acceptable;
        // What changed is what lies between the start and the end that the
        // text before the edit shares with it.
        const QStringList before = characters(accepted);
        int head = 0;
        while (head < before.size() && head < now.size() && before[head] == now[head])
            ++head;
        // Stopping at what head left over keeps repeated letters from being counted twice: one
        // more "a" in "aaaaaaaa" gives head 8, tail 0.
        int tail = 0;
        while (tail < before.size() - head && tail < now.size() - head
               && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        // With "abcdef" in the box and "WXYZ" pasted after "abc", head and tail are 3, room is 2,
        // and "abcWXdef" results with the cursor at 5.
        const int room = std::max(0, limit - head - tail);
        const QStringList inserted = now.mid(head, now.size() - head - tail);
        const QString kept = inserted.mid(0, room).join(QString());
        input = now.mid(0, head).join(QString()) + kept + now.mid(now.size() - tail).join(QString());
        // The cursor counts UTF-16 units, not graphemes, hence the joined sizes.
        pos = int(now.mid(0, head).join(QString()).size() + kept.size());
        return characters(input).size() <= limit ? Acceptable : Invalid;
    }

private:
    int limit;
    QString accepted;
};

} // namespace

int Text_Characters(const QString& text)
{
    return int(characters(text).size());
}

Form6::Form6()
    : QDialog(nullptr, Screen_DialogFlags)
{
    Art_DressWindow(this, QStringLiteral("Kelvora-名前-"));
    Text1 = new QLineEdit(this);
    Text1->setFont(Face_Font(Face::Gothic, 14, true));
    Text1->setValidator(new NameLimit(Text1, NameLength));
    Text1->setAccessibleName(QStringLiteral("名前"));
    Text1->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Text1);
    setFixedSize(220, Text1->sizeHint().height() + 16);
}

void Form6::Load()
{
    Text1->setText(Module1::PlayerName);
    // Enter keeps the name; typing replaces it.
    Text1->selectAll();
}

void Form6::Text1_Enter()
{
    const QString name = Text1->text().trimmed();
    if (name.isEmpty()) {
        Text1->clear();
        Msg_Show(QStringLiteral("名前を入力してください"), QStringLiteral("確認"));
        return;
    }
    Module1::PlayerName = name;
    accept();
}

void Form6::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would reject the dialog on Escape.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Form6::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Text1_Enter();
            // Consumes the key, so neither the box nor the dialog handles it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Name_Ask()
{
    Form6* dialog = Screen_Get<Form6>();
    Form_BelongToActive(dialog);
    Form_CenterOnActive(dialog);
    dialog->Text1->setFocus();
    // The result is dropped: after a plain close PlayerName simply still holds the earlier name.
    dialog->exec();
    Screen_Unload<Form6>();
}
