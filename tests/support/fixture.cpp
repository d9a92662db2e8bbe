#include "support/fixture.h"

#include "app/module1.h"
#include "app/random.h"
#include "app/screens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

AppFixture::AppFixture()
    : dir(std::make_unique<QTemporaryDir>())
{
    Module1::State_Reset();
    Module1::AppDir_Set(dir->path());
    Desktop_Install(&desktop);
    Rnd_Feed({});
}

AppFixture::~AppFixture()
{
    Forms_UnloadAll();
    Flush_Deletes();
    Desktop_Install(nullptr);
}

QString AppFixture::path(const QString& relative) const
{
    return QDir(dir->path()).filePath(relative);
}

QByteArray AppFixture::read(const QString& relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void AppFixture::write(const QString& relative, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile f(path(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void AppFixture::writeDefaults() const
{
    write(QStringLiteral("Kelvora.config"), "16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n");
    write(QStringLiteral("DATA/Data1.data"), "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n");
    write(QStringLiteral("DATA/Data2.data"), "150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n");
}

void Flush_Deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
