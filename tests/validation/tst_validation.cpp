// Rules of card validation, without the window: the typed card, numbering,
// saving rows, range validation, import, removals.
#include "data/validation.h"

#include "common/UnitProc.h"
#include "data/UnitDM.h"
#include "platform/files.h"
#include "support/cards.h"
#include "support/diskfull.h"
#include "support/fixture.h"
#include "support/tinyfs.h"
#include "UnitCart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <optional>

using namespace validation;

namespace {

// The password the tests pass wherever a row or case asks for one; passing an empty QString
// instead stands for working without a password, as in `password ? kSenha : QString()` below.
const QString kSenha = QStringLiteral("AB1C9");

// Builds a card in its code form: the number padded to five digits, one free sixth character, then
// CodAut of the number, password and copia. For 1234 that is "01234", '9', then CodAut(1234,
// kSenha, 1). The sixth character can be changed to show it is never looked at.
QString coded(int n, const QString &senha = kSenha, int copia = 1, QChar sixth = QLatin1Char('9'))
{
    // The card's row must exist before CodAut reads it, so it is created first; calling needCard
    // again for a card already made is harmless here, as init() and the tests repeat it.
    needCard(n);
    // arg with width 5 and fill '0' pads short numbers on the left: 500 becomes "00500", 12345
    // stays "12345".
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) + sixth + CodAut(n, senha, copia);
}

// Counts VALIDADAS straight from the database, not through the saved-list query, so the count
// includes rows inserted after that query was last opened.
int savedCount()
{
    // COUNT(*) always yields one row, so rows[0][0] exists even on an empty table (then 0).
    return DM->DBRegLoc.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS")).rows[0][0].toInt();
}

// One saved card's row as a list in the order NUMERO, DIGITO, LOTE, LAN, REGIONAL, CODAUT. Tests
// read value(2) as the batch and value(5) as the code. A card not saved gives an empty list, which
// is how the range tests check where a run stopped.
QVariantList savedRow(int numero)
{
    const ResultSet rs = DM->DBRegLoc.select(
        QStringLiteral("SELECT NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT FROM VALIDADAS WHERE NUMERO=?1"), {numero});
    if (rs.rows.empty())
        return {};
    return QVariantList(rs.rows[0].begin(), rs.rows[0].end());
}

// Inserts a card straight into VALIDADAS with regional 0 and the digit computed by dg11, skipping
// the movement and every save rule. The default code is an empty string; a range saves a null code
// instead, so pass QVariant() to mimic one.
void saveDirect(int numero, int lote, int lan, const QVariant &code = QString())
{
    DM->DBRegLoc.exec(insertRowSQL(), {numero, dg11(QString::number(numero)).toInt(), lote, lan, 0, code});
}

// Closing and reopening the saved-list query makes it see rows inserted since. Range validation
// looks cards up in this list, so a card saved without reopening is missed there and the database
// refuses it instead, as range_databaseRefusalKeepsCardsBefore relies on.
void reopenSaved()
{
    DM->QueryVal->close();
    DM->QueryVal->open();
}

// Appends and posts one row in the movement layout with its digit computed, bypassing the typing
// rules and numbering. It works on any data set with these six fields, including the import table;
// setting up rows this way leaves TypedState untouched.
void appendMovement(DataSet &t, int numero, int lote, int lan, const QString &code = QString(), int regional = 0)
{
    t.append();
    t.fieldByName(QStringLiteral("Numero")).setAsInteger(numero);
    t.fieldByName(QStringLiteral("Digito")).setAsInteger(dg11(QString::number(numero)).toInt());
    t.fieldByName(QStringLiteral("Lote")).setAsInteger(lote);
    t.fieldByName(QStringLiteral("Lan")).setAsInteger(lan);
    t.fieldByName(QStringLiteral("CodAut")).setAsString(code);
    t.fieldByName(QStringLiteral("Regional")).setAsInteger(regional);
    t.post();
}

// Card numbers of every record of a data set, in record order, read by field index through valueAt
// rather than through the current record.
QList<int> numbersOf(DataSet &t)
{
    QList<int> out;
    const int c = t.fieldIndex(QStringLiteral("Numero"));
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, c).toInt();
    return out;
}

// Records of a movement file as written on disk.
QList<int> numbersInFile(const QString &file)
{
    // A table of its own opened on the file, apart from the program's tables, so the result is
    // what the disk holds, not what memory holds.
    Table t;
    t.setFileName(file);
    t.open();
    QList<int> out = numbersOf(t);
    // Closing this reader before returning keeps it from holding the file while the program's
    // table writes it again.
    t.close();
    return out;
}

// An import file in the movement's layout (optionally without some fields).
void writeImportFile(const QString &path, const QList<QVariantList> &rows, const QStringList &without = {})
{
    // The file is created from scratch with the six fields of the movement; the field types and
    // the CodAut width of 5 follow the movement's layout.
    Table t;
    t.setFileName(path);
    t.clearFieldDefs();
    // The row values are matched to these names by position, also when fields are left out: each
    // row must still carry all six values in this order, and the value under a left-out field is
    // skipped, never shifted onto the next field.
    const QStringList names = {"Numero", "Digito", "Lote", "Lan", "CodAut", "Regional"};
    for (const QString &n : names) {
        if (without.contains(n))
            continue;
        t.addFieldDef(n, n == QLatin1String("CodAut") ? FieldType::String : FieldType::Integer, n == QLatin1String("CodAut") ? 5 : 0);
    }
    // createDataSet makes the empty data set from the field definitions just added; rows can only
    // be appended after it.
    t.createDataSet();
    for (const QVariantList &r : rows) {
        t.append();
        for (int i = 0; i < names.size(); ++i)
            if (!without.contains(names[i]))
                t.fieldByName(names[i]).setValue(r.value(i));
        t.post();
    }
    // Closing writes the rows to the file, so the import file exists on disk before any test opens
    // it.
    t.close();
}

// The message of a save's file failure ("" when there is none).
QString fileErrorText(const SaveReport &r)
{
    // Returns an empty string when the save had no file failure, the message of an EFileError, and
    // a fixed marker for any other exception type, so a check on the message text fails and shows
    // that the failure was of the wrong type.
    if (!r.fileError)
        return QString();
    try {
        std::rethrow_exception(r.fileError);
    } catch (const EFileError &e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("not a file error");
}

} // namespace

// Test functions run one at a time between init() and cleanup(), each with a fresh fixture; a data
// function runs before its init(), so it must create any card rows it needs itself.
class TestValidation : public QObject {
    Q_OBJECT

private:
    // Made in init() and dropped in cleanup(), so each test has its own scratch folder and data
    // module and no state carries from one test to the next.
    std::unique_ptr<ShowFixture> m_fx;

    // Imports a file one byte over the import limit, named `name` in the
    // scratch folder (sparse: it costs no disk), and returns the refusal.
    QString hugeImportRefusal(const QString &name)
    {
        // resize to one byte past kMaxImportFileBytes makes the file the limit plus one byte long
        // without writing its content, so the size alone decides the refusal.
        const QString path = m_fx->folder.file(name);
        QFile f(path);
        // A failure to make the file returns a marker text instead of a refusal, so the callers'
        // checks on the message fail with a reason.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(kMaxImportFileBytes + 1))
            return QStringLiteral("the huge file could not be made");
        f.close();
        try {
            // Only an EDatabaseError counts as the refusal; any other exception leaves the test
            // function and fails it.
            openImportFile(*DM->TableImp, path);
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        // Reached only when the oversized file was opened, and the callers' checks on the refusal
        // text then fail.
        return QStringLiteral("a file far larger than any movement was accepted");
    }
    Table *mov() { return DM->TableVal; }
    // The numbering carried from one typed card to the next, as the window would keep it between
    // entries; init() resets it to its defaults.
    TypedState m_state;
    // Counts calls of the beep callback given to enterTypedCard; the tests use it to tell an
    // accepted card (one beep) from a card stopped with no beep.
    int m_beeps = 0;

    // Arguments come in the order card, batch, entry, regional, password, copia, and are passed on
    // as {regional, batch, entry, card}. An empty password means working without one, so every
    // code-form card here needs an explicit kSenha.
    TypedResult type(const QString &card, const QString &batch = QString(), const QString &entry = QString(),
                     const QString &regional = QString(), const QString &senha = QString(), int copia = 1)
    {
        return enterTypedCard(*mov(), m_state, {regional, batch, entry, card}, senha, copia, [this] { ++m_beeps; });
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ShowFixture>(ShowFixture::DataModuleOnly);
        QVERIFY(m_fx->ok);
        m_state = {};
        m_beeps = 0;
        // Creates the rows of every card the tests type or save by number, so the code
        // computations and digit checks find them.
        for (int n : {10, 11, 12, 500, 1234, 12345, 99999})
            needCard(n);
    }
    void cleanup() { m_fx.reset(); }

    // ------------------------------------------------------------ typed card
    void readTypedCard_forms_data()
    {
        // text is typed as is; password says whether kSenha is active; setsLast says whether the
        // card counts as the last one typed, and only then is number compared.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("setsLast");

        // Digit form: the last character is the check digit, so "123455" is card 12345 with digit
        // 5.
        QTest::newRow("digit form") << "123455" << false << int(TypedCard::Card) << 12345 << true;
        QTest::newRow("leading zero") << "0123455" << false << int(TypedCard::Card) << 12345 << true;
        QTest::newRow("blanks and controls around") << " \t123455\r\n" << false << int(TypedCard::Card) << 12345 << true;
        QTest::newRow("wrong digit") << "123454" << false << int(TypedCard::WrongDigit) << 0 << false;
        QTest::newRow("empty") << "" << false << int(TypedCard::Empty) << 0 << false;
        QTest::newRow("blanks only") << "   " << true << int(TypedCard::Empty) << 0 << false;
        // Card 0 and card 100000 lie outside 1 to 99999: they are out of range, yet still mark the
        // last card typed with their number.
        QTest::newRow("card 0") << "000000" << false << int(TypedCard::OutOfRange) << 0 << true;
        QTest::newRow("card 100000") << "1000004" << false << int(TypedCard::OutOfRange) << 100000 << true;
        QTest::newRow("digit alone 0") << "0" << false << int(TypedCard::OutOfRange) << 0 << true;
        QTest::newRow("digit alone wrong") << "5" << false << int(TypedCard::WrongDigit) << 0 << false;
        // Eleven digits plus its own check digit: the digit matches, but the number is too long to
        // be a card, and out of range reports number 0.
        QTest::newRow("too long for a number") << (QStringLiteral("12345678901") + dg11(QStringLiteral("12345678901")))
                                               << false << int(TypedCard::OutOfRange) << 0 << true;
        // Eleven characters are read as the code form, which cannot be checked without a password.
        QTest::newRow("11 chars, no password") << "12345912345" << false << int(TypedCard::NeedPassword) << 0 << false;
        QTest::newRow("digit form, password") << "123455" << true << int(TypedCard::NeedCodeForm) << 0 << false;
        // The code form of card 0 is out of range but, unlike the digit form, does not mark a last
        // card.
        QTest::newRow("11 chars of card 0, password") << "00000012345" << true << int(TypedCard::OutOfRange) << 0 << false;
        // "1234 " is not a whole number: card 0, although its check digit (3) matches.
        QTest::newRow("blank inside the number") << "1234 3" << false << int(TypedCard::OutOfRange) << 0 << true;
    }
    void readTypedCard_forms()
    {
        QFETCH(QString, text);
        QFETCH(bool, password);
        QFETCH(int, status);
        QFETCH(int, number);
        QFETCH(bool, setsLast);
        // An installation number that cannot key a code: no row of this table may compute one.
        const TypedCard c = readTypedCard(text, password ? kSenha : QString(), 1234);
        QCOMPARE(int(c.status), status);
        QCOMPARE(c.setsLastCard, setsLast);
        if (setsLast)
            QCOMPARE(c.number, number);
        // Only the rows for card 12345 reach the Card status, hence digit 5; in the digit form no
        // code is kept.
        if (c.status == TypedCard::Card) {
            QCOMPARE(c.digit, 5);
            QVERIFY(c.code.isEmpty());
        }
    }

    void readTypedCard_codeForm()
    {
        // The code decides; the sixth character is not looked at, the digit is computed.
        for (QChar sixth : {QLatin1Char('0'), QLatin1Char('5'), QLatin1Char('x')}) {
            // The same card with three different sixth characters, one of them a letter, reads
            // alike: number and digit come from the first five characters and the code is compared
            // with CodAut.
            const TypedCard c = readTypedCard(coded(12345, kSenha, 1, sixth), kSenha, 1);
            QCOMPARE(int(c.status), int(TypedCard::Card));
            QCOMPARE(c.number, 12345);
            QCOMPARE(c.digit, 5);
            QCOMPARE(c.code, CodAut(12345, kSenha, 1));
        }
        // Another password or installation number: the code no longer matches.
        const QString card = coded(12345);
        // A different password changes the expected code; a different installation number does
        // too, so the same typed text turns into WrongCode.
        QCOMPARE(int(readTypedCard(card, QStringLiteral("ZZZZZ"), 1).status), int(TypedCard::WrongCode));
        QCOMPARE(int(readTypedCard(card, kSenha, 5432109).status), int(TypedCard::WrongCode));
        // A rejected code, unlike an out-of-range number, does not mark the last card.
        QVERIFY(!readTypedCard(card, QStringLiteral("ZZZZZ"), 1).setsLastCard);
    }

    void readTypedCard_conversionErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("copia");
        // Each row is text that the number conversion cannot read, or an installation number that
        // cannot compute a code; these throw rather than returning a status.
        QTest::newRow("letter in number") << "12a455" << false << 1;
        QTest::newRow("letter in 11-digit number") << "12a45912345" << true << 1;
        QTest::newRow("blank in 11-digit number") << "1234 012345" << true << 1;
        QTest::newRow("sign in 11-digit number") << "+1234912345" << true << 1;
        QTest::newRow("installation number too short") << "12345912345" << true << 1234;
    }
    void readTypedCard_conversionErrors()
    {
        QFETCH(QString, text);
        QFETCH(bool, password);
        QFETCH(int, copia);
        QVERIFY_THROWS_EXCEPTION(EConvertError, readTypedCard(text, password ? kSenha : QString(), copia));
    }

    void typed_batchZero()
    {
        // Batch empty (read as 0), entry "7" and regional "abc": batch 0 stores entry 0 and an
        // unreadable regional stores 0, as the field checks below show.
        const TypedResult r = type(QStringLiteral("123455"), QString(), QStringLiteral("7"), QStringLiteral("abc"));
        QCOMPARE(int(r.kind), int(TypedResult::Added));
        // One beep marks one accepted card.
        QCOMPARE(m_beeps, 1);
        QCOMPARE(mov()->recordCount(), 1);
        mov()->first();
        QCOMPARE(mov()->fieldByName("Numero").asInteger(), 12345);
        QCOMPARE(mov()->fieldByName("Digito").asInteger(), 5);
        QCOMPARE(mov()->fieldByName("Lote").asInteger(), 0);
        QCOMPARE(mov()->fieldByName("Lan").asInteger(), 0);   // batch 0 always stores entry 0
        QCOMPARE(mov()->fieldByName("CodAut").asString(), QString());
        QCOMPARE(mov()->fieldByName("Regional").asInteger(), 0);
        // After the card the numbering stands at batch 0, entry 1, whatever entry was typed.
        QCOMPARE(m_state.wlote, 0);
        QCOMPARE(m_state.wlan, 1);
        QCOMPARE(m_state.aa, 12345);
        // Batch 0 entries never conflict.
        QCOMPARE(int(type(withDigit(500), QStringLiteral("0"), QStringLiteral("1")).kind), int(TypedResult::Added));
        QCOMPARE(mov()->recordCount(), 2);
    }

    void typed_codeFormStoresCode()
    {
        // Code form with password kSenha, batch 2, entry 1 and regional 99: the code is kept on
        // the row and the regional stored as typed.
        const TypedResult r = type(coded(1234), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("99"), kSenha);
        QCOMPARE(int(r.kind), int(TypedResult::Added));
        mov()->first();
        QCOMPARE(mov()->fieldByName("CodAut").asString(), CodAut(1234, kSenha, 1));
        // The digit is computed from the five-digit text "01234", the same one the code form
        // starts with.
        QCOMPARE(mov()->fieldByName("Digito").asInteger(), dg11(QStringLiteral("01234")).toInt());
        QCOMPARE(mov()->fieldByName("Regional").asInteger(), 99);
        QCOMPARE(mov()->fieldByName("Lote").asInteger(), 2);
        QCOMPARE(mov()->fieldByName("Lan").asInteger(), 1);
    }

    void typed_entryRules_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("stored");
        // Empty, above 100, negative or non-numeric entries are stored as 0; 100 and 37 are kept
        // as typed.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("150") << "150" << 0;
        QTest::newRow("-3") << "-3" << 0;
        QTest::newRow("letters") << "xy" << 0;
        QTest::newRow("100") << "100" << 100;
        QTest::newRow("37") << "37" << 37;
    }
    void typed_entryRules()
    {
        QFETCH(QString, entry);
        QFETCH(int, stored);
        QCOMPARE(int(type(QStringLiteral("123455"), QStringLiteral("3"), entry).kind), int(TypedResult::Added));
        mov()->first();
        QCOMPARE(mov()->fieldByName("Lan").asInteger(), stored);
    }

    // With the entry field empty the first card gets entry 0, and each later call types back the
    // numbering's next entry; over 101 cards the entries run 0 to 100.
    void typed_batchWithoutEntryHolds101()
    {
        // Entry field empty: 0, then 1, 2, ... as the window feeds the fields back.
        QString entry;
        int card = 100;
        // Cards 100 to 200 are created one by one, since init() only made a few fixed cards.
        for (int i = 0; i <= 100; ++i, ++card) {
            needCard(card);
            const TypedResult r = type(withDigit(card), QStringLiteral("3"), entry);
            QCOMPARE(int(r.kind), int(TypedResult::Added));
            // Only the 101st card, at entry 100, rolls the numbering over to the next batch.
            QCOMPARE(r.rolledOver, i == 100);
            entry = QString::number(m_state.wlan);
        }
        QCOMPARE(mov()->recordCount(), 101);
        // After the roll-over the numbering is batch 4, entry 1: batch 3 is full.
        QCOMPARE(m_state.wlote, 4);
        QCOMPARE(m_state.wlan, 1);
        // An entry already used in that batch.
        const TypedResult taken = type(withDigit(card), QStringLiteral("3"), QStringLiteral("50"));
        QCOMPARE(int(taken.kind), int(TypedResult::Message));
        QCOMPARE(taken.notice, entryTakenNotice());
        QCOMPARE(mov()->recordCount(), 101);
    }

    void typed_rollOverWritesFile()
    {
        // Before any card is recorded the movement file holds no rows.
        QVERIFY(numbersInFile(QStringLiteral("Validadas.cds")).isEmpty());
        // Entry 99 of batch 5 does not roll; entry 100 rolls the numbering to batch 6, entry 1.
        TypedResult r = type(withDigit(10), QStringLiteral("5"), QStringLiteral("99"));
        QVERIFY(!r.rolledOver);
        r = type(withDigit(11), QStringLiteral("5"), QStringLiteral("100"));
        QVERIFY(r.rolledOver);
        QCOMPARE(m_state.wlote, 6);
        QCOMPARE(m_state.wlan, 1);
        // The test writes the movement itself after the roll-over; the table stays open with both
        // rows afterwards.
        rewriteMovement(*mov());
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")), (QList<int>{10, 11}));
        QVERIFY(mov()->active());
        QCOMPARE(mov()->recordCount(), 2);
    }

    // A typed card that cannot reach the disk is not taken: its record leaves
    // the movement, the numbering goes back to the card's own batch and
    // entry, and the failure names the card and what to do: wait for room on
    // a full disk, free the writing of a write-protected file (never wait
    // "quando houver espaço" for it). The file keeps what it had.
    void recordTypedCard_fullDisk_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("rollOver");
        QTest::addColumn<bool>("writeProtected");
        QTest::addColumn<QString>("advice");
        // The two endings a failure message must have, one for each cause; the write-protected one
        // never tells the operator to wait for space.
        const QString space = QStringLiteral(" A cartela 12 não foi registrada; digite-a de novo quando houver espaço.");
        const QString writing = QStringLiteral(" A cartela 12 não foi registrada; digite-a de novo depois de liberar a "
                                               "gravação do arquivo (proteção contra gravação ou permissão).");
        QTest::newRow("full disk, next entry") << QStringLiteral("7") << false << false << space;
        QTest::newRow("full disk, batch roll-over") << QStringLiteral("100") << true << false << space;
        QTest::newRow("write-protected, next entry") << QStringLiteral("7") << false << true << writing;
        QTest::newRow("write-protected, batch roll-over") << QStringLiteral("100") << true << true << writing;
    }
    // Cards 10 and 11 are recorded first, so the file has content that must survive the failed
    // write of card 12 byte for byte.
    void recordTypedCard_fullDisk()
    {
        QFETCH(QString, entry);
        QFETCH(bool, rollOver);
        QFETCH(bool, writeProtected);
        QFETCH(QString, advice);
        recordTypedCard(*mov(), m_state, type(withDigit(10), QStringLiteral("5"), QStringLiteral("1")));
        recordTypedCard(*mov(), m_state, type(withDigit(11), QStringLiteral("5"), QStringLiteral("2")));
        // A relative name: the movement file is opened by the same relative name elsewhere in this
        // file, so both name the same file.
        QFile file(QStringLiteral("Validadas.cds"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // The file's rights are kept so they can be restored before the retry with room.
        const QFile::Permissions rights = file.permissions();

        // Typing the card succeeds in memory; only recordTypedCard, which writes the file, meets
        // the full or write-protected disk.
        const TypedResult r = type(withDigit(12), QStringLiteral("5"), entry);
        QCOMPARE(int(r.kind), int(TypedResult::Added));
        QCOMPARE(r.rolledOver, rollOver);
        QString message;
        {
            // The size limit lives only inside this block: it is made for the full-disk rows alone
            // and lifted when the block ends, before the checks and the retry.
            std::optional<FileSizeLimit> full;
            if (writeProtected)
                QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            else
                full.emplace(before.size());
            try {
                recordTypedCard(*mov(), m_state, r);
            } catch (const EFileError &e) {
                message = e.message();
            }
        }
        // Rights are restored before the checks, so a failed check does not leave a read-only file
        // behind for the retry.
        QVERIFY(file.setPermissions(rights));
        QVERIFY2(message.contains(QStringLiteral("Validadas.cds")), qPrintable(message));
        QVERIFY2(message.endsWith(advice), qPrintable(message));
        QVERIFY(mov()->active());
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11}));
        // The typed card is still the last one, while the numbering returns to the card's own
        // batch 5 and typed entry (7 or 100), not to the values after a roll-over.
        QCOMPARE(m_state.aa, 12);
        QCOMPARE(m_state.wlote, 5);
        QCOMPARE(m_state.wlan, entry.toInt());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // With room, the same card goes in with its batch and entry.
        recordTypedCard(*mov(), m_state, type(withDigit(12), QStringLiteral("5"), entry));
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")), (QList<int>{10, 11, 12}));
    }

    void typed_batch9999RollsTo10000ThenRefused()
    {
        // Batch 9999 at entry 100 rolls over to batch 10000, entry 1, which typing then refuses as
        // a batch.
        const TypedResult r = type(withDigit(10), QStringLiteral("9999"), QStringLiteral("100"));
        QCOMPARE(int(r.kind), int(TypedResult::Added));
        QVERIFY(r.rolledOver);
        QCOMPARE(m_state.wlote, 10000);
        QCOMPARE(m_state.wlan, 1);
        const TypedResult next = type(withDigit(11), QString::number(m_state.wlote), QString::number(m_state.wlan));
        QCOMPARE(int(next.kind), int(TypedResult::Message));
        QCOMPARE(next.notice, badBatchNotice());
        QCOMPARE(mov()->recordCount(), 1);
        // Still one beep: the refused card gives none.
        QCOMPARE(m_beeps, 1);
        // A negative batch is refused too, while batch 9999 at entry 1 is still accepted.
        QCOMPARE(int(type(withDigit(11), QStringLiteral("-1")).kind), int(TypedResult::Message));
        QCOMPARE(int(type(withDigit(11), QStringLiteral("9999"), QStringLiteral("1")).kind), int(TypedResult::Added));
    }

    void typed_alreadyInMovement()
    {
        QCOMPARE(int(type(withDigit(500), QStringLiteral("2"), QStringLiteral("9")).kind), int(TypedResult::Added));
        // aa is cleared before retyping card 500, so the check below shows that the card found in
        // the movement sets it to 500.
        m_state.aa = 0;
        const TypedState before = m_state;
        // Card 500 is already in the movement under batch 2, entry 9: the result reports that
        // batch and entry as text, and the numbering keeps what it had.
        const TypedResult r = type(withDigit(500), QStringLiteral("7"), QStringLiteral("7"));
        QCOMPARE(int(r.kind), int(TypedResult::InMovement));
        QCOMPARE(r.lote, QStringLiteral("2"));
        QCOMPARE(r.lan, QStringLiteral("9"));
        QCOMPARE(m_state.aa, 500);
        QCOMPARE(m_state.wlote, before.wlote);
        QCOMPARE(m_state.wlan, before.wlan);
        QCOMPARE(mov()->recordCount(), 1);
        QCOMPARE(m_beeps, 1);
    }

    void typed_stopsAddNothing_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("kind");
        // Message rows stop with a notice to show; Nothing rows stop without one.
        QTest::newRow("wrong digit") << "123454" << false << int(TypedResult::Message);
        QTest::newRow("11 chars, no password") << "12345912345" << false << int(TypedResult::Message);
        QTest::newRow("digit form with password") << "123455" << true << int(TypedResult::Message);
        // The code "00000" is wrong unless CodAut for card 12345 happens to give "00000"; that
        // case is skipped below.
        QTest::newRow("wrong code") << "12345900000" << true << int(TypedResult::Message);
        QTest::newRow("card 0") << "000000" << false << int(TypedResult::Nothing);
        QTest::newRow("card 100000") << "1000004" << false << int(TypedResult::Nothing);
        QTest::newRow("empty") << "  " << false << int(TypedResult::Nothing);
    }
    void typed_stopsAddNothing()
    {
        QFETCH(QString, card);
        QFETCH(bool, password);
        QFETCH(int, kind);
        // The password is only given to the rows that ask for it, so the digit form with a
        // password and the code form without one are both covered.
        const QString senha = password ? kSenha : QString();
        if (card == QLatin1String("12345900000") && CodAut(12345, kSenha, 1) == QLatin1String("00000"))
            QSKIP("the card's code happens to be 00000");
        QCOMPARE(int(type(card, QStringLiteral("4"), QStringLiteral("4"), QString(), senha).kind), kind);
        QCOMPARE(mov()->recordCount(), 0);
        QCOMPARE(m_beeps, 0);
        // Batch "4" was typed, yet the numbering keeps batch 0: none of these cards reaches the
        // point where the batch is read.
        QCOMPARE(m_state.wlote, 0);   // the batch is read only for a card that gets that far
    }

    void typed_conversionErrorAddsNothing()
    {
        // A letter inside the number throws; the table must be left in browse state with nothing
        // added, so no half-made row stays open.
        QVERIFY_THROWS_EXCEPTION(EConvertError, type(QStringLiteral("1a3455")));
        QCOMPARE(mov()->recordCount(), 0);
        QCOMPARE(mov()->state(), DataSet::Browse);
        QCOMPARE(m_beeps, 0);
    }

    void digitCalculator_values()
    {
        // The calculator trims blanks around the number and builds its text and title; blanks
        // alone give no notice, and letters throw.
        const auto n = digitCalculator(QStringLiteral(" 12345 "));
        QVERIFY(n);
        QCOMPARE(n->text, QStringLiteral("O dígito da cartela 12345 é 5"));
        QCOMPARE(n->title, QStringLiteral("Cálculo do dígito da cartela"));
        QVERIFY(!digitCalculator(QStringLiteral("  ")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, digitCalculator(QStringLiteral("12a")));
    }

    // ------------------------------------------------------------ removals
    void removeTypedCard_lastEntryFreed()
    {
        // Cards 10 and 500 take entries 8 and 9 of batch 2; the numbering then stands at entry 10.
        type(withDigit(10), QStringLiteral("2"), QStringLiteral("8"));
        type(withDigit(500), QStringLiteral("2"), QStringLiteral("9"));
        QCOMPARE(m_state.wlan, 10);
        // Retyping card 500 finds it in the movement, which makes it the card removeTypedCard
        // takes out.
        QCOMPARE(int(type(withDigit(500), QStringLiteral("2"), QStringLiteral("10")).kind), int(TypedResult::InMovement));
        QVERIFY(removeTypedCard(*mov(), m_state));
        // The removed card held the last entry (9), so the numbering goes back to 9 and that entry
        // is reused by the next card.
        QCOMPARE(m_state.wlan, 9);
        QCOMPARE(numbersOf(*mov()), QList<int>{10});
        // The next card takes entry 9.
        type(withDigit(11), QStringLiteral("2"), QString::number(m_state.wlan));
        QVERIFY(mov()->locate("Numero", {11}));
        QCOMPARE(mov()->fieldByName("Lan").asInteger(), 9);
    }

    void removeTypedCard_olderEntryKeepsNumbering()
    {
        // Here card 500 holds an older entry (4) while card 10 holds entry 9, so removing 500
        // leaves the numbering at 10.
        type(withDigit(500), QStringLiteral("2"), QStringLiteral("4"));
        type(withDigit(10), QStringLiteral("2"), QStringLiteral("9"));
        QCOMPARE(m_state.wlan, 10);
        type(withDigit(500), QStringLiteral("2"), QStringLiteral("10"));
        QVERIFY(removeTypedCard(*mov(), m_state));
        QCOMPARE(m_state.wlan, 10);
        QCOMPARE(numbersOf(*mov()), QList<int>{10});
        // A card that is not in the movement: removal returns false.
        m_state.aa = 777;
        QVERIFY(!removeTypedCard(*mov(), m_state));
    }

    void removeBatch_onlyThatBatch_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QList<int>>("left");
        // The movement below holds card 1 in batch 0, 2 in batch 2, 3 and 4 in batch 3, 5 and 6 in
        // batch 4. Batch "3" removes two rows, leaving 1, 2, 5, 6; a missing or non-numeric batch
        // removes none.
        QTest::newRow("middle batch") << "3" << 2 << QList<int>{1, 2, 5, 6};
        QTest::newRow("last batch") << "4" << 2 << QList<int>{1, 2, 3, 4};
        QTest::newRow("batch 0") << "0" << 1 << QList<int>{2, 3, 4, 5, 6};
        QTest::newRow("missing batch") << "8" << 0 << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("letters") << "abc" << 0 << QList<int>{1, 2, 3, 4, 5, 6};
    }
    void removeBatch_onlyThatBatch()
    {
        QFETCH(QString, batch);
        QFETCH(int, removed);
        QFETCH(QList<int>, left);
        appendMovement(*mov(), 1, 0, 0);
        appendMovement(*mov(), 2, 2, 1);
        appendMovement(*mov(), 3, 3, 1);
        appendMovement(*mov(), 4, 3, 2);
        appendMovement(*mov(), 5, 4, 1);
        appendMovement(*mov(), 6, 4, 2);
        // The count returned is the number of rows removed, and only the rows of that batch go.
        QCOMPARE(removeBatch(*mov(), batch), removed);
        QCOMPARE(numbersOf(*mov()), left);
    }

    void discard_writesEmptyFile()
    {
        appendMovement(*mov(), 1, 0, 0);
        appendMovement(*mov(), 2, 2, 1);
        // The file is written with both rows first, so the discard can be seen to empty it.
        rewriteMovement(*mov());
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")).size(), 2);
        // A saved card is put in the database before the discard; it must survive it.
        saveDirect(99999, 1, 1);
        // Discarding empties the movement and its file but keeps the table open and leaves the
        // database alone.
        discardMovement(*mov());
        QVERIFY(mov()->active());
        QCOMPARE(mov()->recordCount(), 0);
        QVERIFY(numbersInFile(QStringLiteral("Validadas.cds")).isEmpty());
        QCOMPARE(savedCount(), 1);
    }

    void confirmationWords()
    {
        // Blanks around the typed word are ignored, but a longer word is not accepted.
        QVERIFY(confirms(QStringLiteral(" EXCLUI "), QStringLiteral("EXCLUI")));
        QVERIFY(!confirms(QStringLiteral("EXCLUIR"), QStringLiteral("EXCLUI")));
        // The discard word must match exactly: a trailing blank or a shorter word refuses it.
        QVERIFY(discardConfirmed(QStringLiteral("DESCARTAR")));
        QVERIFY(!discardConfirmed(QStringLiteral("DESCARTAR ")));
        QVERIFY(!discardConfirmed(QStringLiteral("DESCART")));
    }

    // ------------------------------------------------------------ saved list
    void findAndCurrentSavedCard()
    {
        // Two saved cards, and the list reopened so it shows them.
        saveDirect(1234, 4, 7);
        saveDirect(10, 1, 1);
        reopenSaved();
        QVERIFY(findSavedCard(*DM->QueryVal, QStringLiteral("1234")));
        const auto c = currentSavedCard(*DM->QueryVal);
        QVERIFY(c);
        QCOMPARE(c->numero, 1234);
        // The label is the number, a dash and its dg11 digit; batch and entry come back as text.
        QCOMPARE(c->label, QStringLiteral("1234-") + dg11(QStringLiteral("1234")));
        QCOMPARE(c->lote, QStringLiteral("4"));
        QCOMPARE(c->lan, QStringLiteral("7"));
        // Text that is not a number, and a number not in the list, are both not found.
        QVERIFY(!findSavedCard(*DM->QueryVal, QStringLiteral("12x")));
        QVERIFY(!findSavedCard(*DM->QueryVal, QStringLiteral("11")));
        // A failed search leaves the list on the card found before.
        QCOMPARE(DM->QueryVal->fieldByName("NUMERO").asInteger(), 1234);   // stays where it was
        // The saved cards are deleted through the module's own SQL; after the list reopens empty,
        // there is no current card.
        DM->execSQL(deleteSavedSQL(), {1234});
        DM->execSQL(deleteSavedSQL(), {10});
        reopenSaved();
        QVERIFY(!currentSavedCard(*DM->QueryVal));
    }

    // ------------------------------------------------------------ saving rows
    void decideRow_table_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<bool>("rightCode");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("action");
        // A code present without a password keeps the row; a password with no code keeps it too;
        // only a matching code, or no code and no password, inserts. A number outside 1 to 99999
        // is unreadable whatever the code.
        QTest::newRow("no password, no code") << 12345 << false << false << false << int(RowAction::Insert);
        QTest::newRow("no password, code") << 12345 << true << true << false << int(RowAction::KeepHasCode);
        QTest::newRow("password, no code") << 12345 << false << false << true << int(RowAction::KeepNoCode);
        QTest::newRow("password, right code") << 12345 << true << true << true << int(RowAction::Insert);
        QTest::newRow("password, wrong code") << 12345 << true << false << true << int(RowAction::KeepWrongCode);
        QTest::newRow("card 0") << 0 << false << false << false << int(RowAction::KeepUnreadable);
        QTest::newRow("card 100000 with code") << 100000 << true << false << true << int(RowAction::KeepUnreadable);
    }
    void decideRow_table()
    {
        QFETCH(int, numero);
        QFETCH(bool, withCode);
        QFETCH(bool, rightCode);
        QFETCH(bool, password);
        QFETCH(int, action);
        QString code;
        if (withCode)
            code = rightCode ? CodAut(numero, kSenha, 1) : (CodAut(12345, kSenha, 1) == "11111" ? "22222" : "11111");
        QCOMPARE(int(decideRow(numero, code, password ? kSenha : QString(), 1)), action);
    }

    void saveMovement_threeCards()
    {
        // Three cards: card 10 in batch 0, cards 11 and 12 in batch 1, card 11 with regional 5.
        appendMovement(*mov(), 10, 0, 0);
        appendMovement(*mov(), 11, 1, 1, QString(), 5);
        appendMovement(*mov(), 12, 1, 2);
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QCOMPARE(r.inserted, 3);
        QVERIFY(!r.notice);
        QVERIFY(!r.error);
        QCOMPARE(mov()->recordCount(), 0);
        QCOMPARE(savedCount(), 3);
        // Card 11's saved row carries batch 1, entry 1, regional 5 and an empty code, as the
        // movement had it.
        QCOMPARE(savedRow(11), (QVariantList{11, dg11("11").toInt(), 1, 1, 5, QString()}));
        // The file is written again right after the commit: the saved cards are gone from it.
        QVERIFY(numbersInFile(QStringLiteral("Validadas.cds")).isEmpty());
        // The table is not left changed: what memory holds is already on disk.
        QVERIFY(!mov()->modified());
    }

    void saveMovement_notices_data()
    {
        // passwordAtSave is the password active at save time; rowHasCode gives, in movement order,
        // which rows carry their right code; left is the cards that must stay.
        QTest::addColumn<bool>("passwordAtSave");
        QTest::addColumn<QList<bool>>("rowHasCode");   // in movement order
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<QString>("title");
        QTest::newRow("coded, saved without password")
            << false << QList<bool>{true} << QList<int>{10} << "Validação SEM senha de autenticação";
        QTest::newRow("ten coded, one notice")
            << false << QList<bool>(10, true) << QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}
            << "Validação SEM senha de autenticação";
        QTest::newRow("coded then uncoded, password")
            << true << QList<bool>{true, false} << QList<int>{11} << "Validação COM senha de autenticação";
        // Rows 10 and 12 have no code and are saved; coded row 11 stays, and the notice is the one
        // for working without a password.
        QTest::newRow("uncoded then coded, no password: first one decides")
            << false << QList<bool>{false, true, false} << QList<int>{11} << "Validação SEM senha de autenticação";
        QTest::newRow("uncoded then coded, password")
            << true << QList<bool>{false, true} << QList<int>{10} << "Validação COM senha de autenticação";
    }
    void saveMovement_notices()
    {
        QFETCH(bool, passwordAtSave);
        QFETCH(QList<bool>, rowHasCode);
        QFETCH(QList<int>, left);
        QFETCH(QString, title);
        for (int i = 0; i < rowHasCode.size(); ++i) {
            needCard(10 + i);
            // Rows are cards 10 and up in batch 1, entries 1, 2, ..., with the right code only
            // where the row asks for one.
            appendMovement(*mov(), 10 + i, 1, i + 1, rowHasCode[i] ? CodAut(10 + i, kSenha, 1) : QString());
        }
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, passwordAtSave ? kSenha : QString(), 1);
        QVERIFY(r.notice);
        QCOMPARE(r.notice->title, title);
        QCOMPARE(numbersOf(*mov()), left);
        // Every row not left in the movement was inserted.
        QCOMPARE(savedCount(), rowHasCode.size() - left.size());
    }

    void saveMovement_silentStays()
    {
        // Password changed since typing: coded cards stay, no message.
        appendMovement(*mov(), 10, 1, 1, CodAut(10, QStringLiteral("OTHER"), 1));
        // Already saved (typed again, or a movement left over by a crash).
        appendMovement(*mov(), 11, 1, 2, CodAut(11, kSenha, 1));
        // Card 11 is saved with batch 9, entry 9 and no code, unlike its movement row: it is taken
        // as typed again and stays.
        saveDirect(11, 9, 9);
        appendMovement(*mov(), 12, 1, 3, CodAut(12, kSenha, 1));
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, kSenha, 1);
        QVERIFY(!r.notice);
        // Only card 12 goes in; card 10 (code from another password) and card 11 stay, and no
        // notice is given for either.
        QCOMPARE(r.inserted, 1);
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11}));
        // The row saved earlier is not overwritten: its batch is still 9.
        QCOMPARE(savedRow(11).value(2).toInt(), 9);   // the saved one is untouched
        QCOMPARE(savedRow(12).value(5).toString(), CodAut(12, kSenha, 1));
        // Saving again inserts nothing and keeps exactly those.
        const SaveReport again = saveMovement(*mov(), DM->DBRegLoc, kSenha, 1);
        QCOMPARE(again.inserted, 0);
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11}));
    }

    // A movement row is saved already when VALIDADAS holds its card with the
    // same batch, entry and code; saved with other data, it was typed again.
    void rowsAlreadySaved_sameData_data()
    {
        // saved says whether card 11 is saved first with savedLote, savedLan and savedCode; lote,
        // lan and coded describe its movement row; found says whether it counts as already saved.
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("savedLote");
        QTest::addColumn<int>("savedLan");
        QTest::addColumn<QVariant>("savedCode");
        QTest::addColumn<int>("lote");
        QTest::addColumn<int>("lan");
        QTest::addColumn<bool>("coded");
        QTest::addColumn<bool>("found");
        // The code comes from the card's row: the bank is filled here, as this
        // runs before init() (and first of all when the test runs alone).
        needCard(11);
        const QVariant code = CodAut(11, kSenha, 1);
        QTest::newRow("same data") << true << 3 << 7 << code << 3 << 7 << true << true;
        QTest::newRow("same data, no code") << true << 3 << 7 << QVariant(QString()) << 3 << 7 << false << true;
        // A range saves batch 0, entry 0 and a null code; a movement row with batch 0, entry 0 and
        // an empty code matches it, so null and empty codes are taken as the same.
        QTest::newRow("by range (null code)") << true << 0 << 0 << QVariant() << 0 << 0 << false << true;
        QTest::newRow("other batch") << true << 3 << 7 << code << 4 << 7 << true << false;
        QTest::newRow("other entry") << true << 3 << 7 << code << 3 << 8 << true << false;
        // A code on one side only, or a different batch or entry, makes the card typed again
        // rather than saved.
        QTest::newRow("code saved, none typed") << true << 3 << 7 << code << 3 << 7 << false << false;
        QTest::newRow("no code saved, one typed") << true << 3 << 7 << QVariant(QString()) << 3 << 7 << true << false;
        QTest::newRow("not saved") << false << 3 << 7 << code << 3 << 7 << true << false;
    }
    void rowsAlreadySaved_sameData()
    {
        QFETCH(bool, saved);
        QFETCH(int, savedLote);
        QFETCH(int, savedLan);
        QFETCH(QVariant, savedCode);
        QFETCH(int, lote);
        QFETCH(int, lan);
        QFETCH(bool, coded);
        QFETCH(bool, found);
        if (saved)
            saveDirect(11, savedLote, savedLan, savedCode);
        // Cards 10 and 12 around card 11 are never saved, so at most card 11 is found.
        appendMovement(*mov(), 10, 1, 1);
        appendMovement(*mov(), 11, lote, lan, coded ? CodAut(11, kSenha, 1) : QString());
        appendMovement(*mov(), 12, 9, 9);
        // The result is a list of row positions in the movement; they are turned into card numbers
        // to compare.
        const std::vector<int> rows = rowsAlreadySaved(*mov(), DM->DBRegLoc);
        QList<int> cards;
        for (int row : rows)
            cards << mov()->valueAt(row, mov()->fieldIndex("Numero")).toInt();
        QCOMPARE(cards, found ? QList<int>{11} : QList<int>{});
    }

    // The program ended after a save's commit and before the movement file
    // was written again: the next start loads the saved cards back. The next
    // save takes them out and says so; a card typed again stays.
    void saveMovement_afterCrashBetweenCommitAndRewrite_data()
    {
        QTest::addColumn<bool>("passwordNotice");
        QTest::newRow("alone") << false;
        QTest::newRow("after an inconsistency notice") << true;
    }
    void saveMovement_afterCrashBetweenCommitAndRewrite()
    {
        QFETCH(bool, passwordNotice);
        // Three cards are written to the file, then committed by saveRows alone, which does not
        // rewrite the file.
        appendMovement(*mov(), 10, 2, 1);
        appendMovement(*mov(), 11, 2, 2);
        appendMovement(*mov(), 12, 2, 3);
        mov()->saveToFile();
        QCOMPARE(saveRows(*mov(), DM->DBRegLoc, QString(), 1).inserted, 3);   // committed
        // Closing without writing and reopening leaves the file as the crash would: the three
        // saved cards load back.
        mov()->closeWithoutWriting();   // the end: no rewrite
        mov()->open();                  // the next start
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11, 12}));

        // Card 500 is saved with other data, so its movement row counts as typed again; card 1234
        // is new and is the one insert.
        saveDirect(500, 9, 9);
        appendMovement(*mov(), 500, 2, 4);   // saved before with other data: typed again
        appendMovement(*mov(), 1234, 2, 5);
        if (passwordNotice)
            appendMovement(*mov(), 99999, 3, 1, CodAut(99999, kSenha, 1));
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(r.alreadySaved, 3);
        QVERIFY(r.notice);
        const QString sentence = QStringLiteral("3 cartelas já estavam salvas e foram retiradas do movimento.");
        if (passwordNotice) {
            QCOMPARE(r.notice->title, hasCodeNoPasswordNotice().title);
            QCOMPARE(r.notice->text, hasCodeNoPasswordNotice().text + QStringLiteral("\n\n") + sentence);
        } else {
            QCOMPARE(r.notice->title, QStringLiteral("Salvar o movimento"));
            QCOMPARE(r.notice->text, sentence);
        }
        const QList<int> left = passwordNotice ? QList<int>{500, 99999} : QList<int>{500};
        QCOMPARE(numbersOf(*mov()), left);
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")), left);
        QCOMPARE(savedRow(500).value(2).toInt(), 9);
        // Five saved: 10, 11, 12 from before, 500 as saved with batch 9, and 1234 now.
        QCOMPARE(savedCount(), 5);
        // Nothing more to take out.
        const SaveReport again = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QCOMPARE(again.alreadySaved, 0);
        QCOMPARE(numbersOf(*mov()), left);
        // The sentence takes the singular for one card.
        QCOMPARE(alreadySavedSentence(1), QStringLiteral("1 cartela já estava salva e foi retirada do movimento."));
    }

    // Cards left in the movement by such a crash, on a full disk: they are
    // found saved, the failed rewrite comes back, the file keeps them and
    // so does the table, as the file holds them (nothing left to write); the
    // next save with room takes them out and writes the file without them.
    void saveMovement_alreadySavedOnFullDisk()
    {
        // Cards 10 and 11 are committed and the file left holding them, as after a crash between
        // commit and rewrite.
        appendMovement(*mov(), 10, 2, 1);
        appendMovement(*mov(), 11, 2, 2);
        mov()->saveToFile();
        QCOMPARE(saveRows(*mov(), DM->DBRegLoc, QString(), 1).inserted, 2);   // committed
        mov()->closeWithoutWriting();
        mov()->open();
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")), (QList<int>{10, 11}));

        SaveReport r;
        {
            // The 16-byte limit is far below the file's size, so the rewrite without the cards
            // fails; the limit ends with the block, before the second save.
            FileSizeLimit full(16);
            r = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        }
        QVERIFY(!r.error);
        QCOMPARE(r.inserted, 0);
        // Both rows are found saved but none are taken out: the failed write leaves them in the
        // table, matching the unchanged file, so nothing is pending.
        QCOMPARE(r.alreadySaved, 2);
        QVERIFY(r.fileError);
        const QString message = fileErrorText(r);
        QVERIFY2(message.contains(QStringLiteral("Validadas.cds")), qPrintable(message));
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11}));
        QVERIFY(!mov()->modified());
        QVERIFY(!r.notice);   // none was taken out after all
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")), (QList<int>{10, 11}));
        QCOMPARE(savedCount(), 2);

        // With room, the same save takes them out and writes the file empty; the database still
        // holds only the two.
        const SaveReport again = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QVERIFY(!again.fileError);
        QVERIFY(numbersInFile(QStringLiteral("Validadas.cds")).isEmpty());
        QCOMPARE(savedCount(), 2);
    }

    void saveMovement_emptyAndOutOfRange()
    {
        // An empty movement saves nothing and reports no error.
        QCOMPARE(saveMovement(*mov(), DM->DBRegLoc, QString(), 1).inserted, 0);
        // A number that is not a card never reaches the saved cards.
        appendMovement(*mov(), 0, 0, 0);
        appendMovement(*mov(), 100000, 0, 0);
        // A row without a digit: its card cannot be read, so the row stays.
        mov()->append();
        mov()->fieldByName("Numero").setAsInteger(10);
        mov()->fieldByName("Lote").setAsInteger(1);   // no digit: cannot be read
        mov()->post();
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QCOMPARE(r.inserted, 0);
        // All three rows stay and none is saved: cards 0 and 100000 are out of range.
        QCOMPARE(mov()->recordCount(), 3);
        QCOMPARE(savedCount(), 0);
    }

    void saveMovement_codeCannotBeComputed()
    {
        // Rows with a code, saved with a password and installation number 1234, from which no code
        // can be computed.
        appendMovement(*mov(), 10, 1, 1, QStringLiteral("12345"));
        appendMovement(*mov(), 11, 1, 2, QStringLiteral("12345"));
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, kSenha, 1234);
        QVERIFY(r.error);
        // The conversion failure is returned in the report rather than thrown; the rows stay and
        // nothing is saved.
        QVERIFY_THROWS_EXCEPTION(EConvertError, std::rethrow_exception(r.error));
        QCOMPARE(mov()->recordCount(), 2);
        QCOMPARE(savedCount(), 0);
    }

    void saveMovement_databaseFailureKeepsEverything()
    {
        // A failure that is not a refused card: the whole save is undone and
        // every row stays in the movement.
        // Card 12 makes the engine fail at run time (integer overflow), after 10 and 11 went in.
        DM->DBRegLoc.exec(QStringLiteral("CREATE TRIGGER FALHA BEFORE INSERT ON VALIDADAS WHEN NEW.NUMERO = 12 "
                                         "BEGIN SELECT abs(NEW.NUMERO - 12 - 9223372036854775807 - 1); END"));
        appendMovement(*mov(), 10, 1, 1);
        appendMovement(*mov(), 11, 1, 2);
        appendMovement(*mov(), 12, 1, 3);
        // Here the engine's failure is thrown out of saveMovement, unlike the code failure above,
        // which comes back in the report.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, saveMovement(*mov(), DM->DBRegLoc, QString(), 1));
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11, 12}));
        // Cards 10 and 11 were inserted before the failure, yet none remain: the transaction was
        // rolled back and is closed.
        QCOMPARE(savedCount(), 0);
        QVERIFY(!DM->DBRegLoc.inTransaction());
        // The engine fails at card 12 itself, not when preparing: without it the save goes through.
        QVERIFY(mov()->locate("Numero", {12}));
        // With card 12 gone the trigger never fires, so the same save inserts the other two.
        mov()->deleteRecord();
        QCOMPARE(saveMovement(*mov(), DM->DBRegLoc, QString(), 1).inserted, 2);
    }

    // ------------------------------------------------------------ range
    void range_refusals_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("title");
        // A first card that is 0, non-numeric or empty, and a last card that is non-numeric, are
        // each named; a last card below the first or at 100000 refuses the range as a whole.
        QTest::newRow("first 0") << "0" << "5" << "Cartela inicial inválida.";
        QTest::newRow("first letters") << "ab" << "5" << "Cartela inicial inválida.";
        QTest::newRow("first empty") << "" << "5" << "Cartela inicial inválida.";
        QTest::newRow("last letters") << "1" << "x" << "Cartela final inválida.";
        QTest::newRow("last below first") << "9" << "5" << "Cartelas inválidas.";
        QTest::newRow("last 100000") << "1" << "100000" << "Cartelas inválidas.";
    }
    void range_refusals()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, title);
        // The first argument is the regional; an empty one still leads to the refusal expected for
        // the cards.
        const RangeResult r = validateRange(QString(), first, last, *mov(), *DM->QueryVal, DM->DBRegLoc);
        QVERIFY(r.refusal);
        QCOMPARE(r.refusal->title, title);
        QCOMPARE(savedCount(), 0);
        // Only for the 100000 row is the refusal text itself fixed, with its trailing blank.
        if (last == QLatin1String("100000"))
            QCOMPARE(r.refusal->text, QStringLiteral("Número da cartela maior que 100.000 "));
    }

    void range_complete()
    {
        // Regional 8, cards 10 to 12: each is saved with batch 0, entry 0, regional 8 and a null
        // code.
        const RangeResult r = validateRange(QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), *mov(),
                                            *DM->QueryVal, DM->DBRegLoc);
        QVERIFY(r.complete());
        QCOMPARE(r.inserted, 3);
        QCOMPARE(savedRow(11), (QVariantList{11, dg11("11").toInt(), 0, 0, 8, QVariant()}));
        QCOMPARE(savedCount(), 3);
    }

    void range_stopsOnCardInMovement()
    {
        // Card 15 is in the movement under batch 2, entry 5; the range 10 to 20 saves 10 to 14 and
        // stops there with its batch and entry.
        appendMovement(*mov(), 15, 2, 5);
        RangeResult r = validateRange(QString(), "10", "20", *mov(), *DM->QueryVal, DM->DBRegLoc);
        QVERIFY(r.stop);
        QCOMPARE(r.stop->text, QStringLiteral("Cartela já validada nesta operação. Lote=2. Ordem=5"));
        QCOMPARE(r.stop->title, QStringLiteral("Verificação da validação"));
        QCOMPARE(r.inserted, 5);
        QCOMPARE(savedCount(), 5);
        QVERIFY(!savedRow(14).isEmpty());
        QVERIFY(savedRow(15).isEmpty());
        // The saved list was not reopened: the same range now meets the
        // database's refusal at card 10, and nothing more goes in.
        QVERIFY_THROWS_EXCEPTION(EUniqueViolation,
                                 validateRange(QString(), "10", "20", *mov(), *DM->QueryVal, DM->DBRegLoc));
        QCOMPARE(savedCount(), 5);
        QVERIFY(!DM->DBRegLoc.inTransaction());
    }

    void range_stopsOnSavedCard()
    {
        // Card 15 is saved and the list reopened, so the range stops at it as a saved card: 10 to
        // 14 are added, six in all.
        saveDirect(15, 7, 3);
        reopenSaved();
        const RangeResult r = validateRange(QString(), "10", "20", *mov(), *DM->QueryVal, DM->DBRegLoc);
        QVERIFY(r.stop);
        QCOMPARE(r.stop->text, QStringLiteral("Cartela já validada e salva. Lote=7. Ordem=3"));
        QCOMPARE(savedCount(), 6);
    }

    // A card both saved and in the movement (a save cut short by a crash)
    // is named as saved.
    void range_cardSavedAndInMovementNamedSaved()
    {
        // Card 15 both in the movement and saved: the saved message wins, with the saved row's
        // batch and entry.
        appendMovement(*mov(), 15, 2, 5);
        saveDirect(15, 2, 5);
        reopenSaved();
        const RangeResult r = validateRange(QString(), "10", "20", *mov(), *DM->QueryVal, DM->DBRegLoc);
        QVERIFY(r.stop);
        QCOMPARE(r.stop->text, QStringLiteral("Cartela já validada e salva. Lote=2. Ordem=5"));
        QCOMPARE(r.inserted, 5);
    }

    void range_databaseRefusalKeepsCardsBefore()
    {
        // Card 13 is saved without reopening the list, so the range does not see it and the
        // database refuses it when it reaches 13.
        saveDirect(13, 1, 1);   // saved after the list was last opened
        QVERIFY_THROWS_EXCEPTION(EUniqueViolation,
                                 validateRange(QString(), "10", "20", *mov(), *DM->QueryVal, DM->DBRegLoc));
        // Unlike a movement save, the cards inserted before the refusal remain: 10, 11 and 12,
        // besides 13 itself.
        QCOMPARE(savedCount(), 4);   // 10, 11, 12 and 13
        QVERIFY(!savedRow(12).isEmpty());
        QVERIFY(savedRow(14).isEmpty());
    }

    // ------------------------------------------------------------ import
    void import_200Rows50Saved()
    {
        const QString path = m_fx->folder.file(QStringLiteral("externa.cds"));
        QList<QVariantList> rows;
        // Cards 1000 to 1199: i / 100 makes batches 1 and 2, i % 100 entries 1 to 100 in each, all
        // with regional 3.
        for (int i = 0; i < 200; ++i)
            rows << QVariantList{1000 + i, dg11(QString::number(1000 + i)).toInt(), 1 + i / 100, 1 + i % 100, QString(), 3};
        writeImportFile(path, rows);
        // Every fourth card is saved with batch 9, entry 9: other data, so these 50 stay as typed
        // again and 150 go in.
        for (int i = 0; i < 200; i += 4)
            saveDirect(1000 + i, 9, 9);
        QCOMPARE(savedCount(), 50);

        QCOMPARE(openImportFile(*DM->TableImp, path), 200);
        int lastVisited = 0, lastCount = 0, calls = 0;
        // The progress callback gets the rows visited and the total; it is called once per row.
        const SaveReport r = saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1, [&](int v, int c) {
            lastVisited = v;
            lastCount = c;
            ++calls;
        });
        QCOMPARE(calls, 200);
        // Integer division makes this 100 only when the last call reports every row visited: 199
        // of 200 would give 99.
        QCOMPARE(lastVisited * 100 / lastCount, 100);
        QCOMPARE(r.inserted, 150);
        QVERIFY(!r.notice);
        QCOMPARE(savedCount(), 200);
        QCOMPARE(DM->TableImp->recordCount(), 50);
        // Card 1001 is i = 1: batch 1, entry 2, regional 3.
        QCOMPARE(savedRow(1001), (QVariantList{1001, dg11("1001").toInt(), 1, 2, 3, QString()}));
        // The file keeps exactly the rows not saved, at once (a crash later
        // must not offer the saved rows again), and after the table closes.
        QList<int> expected;
        for (int i = 0; i < 200; i += 4)
            expected << 1000 + i;
        // The file holds the 50 rows left as soon as the save ends, and still after the table
        // closes.
        QCOMPARE(numbersInFile(path), expected);
        QVERIFY(!DM->TableImp->modified());
        DM->TableImp->close();
        QCOMPARE(numbersInFile(path), expected);
    }

    // An import saved and then cut by a crash before its file was written
    // again: the file still holds the saved rows. Saving it again takes out
    // those saved as they stand, says how many, and writes the file at once;
    // a row whose card was saved with other data stays, as in the movement.
    void import_afterCrashBetweenCommitAndRewrite_data()
    {
        QTest::addColumn<QList<int>>("cards");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("three") << QList<int>{10, 11, 12}
                               << QStringLiteral("3 cartelas já estavam salvas e foram retiradas do arquivo importado.");
        QTest::newRow("one") << QList<int>{12}
                             << QStringLiteral("1 cartela já estava salva e foi retirada do arquivo importado.");
    }
    void import_afterCrashBetweenCommitAndRewrite()
    {
        QFETCH(QList<int>, cards);
        QFETCH(QString, sentence);
        const QString path = m_fx->folder.file(QStringLiteral("externa.cds"));
        QList<QVariantList> rows;
        // Each card n goes in batch 1, entry n; card 500 at entry 50 is saved beforehand with
        // batch 9, entry 9.
        for (int n : cards)
            rows << QVariantList{n, dg11(QString::number(n)).toInt(), 1, n, QString(), 0};
        rows << QVariantList{500, dg11("500").toInt(), 1, 50, QString(), 0};
        writeImportFile(path, rows);
        saveDirect(500, 9, 9);   // saved before with other data
        QCOMPARE(openImportFile(*DM->TableImp, path), cards.size() + 1);
        // saveRows commits the cards without rewriting the file, and closing without writing keeps
        // them in it, as a crash would.
        QCOMPARE(saveRows(*DM->TableImp, DM->DBRegLoc, QString(), 1).inserted, cards.size());   // committed
        DM->TableImp->closeWithoutWriting();   // the crash: the file was not written again
        QCOMPARE(numbersInFile(path).size(), cards.size() + 1);

        // Opening the same file again brings every row back, the saved ones included.
        QCOMPARE(openImportFile(*DM->TableImp, path), cards.size() + 1);   // the next import
        const SaveReport r = saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
        // Nothing new is inserted: the saved cards match their rows and are taken out, while card
        // 500 stays as typed again.
        QCOMPARE(r.inserted, 0);
        QCOMPARE(r.alreadySaved, cards.size());
        QVERIFY(r.notice);
        QCOMPARE(r.notice->text, sentence);
        QCOMPARE(r.notice->title, QStringLiteral("Salvar cartelas importadas"));
        QVERIFY(!r.error);
        QVERIFY(!r.fileError);
        QCOMPARE(numbersOf(*DM->TableImp), QList<int>{500});
        QCOMPARE(numbersInFile(path), QList<int>{500});
        QCOMPARE(savedRow(500).value(2).toInt(), 9);
        // Nothing more to take out.
        QCOMPARE(saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1).alreadySaved, 0);
    }

    // A chosen file name holding "%2" is named as it is.
    void import_percentInFileNameKept()
    {
        // The name holds "%2" and "%1"; a message built by successive QString::arg calls would
        // replace them, so the check looks for the name unchanged.
        const QString message = hugeImportRefusal(QStringLiteral("mov%2b%1.cds"));
        QVERIFY2(message.contains(QStringLiteral("mov%2b%1.cds' tem 32 MB")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("(no máximo 32 MB)")), qPrintable(message));
    }

    void import_withoutCodeWhilePassword()
    {
        const QString path = m_fx->folder.file(QStringLiteral("semcod.cds"));
        // The file lacks the CodAut field; the row values still carry an empty code in its place,
        // which the writer skips.
        writeImportFile(path, {{10, 1, 1, 1, {}, 0}, {11, 1, 1, 2, {}, 0}}, {"CodAut"});
        QCOMPARE(openImportFile(*DM->TableImp, path), 2);
        // Rows without a code while a password is given stay, with the matching notice, and none
        // are saved.
        const SaveReport r = saveImport(*DM->TableImp, DM->DBRegLoc, kSenha, 1);
        QVERIFY(r.notice);
        QCOMPARE(*r.notice, noCodeWithPasswordNotice());
        QCOMPARE(savedCount(), 0);
        QCOMPARE(DM->TableImp->recordCount(), 2);
    }

    void import_rowsOutsideBankStay()
    {
        const QString path = m_fx->folder.file(QStringLiteral("fora.cds"));
        // Card 0 and card 100001 are outside the bank and stay; only card 12 goes in.
        writeImportFile(path, {{0, 0, 1, 1, QString(), 0}, {100001, 0, 1, 2, QString(), 0}, {12, 2, 1, 3, QString(), 0}});
        openImportFile(*DM->TableImp, path);
        QCOMPARE(saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1).inserted, 1);
        QCOMPARE(numbersOf(*DM->TableImp), (QList<int>{0, 100001}));
    }

    void import_refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");     // raw file, or empty: a movement file without `without`
        QTest::addColumn<QStringList>("without");
        // content empty means a movement-layout file lacking the fields in without; otherwise
        // these raw bytes are the whole file.
        QTest::newRow("not a dataset file") << QByteArray("Numero;Digito\n1;9\n") << QStringList();
        QTest::newRow("damaged") << QByteArray("{\"format\":\"quelvoshow-dataset\",\"version\":1,\"fields\":[") << QStringList();
        QTest::newRow("no Digito") << QByteArray() << QStringList{"Digito"};
        QTest::newRow("no Regional") << QByteArray() << QStringList{"Regional"};
        QTest::newRow("no Lote") << QByteArray() << QStringList{"Lote"};
    }
    void import_refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, without);
        // A good file is open first: refusing the next one must leave both files alone.
        const QString good = m_fx->folder.file(QStringLiteral("boa.cds"));
        // A good import is open when the bad file is tried, so refusing one file is shown not to
        // touch the other.
        writeImportFile(good, {{10, 9, 1, 1, QString(), 0}});
        openImportFile(*DM->TableImp, good);
        const QString path = m_fx->folder.file(QStringLiteral("ruim.cds"));
        if (content.isEmpty()) {
            writeImportFile(path, {{10, 9, 1, 1, QString(), 0}}, without);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        // The refusal closes the import table rather than keeping the good file open.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, openImportFile(*DM->TableImp, path));
        QVERIFY(!DM->TableImp->active());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The operator's file is not ours: nothing is written beside it either.
        QCOMPARE(QDir(m_fx->folder.path()).entryList({QStringLiteral("ruim*"), QStringLiteral(".ruim*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("ruim.cds")});
        // With the import table closed, saving throws and nothing is saved; the good file still
        // holds its row.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1));
        QCOMPARE(savedCount(), 0);
        QCOMPARE(numbersInFile(good), QList<int>{10});
    }

    void import_emptyName()
    {
        // An empty name is refused like a bad file and leaves the import table closed.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, openImportFile(*DM->TableImp, QString()));
        QVERIFY(!DM->TableImp->active());
    }

    // The program's own open files: importing one would make two tables
    // hold one file, and the import table would overwrite the show's data.
    void import_ownOpenFilesRefused_data()
    {
        // "@" is replaced by the scratch folder's path; the link row is replaced by a symbolic
        // link made in another folder.
        QTest::addColumn<QString>("name");   // as the operator gives it; "@" stands for the working folder
        QTest::newRow("movement, as the dialog offers it") << QStringLiteral("@/Validadas.cds");
        QTest::newRow("movement, bare name") << QStringLiteral("Validadas.cds");
        QTest::newRow("movement, other letter case") << QStringLiteral("VALIDADAS.CDS");
        QTest::newRow("movement, through a link") << QStringLiteral("link");
        QTest::newRow("movement, path with a detour") << QStringLiteral("@/sub/../Validadas.cds");
        QTest::newRow("event file") << QStringLiteral("@/dados.cds");
        QTest::newRow("lucky-spin file") << QStringLiteral("RodaSorte.cds");
    }
    void import_ownOpenFilesRefused()
    {
        QFETCH(QString, name);
        // The folder "sub" must exist for "sub/.." to lead back to the movement.
        QDir(m_fx->folder.path()).mkdir(QStringLiteral("sub"));
        QTemporaryDir elsewhere;
        if (name == QLatin1String("link")) {
            name = elsewhere.filePath(QStringLiteral("movimento.cds"));
            // The link in another folder points at the movement file, so only the file it leads to
            // can match.
            QVERIFY(QFile::link(m_fx->folder.file(QStringLiteral("Validadas.cds")), name));
        }
        name.replace(QLatin1Char('@'), m_fx->folder.path());
        appendMovement(*mov(), 10, 1, 1);
        // The movement is written to its file first so that file exists for the paths and the link
        // to lead to.
        mov()->saveToFile();

        try {
            openImportFile(*DM->TableImp, name);
            // Reached only if opening the program's own file succeeded.
            QFAIL("the program's own file was accepted for import");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("próprio programa")), qPrintable(e.message()));
        }
        QVERIFY(!DM->TableImp->active());
        // A card typed afterwards survives the exit's closing of every table.
        appendMovement(*mov(), 11, 1, 2);
        QCOMPARE(closeImportFile(*DM->TableImp), QString());
        mov()->close();
        QCOMPARE(numbersInFile(QStringLiteral("Validadas.cds")), (QList<int>{10, 11}));
    }

    void import_hugeFileRefusedBeforeReading()
    {
        const QString message = hugeImportRefusal(QStringLiteral("enorme.cds"));
        // The refusal says the file was not read, and the import table stays closed.
        QVERIFY2(message.contains(QStringLiteral("não foi lido")), qPrintable(message));
        QVERIFY(!DM->TableImp->active());
        // A movement of every card of the bank is far below the limit.
        QList<QVariantList> rows;
        rows.reserve(99999);
        // Every card from 1 to 99999, each field at its widest (batch 9999, entry 100, a
        // five-character code, regional 2147483647), to show a real bank is well below the limit.
        for (int n = 1; n <= 99999; ++n)
            rows << QVariantList{n, 9, 9999, 100, QStringLiteral("99999"), 2147483647};
        const QString whole = m_fx->folder.file(QStringLiteral("banco.cds"));
        writeImportFile(whole, rows);
        // Even the whole bank at its widest uses less than a third of the limit.
        QVERIFY(QFileInfo(whole).size() * 3 < kMaxImportFileBytes);
        QCOMPARE(openImportFile(*DM->TableImp, whole), 99999);
    }

    // The import file's folder goes away after an import (a stick pulled
    // out): later imports and the exit are not held up by it.
    void import_folderGone_data()
    {
        QTest::addColumn<bool>("rowsSaved");
        QTest::newRow("nothing saved") << false;
        QTest::newRow("rows saved from it") << true;
    }
    void import_folderGone()
    {
        QFETCH(bool, rowsSaved);
        QTemporaryDir stick;
        const QString path = stick.filePath(QStringLiteral("mov.cds"));
        // Cards 10 and 11 in batch 1, entries 1 and 2, in a folder of their own that is removed
        // below.
        writeImportFile(path, {{10, dg11("10").toInt(), 1, 1, QString(), 0}, {11, dg11("11").toInt(), 1, 2, QString(), 0}});
        QCOMPARE(openImportFile(*DM->TableImp, path), 2);
        // Card 11 is saved with entry 1 instead of 2, so its row stays as typed again and only
        // card 10 goes in.
        saveDirect(11, 1, 1);
        if (rowsSaved)
            QCOMPARE(saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1).inserted, 1);
        // The folder goes away while the import table still has its file open.
        QVERIFY(stick.remove());

        // The next import goes ahead.
        const QString other = m_fx->folder.file(QStringLiteral("outra.cds"));
        writeImportFile(other, {{12, dg11("12").toInt(), 1, 1, QString(), 0}});
        QString warning;
        // Opening another import after the loss gives no warning.
        QCOMPARE(openImportFile(*DM->TableImp, other, &warning), 1);
        QCOMPARE(warning, QString());
        QVERIFY(!QFileInfo::exists(stick.path()));   // nothing brought the folder back

        // And so does the exit's closing, also after an import from the lost folder.
        QCOMPARE(closeImportFile(*DM->TableImp), QString());
        QVERIFY(!DM->TableImp->active());
    }

    // The import file's folder cannot be written (a write-protected stick, a
    // read-only share): the failure is told once and never blocks.
    void import_folderReadOnly()
    {
        // A 1 MiB tmpfs of its own when the test runs as root, so it can be remounted read-only;
        // otherwise a plain folder whose permission bits are taken away.
        TinyFs stick(1024 * 1024);
        QTemporaryDir plain;
        QString folder;
        if (stick.ok()) {
            folder = stick.path();
        } else {
            // Root without a mount is skipped: permission bits do not stop root, so the plain
            // folder would stay writable.
            if (geteuid() == 0)
                QSKIP("root ignores permission bits and no read-only file system could be mounted");
            folder = plain.path();
        }
        const QString path = folder + QStringLiteral("/mov.cds");
        writeImportFile(path, {{10, dg11("10").toInt(), 1, 1, QString(), 0}, {11, dg11("11").toInt(), 1, 2, QString(), 0}});
        QCOMPARE(openImportFile(*DM->TableImp, path), 2);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        if (stick.ok())
            QVERIFY(stick.setReadOnly(true));
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        // The save tells it: the cards are saved, the file keeps them.
        const SaveReport r = saveImport(*DM->TableImp, DM->DBRegLoc, QString(), 1);
        // Both cards are saved; the file failure comes back in the report, not as an error of the
        // save.
        QCOMPARE(r.inserted, 2);
        QVERIFY(!r.error);
        QVERIFY(r.fileError);
        const QString message = fileErrorText(r);
        QVERIFY2(message.startsWith(QStringLiteral("2 cartelas foram salvas no banco de dados, mas o arquivo "
                                                   "importado não pôde ser regravado sem elas")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("mov.cds")), qPrintable(message));
        // A read-only folder is not a full disk: the message must not tell the operator to wait
        // for space.
        QVERIFY2(!message.contains(QStringLiteral("quando houver espaço")), qPrintable(message));
        QCOMPARE(savedCount(), 2);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        // Told once: closing has nothing more to say, and a new import goes ahead.
        QCOMPARE(closeImportFile(*DM->TableImp), QString());
        QVERIFY(!DM->TableImp->active());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        QCOMPARE(closeImportFile(*DM->TableImp), QString());
        const QString other = m_fx->folder.file(QStringLiteral("outra.cds"));
        writeImportFile(other, {{12, dg11("12").toInt(), 1, 1, QString(), 0}});
        QCOMPARE(openImportFile(*DM->TableImp, other), 1);
        // Write permission is given back so the temporary folder can be removed.
        if (!stick.ok())
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The database took the cards but the movement file cannot be written
    // again without them: the failure says first how many cards are saved
    // (so that they are not typed again), then why the file was not written.
    void saveMovement_savedButNotRewritten_data()
    {
        QTest::addColumn<bool>("fullDisk");   // else the file's folder has gone
        QTest::newRow("full disk") << true;
        QTest::newRow("folder gone") << false;
    }
    void saveMovement_savedButNotRewritten()
    {
        QFETCH(bool, fullDisk);
        // A 64 KiB tmpfs makes a disk that can be filled quickly; without root no such disk exists
        // and the full-disk row is skipped.
        TinyFs stick(64 * 1024);
        QTemporaryDir elsewhere;
        if (fullDisk && !stick.ok())
            QSKIP("a small file system of its own needs root");
        const QString folder = fullDisk ? stick.path() : elsewhere.filePath(QStringLiteral("mov"));
        QVERIFY(QDir().mkpath(folder));
        // The movement is moved to the chosen folder for this test and set back to "Validadas.cds"
        // at its end.
        mov()->setFileName(folder + QStringLiteral("/Validadas.cds"));
        appendMovement(*mov(), 10, 0, 0);
        appendMovement(*mov(), 11, 0, 0);
        appendMovement(*mov(), 12, 0, 0);
        mov()->saveToFile();
        if (fullDisk) {
            QFile filler(stick.file(QStringLiteral("enche")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // 4 KiB blocks are written until a write or flush fails, leaving the small file system
            // with no room for the rewrite.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
        } else {
            QVERIFY(QDir(folder).removeRecursively());
        }

        // The database takes all three cards; only the rewrite without them fails.
        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QCOMPARE(r.inserted, 3);
        QVERIFY(!r.error);
        QVERIFY(r.fileError);
        const QString message = fileErrorText(r);
        // The message begins with the saved count and the warning not to type the cards again,
        // before the reason.
        QVERIFY2(message.startsWith(QStringLiteral("3 cartelas foram salvas no banco de dados, mas o arquivo do "
                                                   "movimento não pôde ser regravado sem elas. Não as digite "
                                                   "de novo")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Validadas.cds")), qPrintable(message));
        if (fullDisk)
            QVERIFY2(message.contains(QStringLiteral("disco cheio")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Elas continuam no movimento")), qPrintable(message));
        QCOMPARE(savedCount(), 3);
        // The movement takes them back; where the file still holds them,
        // nothing is left to write.
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11, 12}));
        // On the full disk the file still holds the cards, so nothing is left to write; with the
        // folder gone the table stays changed.
        QCOMPARE(mov()->modified(), !fullDisk);
        // Closing without writing keeps the table from trying the lost or full folder, and the
        // usual name is set back.
        mov()->closeWithoutWriting();
        mov()->setFileName(QStringLiteral("Validadas.cds"));
    }

    // The database part of a save fails and the movement file cannot be
    // written either: both failures are told.
    void saveMovement_databaseAndFileBothFail_data()
    {
        QTest::addColumn<bool>("engineFails");   // else a code cannot be computed
        QTest::newRow("the database refuses") << true;
        QTest::newRow("a code cannot be computed") << false;
    }
    void saveMovement_databaseAndFileBothFail()
    {
        QFETCH(bool, engineFails);
        QTemporaryDir elsewhere;
        const QString folder = elsewhere.filePath(QStringLiteral("mov"));
        QVERIFY(QDir().mkpath(folder));
        mov()->setFileName(folder + QStringLiteral("/Validadas.cds"));
        QString databasePart;
        if (engineFails) {
            // The engine fails at run time at card 12 (integer overflow).
            DM->DBRegLoc.exec(QStringLiteral("CREATE TRIGGER FALHA BEFORE INSERT ON VALIDADAS WHEN NEW.NUMERO = 12 "
                                             "BEGIN SELECT abs(NEW.NUMERO - 12 - 9223372036854775807 - 1); END"));
            // Cards 10 and 12: the trigger makes the engine fail when card 12 is inserted.
            appendMovement(*mov(), 10, 1, 1);
            appendMovement(*mov(), 12, 1, 2);
            // The message must name the database file when the engine refuses.
            databasePart = QStringLiteral("RegShow.db");
        } else {
            // Cards with a code, saved with installation number 1234, for which no code can be
            // computed.
            appendMovement(*mov(), 10, 1, 1, QStringLiteral("12345"));
            appendMovement(*mov(), 11, 1, 2, QStringLiteral("12345"));
        }
        // The movement's folder is removed, so the file cannot be written either.
        QVERIFY(QDir(folder).removeRecursively());   // the movement file cannot be written

        QString message;
        try {
            // Both failures are expected in r.error and none in fileError; a failure thrown by
            // saveMovement instead lands in the same catch, so the message is checked either way.
            const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, engineFails ? QString() : kSenha,
                                              engineFails ? 1 : 1234);
            QVERIFY(r.error);
            QVERIFY(!r.fileError);
            std::rethrow_exception(r.error);
        } catch (const AppError &e) {
            message = e.message();
        }
        if (engineFails)
            QVERIFY2(message.contains(databasePart), qPrintable(message));
        else
            QVERIFY2(message.contains(installationNumberRefusal(1234)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Não foi possível gravar o arquivo")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Validadas.cds")), qPrintable(message));
        // Nothing is saved and both rows remain; the table is then closed without writing and
        // given its usual name.
        QCOMPARE(savedCount(), 0);
        QCOMPARE(mov()->recordCount(), 2);
        mov()->closeWithoutWriting();
        mov()->setFileName(QStringLiteral("Validadas.cds"));
    }

    // The movement file is written again right after the commit; when that
    // write fails, the failure comes back, the table takes the cards back
    // and, its file gone, stays changed.
    void saveMovement_fileLostAfterCommit()
    {
        QTemporaryDir elsewhere;
        const QString folder = elsewhere.filePath(QStringLiteral("mov"));
        QVERIFY(QDir().mkpath(folder));
        // Cards 10 and 11 are written to a folder that is then removed, so the commit succeeds and
        // the rewrite after it fails.
        mov()->setFileName(folder + QStringLiteral("/Validadas.cds"));
        appendMovement(*mov(), 10, 0, 0);
        appendMovement(*mov(), 11, 0, 0);
        mov()->saveToFile();
        QVERIFY(QDir(folder).removeRecursively());

        const SaveReport r = saveMovement(*mov(), DM->DBRegLoc, QString(), 1);
        QCOMPARE(r.inserted, 2);
        QVERIFY(!r.error);
        QVERIFY(r.fileError);
        const QString message = fileErrorText(r);
        QVERIFY2(message.contains(QStringLiteral("Validadas.cds")), qPrintable(message));
        QCOMPARE(savedCount(), 2);
        QCOMPARE(numbersOf(*mov()), (QList<int>{10, 11}));
        // The file is gone, so the cards are held only by memory and the table stays changed.
        QVERIFY(mov()->modified());
        mov()->closeWithoutWriting();
        mov()->setFileName(QStringLiteral("Validadas.cds"));
    }
};

// QTEST_MAIN makes the main function that runs each private slot of TestValidation, calling each
// data function before init() and cleanup() after each test function.
QTEST_MAIN(TestValidation)
#include "tst_validation.moc"
