#include "support/fixture.h"
class T : public QObject { Q_OBJECT private slots: void none(){ QVERIFY(true);} };
KELVORA_TEST_MAIN(T)
#include "test_training.moc"
