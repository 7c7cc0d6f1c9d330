// The canvas on QPainter, the screen-sized memory bitmap that windows paint
// into before the picture is copied to the screen, and the picture clipboard.
#pragma once
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "plot/Canvas.h"

class QPaintDevice;

namespace kerno {

QColor ToQColor(TColorRef c);
TColorRef FromQColor(const QColor& c);
QFont ToQFont(const TFontSpec& f);
// The font as the drawing objects describe it (height in pixels).
TFontSpec FromQFont(const QFont& f, const QPaintDevice* device);

class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter);

    void SetPen(const TPenSpec& pen) override;
    void SetBrush(const TBrushSpec& brush) override;
    void SetFont(const TFontSpec& font) override;
    const TFontSpec& Font() const override { return font_; }
    void SetTextColor(TColorRef color) override { textColor_ = color; }
    TColorRef TextColor() const override { return textColor_; }
    TColorRef BackgroundColor() const override { return background_; }
    void SetBackgroundColor(TColorRef c) { background_ = c; }

    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(TPoint topLeft, TPoint bottomRight) override;
    void Ellipse(TPoint topLeft, TPoint bottomRight) override;
    void SetPixel(TPoint p, TColorRef color) override;
    void TextOut(int x, int y, std::string_view text) override;
    TPoint TextExtent(std::string_view text) override;
    int DpiY() const override;
    void SetClipRect(const TRect* rect) override;
    void SetAntialiasing(bool on) override;
    void Stamp(const TPoint* points, int count, int reach, std::uint64_t key,
               const std::function<void(TCanvas*, TPoint)>& draw) override;

    QPainter& Painter() { return painter_; }

private:
    QRect ShapeRect(TPoint a, TPoint b) const;
    QPainter& painter_;
    TFontSpec font_;
    TColorRef textColor_ = clBlack;
    TColorRef background_ = clWhite;
    bool noPen_ = false;
    bool smooth_ = false;
    // The figure last stamped, and what it was drawn with.
    struct TStampCache {
        QImage Image;
        std::uint64_t Key = 0;
        QPen Pen;
        QBrush Brush;
        bool NoPen = false, Smooth = false;
        int Reach = -1;
    } stamp_;
};

// A memory picture 100 pixels larger than the screen, made once and shared by
// every window that paints itself: Select hands out a canvas on the memory
// picture (cleared to white), Deselect copies a rectangle of it to the paint
// target. Without a bitmap (blink state) painting goes straight to the target.
// On a high-resolution screen the picture has that many device pixels per
// pixel (pixelRatio), so lines and text stay sharp.
class TMemBitmap {
public:
    TMemBitmap(int screenWidth, int screenHeight, qreal pixelRatio = 1);
    ~TMemBitmap();

    bool BlinkState() const { return !bitmap_; }
    void SetBlinkState(bool blink);
    // Replaces PaintDC by a canvas on the memory picture; no-op for null.
    void Select(const QRect& rect, TCanvas*& PaintDC);
    // Copies rect to the original target and gives PaintDC back. Raises
    // "Too large Rect" for a rectangle larger than the screen.
    void Deselect(const QRect& rect, TCanvas*& PaintDC);
    void Clear(TCanvas* PaintDC);
    const QImage* Image() const { return bitmap_.get(); }

private:
    int screenWidth_, screenHeight_;
    qreal pixelRatio_;
    std::unique_ptr<QImage> bitmap_;
    std::unique_ptr<QPainter> memPainter_;
    std::unique_ptr<TQtCanvas> memCanvas_;
    TCanvas* target_ = nullptr;
};

// Puts a picture on the clipboard twice: as SVG (for office programs) and as
// a bitmap (for image editors). paint draws the picture at its full size.
void CopyPictureToClipboard(QSize size, const QString& title, const std::function<void(QPainter&)>& paint);
// The SVG text of a picture.
QByteArray PictureAsSvg(QSize size, const QString& title, const std::function<void(QPainter&)>& paint);

}  // namespace kerno
