#include "display/form7.h"

#include "core/art.h"
#include "core/look.h"
#include "core/numtext.h"
#include "rules/config.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {

QRect screenRect()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 640, 480);
}

} // namespace

Form7::Form7()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    Art_DressWindow(this, QStringLiteral("Kelvora-最大画面-"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(screenRect());
    canvas = QPixmap(screenRect().size());
    canvas.fill(Colour_ToQColor(back));
    setFont(Face_Font(Face::PGothic, 72));
}

void Form7::Load()
{
    Config_Apply(Screen_IdName(Id));
    Cls();
}

void Form7::SetForeColor(Colour colour)
{
    fore = colour;
}

void Form7::SetBackColor(Colour colour)
{
    back = colour;
}

void Form7::Cls()
{
    canvas.fill(Colour_ToQColor(back));
    update();
}

void Form7::ShowFull()
{
    setGeometry(screenRect());
    if (!isVisible())
        show();
}

void Form7::catch_()
{
    const auto& s = Module1::Settings;
    const double v = Num_Leading(Module1::MaxText);
    fore = v > 0 ? s.PlusColor : s.MinusColor;
    QFont f = font();
    // 0 means never calibrated (a hand-edited file can switch the display on
    // without a size): the layout's 72 points are shown rather than nothing.
    f.setPointSize(s.MaxFontSize > 0 ? s.MaxFontSize : 72);
    setFont(f);
    const QString text = Num_Text(static_cast<qint64>(std::fabs(v)));
    const QFontMetricsF metrics(f, &canvas);
    const double w = metrics.horizontalAdvance(text);
    const double h = metrics.height();
    const QRect scr = screenRect();
    const double x = scr.width() / 2.0 - w / 2.0;
    const double y = scr.height() / 2.0 - h / 2.0;
    if (Module1::MaxText.isEmpty())
        return;
    QPainter p(&canvas);
    p.setFont(f);
    p.setPen(Colour_ToQColor(fore));
    p.drawText(QPointF(x, y + metrics.ascent()), text);
    p.end();
    update();
}

void Form7::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, canvas);
}
