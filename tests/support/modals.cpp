/*
 * Watches for modal windows with a timer and compares the active one with the oldest step still
 * queued. enqueue starts the poll, tick acts on the head step or gives it up, and Verify turns
 * what remains into failures. Destroying the object without Verify drops the remaining steps
 * silently.
 */
#include "support/modals.h"

#include <QApplication>
#include <QtTest>

namespace {
constexpr int PollMs = 10;
constexpr int PatienceMs = 5000;
} // namespace

Modals::Modals()
{
    poll.setInterval(PollMs);
    QObject::connect(&poll, &QTimer::timeout, [this] { tick(); });
}

Modals::~Modals()
{
    poll.stop();
}

void Modals::enqueue(Step step)
{
    steps.enqueue(std::move(step));
    poll.start();
}

void Modals::tick()
{
    if (steps.isEmpty()) {
        poll.stop();
        return;
    }
    QWidget* open = QApplication::activeModalWidget();
    if (open && steps.head().matches(open)) {
        // Acted on from a timer of its own: Qt does not fire a timer again
        // while its slot runs, and acting may open the next window, whose
        // modal loop needs this poll.
        const Step step = steps.dequeue();
        QPointer<QWidget> target = open;
        // Using poll as the context cancels the call if this object goes first, and the QPointer
        // turns null if the window is destroyed meanwhile.
        QTimer::singleShot(0, &poll, [step, target] {
            if (target)
                step.act(target);
            else
                QTest::qFail(qPrintable(QStringLiteral("the modal window %1 closed before it was acted on").arg(step.what)),
                             __FILE__, __LINE__);
        });
        return;
    }
    Step& waiting = steps.head();
    // Only the head step ages, also while no modal window is open; 500 polls of 10 ms reach the
    // limit.
    waiting.waited += PollMs;
    if (waiting.waited < PatienceMs)
        return;
    const QString found = open ? QString::fromLatin1(open->metaObject()->className()) : QStringLiteral("none");
    const QString message = QStringLiteral("expected the modal window %1, found %2").arg(waiting.what, found);
    // The message is built above because this ends the life of `waiting`.
    steps.dequeue();
    if (open)
        open->close();
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

void Modals::Verify()
{
    while (!steps.isEmpty()) {
        const Step step = steps.dequeue();
        QTest::qFail(qPrintable(QStringLiteral("the modal window %1 never opened").arg(step.what)), __FILE__, __LINE__);
    }
    poll.stop();
}
