#include "validation.h"

#include "common/UnitProc.h"
#include "platform/errors.h"
#include "UnitCart.h"
#include "platform/text.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>

#include <QHash>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>

namespace validation {

namespace {

const QString kNumero = QStringLiteral("Numero");
const QString kDigito = QStringLiteral("Digito");
const QString kLote = QStringLiteral("Lote");
const QString kLan = QStringLiteral("Lan");
const QString kCodAut = QStringLiteral("CodAut");
const QString kRegional = QStringLiteral("Regional");

constexpr int kMaxBatch = 9999;
constexpr int kMaxEntry = 100;

Notice makeNotice(const char *text, const char *title)
{
    return {QString::fromUtf8(text), QString::fromUtf8(title)};
}

// A stored value as a whole number: null or text that is not one gives false.
bool readInt(const QVariant &v, int &out)
{
    if (v.isNull() || !v.isValid())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Int:
        out = v.toInt();
        return true;
    case QMetaType::LongLong: {
        const qlonglong x = v.toLongLong();
        if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
            return false;
        out = int(x);
        return true;
    }
    default:
        return TryStrToInt(v.toString(), out);
    }
}

// Deletes the given rows (0-based, ascending) of a dataset. Views hear of it
// once, at the end, instead of once per row; the cursor ends on the last
// record, as after reading the dataset to its end.
void deleteRows(DataSet &ds, const std::vector<int> &rowsAscending)
{
    if (rowsAscending.empty())
        return;
    {
        const QSignalBlocker quiet(&ds);
        for (auto it = rowsAscending.rbegin(); it != rowsAscending.rend(); ++it) {
            ds.setRecNo(*it + 1);
            if (ds.currentRow() == *it)
                ds.deleteRecord();
        }
    }
    emit ds.dataChanged();
    ds.last();
}

// What insertEach put into the database.
struct Inserted {
    std::vector<char> ok;   // per row: whether it is in the database now
    // The commit failed (ECommitFailed): its message, and what the database,
    // settled, holds of it (`ok` then tells which rows; none when the
    // outcome is not known).
    std::optional<QString> commitFailure;
    CommitOutcome outcome = CommitOutcome::NotMade;
};

// Inserts every parameter row in one transaction, the statement prepared
// once per run of rows. A row that breaks a constraint (a card already
// saved) stays out and the rest go on; any other failure rolls the whole
// transaction back and is raised. The first value of each row is its card
// number.
Inserted insertEach(Connection &db, const QString &sql, const std::vector<QVariantList> &params)
{
    Inserted result;
    std::vector<char> &ok = result.ok;
    ok.assign(params.size(), 0);
    if (params.empty())
        return result;
    constexpr size_t kRun = 1024;
    Transaction tx(db);
    size_t pos = 0;
    while (pos < params.size()) {
        const size_t end = std::min(params.size(), pos + kRun);
        const std::vector<QVariantList> run(params.begin() + std::ptrdiff_t(pos), params.begin() + std::ptrdiff_t(end));
        try {
            db.execMany(sql, run);
            std::fill(ok.begin() + std::ptrdiff_t(pos), ok.begin() + std::ptrdiff_t(end), char(1));
            pos = end;
        } catch (const ESQLError &e) {
            if (e.row() < 0 || !e.isConstraintViolation() || !db.inTransaction())
                throw;
            std::fill(ok.begin() + std::ptrdiff_t(pos), ok.begin() + std::ptrdiff_t(pos + size_t(e.row())), char(1));
            pos += size_t(e.row()) + 1;   // the refused row stays where it is
        }
    }
    try {
        tx.commit();
    } catch (const ECommitFailed &e) {
        result.commitFailure = e.message();
        // The rows this transaction inserted were not saved before it: those
        // the settled database holds are the ones a restart shows saved.
        std::vector<char> held(ok.size(), 0);
        result.outcome = settledOutcome(e, [&] {
            QSet<int> saved;
            for (const std::vector<QVariant> &row : db.select(QStringLiteral("SELECT NUMERO FROM VALIDADAS;")).rows)
                saved.insert(row[0].toInt());
            bool any = false;
            for (size_t k = 0; k < ok.size(); ++k) {
                held[k] = ok[k] && saved.contains(params[k][0].toInt()) ? 1 : 0;
                any = any || held[k];
            }
            return any;
        });
        if (result.outcome == CommitOutcome::Unknown)
            held.assign(ok.size(), 0);
        ok = held;
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------- texts

Notice needPasswordNotice()
{
    return makeNotice("Para validar estas cartelas pelo código de barras, entre com a senha de autenticação.",
                       "Senha de autenticação");
}

Notice wrongCodeNotice()
{
    return makeNotice("O Código de autenticação da cartela não bate com o valor calculado pelo sistema.",
                       "Código de autenticação inválido");
}

Notice needCodeFormNotice()
{
    return makeNotice("Entre com o código da cartela com 5 dígitos, mais o dígito de consistencia mais as 5 casas "
                       "do codigo de autenticação, totalizando 11 dígitos.",
                       "Senha de autenticação");
}

Notice wrongDigitNotice()
{
    return makeNotice("Digito da cartela inválido. ", "Verificação do dígito");
}

Notice badBatchNotice()
{
    return makeNotice("O número do lote deve ser de 0 a 9999. ", "Número de lote inválido inválido");
}

Notice entryTakenNotice()
{
    return makeNotice("Lote/Lançamento já está cadastrado no movimento. ", "Lote/Lançamento inválido");
}

Notice hasCodeNoPasswordNotice()
{
    return makeNotice("Temos cartelas validadas que POSSUEM código de autenticação. Coloque a senha de "
                       "autenticação no sistema para verificar os códigos antes de salvar o movimento.",
                       "Validação SEM senha de autenticação");
}

Notice noCodeWithPasswordNotice()
{
    return makeNotice("Temos cartelas validadas que NÃO POSSUEM código de autenticação. Retire a senha de "
                       "autenticação no sistema para não verificar os códigos de autentição das cartelas.",
                       "Validação COM senha de autenticação");
}

Notice discardQuestion()
{
    return makeNotice("Descartar o movimento significa apagar todoo movimento digitado. Confirma?",
                       "Descartar o movimento.");
}

Notice discardWordNotice()
{
    return makeNotice("Tem que digitar DESCARTAR para confirmar. ", "Texto inválido");
}

Notice cardNotFoundNotice()
{
    return makeNotice("Número de cartela não encontrado. Cartela não validada. ", "Localização de cartela");
}

QString savedCountCaption(int count)
{
    return QStringLiteral("Validações salvas: ") + QString::number(count);
}

QString importedCountCaption(int count)
{
    return QStringLiteral("Cartelas validadas: ") + QString::number(count);
}

QString importCommandCaption(int rows)
{
    if (rows == 1)
        return QStringLiteral("Salvar a cartela importada");
    return QStringLiteral("Salvar as ") + QString::number(rows) + QStringLiteral(" cartelas importadas");
}

QString insertRowSQL()
{
    return QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,LOTE,LAN,REGIONAL,CODAUT) VALUES(?1,?2,?3,?4,?5,?6);");
}

QString insertRangeSQL()
{
    return QStringLiteral("INSERT INTO VALIDADAS (NUMERO,DIGITO,REGIONAL,LOTE,LAN) VALUES(?1,?2,?3,0,0);");
}

QString deleteSavedSQL()
{
    return QStringLiteral("DELETE FROM VALIDADAS WHERE NUMERO=?1;");
}

// ---------------------------------------------------------------- small rules

int wholeNumberOr0(const QString &text)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : 0;
}

bool confirms(const QString &typed, const QString &word)
{
    return TrimBlanks(typed) == word;
}

bool discardConfirmed(const QString &typed)
{
    return typed == QLatin1String("DESCARTAR");
}

bool isCard(long long n)
{
    return isCardNumber(n);
}

// ---------------------------------------------------------------- typed card

std::optional<Notice> TypedCard::notice() const
{
    switch (status) {
    case NeedPassword: return needPasswordNotice();
    case WrongCode: return wrongCodeNotice();
    case NeedCodeForm: return needCodeFormNotice();
    case WrongDigit: return wrongDigitNotice();
    default: return std::nullopt;
    }
}

namespace {

// A card number as typed: decimal digits only (no blanks, no sign).
bool allDigits(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (QChar ch : t)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

TypedCard readTypedCard(const QString &text, const QString &senha, int copia)
{
    TypedCard c;
    const QString s = TrimBlanks(text);
    if (s.isEmpty())
        return c;

    if (s.size() == 11) {
        // Number (5), check digit (1, not compared), authentication code (5).
        c.elevenDigitForm = true;
        if (senha.isEmpty()) {
            c.status = TypedCard::NeedPassword;
            return c;
        }
        c.numberText = s.left(5);
        if (!allDigits(c.numberText))
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(c.numberText));
        c.number = StrToInt(c.numberText);
        if (!isCard(c.number)) {
            // Refused before the card bank is read; the last card stays.
            c.status = TypedCard::OutOfRange;
            return c;
        }
        const QString code = CodAut(c.number, senha, copia);
        if (code != s.mid(6, 5)) {
            c.status = TypedCard::WrongCode;
            return c;
        }
        c.digit = dg11(c.numberText).toInt();
        c.code = code;
        c.setsLastCard = true;
        c.status = TypedCard::Card;
        return c;
    }

    // The number followed by its check digit.
    if (!senha.isEmpty()) {
        c.status = TypedCard::NeedCodeForm;
        return c;
    }
    c.numberText = s.left(s.size() - 1);
    const QString digit = dg11(c.numberText);
    if (digit != s.right(1)) {
        c.status = TypedCard::WrongDigit;
        return c;
    }
    c.setsLastCard = true;
    c.number = allDigits(c.numberText) ? wholeNumberOr0(c.numberText) : 0;
    if (!isCard(c.number)) {
        c.status = TypedCard::OutOfRange;
        return c;
    }
    c.digit = digit.toInt();
    c.status = TypedCard::Card;
    return c;
}

TypedResult enterTypedCard(DataSet &movement, TypedState &state, const TypedFields &fields,
                           const QString &senha, int copia, const std::function<void()> &beforeAppend)
{
    TypedResult r;
    const int regional = wholeNumberOr0(fields.regional);
    const TypedCard card = readTypedCard(fields.card, senha, copia);
    if (card.setsLastCard)
        state.aa = card.number;
    if (const auto notice = card.notice()) {
        r.kind = TypedResult::Message;
        r.notice = *notice;
        return r;
    }
    if (card.status != TypedCard::Card)
        return r;

    // Already in the movement: the operator may remove it.
    if (movement.locate(kNumero, {state.aa})) {
        r.kind = TypedResult::InMovement;
        r.lote = movement.fieldByName(kLote).asString();
        r.lan = movement.fieldByName(kLan).asString();
        return r;
    }

    // The batch and entry in force.
    state.wlote = wholeNumberOr0(fields.batch);
    if (state.wlote < 0 || state.wlote > kMaxBatch) {
        r.kind = TypedResult::Message;
        r.notice = badBatchNotice();
        return r;
    }
    state.wlan = wholeNumberOr0(fields.entry);
    if (state.wlan < 0 || state.wlan > kMaxEntry)
        state.wlan = 0;
    if (state.wlote != 0) {
        if (movement.locate(QStringLiteral("Lote;Lan"), {state.wlote, state.wlan})) {
            r.kind = TypedResult::Message;
            r.notice = entryTakenNotice();
            return r;
        }
    } else {
        state.wlan = 0;
    }

    if (beforeAppend)
        beforeAppend();
    movement.append();
    try {
        movement.fieldByName(kNumero).setAsInteger(state.aa);
        movement.fieldByName(kDigito).setAsInteger(card.digit);
        movement.fieldByName(kLote).setAsInteger(state.wlote);
        movement.fieldByName(kLan).setAsInteger(state.wlan);
        movement.fieldByName(kCodAut).setAsString(card.code);
        movement.fieldByName(kRegional).setAsInteger(regional);
        movement.post();
    } catch (...) {
        if (movement.state() == DataSet::Insert)
            movement.cancel();
        throw;
    }

    r.kind = TypedResult::Added;
    state.wlan += 1;
    if (state.wlan > kMaxEntry) {
        state.wlote += 1;
        state.wlan = 1;
        r.rolledOver = true;
    }
    return r;
}

void rewriteMovement(Table &movement)
{
    movement.close();
    movement.open();
}

QString typedCardNotRecordedSentence(int card, const EFileError &failure)
{
    if (failure.noSpace())
        return QStringLiteral("A cartela %1 não foi registrada; digite-a de novo quando houver espaço.").arg(card);
    if (failure.writeProtected())
        return QStringLiteral("A cartela %1 não foi registrada; digite-a de novo depois de liberar a gravação do "
                              "arquivo (proteção contra gravação ou permissão).")
            .arg(card);
    return QStringLiteral("A cartela %1 não foi registrada; digite-a de novo depois de corrigir o problema.").arg(card);
}

void recordTypedCard(Table &movement, TypedState &state, const TypedResult &added)
{
    try {
        if (added.rolledOver)
            rewriteMovement(movement);
        else
            movement.saveToFile();
    } catch (const EUnconfirmedWrite &e) {
        // The file holds the card: it stays taken, and so do its batch and
        // entry (a roll-over's table stays open, as the file holds it).
        throw EUnconfirmedWrite(
            unconfirmedButRecorded(e.message(),
                                   QStringLiteral("A cartela %1 foi registrada; não a digite de novo.").arg(state.aa)),
            e.sysErrno());
    } catch (const EFileError &e) {
        // A failed write leaves the table open with the card in it.
        if (movement.active() && movement.locate(kNumero, {state.aa}))
            movement.deleteRecord();
        if (added.rolledOver) {
            state.wlote -= 1;
            state.wlan = kMaxEntry;
        } else {
            state.wlan -= 1;
        }
        throw EFileError(e.message() + QLatin1Char(' ') + typedCardNotRecordedSentence(state.aa, e), e.sysErrno());
    }
}

std::optional<Notice> digitCalculator(const QString &text)
{
    const QString s = TrimBlanks(text);
    if (s.isEmpty())
        return std::nullopt;
    return Notice{QStringLiteral("O dígito da cartela ") + s + QStringLiteral(" é ") + dg11(s),
                  QStringLiteral("Cálculo do dígito da cartela")};
}

QString regionalName(DataSet &regionals, int code)
{
    if (regionals.locate(QStringLiteral("CODREG"), {code}))
        return regionals.fieldByName(QStringLiteral("REGIONAL")).asString();
    return QString();
}

// ---------------------------------------------------------------- saving rows

RowAction decideRow(int numero, const QString &code, const QString &senha, int copia)
{
    if (!isCard(numero))
        return RowAction::KeepUnreadable;
    const bool carriesCode = !code.isEmpty();
    const bool password = !senha.isEmpty();
    if (!password)
        return carriesCode ? RowAction::KeepHasCode : RowAction::Insert;
    if (!carriesCode)
        return RowAction::KeepNoCode;
    return CodAut(numero, senha, copia) == code ? RowAction::Insert : RowAction::KeepWrongCode;
}

SaveReport saveRows(DataSet &rows, Connection &db, const QString &senha, int copia,
                    const std::function<void(int, int)> &progress)
{
    SaveReport report;
    const int cNumero = rows.fieldIndex(kNumero);
    const int cDigito = rows.fieldIndex(kDigito);
    const int cLote = rows.fieldIndex(kLote);
    const int cLan = rows.fieldIndex(kLan);
    const int cRegional = rows.fieldIndex(kRegional);
    const int cCodAut = rows.fieldIndex(kCodAut);   // optional: no field, no code
    for (const auto &[col, name] : {std::pair{cNumero, kNumero}, {cDigito, kDigito}, {cLote, kLote},
                                    {cLan, kLan}, {cRegional, kRegional}}) {
        if (col < 0)
            throw EDatabaseError(QStringLiteral("A tabela não tem o campo '%1' do movimento de validação.").arg(name));
    }

    rows.first();   // a pending edit is posted (or dropped) before the rows are read
    const int count = rows.recordCount();
    std::vector<QVariantList> params;
    std::vector<int> rowOf;
    params.reserve(size_t(count));
    rowOf.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ++report.rows;
        if (progress)
            progress(i + 1, count);
        // A number that cannot be read counts as no card (0).
        int numero = 0, digito = 0, lote = 0, lan = 0, regional = 0;
        if (!readInt(rows.valueAt(i, cNumero), numero))
            numero = 0;
        const QString code = cCodAut >= 0 ? rows.valueAt(i, cCodAut).toString() : QString();
        RowAction action;
        try {
            action = decideRow(numero, code, senha, copia);
        } catch (...) {
            report.error = std::current_exception();
            break;
        }
        if (action == RowAction::Insert) {
            // The digit must be readable; no batch, entry or regional reads
            // as 0, "none". A row that cannot be read stays.
            const QVariant vLote = rows.valueAt(i, cLote), vLan = rows.valueAt(i, cLan),
                           vReg = rows.valueAt(i, cRegional);
            if (!readInt(rows.valueAt(i, cDigito), digito) || (!vLote.isNull() && !readInt(vLote, lote))
                || (!vLan.isNull() && !readInt(vLan, lan)) || (!vReg.isNull() && !readInt(vReg, regional)))
                action = RowAction::KeepUnreadable;
        }
        switch (action) {
        case RowAction::Insert:
            params.push_back({numero, digito, lote, lan, regional, code});
            rowOf.push_back(i);
            break;
        case RowAction::KeepHasCode:
            if (!report.notice)
                report.notice = hasCodeNoPasswordNotice();
            break;
        case RowAction::KeepNoCode:
            if (!report.notice)
                report.notice = noCodeWithPasswordNotice();
            break;
        case RowAction::KeepWrongCode:
        case RowAction::KeepUnreadable:
            break;
        }
    }

    // Committed first; only then do the saved rows leave their table.
    const Inserted ins = insertEach(db, insertRowSQL(), params);
    std::vector<int> saved;
    saved.reserve(params.size());
    for (size_t k = 0; k < ins.ok.size(); ++k)
        if (ins.ok[k])
            saved.push_back(rowOf[k]);
    report.inserted = int(saved.size());
    if (ins.commitFailure) {
        // Every row stays: what the disk did not confirm may still be lost.
        report.commitFailure = *ins.commitFailure;
        report.commit = ins.outcome;
        return report;
    }
    deleteRows(rows, saved);
    return report;
}

std::vector<int> rowsAlreadySaved(DataSet &rows, Connection &db)
{
    std::vector<int> found;
    const int cNumero = rows.fieldIndex(kNumero);
    const int cLote = rows.fieldIndex(kLote);
    const int cLan = rows.fieldIndex(kLan);
    const int cCodAut = rows.fieldIndex(kCodAut);
    if (!rows.active() || cNumero < 0 || cLote < 0 || cLan < 0)
        return found;
    const QString sql = QStringLiteral("SELECT LOTE,LAN,CODAUT FROM VALIDADAS WHERE NUMERO=?1;");
    for (int i = 0, n = rows.recordCount(); i < n; ++i) {
        int numero = 0, lote = 0, lan = 0;
        const QVariant vLote = rows.valueAt(i, cLote), vLan = rows.valueAt(i, cLan);
        if (!readInt(rows.valueAt(i, cNumero), numero) || !isCard(numero) || (!vLote.isNull() && !readInt(vLote, lote))
            || (!vLan.isNull() && !readInt(vLan, lan)))
            continue;
        const QString code = cCodAut >= 0 ? rows.valueAt(i, cCodAut).toString() : QString();
        const ResultSet saved = db.select(sql, {numero});
        if (saved.rows.empty())
            continue;
        const std::vector<QVariant> &r = saved.rows.front();
        int savedLote = 0, savedLan = 0;
        if ((!r[0].isNull() && !readInt(r[0], savedLote)) || (!r[1].isNull() && !readInt(r[1], savedLan)))
            continue;
        if (savedLote == lote && savedLan == lan && r[2].toString() == code)
            found.push_back(i);
    }
    return found;
}

QString alreadySavedSentence(int count)
{
    if (count == 1)
        return QStringLiteral("1 cartela já estava salva e foi retirada do movimento.");
    return QStringLiteral("%1 cartelas já estavam salvas e foram retiradas do movimento.").arg(count);
}

QString alreadySavedInImportSentence(int count)
{
    if (count == 1)
        return QStringLiteral("1 cartela já estava salva e foi retirada do arquivo importado.");
    return QStringLiteral("%1 cartelas já estavam salvas e foram retiradas do arquivo importado.").arg(count);
}

QString movementNotRewrittenSentence(int saved)
{
    if (saved == 1)
        return QStringLiteral("1 cartela foi salva no banco de dados, mas o arquivo do movimento não pôde ser "
                              "regravado sem ela. Não a digite de novo: ela já está salva.");
    return QStringLiteral("%1 cartelas foram salvas no banco de dados, mas o arquivo do movimento não pôde ser "
                          "regravado sem elas. Não as digite de novo: elas já estão salvas.")
        .arg(saved);
}

QString importNotRewrittenSentence(int saved)
{
    if (saved == 1)
        return QStringLiteral("1 cartela foi salva no banco de dados, mas o arquivo importado não pôde ser regravado "
                              "sem ela; ela continua nele, e importá-lo de novo a retira sem duplicá-la.");
    return QStringLiteral("%1 cartelas foram salvas no banco de dados, mas o arquivo importado não pôde ser "
                          "regravado sem elas; elas continuam nele, e importá-lo de novo as retira sem duplicá-las.")
        .arg(saved);
}

namespace {

// What a save did, said after the disk's doubt about the file written
// without the saved cards.
QString movementTakenOutSentence(int saved)
{
    if (saved == 1)
        return QStringLiteral("1 cartela foi salva no banco de dados e retirada do movimento; não a digite de novo.");
    return QStringLiteral("%1 cartelas foram salvas no banco de dados e retiradas do movimento; não as digite de novo.")
        .arg(saved);
}

QString importTakenOutSentence(int saved)
{
    if (saved == 1)
        return QStringLiteral("1 cartela foi salva no banco de dados e retirada do arquivo importado.");
    return QStringLiteral("%1 cartelas foram salvas no banco de dados e retiradas do arquivo importado.").arg(saved);
}

// Where the cards of a save come from, for the sentences told about them.
enum class Place { Movement, Range, Import };

// The words that tell one place's sentences apart.
struct PlaceWords {
    const char *cards;          // "cartela" + this: which cards
    const char *notSavedNext;   // what to do when none was saved
    const char *unknownNext;    // what to do when nobody knows
    const char *stay;           // where saved cards stay; null: they leave nothing
    const char *saveAgain;      // how to save them again
    const char *leave;          // where saved cards leave from
};

const PlaceWords &wordsOf(Place place)
{
    static const PlaceWords movement{
        "", "As cartelas continuam no movimento; salve-o de novo depois de corrigir o problema.",
        "As cartelas continuam no movimento. Feche o programa, corrija o problema e abra-o de novo; depois salve o "
        "movimento de novo: as que já estiverem salvas saem dele sem ser salvas duas vezes.",
        "no movimento", "Salve o movimento de novo", "dele"};
    static const PlaceWords range{
        " da faixa", "Valide a faixa de novo depois de corrigir o problema.",
        "Feche o programa, corrija o problema e abra-o de novo; depois confira as cartelas salvas antes de validar a "
        "faixa de novo.",
        nullptr, nullptr, nullptr};
    static const PlaceWords import{
        "", "As cartelas continuam no arquivo importado; salve-as de novo depois de corrigir o problema.",
        "As cartelas continuam no arquivo importado. Feche o programa, corrija o problema e abra-o de novo; depois "
        "importe o arquivo e salve as cartelas de novo: as que já estiverem salvas saem dele sem ser salvas duas vezes.",
        "no arquivo importado", "Salve as cartelas importadas de novo", "do arquivo"};
    switch (place) {
    case Place::Movement: return movement;
    case Place::Range: return range;
    case Place::Import: break;
    }
    return import;
}

// "Salve ... de novo depois de corrigir o problema; as que já estiverem salvas
// saem ... sem ser salvas duas vezes." for cards that stay in their place.
QString saveAgainSentence(const PlaceWords &w, int count)
{
    return QStringLiteral("%1 depois de corrigir o problema; %2 %3 sem ser %4 duas vezes.")
        .arg(QString::fromUtf8(w.saveAgain),
             count == 1 ? QStringLiteral("a cartela já salva sai") : QStringLiteral("as que já estiverem salvas saem"),
             QString::fromUtf8(w.leave), count == 1 ? QStringLiteral("salva") : QStringLiteral("salvas"));
}

// What a save whose commit failed tells, by its outcome: none saved, nobody
// knows, or `saved` cards saved that the disk did not confirm.
CommitTexts commitTexts(Place place, int saved)
{
    const PlaceWords &w = wordsOf(place);
    const QString cards = QString::fromUtf8(w.cards);
    const bool one = saved == 1;
    QString unconfirmed =
        (one ? QStringLiteral("1 cartela%1 foi salva no banco de dados, mas o disco não confirmou a gravação; o banco "
                              "de dados, aberto de novo, a tem. Ela pode se perder numa falta de energia ou se a mídia "
                              "for retirada: ")
                 .arg(cards)
             : QStringLiteral("%1 cartelas%2 foram salvas no banco de dados, mas o disco não confirmou a gravação; o "
                              "banco de dados, aberto de novo, as tem. Elas podem se perder numa falta de energia ou se "
                              "a mídia for retirada: ")
                 .arg(saved)
                 .arg(cards));
    if (!w.stay)
        unconfirmed += QStringLiteral("confira as cartelas salvas depois de corrigir o problema.");
    else
        unconfirmed += QStringLiteral("por isso %1 também %2. ")
                           .arg(one ? QStringLiteral("continua") : QStringLiteral("continuam"), QString::fromUtf8(w.stay))
                       + saveAgainSentence(w, saved);
    return {QStringLiteral("Nenhuma cartela%1 foi salva: o banco de dados não confirmou a gravação e, aberto de novo, "
                           "continua como estava. ")
                    .arg(cards)
                + QString::fromUtf8(w.notSavedNext),
            unconfirmed,
            QStringLiteral("Não se sabe se as cartelas%1 foram salvas: o banco de dados não confirmou a gravação e não "
                           "pôde ser aberto de novo. ")
                    .arg(cards)
                + QString::fromUtf8(w.unknownNext)};
}

// Cards a save found saved already that stay where they are, because the
// disk does not confirm the database's part: "N cartelas já estão salvas no
// banco de dados, mas o disco não confirmou ...; por isso continuam ...".
QString savedButNotLastingSentence(Place place, int count)
{
    const PlaceWords &w = wordsOf(place);
    const QString head =
        count == 1 ? QStringLiteral("1 cartela já está salva no banco de dados, mas o disco não confirmou a gravação "
                                    "dela; ela pode se perder numa falta de energia ou se a mídia for retirada: por "
                                    "isso continua %1. ")
                         .arg(QString::fromUtf8(w.stay))
                   : QStringLiteral("%1 cartelas já estão salvas no banco de dados, mas o disco não confirmou a "
                                    "gravação delas; elas podem se perder numa falta de energia ou se a mídia for "
                                    "retirada: por isso continuam %2. ")
                         .arg(count)
                         .arg(QString::fromUtf8(w.stay));
    return head + saveAgainSentence(w, count);
}

} // namespace

namespace {

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Erro inesperado.");
    }
}

// After saveRows: the rows left that VALIDADAS already holds as they stand
// (a crash between an earlier save's commit and the rewrite of the file
// left them) leave the table too, and the notice says how many.
void takeOutAlreadySaved(DataSet &rows, Connection &db, SaveReport &report, Place place)
{
    try {
        const std::vector<int> leftOver = rowsAlreadySaved(rows, db);
        if (!leftOver.empty()) {
            // Found saved, they may be there only by a commit the disk did
            // not confirm (a save told "salvas, mas o disco não confirmou"):
            // they leave once the database's part is on the disk for good.
            try {
                db.makeCommitsLasting();
            } catch (const AppError &e) {
                report.heldBack = int(leftOver.size());
                report.heldBackFailure = e.message();
                return;
            }
        }
        report.alreadySaved = int(leftOver.size());
        deleteRows(rows, leftOver);
    } catch (const AppError &) {
        if (!report.error)
            report.error = std::current_exception();
    }
    if (report.alreadySaved > 0) {
        const bool movement = place == Place::Movement;
        const QString text = movement ? alreadySavedSentence(report.alreadySaved)
                                      : alreadySavedInImportSentence(report.alreadySaved);
        if (report.notice)
            report.notice->text += QStringLiteral("\n\n") + text;
        else
            report.notice = Notice{text, movement ? QStringLiteral("Salvar o movimento")
                                                  : QStringLiteral("Salvar cartelas importadas")};
    }
}

// Rows found saved that stayed in their table (takeOutAlreadySaved): said
// after whatever the save tells first, with the reason.
void tellHeldBack(SaveReport &report, Place place)
{
    if (report.heldBack == 0)
        return;
    const QString text = savedButNotLastingSentence(place, report.heldBack) + QStringLiteral("\n\n")
                         + report.heldBackFailure;
    if (report.error)
        report.error = std::make_exception_ptr(AppError(messageOf(report.error) + QStringLiteral("\n\n") + text));
    else if (report.fileError) {
        // The file's failure keeps its kind; the held-back rows follow it.
        try {
            std::rethrow_exception(report.fileError);
        } catch (const EUnconfirmedWrite &e) {
            report.fileError = std::make_exception_ptr(
                EUnconfirmedWrite(e.message() + QStringLiteral("\n\n") + text, e.sysErrno()));
        } catch (const EFileError &e) {
            report.fileError =
                std::make_exception_ptr(EFileError(e.message() + QStringLiteral("\n\n") + text, e.sysErrno()));
        } catch (...) {
            report.fileError =
                std::make_exception_ptr(EDatabaseError(messageOf(report.fileError) + QStringLiteral("\n\n") + text));
        }
    } else
        report.fileError = std::make_exception_ptr(EDatabaseError(text));
}

// Writes the table's file right after a save took rows out of it, so that
// the saved rows leave it at once (a crash later must not bring them back).
// A failed write comes back in report.fileError, its message led by
// `notRewritten` (how many rows are saved and what that means). Returns
// whether a write was tried and failed. When the file stays as it was (a
// refused write, not one written but unconfirmed), `whenRefused`, when
// given, runs first and its sentence follows the lead. A file written
// without the rows that the disk did not confirm holds what memory holds:
// the disk's doubt comes first, then `takenOut` says what was done.
bool rewriteAfterSave(Table &table, SaveReport &report, QString (*notRewritten)(int), QString (*takenOut)(int),
                      const std::function<QString()> &whenRefused = {})
{
    if (report.inserted == 0 && report.alreadySaved == 0)
        return false;
    QString lead = notRewritten(report.inserted + report.alreadySaved);
    try {
        table.saveToFile();
        return false;
    } catch (const EUnconfirmedWrite &e) {
        report.fileError = std::make_exception_ptr(EUnconfirmedWrite(
            unconfirmedButRecorded(e.message(), takenOut(report.inserted + report.alreadySaved)), e.sysErrno()));
        return true;
    } catch (const EFileError &e) {
        if (whenRefused)
            lead += QLatin1Char(' ') + whenRefused();
        report.fileError = std::make_exception_ptr(EFileError(lead + QStringLiteral("\n\n") + e.message(), e.sysErrno()));
    } catch (const AppError &e) {
        if (whenRefused)
            lead += QLatin1Char(' ') + whenRefused();
        report.fileError = std::make_exception_ptr(EFileError(lead + QStringLiteral("\n\n") + e.message()));
    }
    return true;
}

// The movement's records as they stand, in their order.
std::vector<DataSet::Record> recordsOf(const DataSet &table)
{
    std::vector<DataSet::Record> out;
    out.reserve(size_t(table.recordCount()));
    for (int i = 0; i < table.recordCount(); ++i)
        out.push_back(table.recordAt(i));
    return out;
}

// "Elas continuam no movimento; o próximo ..." after a refused rewrite put
// the saved cards back.
QString savedCardsStayInMovementSentence(int saved)
{
    if (saved == 1)
        return QStringLiteral("Ela continua no movimento; o próximo \"Salvar o movimento\" a retira dele sem salvá-la "
                              "duas vezes.");
    return QStringLiteral("Elas continuam no movimento; o próximo \"Salvar o movimento\" as retira dele sem salvá-las "
                          "duas vezes.");
}

// A save whose database part failed (report.error) and whose file could not
// be written either: one error that tells both.
void joinFailures(SaveReport &report, const std::exception_ptr &fileFailure)
{
    if (!report.error || !fileFailure)
        return;
    report.error = std::make_exception_ptr(
        AppError(messageOf(report.error) + QStringLiteral("\n\n") + messageOf(fileFailure)));
    report.fileError = nullptr;
}

// A save whose commit failed: what the database, opened again, holds is
// told, first the outcome, then the failure. Saved rows go to fileError (the
// caller refreshes the saved list first); a save that saved nothing, or
// whose outcome is not known, goes to error. `alsoTell` (a failed first
// write of the file) follows.
void tellCommitOutcome(SaveReport &report, Place place, const std::exception_ptr &alsoTell)
{
    if (!report.commit)
        return;
    QString text = commitTexts(place, report.inserted).tell(*report.commit, report.commitFailure);
    if (alsoTell)
        text += QStringLiteral("\n\n") + messageOf(alsoTell);
    if (report.error) {
        // The save stopped at a row whose code could not be computed.
        report.error = std::make_exception_ptr(EDatabaseError(messageOf(report.error) + QStringLiteral("\n\n") + text));
        return;
    }
    if (*report.commit == CommitOutcome::MadeUnconfirmed)
        report.fileError = std::make_exception_ptr(EUnconfirmedWrite(text));
    else
        report.error = std::make_exception_ptr(EDatabaseError(text));
}

// Marks an import table whose rewrite after a save failed and was told, so
// that closing it does not tell the same again.
const char *const kImportRewriteFailureTold = "importRewriteFailureTold";

} // namespace

SaveReport saveMovement(Table &movement, Connection &db, const QString &senha, int copia,
                        const std::function<void(int, int)> &progress)
{
    // Every typed card reaches the disk before any of it goes to the
    // database: a failure in between then loses nothing. A movement file
    // that cannot be written does not stop the save (the database then keeps
    // the cards); it is told when the database part fails too.
    std::exception_ptr firstWrite;
    try {
        movement.saveToFile();
    } catch (const AppError &) {
        firstWrite = std::current_exception();
    }
    const std::vector<DataSet::Record> before = recordsOf(movement);
    SaveReport report;
    try {
        report = saveRows(movement, db, senha, copia, progress);
    } catch (const AppError &e) {
        if (!firstWrite)
            throw;
        throw EDatabaseError(e.message() + QStringLiteral("\n\n") + messageOf(firstWrite));
    }
    if (report.commit) {
        // Every card stays in the movement, and its file holds them.
        tellCommitOutcome(report, Place::Movement, firstWrite);
        return report;
    }
    // Rows saved by an earlier save that did not get to rewrite the file.
    const std::optional<Notice> noticeBefore = report.notice;
    takeOutAlreadySaved(movement, db, report, Place::Movement);
    // The commit is synced (the database syncs every commit), so the file
    // may now let the saved cards go. A file that refuses it keeps them:
    // the movement takes them back as the file holds them (leaving nothing
    // to write at the exit), and the next save takes them out as saved
    // already.
    const bool rewrites = report.inserted > 0 || report.alreadySaved > 0;
    rewriteAfterSave(movement, report, movementNotRewrittenSentence, movementTakenOutSentence, [&] {
        movement.emptyDataSet();
        movement.appendRecords(before);
        report.notice = noticeBefore;   // none was taken out after all
        return savedCardsStayInMovementSentence(report.inserted + report.alreadySaved);
    });
    joinFailures(report, rewrites ? report.fileError : firstWrite);
    tellHeldBack(report, Place::Movement);
    return report;
}

// ---------------------------------------------------------------- import

void checkImportLayout(const DataSet &table)
{
    for (const QString &name : {kNumero, kDigito, kLote, kLan, kRegional}) {
        const int i = table.fieldIndex(name);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("O arquivo não é um movimento de validação: falta o campo '%1'.").arg(name));
        if (table.fieldDefs()[size_t(i)].type != FieldType::Integer)
            throw EDatabaseError(
                QStringLiteral("O arquivo não é um movimento de validação: o campo '%1' não é numérico.").arg(name));
    }
}

QString closeImportFile(Table &import)
{
    if (!import.active())
        return QString();
    QString warning;
    const QString name = import.fileName();
    const bool told = import.property(kImportRewriteFailureTold).toBool();
    if (import.modified() && !name.trimmed().isEmpty() && fileExists(name)) {
        try {
            import.saveToFile();
        } catch (const AppError &e) {
            if (!told)
                warning = QStringLiteral("O arquivo importado não pôde ser atualizado com as cartelas que ficaram "
                                         "sem salvar; ele ficou como estava e as cartelas já salvas continuam "
                                         "nele (importá-lo de novo as retira sem duplicá-las).\n\n")
                          + e.message();
        }
    }
    import.setProperty(kImportRewriteFailureTold, QVariant());
    import.closeWithoutWriting();
    return warning;
}

int openImportFile(Table &import, const QString &fileName, QString *closeWarning)
{
    const QString warning = closeImportFile(import);
    if (closeWarning)
        *closeWarning = warning;
    const QString trimmed = fileName.trimmed();
    if (trimmed.isEmpty())
        throw EDatabaseError(QStringLiteral("Nenhum arquivo de importação escolhido."));
    // The import table always names its file by its full path: it is never
    // confused with a file of the working folder of the same name.
    const QString path = QFileInfo(resolveFile(fileName)).absoluteFilePath();
    if (Table::fileHeldOpen(path, &import))
        throw EDatabaseError(QStringLiteral("O arquivo '%1' é um arquivo de dados que o próprio programa mantém "
                                            "aberto e não pode ser importado. Escolha o arquivo do movimento "
                                            "trazido de fora (de outro computador ou de outra pasta).")
                                 .arg(QDir::toNativeSeparators(fileName)));
    const QFileInfo fi(path);
    if (fi.isFile() && fi.size() > kMaxImportFileBytes)
        throw EDatabaseError(QStringLiteral("O arquivo '%1' tem %2 MB, muito mais do que qualquer movimento de "
                                            "validação (no máximo %3 MB), e não foi lido. Confira se escolheu o "
                                            "arquivo certo.")
                                 .arg(QDir::toNativeSeparators(fileName), QString::number(fi.size() / (1024 * 1024)),
                                      QString::number(kMaxImportFileBytes / (1024 * 1024))));
    import.setFileName(path);
    import.open();
    try {
        checkImportLayout(import);
    } catch (...) {
        import.closeWithoutWriting();   // not a movement: the file is left exactly as it was
        throw;
    }
    return import.recordCount();
}

SaveReport saveImport(Table &import, Connection &db, const QString &senha, int copia,
                      const std::function<void(int, int)> &progress)
{
    if (!import.active())
        throw EDatabaseError(QStringLiteral("Nenhum arquivo de importação aberto."));
    checkImportLayout(import);
    SaveReport report = saveRows(import, db, senha, copia, progress);
    if (report.commit) {
        // Every row stays in the import table, and its file holds them.
        tellCommitOutcome(report, Place::Import, nullptr);
        return report;
    }
    // Rows of a file whose earlier import was saved and cut before the file
    // was written again.
    takeOutAlreadySaved(import, db, report, Place::Import);
    // The commit is synced, so the file may now let the saved rows go; a
    // file that has gone (a stick pulled out) is not made again.
    const QString name = import.fileName();
    if (!name.trimmed().isEmpty() && fileExists(name)) {
        if (rewriteAfterSave(import, report, importNotRewrittenSentence, importTakenOutSentence))
            import.setProperty(kImportRewriteFailureTold, true);
        else if (!import.modified())
            import.setProperty(kImportRewriteFailureTold, QVariant());
    }
    joinFailures(report, report.fileError);
    tellHeldBack(report, Place::Import);
    return report;
}

// ---------------------------------------------------------------- range

RangeResult validateRange(const QString &regionalText, const QString &firstText, const QString &lastText,
                          DataSet &movement, DataSet &savedList, Connection &db,
                          const std::function<void(int, int)> &progress)
{
    RangeResult r;
    const int regional = wholeNumberOr0(regionalText);
    int first = 0, last = 0;
    if (!TryStrToInt(firstText, first) || first < 1) {
        r.refusal = makeNotice("Número da cartela inicial inválida. ", "Cartela inicial inválida.");
        return r;
    }
    if (!TryStrToInt(lastText, last)) {
        r.refusal = makeNotice("Número da cartela final inválida. ", "Cartela final inválida.");
        return r;
    }
    if (last < first) {
        r.refusal = makeNotice("Número da cartela final menor que a inicial. ", "Cartelas inválidas.");
        return r;
    }
    if (last > kCardCount) {
        r.refusal = makeNotice("Número da cartela maior que 100.000 ", "Cartelas inválidas.");
        return r;
    }

    // The first card of the range already in the movement or in the saved
    // list as it was last opened.
    QHash<int, int> inMovement, inSaved;   // card -> first row
    const int mNumero = movement.fieldIndex(kNumero);
    if (movement.active() && mNumero >= 0) {
        for (int i = 0, n = movement.recordCount(); i < n; ++i) {
            int v = 0;
            if (readInt(movement.valueAt(i, mNumero), v) && v >= first && v <= last && !inMovement.contains(v))
                inMovement.insert(v, i);
        }
    }
    const int sNumero = savedList.fieldIndex(QStringLiteral("NUMERO"));
    if (savedList.active() && sNumero >= 0) {
        for (int i = 0, n = savedList.recordCount(); i < n; ++i) {
            int v = 0;
            if (readInt(savedList.valueAt(i, sNumero), v) && v >= first && v <= last && !inSaved.contains(v))
                inSaved.insert(v, i);
        }
    }
    // A card both saved and in the movement (left there by a crash, or
    // typed again) is named as saved: that is what it is.
    int stopAt = last + 1;
    for (int n = first; n <= last; ++n) {
        if (const auto it = inSaved.constFind(n); it != inSaved.constEnd()) {
            r.stop = Notice{QStringLiteral("Cartela já validada e salva. Lote=")
                                + savedList.valueAt(*it, savedList.fieldIndex(QStringLiteral("LOTE"))).toString()
                                + QStringLiteral(". Ordem=")
                                + savedList.valueAt(*it, savedList.fieldIndex(QStringLiteral("LAN"))).toString(),
                            QStringLiteral("Verificação da validação")};
            stopAt = n;
            break;
        }
        if (const auto it = inMovement.constFind(n); it != inMovement.constEnd()) {
            r.stop = Notice{QStringLiteral("Cartela já validada nesta operação. Lote=")
                                + movement.valueAt(*it, movement.fieldIndex(kLote)).toString()
                                + QStringLiteral(". Ordem=") + movement.valueAt(*it, movement.fieldIndex(kLan)).toString(),
                            QStringLiteral("Verificação da validação")};
            stopAt = n;
            break;
        }
    }

    std::vector<QVariantList> params;
    params.reserve(size_t(stopAt - first));
    for (int n = first; n < stopAt; ++n)
        params.push_back({n, dg11(QString::number(n)).toInt(), regional});
    r.inserted = int(params.size());
    if (!params.empty()) {
        Transaction tx(db);
        std::exception_ptr refused;
        try {
            const int total = int(params.size());
            db.execMany(insertRangeSQL(), params, [&progress, total](int done) {
                if (progress)
                    progress(done, total);
            });
        } catch (const ESQLError &e) {
            // The cards before the refused one stay saved, as they would
            // have one statement at a time.
            if (e.row() < 0 || !db.inTransaction())
                throw;
            r.inserted = e.row();
            refused = std::current_exception();
        }
        try {
            tx.commit();
        } catch (const ECommitFailed &e) {
            // The settled database holds what a restart shows. The cards of
            // the range were not saved before it.
            const CommitOutcome outcome = settledOutcome(e, [&] {
                r.inserted = db.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS WHERE NUMERO BETWEEN ?1 AND ?2;"),
                                       {first, first + r.inserted - 1})
                                 .rows.at(0).at(0).toInt();
                return r.inserted > 0;
            });
            QString outcomeText = commitTexts(Place::Range, r.inserted).tell(outcome, e.message());
            if (refused)
                outcomeText = messageOf(refused) + QStringLiteral("\n\n") + outcomeText;
            if (refused || outcome != CommitOutcome::MadeUnconfirmed)
                throw EDatabaseError(outcomeText);
            r.unconfirmed = outcomeText;
            return r;
        }
        if (refused)
            std::rethrow_exception(refused);
    }
    return r;
}

// ---------------------------------------------------------------- removals

bool removeTypedCard(DataSet &movement, TypedState &state)
{
    if (!movement.locate(kNumero, {state.aa}))
        return false;
    if (movement.fieldByName(kLote).asInteger() == state.wlote
        && movement.fieldByName(kLan).asInteger() == state.wlan - 1)
        state.wlan -= 1;   // the entry typed last: the next card takes it again
    movement.deleteRecord();
    return true;
}

int removeBatch(DataSet &movement, const QString &batchText)
{
    int batch = 0;
    if (!TryStrToInt(batchText, batch))
        return 0;
    if (!movement.locate(kLote, {batch}))
        return 0;
    int removed = 0;
    while (!movement.isEmpty()) {
        const Field lote = movement.fieldByName(kLote);
        if (lote.isNull() || lote.asInteger() != batch)
            break;
        const int row = movement.currentRow();
        movement.deleteRecord();
        ++removed;
        if (movement.currentRow() < row)   // the last record went: nothing follows
            break;
    }
    return removed;
}

void discardMovement(Table &movement)
{
    movement.emptyDataSet();
    rewriteMovement(movement);
}

std::optional<SavedCard> currentSavedCard(DataSet &savedList)
{
    if (!savedList.active() || savedList.isEmpty() || savedList.currentRow() < 0)
        return std::nullopt;
    SavedCard c;
    c.numero = savedList.fieldByName(QStringLiteral("NUMERO")).asInteger();
    c.label = savedList.fieldByName(QStringLiteral("NUMERO")).asString() + QLatin1Char('-')
              + savedList.fieldByName(QStringLiteral("DIGITO")).asString();
    c.lote = savedList.fieldByName(QStringLiteral("LOTE")).asString();
    c.lan = savedList.fieldByName(QStringLiteral("LAN")).asString();
    return c;
}

QString removeSavedCard(Connection &db, const SavedCard &card)
{
    try {
        db.exec(deleteSavedSQL(), {card.numero});
        return QString();
    } catch (const ECommitFailed &e) {
        // The settled database holds what a restart shows.
        const CommitOutcome outcome = settledOutcome(e, [&] {
            return db.select(QStringLiteral("SELECT COUNT(*) FROM VALIDADAS WHERE NUMERO=?1;"), {card.numero})
                       .rows.at(0).at(0).toInt()
                   == 0;
        });
        const QString text = CommitTexts{
            QStringLiteral("A cartela %1 não foi retirada das cartelas salvas: o banco de dados não confirmou a "
                           "gravação e, aberto de novo, continua com ela. Retire-a de novo depois de corrigir o "
                           "problema.")
                .arg(card.label),
            QStringLiteral("A cartela %1 foi retirada das cartelas salvas, mas o disco não confirmou a gravação; o "
                           "banco de dados, aberto de novo, já não a tem. Ela pode voltar numa falta de energia ou se "
                           "a mídia for retirada: confira as cartelas salvas depois de corrigir o problema.")
                .arg(card.label),
            QStringLiteral("Não se sabe se a cartela %1 foi retirada das cartelas salvas: o banco de dados não "
                           "confirmou a gravação e não pôde ser aberto de novo. Feche o programa, corrija o problema "
                           "e abra-o de novo; depois confira as cartelas salvas.")
                .arg(card.label),
        }.tell(outcome, e.message());
        if (outcome != CommitOutcome::MadeUnconfirmed)
            throw EDatabaseError(text);
        return text;
    }
}

bool findSavedCard(DataSet &savedList, const QString &text)
{
    int n = 0;
    if (!TryStrToInt(text, n))
        n = -1000;   // no card has it
    return savedList.locate(QStringLiteral("NUMERO"), {n});
}

} // namespace validation
