#pragma once
// Acts on the program's modal windows as they open, in the order the test
// expects them; an action may itself open the next expected window. Expect a window before the call that opens it; a polling
// timer finds it once its modal loop runs and acts on it (types into it,
// presses a button, closes it).
//
// An expected window that never opens fails the test that expected it: when
// another modal window stands in its way for five seconds (that window is
// then closed so the test cannot hang), or at the latest when Verify runs,
// which the test fixture does as each test ends.
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class Modals {
public:
    Modals();
    ~Modals();
    Modals(const Modals&) = delete;
    Modals& operator=(const Modals&) = delete;

    template <class T>
    void Expect(std::function<void(T*)> act)
    {
        Step step;
        step.what = QString::fromLatin1(T::staticMetaObject.className());
        step.matches = [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
        step.act = [act](QWidget* w) { act(static_cast<T*>(w)); };
        enqueue(std::move(step));
    }

    // Expected windows that have not opened yet.
    int Pending() const { return int(steps.size()); }
    // Fails the running test for each expected window that never opened.
    void Verify();

private:
    struct Step {
        QString what;
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
        int waited = 0;
    };
    void enqueue(Step step);
    void tick();

    QQueue<Step> steps;
    QTimer poll;
};
