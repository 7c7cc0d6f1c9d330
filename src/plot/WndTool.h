// Drawing objects of the plotting library: the process-wide colour-id table,
// brushes and pens addressed by colour id, and the font that renders labels
// written in the label markup (<b>, <i>, <u>, <sub>, <sup>, <strike>, <font>).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Canvas.h"

namespace kerno {

inline constexpr int ColorIdCount = 20;

// The colour-id table: 16 fixed colours and four spare slots (16..19) that
// take, in rotation, colours assigned that are not in the table.
std::array<TColorRef, ColorIdCount>& ColorIdTable();
// Id of a colour: the first of ids 1..19 that holds it, else a spare slot
// that now holds it.
std::uint8_t ColorToId(TColorRef color);
// Table colour of an id; ids of 20 or more are read as 0.
TColorRef ColorOfId(std::uint8_t id);
// Back to the table a fresh process starts with (tests).
void ResetColorIdTable();

// An object that is selected into a canvas to draw with. Handle is non-zero
// while the object is "made" (its attributes are fixed); it is made lazily
// on Select and dropped when an attribute changes.
class TPaintObject {
public:
    int Handle = 0;

    TPaintObject() = default;
    TPaintObject(const TPaintObject&) = delete;
    TPaintObject& operator=(const TPaintObject&) = delete;
    virtual ~TPaintObject() = default;

    virtual void Select(TCanvas* DC);
    virtual void SelectDefault(TCanvas* DC) = 0;
    virtual void Deselect();
    virtual void Delete();
    virtual void Make() = 0;

    // Nothing for a missing point; otherwise select, draw and delete.
    void DrawLine(TCanvas* DC, TPoint Pnt1, TPoint Pnt2);
    void DrawEllipse(TCanvas* DC, TPoint Pnt1, TPoint Pnt2);

protected:
    // Puts the made object into the canvas.
    virtual void Apply(TCanvas* DC) = 0;
    TCanvas* SelectedIn() const { return OldDC; }

private:
    TCanvas* OldDC = nullptr;
};

// A stored line drawing: strokes in the drawing's own coordinates (0..Width
// to the right, 0..Height down); a missing point lifts the pen between two
// strokes. A stroke that ends where it began is a closed figure.
struct TVectorDrawing {
    int Width = 0;
    int Height = 0;
    std::vector<TPoint> Points;
};

class TMyBrush : public TPaintObject {
public:
    // 0 solid; 1..6 density patterns; 7 hollow (nothing is made); 8..13 hatches.
    std::uint8_t Style = 0;
    std::uint8_t ColorID = 5;

    void Select(TCanvas* DC) override;
    void SelectDefault(TCanvas* DC) override;
    void Make() override;
    virtual void SetColorID(std::uint8_t aColor);

    TColorRef Color() const { return ColorOfId(ColorID); }
    void SetColor(TColorRef color) { SetColorID(ColorToId(color)); }
    void SetAttributes(std::uint8_t aStyle, std::uint8_t aColor);
    // Draws the drawing scaled into the rectangle from Pnt1 to Pnt2: closed
    // figures filled with this brush and outlined, open strokes as lines,
    // both in the canvas's pen. Nothing for a missing corner or an empty
    // drawing.
    void PaintVectors(TCanvas* DC, const TVectorDrawing& Vectors, TPoint Pnt1, TPoint Pnt2);

protected:
    void Apply(TCanvas* DC) override;
    TColorRef OldTextColor = clBlack;

private:
    TBrushSpec made_;
};

class TMyPen : public TMyBrush {
public:
    std::uint8_t Width = 0;

    TMyPen() { ColorID = 0; }
    void Select(TCanvas* DC) override;
    void SelectDefault(TCanvas* DC) override;
    void Make() override;
    void SetAttributes(std::uint8_t aStyle, std::uint8_t aWidth, std::uint8_t aColor);

protected:
    void Apply(TCanvas* DC) override;

private:
    TPenSpec made_;
};

// The rows of the 8x8 pattern of brush style 1..6 (bit 7 is the left pixel,
// a 1 bit is background).
const std::uint8_t* BrushPattern(int style);

class TMyFont : public TPaintObject {
public:
    TFontSpec FFont;
    TFontSpec FNormalFont;
    // Width and height of the sample "M mgOFabje" when last selected.
    TPoint FontSize{60, 13};

    // Label texts are cut at this many bytes before they are drawn.
    static constexpr std::size_t MaxLabel = 2000;

    void Assign(const TFontSpec& aFont);
    void Select(TCanvas* DC) override;
    void SelectDefault(TCanvas* DC) override;
    void Make() override;

    void SelectNormalFont(TCanvas* DC);
    void SelectBoldFont(TCanvas* DC);
    void SelectItalicFont(TCanvas* DC);
    void SelectUnderlineFont(TCanvas* DC);
    void SelectSmallFont(TCanvas* DC);
    void ShrinkFont(TCanvas* DC);
    void GrowFont(TCanvas* DC);

    TPoint GetExactExtent(TCanvas* DC, std::string_view Strng);
    TPoint GetExtent(std::string_view Strng) const;
    TPoint GetCodeExtent(std::string_view Strng) const;
    bool IsTrueType(TCanvas* DC) const;
    // Draws a label, interpreting the markup.
    void ExtTextOut(TCanvas* DC, int X, int Y, std::string_view AText);
    // Draws a text without markup along the direction (XRotation, YRotation).
    void TextOutRotated(TCanvas* DC, int X, int Y, float XRotation, float YRotation,
                        std::string_view AText);

protected:
    void Apply(TCanvas* DC) override;

private:
    void Reselect(TCanvas* DC);
};

// The label without its tags, entities replaced; a "<" without a later ">"
// stays with everything after it.
std::string RemoveCode(std::string_view text);
// "&lt;" and "&gt;" (any case) become "<" and ">".
std::string ReplaceEntities(std::string_view text);
// Escapement in tenths of a degree of the direction (x, y).
int EscapementOf(double x, double y);
int RoundInt(double x);

}  // namespace kerno
