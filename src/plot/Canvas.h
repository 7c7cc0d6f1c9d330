// The surface the plotting library draws on. Drawing objects (fonts, pens,
// brushes) select their attributes into a canvas and then draw; the Qt
// backend (QtCanvas.h) paints through QPainter on a widget, an image or an
// SVG generator, and tests can record what was drawn.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace kerno {

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Both coordinates at the smallest 32-bit integer: no point at all.
inline constexpr int MissingCoord = std::numeric_limits<std::int32_t>::min();
inline constexpr TPoint MissingPoint{MissingCoord, MissingCoord};
inline bool IsMissingPoint(TPoint p) { return p.X == MissingCoord && p.Y == MissingCoord; }

// Pixels from Left, Top up to (not including) Right, Bottom.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool operator==(const TRect&) const = default;
};

// Colours are 0x00BBGGRR, the byte order the colour-id table uses.
using TColorRef = std::uint32_t;
inline constexpr TColorRef RGBColor(int r, int g, int b) {
    return static_cast<TColorRef>(r & 255) | (static_cast<TColorRef>(g & 255) << 8) |
           (static_cast<TColorRef>(b & 255) << 16);
}
inline constexpr int RedOf(TColorRef c) { return static_cast<int>(c & 255); }
inline constexpr int GreenOf(TColorRef c) { return static_cast<int>((c >> 8) & 255); }
inline constexpr int BlueOf(TColorRef c) { return static_cast<int>((c >> 16) & 255); }
inline constexpr TColorRef clWhite = 0xFFFFFF;
inline constexpr TColorRef clBlack = 0x000000;

// A font as the drawing objects handle it. Height follows the usual device
// convention: negative is the character height in pixels, so a smaller
// (more negative) value is a larger font.
struct TFontSpec {
    std::string Face = "DejaVu Sans";
    int Height = -13;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool FixedPitch = false;
    TColorRef Color = clBlack;
    int Escapement = 0;  // tenths of a degree, counter-clockwise
    bool operator==(const TFontSpec&) const = default;
};

// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none.
// Width 0 is the thinnest line the device draws.
struct TPenSpec {
    TColorRef Color = clBlack;
    int Style = 0;
    int Width = 0;
    bool operator==(const TPenSpec&) const = default;
};

enum class TBrushKind { Solid, Pattern, Hatch };

// Pattern brushes paint the 0 pixels of an 8x8 monochrome pattern (one byte
// per row, most significant bit left) in Color and the 1 pixels in the
// canvas's background colour. Hatch is 0 horizontal, 1 vertical, 2 forward
// diagonal, 3 backward diagonal, 4 cross, 5 diagonal cross.
struct TBrushSpec {
    TBrushKind Kind = TBrushKind::Solid;
    TColorRef Color = clWhite;
    std::uint8_t Pattern[8] = {};
    int Hatch = 0;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual void SetPen(const TPenSpec& pen) = 0;
    virtual void SetBrush(const TBrushSpec& brush) = 0;
    virtual void SetFont(const TFontSpec& font) = 0;
    virtual const TFontSpec& Font() const = 0;
    virtual void SetTextColor(TColorRef color) = 0;
    virtual TColorRef TextColor() const = 0;
    virtual TColorRef BackgroundColor() const { return clWhite; }

    virtual void Polyline(const TPoint* points, int count) = 0;
    // Filled with the brush, outlined with the pen.
    virtual void Polygon(const TPoint* points, int count) = 0;
    virtual void Rectangle(TPoint topLeft, TPoint bottomRight) = 0;
    virtual void Ellipse(TPoint topLeft, TPoint bottomRight) = 0;
    virtual void SetPixel(TPoint p, TColorRef color) = 0;
    // Text in the selected font and text colour, (x, y) its top-left corner
    // (rotated about that corner by the font's escapement); no markup.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // Width and height of the text in the selected font; a height of 0 means
    // the device cannot measure.
    virtual TPoint TextExtent(std::string_view text) = 0;
    virtual bool IsTrueType() const { return true; }
    // Drawing outside the rectangle is dropped until it is lifted (null).
    virtual void SetClipRect(const TRect* rect) { (void)rect; }
    // Smooth edges for slanted lines and round shapes; axis-parallel lines
    // and frames stay sharp without it.
    virtual void SetAntialiasing(bool on) { (void)on; }
    // Draws the same small figure (at most `reach` pixels from its centre)
    // centred on every point, with the pen and brush selected now; `key`
    // tells figures apart. A device may draw it once and copy it.
    virtual void Stamp(const TPoint* points, int count, int reach, std::uint64_t key,
                       const std::function<void(TCanvas*, TPoint)>& draw) {
        (void)reach, (void)key;
        for (int i = 0; i < count; ++i) draw(this, points[i]);
    }
    // Pixels per inch, for font sizes given in points.
    virtual int DpiY() const { return 96; }
};

}  // namespace kerno
