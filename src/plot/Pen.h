// The pen a plot series draws with: line, fill and marker in one object,
// collecting connected segments into polylines before they are drawn.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "plot/Canvas.h"
#include "plot/WndTool.h"

namespace kerno {

#pragma pack(push, 1)
struct TMarkedPenStyle {
    std::uint8_t PenColorID, LineStyle, LineSize, BrushColorID, BrushStyle, MarkerStyle, MarkerSize;
};
#pragma pack(pop)
static_assert(sizeof(TMarkedPenStyle) == 7);

enum TMarkedPenStyles { StLines, stNoLines, stThinLines, stPixel, stPresentation, StBlackWhite, stGrayTones };

// Marker kinds: 0 none, 1 pixel, 2 circle, 3 square, 4 triangle, 5 diamond,
// 6 plus, 7 bold plus, 8 cross, 9 bold cross.
class TMarkedPen {
public:
    TMyPen Pen;
    TMyBrush Brush;
    std::uint8_t Marker = 0;
    std::uint8_t MarkerSize = 6;

    static constexpr int BufferMax = 100;

    TMarkedPen(std::uint8_t aStyle, std::uint8_t aWidth, std::uint8_t aMarker, std::uint8_t aColor);
    static std::unique_ptr<TMarkedPen> CreateLike(const TMarkedPen& aPen);

    void PaintMarker(TCanvas* PaintDC, int XPix, int YPix);
    void Delete();
    void Select(TCanvas* aDC);
    void SetDefaultPen(int SerieNo, TMarkedPenStyles aStyle);
    void SelectMarker(TCanvas* aDC);
    void SetStyle(const TMarkedPenStyle& aStyle);
    void SetAttributes(std::uint8_t aStyle, std::uint8_t aWidth, std::uint8_t aColor, std::uint8_t aMarker,
                       std::uint8_t aFillColor, std::uint8_t aFillStyle);
    void DrawMarkedLine(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2);
    void FlushBuffer(TCanvas* aDC);
    void ClearBuffer() { BufSize = 0; }
    int BufferCount() const { return BufSize; }
    void DrawLine(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2) { Pen.DrawLine(aDC, Pnt1, Pnt2); }
    void DrawEllipse(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2) { Brush.DrawEllipse(aDC, Pnt1, Pnt2); }
    void DrawArrow(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2, float Scale, bool Thick);
    void DrawAbsArrow(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2, int Size);

private:
    std::array<TPoint, BufferMax + 1> Buff{};
    int BufSize = 0;
};

}  // namespace kerno
