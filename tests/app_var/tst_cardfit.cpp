// Printed texts that must stay readable on the card: a line wider than its
// box keeps its start, and on the default layout the authentication line and
// the barcode do not cover each other.
#include "app/ShowApp.h"
#include "app/UnitRelCar.h"
#include "common/UnitProc.h"
#include "data/cardlayout.h"
#include "platform/table.h"
#include "platform/text.h"
#include "support/cards.h"
#include "support/textdevice.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QtTest>

using namespace cardlayout;

namespace {

// The text drawn with its baseline inside the box.
const DrawnText *findText(const std::vector<DrawnText> &texts, const QString &text, const QRectF &box)
{
    for (const DrawnText &t : texts)
        if (t.text == text && t.at.y() > box.top() && t.at.y() <= box.bottom())
            return &t;
    return nullptr;
}

// Where the pixels unlike the background lie in a box of a picture.
struct Ink {
    bool found = false;
    int left = 0, right = 0;
};
Ink inkIn(const QImage &img, const QRect &box, const QColor &back)
{
    Ink ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (qAbs(c.red() - back.red()) + qAbs(c.green() - back.green()) + qAbs(c.blue() - back.blue()) < 96)
                continue;
            if (!ink.found || x < ink.left)
                ink.left = x;
            if (!ink.found || x > ink.right)
                ink.right = x;
            ink.found = true;
        }
    return ink;
}

// A prize description of the longest kind (60 characters).
QString longDescription()
{
    return QStringLiteral("Motocicleta zero quilômetro com capacete e documentação paga");
}

} // namespace

class TestCardFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitShowApplication();   // the type faces the program uses
        ensureCardBankFilled();
        QCOMPARE(longDescription().size(), 60);
    }

    // ---- The rule for one line of text ----

    void lineRule_data()
    {
        QTest::addColumn<QRectF>("line");
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<double>("margin");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("align");
        const QRectF line(22, 60, 306, 17);
        const int vc = Qt::AlignVCenter;
        const int centred = Qt::AlignHCenter | vc, left = Qt::AlignLeft | vc, right = Qt::AlignRight | vc;
        QTest::newRow("narrower, centred") << line << 120.0 << centred << 0.0 << line << centred;
        QTest::newRow("narrower, right") << line << 60.0 << right << 0.0 << line << right;
        QTest::newRow("narrower, left") << line << 60.0 << left << 0.0 << line << left;
        QTest::newRow("exactly as wide") << line << 306.0 << centred << 0.0 << line << centred;
        QTest::newRow("narrower, margin unused") << line << 300.0 << centred << 2.0 << line << centred;
        QTest::newRow("empty text") << line << 0.0 << centred << 2.0 << line << centred;
        QTest::newRow("wider, centred: starts at the left") << line << 447.0 << centred << 0.0
                                                             << QRectF(22, 60, 447, 17) << left;
        QTest::newRow("wider, right: starts at the left") << line << 306.5 << right << 0.0
                                                           << QRectF(22, 60, 306.5, 17) << left;
        QTest::newRow("wider, left") << line << 500.0 << left << 0.0 << QRectF(22, 60, 500, 17) << left;
        QTest::newRow("wider, inside the frame") << line << 447.0 << centred << 2.0 << QRectF(24, 60, 447, 17) << left;
        QTest::newRow("wider, top kept") << line << 500.0 << int(Qt::AlignHCenter | Qt::AlignTop) << 0.0
                                          << QRectF(22, 60, 500, 17) << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("off the page") << QRectF(2022, 2000, 136, 17) << 200.0 << centred << 2.0
                                       << QRectF(2024, 2000, 200, 17) << left;
    }
    void lineRule()
    {
        QFETCH(QRectF, line);
        QFETCH(double, textWidth);
        QFETCH(int, wanted);
        QFETCH(double, margin);
        QFETCH(QRectF, rect);
        QFETCH(int, align);
        const TextLinePlacement at = placeTextLine(line, textWidth, Qt::Alignment(wanted), margin);
        QCOMPARE(at.rect, rect);
        QCOMPARE(int(at.align), align);
        // Drawn there, the text never starts left of its line, and it is
        // never drawn narrower than it is.
        QVERIFY(at.rect.left() >= line.left());
        QVERIFY(at.rect.width() >= textWidth);
    }

    // ---- The rule on the printed card ----

    // Where the title and the second line of prize 1 start on the card, for
    // each chance mode and a short or a 60-character description.
    void prizeLinesOnCard_data()
    {
        QTest::addColumn<QString>("chances");
        QTest::addColumn<QString>("nome");
        QTest::newRow("single, short") << "Única" << "Geladeira";
        QTest::newRow("single, 60 characters") << "Única" << longDescription();
        QTest::newRow("double, short") << "Dupla chance" << "Geladeira";
        QTest::newRow("double, 60 characters") << "Dupla chance" << longDescription();
        QTest::newRow("triple, 60 characters") << "Tripla chance" << longDescription();
    }
    void prizeLinesOnCard()
    {
        QFETCH(QString, chances);
        QFETCH(QString, nome);
        std::array<PrizeSquare, kPrizeSquares> prizes{};
        prizes[0] = PrizeSquare{true, 15, nome};
        prizes[3] = PrizeSquare{true, 5, nome};   // prize 4: its second line in Arial
        const CardSheet sheet = layOutCardSheet(defaultLayout(), chances, prizes);
        TFormRelCar form;
        form.setSheet(sheet, QImage());
        DataSet::Record record(size_t(issuedCardFieldNames().size()));
        const QStringList values = cardRecordValues(1);
        for (int i = 0; i < values.size(); ++i)
            record[size_t(i)] = values[i];

        // Drawn as the page shows it; where its ink lies in the line says
        // where the text starts (fitting texts are drawn as laid-out glyphs).
        QImage page(561, 792, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            form.drawCard(p, QRectF(0, 0, 561, 792), record, CardExtras{});
        }
        // Texts too wide for their line are drawn one by one, and a device
        // that records texts sees exactly where each starts.
        TextDevice dev;
        {
            QPainter p(&dev);
            form.drawCard(p, QRectF(0, 0, 561, 792), record, CardExtras{});
        }
        int checked = 0;
        for (int i : {0, 3}) {
            for (const SheetLabel *l : {&sheet.titles[i], &sheet.lines[i]}) {
                if (l->caption.isEmpty())
                    continue;
                const QRect r = l->rect;
                if (const DrawnText *t = findText(dev.texts(), l->caption, QRectF(r)))
                    QVERIFY2(t->at.x() >= r.left() && t->at.x() <= r.left() + 2.5,
                             qPrintable(QStringLiteral("%1 starts at %2, its line at %3").arg(l->name).arg(t->at.x()).arg(r.left())));
                const Ink ink = inkIn(page, r.adjusted(2, 2, -2, -2), sheet.labelBack);
                QVERIFY2(ink.found, qPrintable(l->name + QStringLiteral(": not drawn")));
                // The second lines of prizes 1 to 3 are set in a face of
                // their own: only that they are drawn is checked.
                const bool consolas = l->consolas && l == &sheet.lines[i];
                if (consolas)
                    continue;
                const QFontMetricsF fm(reportFont(QStringLiteral("Arial"), 13, true));
                const double width = fm.horizontalAdvance(l->caption);
                // Fits: centred; too wide: starts just inside the line's frame.
                const double start = width <= r.width() ? r.left() + (r.width() - width) / 2 : r.left() + 2;
                int blanks = 0;
                while (blanks < l->caption.size() && l->caption.at(blanks) == QLatin1Char(' '))
                    ++blanks;
                const double firstInk = start + fm.horizontalAdvance(l->caption.left(blanks));
                QVERIFY2(qAbs(ink.left - firstInk) <= 3.0,
                         qPrintable(QStringLiteral("%1: ink from %2, expected from %3 (line %4-%5)")
                                        .arg(l->name).arg(ink.left).arg(firstInk).arg(r.left()).arg(r.right())));
                ++checked;
            }
        }
        QVERIFY(checked >= 3);
    }

    // The chance header of a double-chance card is wider than its line: it
    // starts at the left, so "Chance A" and "Chance B" print whole.
    void doubleChanceHeaderKeepsItsStart()
    {
        std::array<PrizeSquare, kPrizeSquares> prizes{};
        prizes[0] = PrizeSquare{true, 5, longDescription()};
        const CardSheet sheet = layOutCardSheet(defaultLayout(), QStringLiteral("Dupla chance"), prizes);
        TFormRelCar form;
        form.setSheet(sheet, QImage());
        TextDevice dev;
        {
            QPainter p(&dev);
            form.drawCard(p, QRectF(0, 0, 561, 792), DataSet::Record(91), CardExtras{});
        }
        const DrawnText *header = findText(dev.texts(), chanceHeader(), QRectF(sheet.lines[0].rect));
        QVERIFY(header);
        const QRectF line(sheet.lines[0].rect);
        QCOMPARE(header->at.x(), line.left() + 2);   // just inside the frame
        const DrawnText *title = findText(dev.texts(), QStringLiteral("1° Prêmio - ") + longDescription(), QRectF(sheet.titles[0].rect));
        QVERIFY(title);
        QCOMPARE(title->at.x(), sheet.titles[0].rect.left() + 2);
    }

    // ---- Authentication line and barcode on the default layout ----

    void defaultAuthenticationClearsBarcode_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<int>("copia");
        QTest::addColumn<bool>("umaPorFolha");
        QTest::newRow("card 1, two per sheet") << 1 << "ABCDE" << 1 << false;
        QTest::newRow("card 77, one per sheet") << 77 << "QW3RT" << 1 << true;
        QTest::newRow("card 99999, installation number") << 99999 << "zz9!@" << 1234567 << false;
        QTest::newRow("card 50000, accented password") << 50000 << "ÇãÕé " << 98765 << true;
    }
    void defaultAuthenticationClearsBarcode()
    {
        QFETCH(int, card);
        QFETCH(QString, senha);
        QFETCH(int, copia);
        QFETCH(bool, umaPorFolha);
        CardLayout layout = defaultLayout();
        layout.umaPorFolha = umaPorFolha;
        const CardSheet sheet = layOutCardSheet(layout, QStringLiteral("Tripla chance"), {});
        const CardExtras extras = cardExtras(cardNumberText(card), senha, copia);
        QVERIFY(extras.senhaLine.startsWith(QStringLiteral("Autenticação:")));
        QVERIFY(extras.barcode && !extras.barcode->isNull());
        // The barcode picture itself fits its box.
        QVERIFY(extras.barcode->width() <= kBarcodeBox.width());
        // Any other code as well.
        for (const QString &line : {extras.senhaLine, QStringLiteral("Autenticação:00000"), QStringLiteral("Autenticação:88888")}) {
            const QFontMetricsF fm(cardNumberFont());
            for (int j = 0; j < 2; ++j) {
                const QRectF senha = senhaBox(sheet.senha[j], line);
                // The box holds the text's ink as well as its advance.
                const QRectF ink = fm.boundingRect(line).translated(QPointF(sheet.senha[j]) + QPointF(0, fm.ascent()));
                QVERIFY(senha.right() >= ink.right());
                const QRectF number(QPointF(sheet.num[j]), QSizeF(kNumSize));
                const QRectF code(QPointF(sheet.imb[j]), QSizeF(kBarcodeBox));
                for (int k = 0; k < 2; ++k) {
                    const QRectF otherCode(QPointF(sheet.imb[k]), QSizeF(kBarcodeBox));
                    const QRectF otherNumber(QPointF(sheet.num[k]), QSizeF(kNumSize));
                    QVERIFY2(!senha.intersects(otherCode),
                             qPrintable(QStringLiteral("authentication line %1 (%2 to %3) meets barcode %4 (from %5)")
                                            .arg(j + 1).arg(senha.left()).arg(senha.right()).arg(k + 1).arg(otherCode.left())));
                    QVERIFY(!ink.intersects(otherCode));
                    QVERIFY(!senha.intersects(otherNumber));
                    QVERIFY(!number.intersects(otherCode));
                }
                // Everything on the card's area (half a landscape page, or a portrait page).
                const QRectF area(0, 0, umaPorFolha ? 794 : 561, sheet.bandHeight);
                for (const QRectF &r : {senha, number, code})
                    QVERIFY(area.contains(r));
            }
        }
    }

    // A layout file written with the barcodes where they used to stand by
    // default keeps them there: only a first start takes the new places.
    void storedLayoutKeepsItsPlaces()
    {
        ScratchFolder folder;
        CardLayout stored = defaultLayout();
        stored.bc = {Spot{330, 74}, Spot{360, 74}};
        Table t;
        t.setFileName(layoutFileName());
        writeLayout(t, stored);
        const LayoutRead r = loadLayout(t, defaultLayout());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.layout.bc[0], (Spot{330, 74}));
        QCOMPARE(r.layout.bc[1], (Spot{360, 74}));
        QCOMPARE(r.layout, stored);
    }
};

QTEST_MAIN(TestCardFit)
#include "tst_cardfit.moc"
