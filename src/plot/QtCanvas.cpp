/*
 * Draws canvas operations with a QPainter and converts colours, fonts, pens and brushes between
 * the drawing objects' specs and Qt's types. TQtCanvas keeps the values Qt cannot give back: the
 * font spec, text and background colours, the no-pen flag and the antialiasing state. It also
 * caches the last stamped figure. TMemBitmap lends a canvas on a memory image between Select and
 * Deselect, then copies the painted rectangle onto the original canvas. The picture functions run
 * one paint callback into an SVG buffer, and for the clipboard also into a bitmap at screen
 * resolution.
 */
#include "plot/QtCanvas.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPaintEngine>
#include <QPolygon>
#include <QScreen>
#include <QSvgGenerator>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {

namespace {

// Converts by explicit length, so the view need not end in a null byte.
QString QText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Copies count points into a QPolygon of the same size, so the pointer must hold at least count
// points.
QPolygon ToPolygon(const TPoint* points, int count) {
    QPolygon poly(count);
    for (int i = 0; i < count; ++i) poly.setPoint(i, points[i].X, points[i].Y);
    return poly;
}

// Style numbers 1 to 5 choose a dash pattern or no pen; 0 and every other value draw solid.
Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

}  // namespace

QColor ToQColor(TColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

TColorRef FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

// The sign of Height is ignored and its magnitude is used as the pixel size; a height of zero
// gives 13 pixels.
QFont ToQFont(const TFontSpec& f) {
    QFont q(QString::fromStdString(f.Face));
    const int px = f.Height < 0 ? -f.Height : f.Height;
    q.setPixelSize(px > 0 ? px : 13);
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    q.setStrikeOut(f.StrikeOut);
    q.setFixedPitch(f.FixedPitch);
    return q;
}

// Height is always stored negative, in pixels. A point-sized font converts at the device's
// vertical DPI, or at 96 without a device: 10 pt at 96 DPI gives 10 * 96 / 72 + 0.5 = 13.83,
// truncated to 13 and stored as -13.
TFontSpec FromQFont(const QFont& f, const QPaintDevice* device) {
    TFontSpec s;
    s.Face = f.family().toStdString();
    if (f.pixelSize() > 0) {
        s.Height = -f.pixelSize();
    } else {
        const int dpi = device ? device->logicalDpiY() : 96;
        s.Height = -static_cast<int>(f.pointSizeF() * dpi / 72.0 + 0.5);
    }
    s.Bold = f.bold();
    s.Italic = f.italic();
    s.Underline = f.underline();
    s.StrikeOut = f.strikeOut();
    s.FixedPitch = f.fixedPitch();
    return s;
}

// Starts with the default font spec, a white brush and a black pen of width 0, which Qt draws one
// device pixel wide.
TQtCanvas::TQtCanvas(QPainter& painter) : painter_(painter) {
    painter_.setFont(ToQFont(font_));
    painter_.setBrush(Qt::white);
    painter_.setPen(QPen(Qt::black, 0));
}

void TQtCanvas::SetPen(const TPenSpec& pen) {
    // Remembered because Polyline and ShapeRect must know that no outline will be drawn.
    noPen_ = pen.Style == 5;
    QPen p(ToQColor(pen.Color));
    p.setWidth(pen.Width);
    p.setStyle(PenStyleOf(pen.Style));
    // Thin lines include their end point, thick ones end round.
    p.setCapStyle(pen.Width > 1 ? Qt::RoundCap : Qt::SquareCap);
    p.setJoinStyle(Qt::RoundJoin);
    painter_.setPen(p);
}

void TQtCanvas::SetBrush(const TBrushSpec& brush) {
    const QColor color = ToQColor(brush.Color);
    switch (brush.Kind) {
    case TBrushKind::Solid:
        painter_.setBrush(QBrush(color));
        break;
    case TBrushKind::Pattern: {
        QImage tile(8, 8, QImage::Format_RGB32);
        const QRgb fore = color.rgb(), back = ToQColor(background_).rgb();
        // Bit 7 of each row byte is the leftmost pixel. A set bit takes the canvas background
        // colour and a clear bit takes the brush colour; the 8 x 8 tile repeats over the fill.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) tile.setPixel(x, y, (brush.Pattern[y] >> (7 - x)) & 1 ? back : fore);
        painter_.setBrush(QBrush(tile));
        break;
    }
    case TBrushKind::Hatch: {
        static constexpr Qt::BrushStyle hatches[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                      Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // Hatch numbers outside 0 to 5 fall back to horizontal lines.
        painter_.setBrush(QBrush(color, hatches[brush.Hatch >= 0 && brush.Hatch < 6 ? brush.Hatch : 0]));
        break;
    }
    }
}

void TQtCanvas::SetFont(const TFontSpec& font) {
    font_ = font;
    painter_.setFont(ToQFont(font));
}

void TQtCanvas::Polyline(const TPoint* points, int count) {
    // With no pen the call draws nothing, since a polyline has no fill.
    if (count < 2 || noPen_) return;
    painter_.drawPolyline(ToPolygon(points, count));
}

void TQtCanvas::Polygon(const TPoint* points, int count) {
    // With no pen a polygon is still filled with the brush.
    if (count < 3) return;
    painter_.drawPolygon(ToPolygon(points, count));
}

// Shapes cover the pixels from the first corner up to, not including, the
// second; an outline adds one pixel to the painter's rectangle.
QRect TQtCanvas::ShapeRect(TPoint a, TPoint b) const {
    // Example: corners (0,0) and (10,10) with a pen give QRect(0,0,9,9), whose outline covers
    // pixels 0 to 9. Without a pen, QRect(0,0,10,10) fills the same ten pixels.
    const int inset = noPen_ ? 0 : 1;
    return QRect(a.X, a.Y, b.X - a.X - inset, b.Y - a.Y - inset);
}

void TQtCanvas::Rectangle(TPoint a, TPoint b) { painter_.drawRect(ShapeRect(a, b)); }

void TQtCanvas::Ellipse(TPoint a, TPoint b) { painter_.drawEllipse(ShapeRect(a, b)); }

void TQtCanvas::SetPixel(TPoint p, TColorRef color) {
    // The pixel colour goes through a one-pixel pen, and the caller's pen is put back afterwards.
    const QPen old = painter_.pen();
    painter_.setPen(QPen(ToQColor(color), 0));
    painter_.drawPoint(p.X, p.Y);
    painter_.setPen(old);
}

void TQtCanvas::TextOut(int x, int y, std::string_view text) {
    if (text.empty()) return;
    const QPen old = painter_.pen();
    painter_.setPen(ToQColor(textColor_));
    // x and y give the text's top-left corner, while Qt draws from the baseline, so the ascent is
    // added.
    const QFontMetrics fm(painter_.font(), painter_.device());
    if (font_.Escapement != 0) {
        painter_.save();
        painter_.translate(x, y);
        // Escapement is in tenths of a degree counter-clockwise, and Qt turns clockwise on a
        // y-down device: 900 becomes rotate(-90), so the text runs upward.
        painter_.rotate(-font_.Escapement / 10.0);
        painter_.drawText(0, fm.ascent(), QText(text));
        painter_.restore();
    } else {
        painter_.drawText(x, y + fm.ascent(), QText(text));
    }
    painter_.setPen(old);
}

TPoint TQtCanvas::TextExtent(std::string_view text) {
    const QFontMetrics fm(painter_.font(), painter_.device());
    // The width is the advance of the whole string and the height is the font's line height, both
    // in the painter's device metrics.
    return {fm.horizontalAdvance(QText(text)), fm.height()};
}

int TQtCanvas::DpiY() const { return painter_.device() ? painter_.device()->logicalDpiY() : 96; }

void TQtCanvas::SetClipRect(const TRect* rect) {
    // A null rectangle turns clipping off.
    if (rect)
        painter_.setClipRect(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()));
    else
        painter_.setClipping(false);
}

void TQtCanvas::SetAntialiasing(bool on) {
    // Without this return, the half-pixel shift would pile up. Each switch on adds 0.5, and each
    // switch off takes it back.
    if (on == smooth_) return;
    smooth_ = on;
    painter_.setRenderHint(QPainter::Antialiasing, on);
    // Smooth lines through pixel centres, so that a line on whole
    // coordinates still covers exactly its own pixels.
    const qreal shift = on ? 0.5 : -0.5;
    painter_.translate(shift, shift);
}

void TQtCanvas::Stamp(const TPoint* points, int count, int reach, std::uint64_t key,
                      const std::function<void(TCanvas*, TPoint)>& draw) {
    // Patterns and hatches are aligned to the whole picture, so a copied
    // figure would show them shifted: those are drawn one by one, and so is
    // every figure of a vector picture (SVG, PDF), which must stay a figure.
    const Qt::BrushStyle style = painter_.brush().style();
    const QPaintDevice* device = painter_.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1;
    const bool raster = painter_.paintEngine() && painter_.paintEngine()->type() == QPaintEngine::Raster;
    // A reach outside 0 to 64, a rotation or scale in the transform, or a missing device also go
    // to the base TCanvas::Stamp.
    if (!raster || (style != Qt::SolidPattern && style != Qt::NoBrush) || reach < 0 || reach > 64 ||
        painter_.transform().type() > QTransform::TxTranslate || !device) {
        TCanvas::Stamp(points, count, reach, key, draw);
        return;
    }
    TStampCache& c = stamp_;
    // The image is redrawn only when something that shapes its pixels has changed; otherwise one
    // image serves every call with the same key.
    if (c.Image.isNull() || c.Key != key || c.Reach != reach || c.Pen != painter_.pen() ||
        c.Brush != painter_.brush() || c.NoPen != noPen_ || c.Smooth != smooth_ ||
        c.Image.devicePixelRatio() != ratio) {
        // Example: reach 3 gives a 7 x 7 image with the figure's centre at (3,3), which is 14 x 14
        // device pixels at ratio 2.
        const int side = 2 * reach + 1;
        c.Image = QImage(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        c.Image.setDevicePixelRatio(ratio);
        c.Image.fill(Qt::transparent);
        QPainter p(&c.Image);
        // The temporary canvas starts with smoothing off, so SetAntialiasing applies the same
        // half-pixel shift as on this painter.
        TQtCanvas figure(p);
        p.setPen(painter_.pen());
        p.setBrush(painter_.brush());
        figure.noPen_ = noPen_;
        figure.SetAntialiasing(smooth_);
        draw(&figure, {reach, reach});
        // The painter ends before the image is drawn onto the device.
        p.end();
        c.Key = key;
        c.Reach = reach;
        c.Pen = painter_.pen();
        c.Brush = painter_.brush();
        c.NoPen = noPen_;
        c.Smooth = smooth_;
    }
    // Whole pixels on the device: undo the half-pixel shift of smooth lines.
    const qreal shift = smooth_ ? 0.5 : 0;
    TPoint last = MissingPoint;
    for (int i = 0; i < count; ++i) {
        const TPoint p = points[i];
        if (p == last) continue;  // the same figure on itself adds nothing
        last = p;
        // Example: reach 3 and point (20,30) put the image's top-left at (17,27), so its centre
        // pixel lands on the point. Only consecutive repeats are skipped.
        painter_.drawImage(QPointF(p.X - reach - shift, p.Y - reach - shift), c.Image);
    }
}

TMemBitmap::TMemBitmap(int screenWidth, int screenHeight, qreal pixelRatio)
    : screenWidth_(screenWidth), screenHeight_(screenHeight), pixelRatio_(pixelRatio > 0 ? pixelRatio : 1) {}

TMemBitmap::~TMemBitmap() {
    // The canvas refers to the painter, so it goes first. The painter then ends before its image
    // is destroyed.
    memCanvas_.reset();
    if (memPainter_) memPainter_->end();
}

void TMemBitmap::SetBlinkState(bool blink) {
    // Turning blink off makes the bitmap once: a 1920 x 1080 screen at ratio 2 gives 4040 x 2360
    // device pixels. Turning blink on drops the bitmap only while no Select is open, because an
    // open painter still draws on it.
    if (!blink) {
        if (!bitmap_) {
            bitmap_ = std::make_unique<QImage>(qRound((screenWidth_ + 100) * pixelRatio_),
                                               qRound((screenHeight_ + 100) * pixelRatio_), QImage::Format_RGB32);
            bitmap_->setDevicePixelRatio(pixelRatio_);
            bitmap_->fill(Qt::white);
        }
    } else if (!target_) {
        bitmap_.reset();
    }
}

void TMemBitmap::Clear(TCanvas* PaintDC) {
    // Another canvas gets a white pen, a white solid brush and a rectangle over the screen area,
    // and it keeps those settings afterwards.
    if (auto* qc = dynamic_cast<TQtCanvas*>(PaintDC)) {
        qc->Painter().fillRect(0, 0, screenWidth_, screenHeight_, Qt::white);
    } else if (PaintDC) {
        PaintDC->SetPen(TPenSpec{clWhite, 5, 0});
        PaintDC->SetBrush(TBrushSpec{TBrushKind::Solid, clWhite, {}, 0});
        PaintDC->Rectangle({0, 0}, {screenWidth_, screenHeight_});
    }
}

void TMemBitmap::Select(const QRect&, TCanvas*& PaintDC) {
    if (!PaintDC) return;
    // Only a Select with a bitmap and no open Select redirects. Otherwise the given canvas itself
    // is cleared and kept. The memory canvas copies the target's background, font and text colour,
    // but not its pen or brush.
    if (bitmap_ && !target_) {
        target_ = PaintDC;
        memPainter_ = std::make_unique<QPainter>(bitmap_.get());
        memCanvas_ = std::make_unique<TQtCanvas>(*memPainter_);
        memCanvas_->SetBackgroundColor(PaintDC->BackgroundColor());
        memCanvas_->SetFont(PaintDC->Font());
        memCanvas_->SetTextColor(PaintDC->TextColor());
        PaintDC = memCanvas_.get();
    }
    Clear(PaintDC);
}

void TMemBitmap::Deselect(const QRect& rect, TCanvas*& PaintDC) {
    // Does nothing unless PaintDC is the canvas that Select handed out.
    if (!bitmap_ || !memCanvas_ || PaintDC != memCanvas_.get()) return;
    const bool tooLarge = rect.width() > screenWidth_ || rect.height() > screenHeight_;
    // The canvas goes before its painter, and the painter ends before the bitmap is read. The
    // target is given back before the size check, so PaintDC is restored even when the exception
    // is thrown.
    memCanvas_.reset();
    memPainter_->end();
    memPainter_.reset();
    PaintDC = target_;
    target_ = nullptr;
    if (tooLarge) throw EKernoError("Too large Rect");
    // The top-left rect-sized part of the bitmap, in device pixels, is drawn into rect: at ratio
    // 2, a 300 x 200 rectangle at (50,40) takes 600 x 400 device pixels from (0,0). Nothing is
    // copied to a canvas that is not a TQtCanvas.
    if (auto* qc = dynamic_cast<TQtCanvas*>(PaintDC))
        qc->Painter().drawImage(QRectF(rect), *bitmap_,
                                QRectF(0, 0, rect.width() * pixelRatio_, rect.height() * pixelRatio_));
}

QByteArray PictureAsSvg(QSize size, const QString& title, const std::function<void(QPainter&)>& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box equals the size, so one SVG unit is one picture pixel.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setDescription(QGuiApplication::applicationFilePath());
    QPainter painter(&svg);
    paint(painter);
    // Ending the painter makes the generator finish the document in bytes before they are
    // returned.
    painter.end();
    return bytes;
}

void CopyPictureToClipboard(QSize size, const QString& title, const std::function<void(QPainter&)>& paint) {
    // The bitmap as sharp as the screen shows the picture.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    QImage image(size * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paint(painter);
    }
    auto* data = new QMimeData;
    data->setData("image/svg+xml", PictureAsSvg(size, title, paint));
    data->setImageData(image);
    // The clipboard takes ownership of the QMimeData object.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace kerno
