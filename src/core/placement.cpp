/*
 * Places windows relative to the screen Screen_Active reports, or on the primary desktop. The
 * functions that work from the active screen do nothing when there is none or when it is the very
 * window being placed. Centring measures with outerSize, because move() positions the frame and
 * not the contents.
 */
#include "core/placement.h"

#include "core/screens.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {

// A window's outer size. Before its first showing the window system has not
// framed it yet; the frame of `like` (another of our windows) stands in.
QSize outerSize(const QWidget* w, const QWidget* like)
{
    if (w->isVisible() || !like)
        return w->frameGeometry().size();
    // With a 310x240 frame around 300x200 contents in `like`, a 200x100 window counts as 210x140.
    return w->size() + (like->frameGeometry().size() - like->geometry().size());
}

} // namespace

void Form_PlaceAtActive(QWidget* screen)
{
    const QWidget* active = Screen_Active();
    if (!screen || !active || active == screen)
        return;
    screen->move(active->pos());
}

void Form_CenterOnActive(QWidget* screen)
{
    const QWidget* active = Screen_Active();
    if (!screen || !active || active == screen)
        return;
    const QRect a = active->frameGeometry();
    const QSize s = outerSize(screen, active);
    const float top = float(a.top()) + float(a.height()) / 2.0f - float(s.height()) / 2.0f;
    const float left = float(a.left()) + float(a.width()) / 2.0f - float(s.width()) / 2.0f;
    // Halves go to the even pixel in the default rounding mode: top 100 with heights 301 and 200
    // gives 150.5, so 150.
    screen->move(static_cast<int>(std::nearbyint(left)), static_cast<int>(std::nearbyint(top)));
}

void Form_BelongToActive(QWidget* dialog)
{
    const QWidget* active = Screen_Active();
    if (!dialog || !active || active == dialog)
        return;
    // Asking for the id creates the native window; without it windowHandle() can still be null and
    // no parent would be set.
    dialog->winId();
    if (QWindow* window = dialog->windowHandle())
        window->setTransientParent(active->windowHandle());
}

void Form_FixMainSize(QWidget* screen)
{
    // Brings a pending layout change into the size hint read next; the screen must already have a
    // layout.
    screen->layout()->activate();
    screen->setFixedSize(MainScreen_Width, screen->layout()->totalSizeHint().height());
}

void Form_CenterOnDesktop(QWidget* screen)
{
    const QScreen* desk = QGuiApplication::primaryScreen();
    if (!screen || !desk)
        return;
    const QRect area = desk->availableGeometry();
    const QSize s = outerSize(screen, nullptr);
    screen->move(area.left() + (area.width() - s.width()) / 2, area.top() + (area.height() - s.height()) / 2);
}
