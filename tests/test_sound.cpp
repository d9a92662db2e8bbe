// The sound cues: the three wave files the build computes, the commands each
// playing screen sends its device through a round and as it is left, and the
// real device staying silent, never failing, when a file is missing or bad.
#include "app/form2.h"
#include "audio/port.h"
#include "core/cuetiming.h"
#include "core/littleendian.h"
#include "core/menu.h"
#include "core/module1.h"
#include "core/random.h"
#include "core/sound.h"
#include "display/flashtimer.h"
#include "game/form1.h"
#include "game/form3.h"
#include "game/form5.h"
#include "ranking/form6.h"
#include "support/fixture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

namespace {

struct Wave {
    QByteArray format;  // "fmt " chunk
    QList<double> samples;
    int rate = 0, channels = 0, bits = 0, encoding = 0;
};

// Reads a RIFF wave file chunk by chunk.
std::optional<Wave> readWave(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE" || Bytes_Le32(b, 4) != quint32(b.size() - 8))
        return std::nullopt;
    Wave w;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = Bytes_Le32(b, at + 4);
        if (id == "fmt " && size >= 16) {
            w.encoding = Bytes_Le16(b, at + 8);
            w.channels = Bytes_Le16(b, at + 10);
            w.rate = int(Bytes_Le32(b, at + 12));
            w.bits = Bytes_Le16(b, at + 22);
        } else if (id == "data") {
            for (qsizetype i = 0; i + 1 < size; i += 2)
                w.samples << qint16(Bytes_Le16(b, at + 8 + i)) / 32768.0;
        }
        at += 8 + size;
    }
    return w;
}

const QString BuiltCues = QStringLiteral(KELVORA_APP_DIR "/SE/");

QStringList ofOwner(const QStringList& log, const QString& owner)
{
    QStringList out;
    for (const QString& line : log)
        if (line.startsWith(owner + u' '))
            out << line.mid(owner.size() + 1);
    return out;
}

} // namespace

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Sound_UseLibrary(QStringLiteral(KELVORA_APP_DIR "/kelvora-audio")); }

    // The audio library is loaded as the program starts with sound on, so
    // that its output is ready before any START (test_stream follows that
    // through); with sound off never, not even with a round; switched on
    // during a round it comes at the switch, not at a cue. (First in this
    // program: the library, once loaded, stays for the process.)
    void audioLoadsOnlyWithSoundOn()
    {
        AppFixture app;
        app.desktop.realSound = true;
        app.writeDefaults();
        app.write(QStringLiteral("Kelvora.config"), "16711680\r\n255\r\n0\r\n#FALSE#\r\n#TRUE#\r\n0\r\n");
        Show_Selection();
        QCOMPARE(app.desktop.primes, 0);
        Form1* f = Open_Training(app);
        QCOMPARE(Module1::Settings.SoundOff, FlagTrue);
        QVERIFY(!Sound_Loaded());
        f->Command1->click();
        f->Timer1->Tick_Now();
        QVERIFY(!Sound_Loaded());
        f->Menus.IDMSound->trigger();
        QCOMPARE(Module1::Settings.SoundOff, FlagFalse);
        QCOMPARE(app.desktop.primes, 1);
        // In the background: the switch itself returns at once.
        QTRY_VERIFY_WITH_TIMEOUT(Sound_Loaded(), 3000);
        f->Timer1->stop();
    }

    // The program's sound output is got ready once, as the program starts,
    // and only with sound on: the selection screen's later loads (after
    // MODE) and the playing screens' loads ask nothing more of it, and a
    // sound switched on, on any screen, gets it ready then.
    void outputReadiedAtStart_data()
    {
        QTest::addColumn<QByteArray>("soundOff");
        QTest::addColumn<int>("atStart");
        QTest::newRow("sound on") << QByteArray("#FALSE#") << 1;
        QTest::newRow("sound off") << QByteArray("#TRUE#") << 0;
    }
    void outputReadiedAtStart()
    {
        QFETCH(QByteArray, soundOff);
        QFETCH(int, atStart);
        AppFixture app;
        app.writeDefaults();
        app.write(QStringLiteral("Kelvora.config"), "16711680\r\n255\r\n0\r\n#FALSE#\r\n" + soundOff + "\r\n0\r\n");
        Show_Selection();
        QTRY_COMPARE(app.desktop.primes, atStart);
        Form1* f = Open_Training(app);
        f->Command3->click();
        Flush_Deletes();
        QCOMPARE(app.desktop.primes, atStart);
        Form2* selection = Screen_Find<Form2>();
        QVERIFY(selection);
        selection->Menus.IDMSound->trigger();
        // Switched on only where it was off.
        QCOMPARE(app.desktop.primes, atStart + (atStart == 0 ? 1 : 0));
        app.desktop.log.clear();
    }

    // How a tick is timed to its number on this platform: what the sound's
    // stream counts as queued ahead of a sample it writes now (on Windows
    // what the device's buffer holds, since Qt's Windows sink counts every
    // byte written as processed; elsewhere what the sink has not yet
    // processed), and the leads at which the playing screens ask for their
    // ticks, never shorter than that queue needs.
    void queueMeasured_data()
    {
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("processed");
        QTest::addColumn<qint64>("buffer");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("queued");
#ifdef Q_OS_WIN
        const bool windows = true;
#else
        const bool windows = false;
#endif
        QTest::newRow("10 ms behind, a full buffer of 10 ms") << 100000LL << 99118LL << 882LL << 0LL << 882LL;
        QTest::newRow("all counted processed, 30 ms in the device")
            << 100000LL << 100000LL << 5292LL << 1764LL << (windows ? 3528LL : 0LL);
        QTest::newRow("the free room is not the queue")
            << 100000LL << 95000LL << 8000LL << 6000LL << (windows ? 2000LL : 5000LL);
    }
    void queueMeasured()
    {
        QFETCH(qint64, written);
        QFETCH(qint64, processed);
        QFETCH(qint64, buffer);
        QFETCH(qint64, free);
        QFETCH(qint64, queued);
        QCOMPARE(Port_Queued({written, processed, buffer, free}), queued);
    }

    void tickLeads_data()
    {
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("firstLead");
#ifdef Q_OS_WIN
        QTest::newRow("label") << false << 40 << 45;
#else
        QTest::newRow("label") << false << 10 << 15;
#endif
        QTest::newRow("full-screen display") << true << 40 << 100;
    }
    void tickLeads()
    {
        QFETCH(bool, display);
        QFETCH(int, lead);
        QFETCH(int, firstLead);
        AppFixture app;
        Form1* f = Open_Training(app);
        Module1::Settings.MaxDisplay = display ? FlagTrue : FlagFalse;
        f->Command1->click();
        QCOMPARE(f->Timer1->lead(), lead);
        QCOMPARE(f->Timer1->firstLead(), firstLead);
        QVERIFY(f->Timer1->lead() >= Cue_AheadMs);
        f->Timer1_Stop();
        Module1::Settings.MaxDisplay = FlagFalse;
        app.desktop.sound.clear();
    }

    // 16-bit mono PCM; the tick short enough for 100 ms intervals; loud
    // enough to hear, never clipped, silent at both ends (no click).
    void cueFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("shortest");
        QTest::addColumn<double>("longest");
        QTest::newRow("clock") << "clock" << 0.02 << 0.06;
        QTest::newRow("hit") << "hit" << 0.2 << 0.8;
        QTest::newRow("miss") << "miss" << 0.2 << 0.8;
    }
    void cueFiles()
    {
        QFETCH(QString, name);
        QFETCH(double, shortest);
        QFETCH(double, longest);
        const auto wave = readWave(BuiltCues + name + ".wav");
        QVERIFY(wave);
        QCOMPARE(wave->encoding, 1);
        QCOMPARE(wave->channels, 1);
        QCOMPARE(wave->bits, 16);
        QCOMPARE(wave->rate, 44100);
        const double seconds = double(wave->samples.size()) / 44100.0;
        QVERIFY2(seconds >= shortest && seconds <= longest, qPrintable(QString::number(seconds)));
        double peak = 0;
        for (double v : wave->samples)
            peak = std::max(peak, std::fabs(v));
        QVERIFY2(peak > 0.3 && peak < 0.95, qPrintable(QString::number(peak)));
        QVERIFY(std::fabs(wave->samples.first()) < 0.01 && std::fabs(wave->samples.last()) < 0.01);
    }

    // The right-answer cue is the bright one: it crosses zero far more often.
    void hitIsBrighterThanMiss()
    {
        auto crossingsPerSecond = [](const Wave& w) {
            int n = 0;
            for (qsizetype i = 1; i < w.samples.size(); ++i)
                n += (w.samples[i - 1] < 0) != (w.samples[i] < 0);
            return n * 44100.0 / double(w.samples.size());
        };
        const auto hit = readWave(BuiltCues + "hit.wav");
        const auto miss = readWave(BuiltCues + "miss.wav");
        QVERIFY(hit && miss);
        QVERIFY(crossingsPerSecond(*hit) > 4 * crossingsPerSecond(*miss));
    }

    // What each playing screen sends its device: nothing but the close on
    // leaving when sound is off; otherwise each cue closes the one before,
    // then opens and plays its file.
    void commandsOfARound_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("soundOff");
        QTest::addColumn<QString>("leave");
        for (const char* screen : {"Form1", "Form3"})
            for (bool off : {false, true})
                for (const char* leave : {"EXIT", "menu", "close box", "MODE"})
                    QTest::addRow("%s, sound %s, %s", screen, off ? "off" : "on", leave)
                        << QString::fromLatin1(screen) << off << QString::fromLatin1(leave);
    }
    void commandsOfARound()
    {
        QFETCH(QString, screen);
        QFETCH(bool, soundOff);
        QFETCH(QString, leave);
        AppFixture app;
        app.writeDefaults();
        Form2* selection = Screen_Get<Form2>();
        selection->show();
        Module1::Settings.SoundOff = soundOff ? FlagTrue : FlagFalse;
        const bool challenge = screen == "Form3";
        (challenge ? selection->Command2 : selection->Command1)->click();
        Flush_Deletes();
        PlayScreen* f = challenge ? static_cast<PlayScreen*>(Screen_Find<Form3>()) : Screen_Find<Form1>();
        FlashTimer* timer = f->Timer1;
        if (challenge)
            Screen_Find<Form3>()->Command1->click();
        else
            Screen_Find<Form1>()->Command1->click();
        // One number (training) or two (challenge), then a wrong answer.
        Rnd_Feed({0.35, 0.2, 0.55, 0.1, 0.5, 0.1, 0.6, 0.1});
        app.modal.Expect<Form5>([](Form5* d) {
            QTest::keyClicks(d->Text1, "1");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        if (challenge)
            app.modal.Expect<Form6>([](Form6* d) { d->close(); });
        for (int tick = 0; tick < f->Round.Count + 2; ++tick)
            timer->Tick_Now();

        if (leave == "EXIT")
            (challenge ? Screen_Find<Form3>()->Command2 : Screen_Find<Form1>()->Command2)->click();
        else if (leave == "menu")
            f->Menus.IDMEnd->trigger();
        else if (leave == "close box")
            f->close();
        else
            (challenge ? Screen_Find<Form3>()->Command3 : Screen_Find<Form1>()->Command3)->click();

        const QString clock = "Open " + app.path("SE/clock.wav");
        const QString miss = "Open " + app.path("SE/miss.wav");
        QStringList expected{"Prepare"};
        if (!soundOff) {
            for (int n = 0; n < (challenge ? 2 : 1); ++n)
                expected << "Close" << clock << "Play";
            expected << "Close" << miss << "Play";
        }
        expected << "Close";
        QCOMPARE(ofOwner(app.desktop.sound, screen), expected);
        QVERIFY(!Screen_IsLoaded(challenge ? ScreenId::Form3 : ScreenId::Form1));
    }

    // Sound switched off between two cues silences the second; on again, the
    // next cue plays.
    void switchTakesEffectAtTheNextCue()
    {
        AppFixture app;
        app.writeDefaults();
        Form1* f = Screen_Get<Form1>();
        f->SE_Play("hit");
        Module1::Settings.SoundOff = FlagTrue;
        f->SE_Play("miss");
        Module1::Settings.SoundOff = FlagFalse;
        f->SE_Play("clock");
        QCOMPARE(ofOwner(app.desktop.sound, "Form1"),
                 QStringList({"Prepare", "Close", "Open " + app.path("SE/hit.wav"), "Play", "Close",
                              "Open " + app.path("SE/clock.wav"), "Play"}));
    }

    // The real device: a missing cue, a file that is no wave at all, and a
    // machine that may have no sound output change nothing in the round.
    void realDeviceStaysOutOfTheWay_data()
    {
        QTest::addColumn<QString>("files");
        QTest::newRow("no cue files") << "";
        QTest::newRow("hit is not a wave") << "garbage";
        QTest::newRow("the built cues") << "built";
    }
    void realDeviceStaysOutOfTheWay()
    {
        QFETCH(QString, files);
        AppFixture app;
        app.desktop.realSound = true;
        if (files == "garbage")
            app.write("SE/hit.wav", "RIFF but no wave at all");
        if (files == "built")
            for (const QString& name : SE_Names())
                QFile::copy(BuiltCues + name + ".wav", app.path("SE/" + name + ".wav"));
        Form1* f = Open_Training(app);
        f->Command1->click();
        Rnd_Feed({0.4, 0.1, 0.5, 0.1, 0.6, 0.1});
        app.modal.Expect<Form5>([](Form5* d) {
            QTest::keyClicks(d->Text1, "4");
            QTest::keyClick(d->Text1, Qt::Key_Return);
        });
        for (int tick = 0; tick < 3; ++tick)
            f->Timer1->Tick_Now();
        QCOMPARE(app.desktop.log, QStringList({Ok("Kelvora", "正解!!")}));
        QVERIFY(app.desktop.sound.isEmpty());
        f->Command2->click();
        QVERIFY(!Screen_IsLoaded(ScreenId::Form1));
    }
};

KELVORA_TEST_MAIN(SoundTest)
#include "test_sound.moc"
