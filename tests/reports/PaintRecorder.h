/*
 * Stands in for a paint target and remembers only the texts. A QPainter opened on the device asks
 * it for its engine, which drops shapes and pictures and appends each text item to the device's
 * list. Tests read that list, or just its strings. It grows over all painters opened on the same
 * device, since nothing here empties it, and positions are not kept.
 */
#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QStringList>
#include <QTextItem>

// A paint device that keeps the texts drawn on it (and the font of each) instead of pixels, so
// that a test can check which texts an element writes without reading glyph pixels.
class PaintRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QFont font;
    };

    PaintRecorder(int width = 1000, int height = 1000)
        : m_engine(this)
        , m_width(width)
        , m_height(height)
    {
    }
    ~PaintRecorder() override = default;

    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&m_engine); }

    // In drawing order. One drawn string can give several entries, since Qt hands text over per
    // text item, for example one per line of a wrapped text.
    QList<Text> texts;
    QStringList textList() const
    {
        QStringList out;
        for (const Text &t : texts)
            out << t.text;
        return out;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        // At 96 dpi a pixel is 25.4 / 96 mm, written as 254 / 960 to stay in integers: 1000 pixels
        // give 264 mm. It has to agree with the dpi values below.
        case PdmWidthMM: return m_width * 254 / 960;
        case PdmHeightMM: return m_height * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // AllFeatures keeps QPainter from emulating effects itself, which could turn text into
        // paths that the engine drops.
        explicit Engine(PaintRecorder *owner)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_owner(owner)
        {
        }
        // QPainter::begin fails unless this returns true.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            m_owner->texts.append(Text{item.text(), item.font()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        PaintRecorder *m_owner;
    };

    Engine m_engine;
    int m_width;
    int m_height;
};
