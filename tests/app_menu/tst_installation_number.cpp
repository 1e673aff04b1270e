// With a card-authentication password set and an installation number that
// cannot key the authentication code, every command that makes or checks
// codes refuses with the same message: that the codes cannot be made because
// of the installation number, and what to write in the settings file. The
// command then changes nothing. Without a password no code is made, and the
// installation number stops nothing.
#include "app/UnitMenu.h"
#include "app/UnitVal.h"
#include "app/UnitVar.h"
#include "common/UnitProc.h"
#include "data/cardexport.h"
#include "data/UnitDM.h"
#include "data/validation.h"
#include "platform/report.h"
#include "support/boxes.h"
#include "support/cards.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

namespace {

const QString kSenha = QStringLiteral("QW3RT");
const int kCard = 4321;
// A code made while the installation number was still a good one.
const int kGoodCopia = 54321;

QString codedCard()
{
    return QStringLiteral("%1").arg(kCard, 5, 10, QLatin1Char('0')) + QLatin1Char('0') + CodAut(kCard, kSenha, kGoodCopia);
}

int savedCount()
{
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows[0][0].toInt();
}

// One validation row carrying an authentication code, appended to a table of
// the movement's fields.
void appendCoded(DataSet &t)
{
    t.append();
    t.fieldByName(QStringLiteral("Numero")).setAsInteger(kCard);
    t.fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QString::number(kCard)).toInt());
    t.fieldByName(QStringLiteral("Lote")).setAsInteger(3);
    t.fieldByName(QStringLiteral("Lan")).setAsInteger(1);
    t.fieldByName(QStringLiteral("Regional")).setAsInteger(0);
    t.fieldByName(QStringLiteral("CodAut")).setAsString(CodAut(kCard, kSenha, kGoodCopia));
    t.post();
}

} // namespace

class TestInstallationNumber : public QObject {
    Q_OBJECT

    std::unique_ptr<ShowFixture> m_fx;
    int m_previews = 0;

private slots:
    void initTestCase()
    {
        setReportPreviewHook([this](Report &) { ++m_previews; });
    }
    void cleanupTestCase()
    {
        setReportPreviewHook(nullptr);
    }
    void init()
    {
        m_fx = std::make_unique<ShowFixture>();
        QVERIFY(m_fx->ok);
        needCard(kCard);
        m_previews = 0;
        wsenhacart.clear();
        Copia = 1;
    }
    void cleanup()
    {
        for (QWidget *w : {static_cast<QWidget *>(FormVal), static_cast<QWidget *>(FormVar)})
            if (w)
                w->hide();
        m_fx.reset();
        wsenhacart.clear();
        Copia = 1;
    }

    // The message itself: why, and the file, section and entry to set.
    void refusalSaysWhatToSet_data()
    {
        QTest::addColumn<int>("copia");
        QTest::newRow("four digits") << 1234;
        QTest::newRow("negative") << -12345;
        QTest::newRow("zero") << 0;
    }
    void refusalSaysWhatToSet()
    {
        QFETCH(int, copia);
        const QString text = installationNumberRefusal(copia);
        for (const QString &part : {QStringLiteral("códigos de autenticação"), QStringLiteral("Copia=%1").arg(copia),
                                    QStringLiteral("QuelvoShow.ini"), QStringLiteral("[Instalacao]"),
                                    QStringLiteral("cinco dígitos"), QStringLiteral("Copia=1 ")})
            QVERIFY2(text.contains(part), qPrintable(part));
        // The computation of a code refuses with it.
        try {
            CodAut(kCard, kSenha, copia);
            QFAIL("a code was made");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), text);
        }
    }

    void everyCommandRefusesAlike_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("card export") << "export";
        QTest::newRow("card sheets") << "sheets";
        QTest::newRow("typed card with its code") << "typed";
        QTest::newRow("saving the movement") << "save";
        QTest::newRow("saving imported cards") << "import";
    }
    void everyCommandRefusesAlike()
    {
        QFETCH(QString, command);
        const QString exportFile = QDir::current().filePath(QStringLiteral("CARTGRAF.CSV"));
        const QString importFile = m_fx->folder.file(QStringLiteral("externa.cds"));
        // What each command works on, made while codes could be made.
        if (command == QLatin1String("save")) {
            appendCoded(*DM->TableVal);
            DM->TableVal->saveToFile();
        } else if (command == QLatin1String("import")) {
            Table t;
            t.setFileName(importFile);
            TDM::defineValidadas(&t);
            t.createDataSet();
            appendCoded(t);
            t.close();
            QCOMPARE(validation::openImportFile(*DM->TableImp, importFile), 1);
        }
        const int movement = DM->TableVal->recordCount();

        wsenhacart = kSenha;
        Copia = 1234;
        BoxAnswerer boxes;
        if (command == QLatin1String("export")) {
            control<QLineEdit>(FormMenu, "EditCIG")->setText(QStringLiteral("1"));
            control<QLineEdit>(FormMenu, "EditQuantG")->setText(QStringLiteral("5"));
            control<QLineEdit>(FormMenu, "EditCRG")->setText(QStringLiteral("1"));
            FormMenu->ButtonGeraClick();
        } else if (command == QLatin1String("sheets")) {
            control<QLineEdit>(FormVar, "EditCI")->setText(QStringLiteral("1"));
            control<QLineEdit>(FormVar, "EditQT")->setText(QStringLiteral("5"));
            FormVar->ButtonEmiteClick();
        } else if (command == QLatin1String("typed")) {
            control<QLineEdit>(FormVal, "EditVal")->setText(codedCard());
            FormVal->SaiEnterV();
        } else if (command == QLatin1String("save")) {
            FormVal->ButtonSalvaClick();
        } else {
            FormVal->PanelImportarClick();
        }
        QTRY_COMPARE(boxes.seen.size(), 1);
        QTest::qWait(20);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.only().text, installationNumberRefusal(1234));

        // Nothing done: no file, no sheet, no card taken or saved.
        QVERIFY(!QFile::exists(exportFile));
        QCOMPARE(m_previews, 0);
        QCOMPARE(DM->TableVal->recordCount(), movement);
        QCOMPARE(savedCount(), 0);
        if (command == QLatin1String("import"))
            QCOMPARE(DM->TableImp->recordCount(), 1);
    }

    // Without a password no code is made, so the installation number plays
    // no part: the export and the card sheets go on as with a good one.
    void noPasswordNoRefusal_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("card export") << "export";
        QTest::newRow("card sheets") << "sheets";
    }
    void noPasswordNoRefusal()
    {
        QFETCH(QString, command);
        const QString exportFile = QDir::current().filePath(QStringLiteral("CARTGRAF.CSV"));
        Copia = 1234;
        BoxAnswerer boxes;
        if (command == QLatin1String("export")) {
            control<QLineEdit>(FormMenu, "EditCIG")->setText(QStringLiteral("1"));
            control<QLineEdit>(FormMenu, "EditQuantG")->setText(QStringLiteral("5"));
            control<QLineEdit>(FormMenu, "EditCRG")->setText(QStringLiteral("1"));
            FormMenu->ButtonGeraClick();
            QTRY_COMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.only().text, cardexport::successText());
            QFile f(exportFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = f.readAll().split('\n');
            QCOMPARE(lines.size(), 1 + 5 + 1);   // the header, the cards, nothing after the last CR LF
            // The first card without a code: number, check digit, barcode text of 6 digits, empty code.
            QVERIFY2(lines.at(1).startsWith("\"00001\";\"" + dg11(QStringLiteral("1")).toLatin1() + "\";\"00001"
                                            + dg11(QStringLiteral("1")).toLatin1() + "\";\"\";"),
                     lines.at(1).left(40).constData());
        } else {
            control<QLineEdit>(FormVar, "EditCI")->setText(QStringLiteral("1"));
            control<QLineEdit>(FormVar, "EditQT")->setText(QStringLiteral("5"));
            FormVar->ButtonEmiteClick();
            QTRY_COMPARE(m_previews, 1);
            QTest::qWait(20);
            QVERIFY2(boxes.none(), qPrintable(boxes.seen.value(0).text));
        }
    }
};

QTEST_MAIN(TestInstallationNumber)
#include "tst_installation_number.moc"
