/*
 * Shows the program's information in a modal dialog, with a mail address and a web address that
 * behave as links. The links are plain labels: one event filter, installed on them and on the
 * surfaces around them, turns pointer moves into colours and clicks or keys into Shell_Open calls.
 * Version_Show places the dialog, blocks in exec and unloads it afterwards. The Close button and
 * the window's close event unload it as well.
 */
#include "info/form8.h"

#include "core/accessible.h"
#include "core/button.h"
#include "core/look.h"
#include "core/pictures.h"
#include "core/placement.h"
#include "core/window.h"
#include "info/maker.h"
#include "info/shell.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor LinkBlue(0, 0, 255);
const QColor Black(0, 0, 0);

// Plain text format keeps Qt from interpreting anything in the string as markup.
QLabel* row(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Face_Font(Face::Gothic, 9));
    label->setAccessibleName(text);
    return label;
}

// Changes a copy of the label's palette and sets it back, so only the text colour differs
// afterwards.
void setText(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

Form8::Form8()
    : QDialog(nullptr, Screen_DialogFlags)
{
    Art_DressWindow(this, QStringLiteral("Kelvora-情報-"));
    // A light ground of its own, so that black and blue links read on any
    // desktop theme.
    QPalette ground = palette();
    // Child widgets inherit this palette, so the rows are black until setText gives one a colour
    // of its own.
    ground.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    ground.setColor(QPalette::WindowText, Black);
    setPalette(ground);
    setAutoFillBackground(true);

    Command1 = new QToolButton(this);
    Command1->setIcon(Art_AppIcon());
    Command1->setIconSize(QSize(48, 48));
    // A 48-pixel icon in a 64-pixel square leaves 8 pixels on each side.
    Command1->setFixedSize(64, 64);
    Command1->setStyleSheet(QStringLiteral("QToolButton { background: black; border: 1px solid #555; }"));
    Command1->setAccessibleName(QStringLiteral("ホームページを開く"));
    Command1->setToolTip(Maker_WebAddress());
    Image1 = Art_Picture(this, Art_Title(QSize(300, 64)), QStringLiteral("Kelvora"));

    Frame1 = new QFrame(this);
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Label2 = row(Frame1, Maker_Notice());
    // The build's version (CMakeLists.txt), as "1.00.00".
    Label3 = row(Frame1, QStringLiteral("バージョン：" KELVORA_VERSION_TEXT));
    Label4 = row(Frame1, QStringLiteral("　　公開日：2003/08/29"));
    Label5 = row(Frame1, QStringLiteral("　　E-Mail："));
    Label6 = row(Frame1, QStringLiteral("HP-Address："));
    Label7 = row(Frame1, Maker_MailAddress());
    Label8 = row(Frame1, Maker_WebAddress());
    for (QLabel* link : {Label7, Label8}) {
        link->setCursor(Qt::PointingHandCursor);
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        // Reached from the keyboard too, between the icon button and Close.
        Label_MakeLink(link);
    }

    Label10 = row(this, QStringLiteral("質問･要望･感想･バグ情報はメールおよびHP掲示板にてお気軽に"));
    Label1 = row(this, QStringLiteral("注意："));
    setText(Label1, QColor(255, 0, 0));
    Label9 = row(this, QStringLiteral("表示されている E-Mailアドレス、HPのURLは2003/08/29現在のものです。"));
    Label9->setWordWrap(true);
    Command2 = Art_Button(this, QStringLiteral("Close"), QStringLiteral("閉"), QColor(0x5a, 0x6a, 0x80), QSize(58, 50),
                          QSize(24, 24));

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(Command1);
    top->addWidget(Image1);
    top->addStretch();
    // Column 0 holds the captions and column 1 the addresses; the first three rows span both.
    // Column 1 takes the spare width.
    auto* rows = new QGridLayout(Frame1);
    rows->setContentsMargins(10, 8, 10, 8);
    rows->setVerticalSpacing(4);
    rows->addWidget(Label2, 0, 0, 1, 2);
    rows->addWidget(Label3, 1, 0, 1, 2);
    rows->addWidget(Label4, 2, 0, 1, 2);
    rows->addWidget(Label5, 3, 0);
    rows->addWidget(Label7, 3, 1);
    rows->addWidget(Label6, 4, 0);
    rows->addWidget(Label8, 4, 1);
    rows->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(2);
    bottom->addWidget(Label1);
    // The stretch gives the wrapping note the remaining width and pushes Close to the right edge.
    bottom->addWidget(Label9, 1);
    bottom->addSpacing(8);
    bottom->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(top);
    layout->addWidget(Frame1);
    layout->addWidget(Label10);
    layout->addLayout(bottom);

    // Only these follow the pointer; any other control under it keeps the
    // move to itself, so the links stay as they are there.
    for (QWidget* w : std::initializer_list<QWidget*>{this, Frame1, Label4, Label5, Label6, Label7, Label8}) {
        // Without tracking, Qt sends moves only while a button is held, and the links would not
        // react to a hovering pointer.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // Taken after the layout is filled, since the height comes from its size hint.
    setFixedSize(560, sizeHint().height());

    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QToolButton::clicked, this, [] { Screen_Unload<Form8>(); });
    // Each call places its second widget right after its first, so the three together form one
    // chain from the icon button to Close.
    setTabOrder(Command1, Label7);
    setTabOrder(Label7, Label8);
    setTabOrder(Label8, Command2);
}

// Puts both links back to black, the state in which neither is pointed at.
void Form8::Load()
{
    for (QLabel* link : {Label7, Label8})
        setText(link, Black);
}

void Form8::Command1_Click()
{
    Shell_Open(Maker_WebAddress());
}

void Form8::Label7_Click()
{
    // The scheme makes the desktop open the address in a mail program.
    Shell_Open(QStringLiteral("mailto:") + Maker_MailAddress());
}

void Form8::Label8_Click()
{
    Shell_Open(Maker_WebAddress());
}

// Keeps at most one link blue: entering one blackens the other, and the surfaces around them
// blacken both. Label4, Label5 and Label6 are named because they lie next to the links and receive
// the moves made over them. Another widget changes nothing.
void Form8::Pointer_Over(QObject* widget)
{
    if (widget == Label7) {
        setText(Label7, LinkBlue);
        setText(Label8, Black);
    } else if (widget == Label8) {
        setText(Label8, LinkBlue);
        setText(Label7, Black);
    } else if (widget == this || widget == Frame1 || widget == Label4 || widget == Label5 || widget == Label6) {
        setText(Label7, Black);
        setText(Label8, Black);
    }
}

bool Form8::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        Pointer_Over(watched);
        // The move must end here. A label ignores mouse moves, so Qt would pass this one on to
        // Frame1 and then to the dialog; their turn in this filter would blacken the link that has
        // just turned blue.
        return true;
    }
    // Opens on the release of the left button, and unlike the moves the event is still passed on.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label7)
            Label7_Click();
        else if (watched == Label8)
            Label8_Click();
    }
    // A link that has the keyboard's focus opens on Enter or Space.
    if (event->type() == QEvent::KeyPress && (watched == Label7 || watched == Label8)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            if (watched == Label7)
                Label7_Click();
            else
                Label8_Click();
            // Consumed, so that Enter does not also reach QDialog, which uses it to press a
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form8::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing by the window's own button unloads the screen just as Command2 does.
    Screen_Unload<Form8>();
}

void Version_Show()
{
    Form8* info = Screen_Get<Form8>();
    Form_BelongToActive(info);
    Form_PlaceAtActive(info);
    // Blocks until the dialog is finished or hidden, so the placement has to come before it and
    // the unloading after it.
    info->exec();
    Screen_Unload<Form8>();
}
