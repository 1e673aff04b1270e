// Files replaced whole or not at all: the old file survives every failure,
// no scratch file is left behind, and the reason is said in Portuguese.
#include "platform/durablefile.h"
#include "platform/errors.h"
#include "platform/syserror.h"
#include "support/diskfull.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestDurableFile : public QObject {
    Q_OBJECT

private slots:
    void replacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(path, "velho"));
        QByteArray big(3 * 1024 * 1024, 'x');   // more than the write buffer
        writeFileDurably(path, big, QStringLiteral("dados.cds"));
        QCOMPARE(readAll(path), big);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dados.cds")});
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::WriteOther,
                 (mask & S_IWOTH) ? QFileDevice::Permissions() : QFileDevice::WriteOther);
    }

    void streamsThroughTheDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lista.csv"));
        DurableFile f(path);
        f.openForWriting();
        {
            QTextStream out(&f);
            for (int i = 0; i < 1000; ++i)
                out << i << ";Cartela\r\n";
        }
        QVERIFY(!QFile::exists(path));   // nothing visible before the commit
        f.commit();
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("0;Cartela\r\n1;"));
        QVERIFY(bytes.endsWith("999;Cartela\r\n"));
    }

    void cancelAndDestructionLeaveTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(path, "velho"));
        {
            DurableFile f(path);
            f.openForWriting();
            f.writeAll("novo");
            f.cancel();
        }
        {
            DurableFile f(path);
            f.openForWriting();
            f.writeAll("novo");
        }   // never committed
        QCOMPARE(readAll(path), QByteArray("velho"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dados.cds")});
    }

    void writesThroughALink()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.cds"));
        const QString link = dir.filePath(QStringLiteral("link.cds"));
        QVERIFY(writeRaw(real, "velho"));
        QVERIFY(QFile::link(real, link));
        writeFileDurably(link, "novo");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(real), QByteArray("novo"));
    }

    // Each failure keeps the old file, leaves no scratch file, and names the
    // file with a Portuguese reason.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("full disk, small file") << "full" << 100 << "disco cheio";
        QTest::newRow("full disk, file past the buffer") << "full" << 1024 * 1024 << "disco cheio";
        QTest::newRow("folder gone") << "nofolder" << 10 << "inexistente";
        QTest::newRow("folder in place of the file") << "isdir" << 10 << "pasta";
        QTest::newRow("file in place of the folder") << "notdir" << 10 << "uma pasta do caminho é na verdade um arquivo";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(QString, phrase);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("dados.cds"));
        if (kind == QLatin1String("nofolder"))
            path = dir.filePath(QStringLiteral("pendrive/dados.cds"));
        else if (kind == QLatin1String("isdir"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dados.cds")));
        else if (kind == QLatin1String("notdir")) {
            QVERIFY(writeRaw(dir.filePath(QStringLiteral("pendrive")), "um arquivo"));
            path = dir.filePath(QStringLiteral("pendrive/dados.cds"));
        } else
            QVERIFY(writeRaw(path, "velho"));
        const QStringList before = entries(dir.path());
        try {
            std::unique_ptr<FileSizeLimit> full;
            if (kind == QLatin1String("full"))
                full = std::make_unique<FileSizeLimit>(10);
            writeFileDurably(path, QByteArray(size, 'n'), QStringLiteral("dados.cds"));
            QFAIL("no error raised");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo 'dados.cds': ")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(phrase), qPrintable(e.message()));
        }
        QCOMPARE(entries(dir.path()), before);
        if (kind == QLatin1String("full"))
            QCOMPARE(readAll(path), QByteArray("velho"));
    }

    void phrasesArePortugueseWithTheSystemTextAsDetail_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("ENOSPC") << ENOSPC << "disco cheio";
        QTest::newRow("EFBIG") << EFBIG << "disco cheio";
        QTest::newRow("EACCES") << EACCES << "sem permissão";
        QTest::newRow("EROFS") << EROFS << "protegida contra gravação";
        QTest::newRow("ENOENT") << ENOENT << "inexistente";
        QTest::newRow("EISDIR") << EISDIR << "pasta";
        QTest::newRow("EIO") << EIO << "mídia";
        QTest::newRow("ENOTDIR") << ENOTDIR << "uma pasta do caminho é na verdade um arquivo";
        QTest::newRow("EINVAL") << EINVAL << "nome de arquivo que a mídia não aceita";
        QTest::newRow("ELOOP") << ELOOP << "atalhos (links) demais";
    }
    void phrasesArePortugueseWithTheSystemTextAsDetail()
    {
        QFETCH(int, err);
        QFETCH(QString, phrase);
        QVERIFY(errnoPhrase(err).contains(phrase));
        QCOMPARE(withDetail(errnoPhrase(err), QStringLiteral("No space left on device")),
                 errnoPhrase(err) + QStringLiteral(" (detalhe: No space left on device)"));
        QCOMPARE(withDetail(errnoPhrase(err), QString()), errnoPhrase(err));
    }

    void readFailureReasons()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.cds")));
        QVERIFY(readFailureReason(dir.filePath(QStringLiteral("nada.cds"))).contains(QStringLiteral("arquivo inexistente")));
        QVERIFY(readFailureReason(dir.filePath(QStringLiteral("sem/nada.cds"))).contains(QStringLiteral("pasta do arquivo não existe")));
        QVERIFY(readFailureReason(dir.filePath(QStringLiteral("pasta.cds"))).contains(QStringLiteral("pasta")));
        QVERIFY(writeRaw(dir.filePath(QStringLiteral("arquivo")), "x"));
        for (const char *name : {"arquivo/nada.cds", "arquivo/sem/nada.cds"})
            QVERIFY2(readFailureReason(dir.filePath(QString::fromLatin1(name)))
                         .contains(QStringLiteral("uma pasta do caminho é na verdade um arquivo")),
                     name);
    }
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
