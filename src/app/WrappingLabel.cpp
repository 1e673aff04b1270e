/*
 * Lays out a label's plain text line by line with QTextLayout, breaking at word boundaries and,
 * when that is taller than the room, anywhere a line fills. heightForWidth and paintEvent make the
 * same choice, so the measured height matches the drawn one; anything wraps() rejects goes to
 * QLabel unchanged.
 */
#include "WrappingLabel.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

// Lays the text out in lines of `width` pixels from the top; returns the
// height the lines take.
double layOut(QTextLayout &layout, double width, QTextOption::WrapMode mode, Qt::Alignment align)
{
    // Only the horizontal bits reach the option; vertical placement is left to paintEvent, which
    // uses the returned height.
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// The lines at the blanks where that fits `height`, else wherever a line is full.
double layOutToFit(QTextLayout &layout, double width, double height, Qt::Alignment align)
{
    const double h = layOut(layout, width, QTextOption::WrapAtWordBoundaryOrAnywhere, align);
    // Example: three word-wrapped lines of 15 px need 45 px, so in a 30 px room the text is laid
    // out again with WrapAnywhere.
    return h <= height ? h : layOut(layout, width, QTextOption::WrapAnywhere, align);
}

} // namespace

bool WrappingLabel::wraps() const
{
    // Rich text, and auto text that might be rich, stays with QLabel.
    return wordWrap() && !text().isEmpty() && textFormat() != Qt::RichText
           && (textFormat() != Qt::AutoText || !Qt::mightBeRichText(text()));
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!wraps())
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right() - 2 * margin();
    QTextLayout layout(text(), font());
    // Broken as the label draws it at its present height.
    const double h = layOutToFit(layout, room, height() - m.top() - m.bottom() - 2 * margin(), alignment());
    // Rounded up so a fractional last line is not cut off.
    return int(std::ceil(h)) + m.top() + m.bottom() + 2 * margin();
}

void WrappingLabel::paintEvent(QPaintEvent *event)
{
    if (!wraps()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout(text(), font(), this);
    const double h = layOutToFit(layout, room.width(), room.height(), alignment());
    double top = room.top();
    // QRect::bottom() is the last row inside, so bottom() + 1 - h ends the text flush with the
    // room.
    if (alignment() & Qt::AlignBottom)
        top = room.bottom() + 1 - h;
    else if (alignment() & Qt::AlignVCenter)
        top = room.top() + (room.height() - h) / 2;
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&p, QPointF(room.left(), top));
}
