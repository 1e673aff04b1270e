// Rules of the main window that need no window: the password confirmation
// and the installation settings file.
#include "app/UnitMenu.h"
#include "platform/settings.h"
#include "support/fixture.h"

#include <QFile>
#include <QtTest>

// Checks the password confirmation rule and the reading of the installation settings file without
// showing any window. Each check is data-driven: a _data slot fills a table, and the slot of the
// same name fetches one row and compares it.
class TestMenuRules : public QObject {
    Q_OBJECT
private slots:
    void confirmaSenha_data();
    void confirmaSenha();

    void settings_data();
    void settings();
    void settings_fileInWorkingFolder();
    void settings_missingFileTakesDefaults();
    void settings_unreadableFile();
};

// Each row gives the two typed entries, the outcome expected from ConfirmaSenha and the password
// it should hand back. Every row whose outcome is not Accepted expects an empty password.
void TestMenuRules::confirmaSenha_data()
{
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("senha");
    // The outcomes go into the table as plain ints, so the column needs no registered enum type;
    // confirmaSenha compares against int(c.outcome) to match.
    const int different = int(SenhaOutcome::Different), cleared = int(SenhaOutcome::Cleared),
              wrong = int(SenhaOutcome::WrongLength), accepted = int(SenhaOutcome::Accepted);
    QTest::newRow("both empty") << "" << "" << cleared << "";
    // The raw strings "   " and "\t" differ, yet the row expects Cleared, so both entries are
    // trimmed before they are compared.
    QTest::newRow("only blanks") << "   " << "\t" << cleared << "";
    QTest::newRow("five equal") << "AB3DE" << "AB3DE" << accepted << "AB3DE";
    // Trimming comes before both the comparison and the length check: "  AB3DE " and "AB3DE\t"
    // each become the same five characters.
    QTest::newRow("blanks at the ends removed") << "  AB3DE " << "AB3DE\t" << accepted << "AB3DE";
    // Control characters at the ends are trimmed like blanks: a leading character 1 and a trailing
    // CR LF both go.
    QTest::newRow("control characters at the ends removed") << QString(QChar(1)) + "AB3DE" << "AB3DE\r\n" << accepted << "AB3DE";
    QTest::newRow("blank in the middle") << "AB DE" << "AB DE" << accepted << "AB DE";
    QTest::newRow("signs") << "#$%-+" << "#$%-+" << accepted << "#$%-+";
    QTest::newRow("four characters") << "ABCD" << "ABCD" << wrong << "";
    QTest::newRow("six characters") << "ABCDEF" << "ABCDEF" << wrong << "";
    // " ABCD " trims to four characters, so the row expects WrongLength even though the raw text
    // holds six.
    QTest::newRow("four plus blanks") << " ABCD " << "ABCD" << wrong << "";
    // The no-break space is not trimmed, so "ABCDE" followed by it counts as six characters and is
    // rejected for its length.
    QTest::newRow("non-breaking space is a character") << QStringLiteral("ABCDE\u00A0") << QStringLiteral("ABCDE\u00A0") << wrong << "";
    QTest::newRow("different") << "ABCDE" << "ABCDF" << different << "";
    // A filled first entry with an empty second one gives Different, so Cleared needs both entries
    // empty.
    QTest::newRow("second empty") << "ABCDE" << "" << different << "";
    QTest::newRow("blank inside differs") << "AB DE" << "ABDE" << different << "";
    // The comparison is case-sensitive: "abcde" against "ABCDE" is Different.
    QTest::newRow("case differs") << "abcde" << "ABCDE" << different << "";
    QTest::newRow("accented letters") << QStringLiteral("ÇÃOÉZ") << QStringLiteral("ÇÃOÉZ") << accepted << QStringLiteral("ÇÃOÉZ");
}

void TestMenuRules::confirmaSenha()
{
    QFETCH(QString, s1);
    QFETCH(QString, s2);
    QFETCH(int, outcome);
    QFETCH(QString, senha);
    const SenhaCheck c = ConfirmaSenha(s1, s2);
    QCOMPARE(int(c.outcome), outcome);
    QCOMPARE(c.senha, senha);
}

// Each row gives the raw file bytes, then the installation number, customer name, database key and
// number of problems expected. An empty file yields the defaults: number 1, no name, the default
// key and no problem.
void TestMenuRules::settings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("copia");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("chave");
    QTest::addColumn<int>("problems");
    QTest::newRow("empty file") << QByteArray() << 1 << "" << QByteArray("mirtaz") << 0;
    QTest::newRow("all three")
        << QByteArray("[Instalacao]\nCopia=12345678\nNomeCliente=Bingo do Zé\nChaveBanco=outra\n")
        << 12345678 << QStringLiteral("Bingo do Zé") << QByteArray("outra") << 0;
    // A semicolon after blanks starts a comment, so "Copia=1            ; installation number"
    // reads 1 and the blank NomeCliente stays empty. CR LF line ends are accepted.
    QTest::newRow("comments as in the README")
        << QByteArray("[Instalacao]\r\nCopia=1            ; installation number\r\nNomeCliente=       ; owner\r\n"
                      "ChaveBanco=mirtaz  ; key\r\n")
        << 1 << "" << QByteArray("mirtaz") << 0;
    // A semicolon with no blank before it stays in the value, and so do commas.
    QTest::newRow("commas and semicolons kept")
        << QByteArray("[Instalacao]\nNomeCliente=Silva, Souza & Cia;Ltda\n")
        << 1 << "Silva, Souza & Cia;Ltda" << QByteArray("mirtaz") << 0;
    // A quoted value keeps its inner blanks and semicolon exactly, and the comment after the
    // closing quote is dropped.
    QTest::newRow("quoted value exactly")
        << QByteArray("[Instalacao]\nNomeCliente=\"  Bingo ; Show  \"  ; comment\n")
        << 1 << "  Bingo ; Show  " << QByteArray("mirtaz") << 0;
    QTest::newRow("names without regard to case, BOM")
        << QByteArray("\xEF\xBB\xBF[INSTALACAO]\ncopia = 54321\nnomecliente = Quermesse\n")
        << 54321 << "Quermesse" << QByteArray("mirtaz") << 0;
    QTest::newRow("Latin-1 text")
        << QByteArray("[Instalacao]\nNomeCliente=Associa\xE7\xE3o\n")
        << 1 << QStringLiteral("Associação") << QByteArray("mirtaz") << 0;
    // Copia appears before any section and in two other sections; none of these counts, so the
    // number stays 1 and only NomeCliente from [Instalacao] is taken.
    QTest::newRow("other sections ignored")
        << QByteArray("Copia=99999\n[Outra]\nCopia=88888\n[Instalacao]\nNomeCliente=X\n[Mais]\nCopia=77777\n")
        << 1 << "X" << QByteArray("mirtaz") << 0;
    // An empty value does not clear the entry: the key and the number keep their defaults.
    QTest::newRow("empty key keeps the default")
        << QByteArray("[Instalacao]\nChaveBanco=\nCopia=\n") << 1 << "" << QByteArray("mirtaz") << 0;
    // A number that cannot be read, or one beyond the int range, leaves Copia at 1 and adds one
    // problem.
    QTest::newRow("installation number not a number")
        << QByteArray("[Instalacao]\nCopia=12ab5\n") << 1 << "" << QByteArray("mirtaz") << 1;
    QTest::newRow("installation number too big for the program")
        << QByteArray("[Instalacao]\nCopia=99999999999\n") << 1 << "" << QByteArray("mirtaz") << 1;
    // A value that is read but not usable, such as four digits or a negative number, is kept as
    // written, and one problem is still reported.
    QTest::newRow("four digits: kept, but reported")
        << QByteArray("[Instalacao]\nCopia=1234\n") << 1234 << "" << QByteArray("mirtaz") << 1;
    QTest::newRow("negative: kept, but reported")
        << QByteArray("[Instalacao]\nCopia=-12345\n") << -12345 << "" << QByteArray("mirtaz") << 1;
    const QString unicode = QStringLiteral("[Instalacao]\r\nCopia=54321\r\nNomeCliente=Associação\r\n");
    // Writes the settings text as UTF-16 bytes by hand, optionally preceded by the byte-order mark
    // of the chosen order. This tests the decoding without relying on QStringConverter.
    auto utf16 = [&unicode](bool bigEndian, bool mark) {
        QByteArray out;
        if (mark)
            out += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : unicode) {
            // Each UTF-16 unit is split into its high and low byte, and the order in which they
            // are appended sets the endianness. For example, 'C' (0x0043) gives 00 43 big-endian
            // and 43 00 little-endian.
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
        }
        return out;
    };
    QTest::newRow("UTF-16 with its mark, as Notepad saves Unicode")
        << utf16(false, true) << 54321 << QStringLiteral("Associação") << QByteArray("mirtaz") << 0;
    QTest::newRow("UTF-16 big-endian with its mark")
        << utf16(true, true) << 54321 << QStringLiteral("Associação") << QByteArray("mirtaz") << 0;
    // Even with no mark, the little-endian bytes are expected to be recognised and decoded.
    QTest::newRow("UTF-16 without a mark")
        << utf16(false, false) << 54321 << QStringLiteral("Associação") << QByteArray("mirtaz") << 0;
    // Zero bytes mark the file as not text: its Copia=54321 is ignored, the defaults are taken and
    // one problem is reported.
    QTest::newRow("not text: reported, defaults taken")
        << QByteArrayLiteral("\x00\x00\x01\x02[Instalacao]\x00\nCopia=54321\n") << 1 << "" << QByteArray("mirtaz") << 1;
    // Blanks around the number are trimmed, and 10000 is read as a valid five-digit number with no
    // problem.
    QTest::newRow("five digits with blanks") << QByteArray("[Instalacao]\nCopia=  10000  \n") << 10000 << ""
                                             << QByteArray("mirtaz") << 0;
}

void TestMenuRules::settings()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, copia);
    QFETCH(QString, nome);
    QFETCH(QByteArray, chave);
    QFETCH(int, problems);
    const InstallationSettings s = parseInstallationSettings(ini);
    QCOMPARE(s.copia, copia);
    QCOMPARE(s.nomeCliente, nome);
    QCOMPARE(s.databaseKey, chave);
    QCOMPARE(s.problems.size(), problems);
    // Every problem message must either name the Copia entry or say the file could not be read;
    // any other message fails with its text shown.
    for (const QString &p : s.problems)
        QVERIFY2(p.contains(QLatin1String("Copia")) || p.contains(QStringLiteral("não pôde ser lido")), qPrintable(p));
}

void TestMenuRules::settings_fileInWorkingFolder()
{
    ScratchFolder folder;
    // The file is written with a name cased differently from the one the program uses, and the
    // load must still find it.
    QFile f(folder.file(QStringLiteral("quelvoshow.INI")));   // found without regard to case
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Instalacao]\nCopia=24680\nNomeCliente=Clube\n");
    f.close();
    const InstallationSettings s = loadInstallationSettings();
    QCOMPARE(s.copia, 24680);
    QCOMPARE(s.nomeCliente, QStringLiteral("Clube"));
    QVERIFY(s.problems.isEmpty());
}

// With no settings file at all, the defaults are taken and, unlike an unreadable file, no problem
// is reported.
void TestMenuRules::settings_missingFileTakesDefaults()
{
    ScratchFolder folder;
    const InstallationSettings s = loadInstallationSettings();
    QCOMPARE(s.copia, 1);
    QCOMPARE(s.nomeCliente, QString());
    QCOMPARE(s.databaseKey, QByteArray("mirtaz"));
    QVERIFY(s.problems.isEmpty());
    // copiaUsable accepts 1 and 10000 but rejects 9999, 0 and -10000.
    QVERIFY(copiaUsable(1));
    QVERIFY(copiaUsable(10000));
    QVERIFY(!copiaUsable(9999));
    QVERIFY(!copiaUsable(0));
    QVERIFY(!copiaUsable(-10000));
}

void TestMenuRules::settings_unreadableFile()
{
    ScratchFolder folder;
    // A folder bearing the settings file's name exists but cannot be read as a file, so the
    // defaults are kept and exactly one problem is reported.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("QuelvoShow.ini")));   // a folder, not a file
    const InstallationSettings s = loadInstallationSettings();
    QCOMPARE(s.copia, 1);
    QCOMPARE(s.problems.size(), 1);
}

QTEST_MAIN(TestMenuRules)
#include "test_menu_rules.moc"
