// Files replaced whole or not at all: the old file survives every failure,
// no scratch file is left behind, and the reason is said in Portuguese.
#include "platform/durablefile.h"
#include "platform/errors.h"
#include "platform/syserror.h"
#include "support/diskfull.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

    // A replaced file keeps its permission bits; a new one gets the usual
    // rights less the umask.
    void keepsTheOldPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group may read") << 0640;
        QTest::newRow("everyone may write") << 0666;
        QTest::newRow("executable") << 0755;
    }
    void keepsTheOldPermissions()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ganha1.cds"));
        QVERIFY(writeRaw(path, "velho"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        writeFileDurably(path, "novo");
        QCOMPARE(readAll(path), QByteArray("novo"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    void newFileFollowsTheUmask()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("novo.cds"));
        const mode_t mask = ::umask(027);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        writeFileDurably(path, "novo");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
    }

    // A write-protected file is refused as a plain open would be, and stays
    // as it was (for root too, who could write it anyway).
    void writeProtectedFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Validadas.cds"));
        QVERIFY(writeRaw(path, "velho"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        try {
            writeFileDurably(path, "novo", QStringLiteral("Validadas.cds"));
            QFAIL("a write-protected file was replaced");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo 'Validadas.cds': ")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("protegido contra gravação")), qPrintable(e.message()));
        }
        QCOMPARE(readAll(path), QByteArray("velho"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Validadas.cds")});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0444);
    }

    // commit() on a writer that is not open fails and leaves the target alone.
    void commitWhenNotOpenFails_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("never opened") << "";
        QTest::newRow("already committed") << "commit";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("after a failed write") << "fail";
    }
    void commitWhenNotOpenFails()
    {
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.cds"));
        QVERIFY(writeRaw(path, "velho"));
        DurableFile f(path, QStringLiteral("dados.cds"));
        if (!before.isEmpty()) {
            f.openForWriting();
            if (before == QLatin1String("fail")) {
                FileSizeLimit full(10);
                QVERIFY_THROWS_EXCEPTION(EFileError, f.writeAll(QByteArray(1024 * 1024, 'n')));
            } else {
                f.writeAll("novo");
                if (before == QLatin1String("commit"))
                    f.commit();
                else
                    f.cancel();
            }
        }
        const QByteArray kept = readAll(path);
        QVERIFY_THROWS_EXCEPTION(EFileError, f.commit());
        QVERIFY_THROWS_EXCEPTION(EFileError, f.writeAll("outro"));
        QCOMPARE(readAll(path), kept);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("dados.cds")});
    }

    // The scratch file's name tells which file it stands for.
    void scratchFileNameNamesItsTarget()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sorteio.cds"));
        DurableFile f(path);
        f.openForWriting();
        const QStringList names = entries(dir.path());
        QCOMPARE(names.size(), 1);
        QCOMPARE(scratchFileTarget(names.front()), QStringLiteral("Sorteio.cds"));
        f.cancel();
        for (const char *other : {"Sorteio.cds", "Sorteio.cds.tmp-", "Sorteio.cds.tmp-abc12", "Sorteio.cds.tmp-abc1234",
                                  "Sorteio.cds.tmp-ab c12", "Sorteio.cds.tmp-abç123", ".tmp-abc123"})
            QVERIFY2(scratchFileTarget(QString::fromUtf8(other)).isEmpty(), other);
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
