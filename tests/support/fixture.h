#pragma once
// What every screen test starts from: a fresh application folder in a
// temporary directory, the program-wide state of a new run, the screens
// defined as the program defines them, and the scripted desktop installed.
//
// As the test ends the fixture fails it for every question or chooser nobody
// scripted, every scripted answer or colour nobody asked for and every
// expected modal window that never opened; then it unloads whatever screens
// are left.
#include "core/button.h"
#include "support/modals.h"
#include "support/scripted.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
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

    // The checks of the end of a test, also callable earlier.
    void Verify();

    ScriptedDesktop desktop;
    Modals modal;
    std::unique_ptr<QTemporaryDir> dir;
};

// Destroys the screens unloaded so far (they go with deleteLater).
void Flush_Deletes();

// QApplication set up as the program sets itself up, then the test object.
#define KELVORA_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char** argv)                                                                                     \
    {                                                                                                                   \
        QApplication app(argc, argv);                                                                                   \
        Test_Setup();                                                                                                   \
        TestObject tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                      \
        return QTest::qExec(&tc, argc, argv);                                                                           \
    }

void Test_Setup();
