// run.sh says, before anything is built, that a graphical session is needed
// when there is none; the preparation of a show folder prints no warning.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString sourceDir()
{
    // Scripts are run from this folder, because their paths, such as scripts/display.sh, are
    // relative.
    return qEnvironmentVariable("QUELVO_SOURCE_DIR");
}

// code stays -1 when bash did not finish in time or did not exit normally.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runBash(const QString &script, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(sourceDir());
    // "bash" fills $0 of the -c script, so args become $1 onward and "$@" in the script is exactly
    // args.
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + args);
    Run r;
    // On a timeout or a crash the empty Run is returned, so the later comparisons fail.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The environment without any graphical session, plus `set` (NAME=value).
QProcessEnvironment sessionless(const QStringList &set)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes the host's own session, so every case starts with none and sets only what it names.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const QString &s : set)
        env.insert(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1));
    return env;
}

const QString kNeeded = QStringLiteral("O Quelvo Show precisa de uma sessão gráfica");
const QString kHint = QStringLiteral("Numa máquina sem tela, xvfb-run ./run.sh dá ao programa uma sessão gráfica virtual.");

} // namespace

class TestScripts : public QObject {
    Q_OBJECT

private slots:
    void displayCheck_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("why");
        QTest::newRow("no session") << QStringList{} << QStringList{} << false << QStringLiteral("não há nenhuma aqui");
        // Only xcb is allowed, so the Wayland socket does not count, and no DISPLAY is set.
        QTest::newRow("X11 named for xcb only, none there")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("WAYLAND_DISPLAY=wayland-9")}
            << QStringList{} << false << QStringLiteral("não há nenhuma aqui");
        QTest::newRow("Wayland session") << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-9")} << QStringList{}
                                         << true << QString();
        QTest::newRow("Wayland first in the list")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland;xcb"), QStringLiteral("WAYLAND_DISPLAY=wayland-9")}
            << QStringList{} << true << QString();
        // The offscreen platform needs no session, whatever options follow its name.
        QTest::newRow("offscreen with its options")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen:configfile=/nada.json")} << QStringList{} << true << QString();
        // The platform can also come from the program's arguments, passed to the check as "$@".
        QTest::newRow("offscreen given to the program")
            << QStringList{} << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << true << QString();
        QTest::newRow("X11 display that does not answer")
            << QStringList{QStringLiteral("DISPLAY=:4093")} << QStringList{} << false
            << QStringLiteral("a sessão DISPLAY=:4093 não responde");
    }

    void displayCheck()
    {
        QFETCH(QStringList, env);
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(QString, why);
        // Telling that a display does not answer needs xdpyinfo. Without it the case cannot be
        // told apart and is skipped.
        if (why.contains(QLatin1String("responde")) && QStandardPaths::findExecutable(QStringLiteral("xdpyinfo")).isEmpty())
            QSKIP("xdpyinfo is not installed: the display is left for Qt to try");
        // Under set -e, "pode" is printed only when the check returns 0.
        const Run r = runBash(QStringLiteral("set -euo pipefail; source scripts/display.sh; quelvo_check_display \"$@\"; echo pode"),
                              args, sessionless(env));
        if (ok) {
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, QStringLiteral("pode\n"));
            QCOMPARE(r.err, QString());
            return;
        }
        // A refusal exits with 1, prints nothing on stdout, and writes exactly the two lines
        // checked below on stderr.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(kNeeded) && lines[0].contains(why), qPrintable(lines[0]));
        QCOMPARE(lines[1], kHint);
    }

    // The whole run.sh stops at the check: nothing is built.
    void runStopsBeforeTheBuild()
    {
        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        QVERIFY(QDir().mkpath(copy.filePath(QStringLiteral("scripts"))));
        for (const char *f : {"run.sh", "scripts/packages.sh", "scripts/display.sh"})
            QVERIFY(QFile::copy(sourceDir() + QLatin1Char('/') + QLatin1String(f), copy.filePath(QLatin1String(f))));
        // No package is installed from here: every one counts as there.
        QFile packages(copy.filePath(QStringLiteral("scripts/packages.sh")));
        QVERIFY(packages.open(QIODevice::Append));
        // Defined last in the file, this empty function replaces any earlier definition when the
        // file is sourced, so no package is installed.
        packages.write("quelvo_install_packages() { :; }\n");
        packages.close();
        QProcess p;
        p.setProcessEnvironment(sessionless({}));
        p.start(QStringLiteral("bash"), {copy.filePath(QStringLiteral("run.sh"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(kNeeded) && err.endsWith(kHint + QLatin1Char('\n')), qPrintable(err));
        QVERIFY(!QFileInfo::exists(copy.filePath(QStringLiteral("build"))));
        QVERIFY(!QFileInfo::exists(copy.filePath(QStringLiteral("show"))));
    }

    // The pictures are drawn without a graphical session and without a word
    // on the terminal, and the tool's runtime folder is gone afterwards.
    void prepareShowIsQuiet()
    {
        QTemporaryDir show, tmp;
        QVERIFY(show.isValid() && tmp.isValid());
        // The sounds are there already: only the pictures are made.
        QStringList sounds{QStringLiteral("beep.wav"), QStringLiteral("sompedra.wav"), QStringLiteral("fimjogo.wav")};
        for (int n = 1; n <= 75; ++n)
            sounds << QStringLiteral("sp%1.wav").arg(n, 2, 10, QLatin1Char('0'));
        for (const QString &s : sounds) {
            QFile f(show.filePath(s));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = sessionless({QStringLiteral("TMPDIR=") + tmp.path()});
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const Run r = runBash(QStringLiteral("scripts/prepare-show.sh \"$1\" \"$2\""),
                              {show.path(), QStringLiteral(QUELVO_ASSETS_DIR)}, env);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        QVERIFY(QFileInfo::exists(show.filePath(QStringLiteral("Apresenta.jpg"))));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

// The tests only start bash processes and open no windows, so no graphical session is needed.
QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
