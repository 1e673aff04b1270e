// Makes the default pictures of a show folder: one per prize (1 to 15), the
// presentation picture and the layout editor's grid. Files already there are kept.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

static void save(const QImage &img, const QString &path)
{
    if (!QFileInfo::exists(path))
        img.save(path, "JPG", 90);
}

// The largest type, up to `pixels`, at which `text` fits inside `box` on one line.
static QFont fitted(QFont font, int pixels, const QString &text, const QRect &box)
{
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(text) <= box.width() && fm.height() <= box.height())
            break;
    }
    font.setPixelSize(pixels);
    return font;
}

static QImage titled(int w, int h, QColor from, QColor to, const QString &big, const QString &small)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 6));
    p.drawRoundedRect(img.rect().adjusted(10, 10, -10, -10), 24, 24);
    p.setPen(Qt::white);
    // The texts keep inside the frame: each is drawn in the largest type
    // that fits its share of the picture, at most a third (the big one) and
    // a tenth (the small one) of the picture's height.
    const int margin = 24 + qMin(w, h) / 20;
    const QRect inner = img.rect().adjusted(margin, margin, -margin, -margin);
    const QRect bigBox(inner.left(), inner.top(), inner.width(), h * 2 / 3 - inner.top());
    const QRect smallBox(inner.left(), h * 2 / 3, inner.width(), inner.bottom() - h * 2 / 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    p.setFont(fitted(f, h / 3, big, bigBox));
    p.drawText(bigBox, Qt::AlignCenter, big);
    p.setFont(fitted(f, h / 10, small, smallBox));
    p.drawText(smallBox, Qt::AlignHCenter | Qt::AlignTop, small);
    return img;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    static const char *const names[15] = {
        "Primeiro", "Segundo", "Terceiro", "Quarto", "Quinto", "Sexto", "Setimo", "Oitavo",
        "Nono", "Decimo", "DecimoPrimeiro", "DecimoSegundo", "DecimoTerceiro", "DecimoQuarto", "DecimoQuinto",
    };
    for (int i = 0; i < 15; ++i) {
        const QColor from = QColor::fromHsv((i * 24) % 360, 200, 200);
        const QColor to = QColor::fromHsv((i * 24 + 40) % 360, 230, 120);
        save(titled(758, 364, from, to, QStringLiteral("%1º").arg(i + 1), QStringLiteral("PRÊMIO")),
             dir + QStringLiteral("/%1Premio.jpg").arg(QString::fromLatin1(names[i])));
    }
    save(titled(600, 1340, QColor(10, 40, 120), QColor(200, 30, 60), QStringLiteral("BINGO"),
                QStringLiteral("Quelvo Show")),
         dir + QStringLiteral("/Apresenta.jpg"));

    QImage grid(400, 560, QImage::Format_RGB32);
    grid.fill(Qt::white);
    QPainter p(&grid);
    p.setPen(QColor(210, 210, 210));
    for (int x = 0; x < grid.width(); x += 10)
        p.drawLine(x, 0, x, grid.height());
    for (int y = 0; y < grid.height(); y += 10)
        p.drawLine(0, y, grid.width(), y);
    p.end();
    save(grid, dir + QStringLiteral("/grid.jpg"));
    return 0;
}
