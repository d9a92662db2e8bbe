#pragma once
// What every screen test starts from: a fresh application folder in a
// temporary directory, the program-wide state of a new run, and the scripted
// desktop installed. `finish()` unloads whatever screens are left and fails
// on questions nobody answered.
#include "app/art.h"
#include "support/scripted.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    QString path(const QString& relative) const;
    QByteArray read(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    // The default settings and ranking files, so that start-up asks nothing.
    void writeDefaults() const;

    ScriptedDesktop desktop;
    std::unique_ptr<QTemporaryDir> dir;
};

// Destroys the screens unloaded so far (they go with deleteLater).
void Flush_Deletes();

// Runs `act` on the next modal window of type T as soon as it is open. Call
// it before the call that opens the window. If none opens within five
// seconds the test fails and the open modal window is closed.
template <class T>
void When_Modal(std::function<void(T*)> act)
{
    auto* poll = new QTimer;
    auto* waited = new int(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            delete waited;
            act(w);
            return;
        }
        if ((*waited += 10) >= 5000) {
            poll->stop();
            poll->deleteLater();
            delete waited;
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            QTest::qFail("the expected modal window never opened", __FILE__, __LINE__);
        }
    });
    poll->start(10);
}

// QApplication with the program's fonts, then the test object.
#define KELVORA_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char** argv)                                                                                     \
    {                                                                                                                   \
        QApplication app(argc, argv);                                                                                   \
        App_SetupFonts();                                                                                               \
        QApplication::setQuitOnLastWindowClosed(false);                                                                 \
        TestObject tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                      \
        return QTest::qExec(&tc, argc, argv);                                                                           \
    }
