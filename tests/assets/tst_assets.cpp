// The default pictures of a new show folder: every text drawn whole inside
// its picture, and pictures already in the folder kept.
#include "app/UnitSorteio.h"
#include "support/controls.h"
#include "support/fixture.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool nearWhite(QRgb c)
{
    return qRed(c) > 215 && qGreen(c) > 215 && qBlue(c) > 215;
}

// Near-white pixels (the texts) in the band of `depth` pixels along the edges.
int whiteAtEdges(const QImage &img, int depth)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool edge = x < depth || y < depth || x >= img.width() - depth || y >= img.height() - depth;
            if (edge && nearWhite(img.pixel(x, y)))
                ++n;
        }
    return n;
}

// Columns inside the frame that hold some of the text.
int textColumns(const QImage &img, int inset)
{
    int n = 0;
    for (int x = inset; x < img.width() - inset; ++x)
        for (int y = inset; y < img.height() - inset; ++y)
            if (nearWhite(img.pixel(x, y))) {
                ++n;
                break;
            }
    return n;
}

bool runTool(const QString &folder)
{
    QProcess tool;
    tool.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    tool.start(QStringLiteral(QUELVO_ASSETS_TOOL), {folder});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

class TestAssets : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(runTool(m_dir.path()));
    }

    void textsInsideThePicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textShare");   // least part of the width, in percent, that the texts span
        QTest::newRow("presentation") << "Apresenta.jpg" << QSize(600, 1340) << 60;
        QTest::newRow("first prize") << "PrimeiroPremio.jpg" << QSize(758, 364) << 15;
        QTest::newRow("fifteenth prize") << "DecimoQuintoPremio.jpg" << QSize(758, 364) << 20;
    }
    void textsInsideThePicture()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(int, textShare);
        const QImage img(m_dir.filePath(file));
        QVERIFY2(!img.isNull(), qPrintable(file));
        QCOMPARE(img.size(), size);
        // No letter reaches the edges of the picture (the frame is drawn
        // inside them): a text too large for the picture would.
        QCOMPARE(whiteAtEdges(img, 5), 0);
        // And the texts are there, readable, across a fair part of the width.
        const int columns = textColumns(img, 20);
        QVERIFY2(columns * 100 >= img.width() * textShare, qPrintable(QStringLiteral("%1 of %2").arg(columns).arg(img.width())));

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            img.save(shots + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral(".png"));
    }

    // The draw window of a new show shows the default presentation picture
    // whole in its tall frame at the right.
    void drawWindowShowsThePresentationPicture()
    {
        ShowFixture fx(ShowFixture::AllWindows, [](const QString &folder) { QVERIFY(runTool(folder)); });
        QVERIFY(fx.ok);
        QVERIFY(FormSorteio);
        QVERIFY(showActive(FormSorteio));
        auto *picture = FormSorteio->findChild<QLabel *>(QStringLiteral("ImagemTitulo"));
        QVERIFY(picture);
        QCOMPARE(picture->pixmap().size(), QSize(600, 1340));
        QVERIFY(picture->hasScaledContents());
        const QImage shown = picture->grab().toImage();
        QCOMPARE(whiteAtEdges(shown, 2), 0);
        QVERIFY(textColumns(shown, 10) * 100 >= shown.width() * 60);

        const QString shots = qEnvironmentVariable("QUELVO_SHOTS");
        if (!shots.isEmpty())
            FormSorteio->grab().save(shots + QStringLiteral("/draw_window.png"));
        FormSorteio->hide();
    }

    void picturesAlreadyThereAreKept()
    {
        QTemporaryDir dir;
        const QString mine = dir.filePath(QStringLiteral("Apresenta.jpg"));
        QImage own(30, 60, QImage::Format_RGB32);
        own.fill(Qt::red);
        QVERIFY(own.save(mine, "JPG"));
        QVERIFY(runTool(dir.path()));
        QCOMPARE(QImage(mine).size(), QSize(30, 60));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("PrimeiroPremio.jpg"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("grid.jpg"))));
    }
};

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
