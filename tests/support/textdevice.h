#pragma once
// A paint device that keeps every text drawn on it with the point where it
// starts (clipping is not applied: the whole text is seen). Pictures and
// shapes are passed over.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>

#include <climits>
#include <functional>
#include <vector>

struct DrawnText {
    QString text;
    QPointF at;
};

class TextEngine : public QPaintEngine {
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<DrawnText> texts;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts.push_back(DrawnText{item.text(), state->transform().map(p)});
    }
    Type type() const override { return QPaintEngine::User; }
};

class TextDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<DrawnText> &texts() const { return m_engine.texts; }
    // The texts alone, in the order drawn.
    QStringList strings() const
    {
        QStringList out;
        for (const DrawnText &t : m_engine.texts)
            out << t.text;
        return out;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 2400;
        case PdmWidthMM:
        case PdmHeightMM: return 635;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable TextEngine m_engine;
};

// The texts `draw` writes with the painter it is given, in the order drawn.
inline QStringList textsDrawn(const std::function<void(QPainter &)> &draw)
{
    TextDevice dev;
    QPainter p(&dev);
    draw(p);
    p.end();
    return dev.strings();
}
