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
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

class Form1;
class Form2;
class Form3;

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

// The selection screen shown and active, as the player finds it. Loading it
// the first time runs the start-up on whatever files the test wrote.
Form2* Show_Selection();

// The training or the challenge screen opened as the player opens it: the
// selection screen shown and active (moved to `selectionAt` first if given,
// as the new screen opens where it is), its mode button clicked, the switch
// completed and the new screen active. Before the program has started, the
// default files are written first, so that start-up asks nothing; after it,
// the files are left as the test made them.
Form1* Open_Training(AppFixture& app, std::optional<QPoint> selectionAt = std::nullopt);
Form3* Open_Challenge(AppFixture& app, std::optional<QPoint> selectionAt = std::nullopt);

// The event loop, run for `ms`.
void Run_For(int ms);

// A training round as the player plays it: the count and the interval set
// in their choosers, START clicked, and the event loop run until the round
// is over (the answer given by whatever the test set up for the answer
// box), or a few seconds beyond its length.
void Play_TrainingRound(Form1* training, int count, int periodMs);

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
