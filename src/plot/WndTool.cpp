/*
 * Keeps a process-wide table of 20 colours that brushes and pens address by id, and implements
 * paint objects that are made lazily and selected into one canvas at a time. Select makes the
 * object when Handle is 0, then applies it. Deselect puts the canvas defaults back. Delete
 * deselects and clears Handle, so the next Select calls Make with the current attributes;
 * attribute setters call Delete, so a change takes effect at the next Select. TMyFont also draws
 * labels in the markup, changing its font tag by tag and restoring the font it had on entry.
 */
#include "plot/WndTool.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "core/KerStr.h"
#include "core/WinFunc.h"

namespace kerno {

namespace {

// Ids 0..15 hold fixed colours; ids 16..19 start as 0 and are the spare slots that ColorToId
// fills.
constexpr std::array<TColorRef, ColorIdCount> InitialColors = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
    0xC0C0C0, 0x808080, 0x800000, 0x808000, 0x008000, 0x008080, 0x000080,
    0x800080, 0xFFFFFF, 0, 0, 0, 0};

// The spare slot ColorToId filled last, as 1..4 (the id is 15 plus this), or 0 before any was
// filled; it is kept apart from the table so that ResetColorIdTable can clear both.
std::uint8_t& SpareCounter() {
    static std::uint8_t counter = 0;
    return counter;
}

constexpr std::uint8_t Patterns[6][8] = {
    {0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00, 0xAA},  // 75 %
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 50 %
    {0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55},  // 25 %
    {0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77},  // 12.5 %
    {0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF, 0xFF, 0x77},  // 6.25 %
    {0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x7F},  // 3.125 %
};

// Longest prefix of at most max bytes that does not split a UTF-8 sequence.
std::size_t Utf8Cut(std::string_view s, std::size_t max) {
    // A string that already fits needs no cut.
    if (s.size() <= max) return s.size();
    // From byte max, the first byte left out, steps back over continuation bytes (10xxxxxx) so the
    // cut falls at the start of a sequence: "ab" followed by a two-byte character, cut at 3, gives
    // 2.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Counts every byte that is not a UTF-8 continuation byte, which is one per character; GetExtent
// uses this count.
std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Upper-cases only the text, so every tag passed in must be upper case; it is false when fewer
// than tag.size() bytes remain, so callers may probe near the end.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view tag) {
    if (at > text.size() || text.size() - at < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != tag[i]) return false;
    return true;
}

// Strips spaces only, not tabs or other white space.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Integers as a font tag writes them: decimal, "$hex" or "0xhex", signed.
bool ParseTagInteger(std::string_view s, long long& value) {
    // The sign is read before the prefix, so "-$10" gives -16; "0x" is a prefix only when
    // something follows it, so "0x" alone is read as decimal and fails at the x.
    std::string t = Trim(s);
    std::string_view v = t;
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (!v.empty() && v[0] == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty()) return false;
    long long r = 0;
    // Any byte left over after the digits, or a value out of range, fails the parse and leaves
    // value unchanged.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), r, base);
    if (ec != std::errc() || end != v.data() + v.size()) return false;
    value = negative ? -r : r;
    return true;
}

}  // namespace

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundInt(double x) { return static_cast<int>(std::lround(x)); }

// A function-local static, built from InitialColors on first use; ColorToId writes into the
// reference it returns.
std::array<TColorRef, ColorIdCount>& ColorIdTable() {
    static std::array<TColorRef, ColorIdCount> table = InitialColors;
    return table;
}

// Restores the colours and the spare-slot rotation together, so the next unknown colour goes to id
// 16 again.
void ResetColorIdTable() {
    ColorIdTable() = InitialColors;
    SpareCounter() = 0;
}

// Only the low 24 colour bits are compared and stored.
std::uint8_t ColorToId(TColorRef color) {
    color &= 0xFFFFFF;
    auto& table = ColorIdTable();
    // The search starts at 1, so id 0 is never returned; black is found in a spare slot that still
    // holds 0, which is id 16 in a fresh table.
    for (std::uint8_t id = 1; id < ColorIdCount; ++id)
        if (table[id] == color) return id;
    auto& counter = SpareCounter();
    // The counter runs 1,2,3,4,1,..., so ids 16..19 are reused in turn; a fifth new colour
    // overwrites id 16, and ColorOfId then gives the new colour for that id.
    counter = counter >= 4 ? 1 : counter + 1;
    std::uint8_t id = static_cast<std::uint8_t>(15 + counter);
    table[id] = color;
    return id;
}

// An id of 20 or more reads id 0 instead of indexing past the table.
TColorRef ColorOfId(std::uint8_t id) { return ColorIdTable()[id < ColorIdCount ? id : 0]; }

// Null outside 1..6; Make only calls this for those styles.
const std::uint8_t* BrushPattern(int style) {
    return style >= 1 && style <= 6 ? Patterns[style - 1] : nullptr;
}

// Deselects from any previous canvas first. OldDC is set before Make and Apply, so an Apply that
// throws still leaves the object marked as selected.
void TPaintObject::Select(TCanvas* DC) {
    if (OldDC) Deselect();
    OldDC = DC;
    if (Handle == 0) Make();
    Apply(DC);
}

// OldDC is cleared before SelectDefault, so a second Deselect does nothing; Handle is kept, so a
// later Select reuses the made object.
void TPaintObject::Deselect() {
    if (!OldDC) return;
    TCanvas* dc = OldDC;
    OldDC = nullptr;
    SelectDefault(dc);
}

// Drops a made object: it is deselected, then Handle is cleared so the next Select remakes it from
// the current attributes.
void TPaintObject::Delete() {
    if (Handle == 0) return;
    if (OldDC) Deselect();
    Handle = 0;
}

// Missing end points draw nothing. The object is deleted after drawing, and also on an exception,
// which is then rethrown.
void TPaintObject::DrawLine(TCanvas* DC, TPoint Pnt1, TPoint Pnt2) {
    if (IsMissingPoint(Pnt1) || IsMissingPoint(Pnt2)) return;
    TPoint pts[2] = {Pnt1, Pnt2};
    try {
        Select(DC);
        DC->Polyline(pts, 2);
    } catch (...) {
        Delete();
        throw;
    }
    Delete();
}

void TPaintObject::DrawEllipse(TCanvas* DC, TPoint Pnt1, TPoint Pnt2) {
    if (IsMissingPoint(Pnt1) || IsMissingPoint(Pnt2)) return;
    try {
        Select(DC);
        DC->Ellipse(Pnt1, Pnt2);
    } catch (...) {
        Delete();
        throw;
    }
    Delete();
}

void TMyBrush::Select(TCanvas* DC) { TPaintObject::Select(DC); }

// Each point is scaled by the rectangle's size over the drawing's size: a 100x50 drawing into
// (10,10)-(210,110) maps (50,25) to (110,60). A negative span mirrors the drawing.
void TMyBrush::PaintVectors(TCanvas* DC, const TVectorDrawing& Vectors, TPoint Pnt1, TPoint Pnt2) {
    if (IsMissingPoint(Pnt1) || IsMissingPoint(Pnt2) || Vectors.Width <= 0 || Vectors.Height <= 0) return;
    const double sx = static_cast<double>(Pnt2.X) - Pnt1.X, sy = static_cast<double>(Pnt2.Y) - Pnt1.Y;
    std::vector<TPoint> stroke;
    TPoint first{}, last{};
    // Ends the current stroke. Four or more points whose first and last drawing points match
    // become a polygon without the repeated closing point; two or more otherwise become a
    // polyline; a lone point draws nothing.
    const auto flush = [&] {
        const int n = static_cast<int>(stroke.size());
        if (n >= 4 && first == last)
            DC->Polygon(stroke.data(), n - 1);
        else if (n >= 2)
            DC->Polyline(stroke.data(), n);
        stroke.clear();
    };
    try {
        Select(DC);
        for (const TPoint& p : Vectors.Points) {
            if (IsMissingPoint(p)) {
                flush();
                continue;
            }
            // first and last hold drawing coordinates, so closure is decided before rounding can
            // move the ends.
            if (stroke.empty()) first = p;
            last = p;
            stroke.push_back(
                {Pnt1.X + RoundInt(p.X * sx / Vectors.Width), Pnt1.Y + RoundInt(p.Y * sy / Vectors.Height)});
        }
        flush();
    } catch (...) {
        Delete();
        throw;
    }
    Delete();
}

// Only pattern styles changed the text colour in Apply, so only they restore it.
void TMyBrush::SelectDefault(TCanvas* DC) {
    if (Style >= 1 && Style <= 6) DC->SetTextColor(OldTextColor);
    DC->SetBrush(TBrushSpec{});
}

// Style 7 leaves Handle at 0, so Apply keeps the canvas brush. An out-of-range ColorID is reset to
// 0 here. Style 0 and styles above 13 keep the kind of a fresh TBrushSpec, with the id's colour.
void TMyBrush::Make() {
    Handle = 0;
    if (Style == 7) return;
    if (ColorID >= ColorIdCount) ColorID = 0;
    made_ = TBrushSpec{};
    made_.Color = ColorOfId(ColorID);
    if (Style >= 1 && Style <= 6) {
        made_.Kind = TBrushKind::Pattern;
        const std::uint8_t* p = BrushPattern(Style);
        for (int i = 0; i < 8; ++i) made_.Pattern[i] = p[i];
    } else if (Style >= 8 && Style <= 13) {
        made_.Kind = TBrushKind::Hatch;
        // Hatch index 0..5 for styles 8..13.
        made_.Hatch = Style - 8;
    }
    Handle = 1;
}

void TMyBrush::Apply(TCanvas* DC) {
    if (Handle == 0) return;  // hollow: the canvas keeps its brush
    // While a pattern brush is selected, its colour is the canvas text colour; the previous text
    // colour is kept for SelectDefault.
    if (made_.Kind == TBrushKind::Pattern) {
        OldTextColor = DC->TextColor();
        DC->SetTextColor(made_.Color);
    }
    DC->SetBrush(made_);
}

// The same id changes nothing and keeps the made brush. An id of 20 or more is not stored, but the
// brush is still deleted.
void TMyBrush::SetColorID(std::uint8_t aColor) {
    if (aColor == ColorID) return;
    if (aColor < ColorIdCount) ColorID = aColor;
    Delete();
}

// A style change drops the made brush at once; the colour then goes through SetColorID.
void TMyBrush::SetAttributes(std::uint8_t aStyle, std::uint8_t aColor) {
    if (aStyle != Style) {
        Style = aStyle;
        Delete();
    }
    SetColorID(aColor);
}

void TMyPen::Select(TCanvas* DC) { TPaintObject::Select(DC); }

void TMyPen::SelectDefault(TCanvas* DC) { DC->SetPen(TPenSpec{}); }

// A pen is made whatever its style, and Width 0 is passed on as it is.
void TMyPen::Make() {
    Handle = 0;
    if (ColorID >= ColorIdCount) ColorID = 0;
    made_ = TPenSpec{ColorOfId(ColorID), Style, Width};
    Handle = 1;
}

void TMyPen::Apply(TCanvas* DC) { DC->SetPen(made_); }

void TMyPen::SetAttributes(std::uint8_t aStyle, std::uint8_t aWidth, std::uint8_t aColor) {
    if (aWidth != Width || aStyle != Style) {
        Width = aWidth;
        Style = aStyle;
        Delete();
    }
    SetColorID(aColor);
}

// Remembers the canvas the font was selected in and drops the old font. It sets both the current
// and the normal font, then reselects into that canvas, so the caller need not reselect.
void TMyFont::Assign(const TFontSpec& aFont) {
    TCanvas* dc = SelectedIn();
    Delete();
    FFont = aFont;
    FNormalFont = aFont;
    Make();
    if (dc) Select(dc);
}

// A font spec needs no building: making only marks it made, and Apply hands over FFont as it is
// when selected.
void TMyFont::Make() { Handle = 1; }

void TMyFont::Apply(TCanvas* DC) { DC->SetFont(FFont); }

// After selecting, makes the font colour the text colour and measures the sample; a zero height
// keeps the previous FontSize.
void TMyFont::Select(TCanvas* DC) {
    TPaintObject::Select(DC);
    DC->SetTextColor(FFont.Color);
    TPoint size = DC->TextExtent("M mgOFabje");
    if (size.Y != 0) FontSize = size;
}

void TMyFont::SelectDefault(TCanvas* DC) { DC->SetFont(TFontSpec{}); }

// Every font change ends here, so the canvas receives FFont as changed.
void TMyFont::Reselect(TCanvas* DC) {
    Deselect();
    Make();
    Select(DC);
}

void TMyFont::SelectNormalFont(TCanvas* DC) {
    Deselect();
    FFont = FNormalFont;
    Reselect(DC);
}

void TMyFont::SelectBoldFont(TCanvas* DC) {
    Deselect();
    FFont.Bold = true;
    Reselect(DC);
}

void TMyFont::SelectItalicFont(TCanvas* DC) {
    Deselect();
    FFont.Italic = true;
    Reselect(DC);
}

void TMyFont::SelectUnderlineFont(TCanvas* DC) {
    Deselect();
    FFont.Underline = true;
    Reselect(DC);
}

// Shrinks only while the height is still the normal one, so repeated calls do not shrink further;
// it always selects.
void TMyFont::SelectSmallFont(TCanvas* DC) {
    if (FFont.Height == FNormalFont.Height) {
        Deselect();
        FFont.Height = RoundInt(0.85 * FFont.Height);
        Make();
    }
    Select(DC);
}

// Unlike SelectSmallFont, this shrinks on every call: -20 becomes -17.
void TMyFont::ShrinkFont(TCanvas* DC) {
    Deselect();
    FFont.Height = RoundInt(0.85 * FFont.Height);
    Reselect(DC);
}

void TMyFont::GrowFont(TCanvas* DC) {
    Deselect();
    // The factor is 1/0.85, so GrowFont after ShrinkFont restores the height up to rounding: -17
    // grows back to -20.
    FFont.Height = RoundInt(1.1764705882352941 * FFont.Height);
    Reselect(DC);
}

// Falls back to the estimate from FontSize when the canvas measures a zero height.
TPoint TMyFont::GetExactExtent(TCanvas* DC, std::string_view Strng) {
    TPoint e = DC->TextExtent(Strng);
    return e.Y == 0 ? GetExtent(Strng) : e;
}

// Allows a tenth of the sample's width per character: with FontSize (60,13), "abc" is 18 by 13.
TPoint TMyFont::GetExtent(std::string_view Strng) const {
    int chars = static_cast<int>(Utf8Length(Strng));
    return {chars * FontSize.X / 10, FontSize.Y};
}

TPoint TMyFont::GetCodeExtent(std::string_view Strng) const { return GetExtent(RemoveCode(Strng)); }

bool TMyFont::IsTrueType(TCanvas* DC) const { return DC->IsTrueType(); }

// Only these two entities are known; any other "&" sequence passes through unchanged.
std::string ReplaceEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (StartsWithNoCase(text, i, "&LT;")) {
            out += '<';
            i += 4;
        } else if (StartsWithNoCase(text, i, "&GT;")) {
            out += '>';
            i += 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Each "<" pairs with the next ">" and the whole span is removed, then scanning resumes there, so
// "a<b>c<d" gives "ac<d". Entities are replaced only afterwards, so "&lt;b&gt;" survives as "<b>".
std::string RemoveCode(std::string_view text) {
    std::string s(text);
    std::size_t from = 0;
    for (;;) {
        std::size_t lt = s.find('<', from);
        if (lt == std::string::npos) break;
        std::size_t gt = s.find('>', lt + 1);
        if (gt == std::string::npos) break;
        s.erase(lt, gt - lt + 1);
        from = lt;
    }
    return ReplaceEntities(s);
}

int EscapementOf(double x, double y) {
    return RoundInt(AngleOf(y, x) * 572.9577951308232);
}

// Cuts the label to MaxLabel bytes on a character boundary. It remembers the selected canvas and
// the font so that both are put back at the end, and draws segment by segment, advancing X by each
// segment's measured width.
void TMyFont::ExtTextOut(TCanvas* DC, int X, int Y, std::string_view AText) {
    const std::string text(AText.substr(0, Utf8Cut(AText, MaxLabel)));
    TCanvas* remembered = SelectedIn();
    const TFontSpec saved = FFont;
    bool bold = false, italic = false, underline = false, strike = false, fontOpen = false;
    int offset = 0;

    auto output = [&](std::string_view raw) {
        if (raw.empty()) return;
        std::string part = ReplaceEntities(raw);
        DC->TextOut(X, Y + offset, part);
        X += DC->TextExtent(part).X;
    };
    auto restoreStyle = [&] {
        FFont.Bold = FNormalFont.Bold;
        FFont.Italic = FNormalFont.Italic;
        FFont.Underline = FNormalFont.Underline;
        FFont.StrikeOut = FNormalFont.StrikeOut;
        Reselect(DC);
    };

    // A canvas that measures no height gets the label without markup, cut to 100 bytes.
    if (DC->TextExtent(text).Y == 0) {
        std::string plain = RemoveCode(text);
        DC->TextOut(X, Y, plain.substr(0, Utf8Cut(plain, 100)));
    } else {
        std::size_t seg = 0;
        std::size_t lt = text.find('<');
        while (lt != std::string::npos) {
            const std::size_t t = lt + 1;
            const char c = t < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[t]))) : '\0';
            // An unknown letter after "<" whose tag closes later stops tag parsing, and the final
            // output draws everything from the current segment as text. A "<" that starts no tag
            // and has no later ">" is dropped, and the text after it is drawn.
            const bool known = c == '/' || c == 'B' || c == 'F' || c == 'I' || c == 'S' || c == 'U';
            if (!known && text.find('>', t) != std::string::npos) break;
            output(std::string_view(text).substr(seg, lt - seg));

            std::size_t next = t;
            auto skipToClose = [&] {
                std::size_t gt = text.find('>', t);
                next = gt == std::string::npos ? t : gt + 1;
            };
            // The shift is taken from the height before shrinking: with Height -20 the offset is 6
            // for <sub> and -3 for <sup>.
            if (StartsWithNoCase(text, t, "SUB>")) {
                offset = -2 * RoundInt(0.15 * FFont.Height);
                ShrinkFont(DC);
                next = t + 4;
            } else if (StartsWithNoCase(text, t, "SUP>")) {
                offset = RoundInt(0.15 * FFont.Height);
                ShrinkFont(DC);
                next = t + 4;
            } else if (StartsWithNoCase(text, t, "FONT ") && !fontOpen &&
                       text.find('>', t) != std::string::npos) {
                // Only one <font> is open at a time; a second one falls through to skipToClose and
                // is ignored up to its ">".
                const std::size_t gt = text.find('>', t);
                fontOpen = true;
                std::string_view attrs = std::string_view(text).substr(t + 5, gt - t - 5);
                std::size_t p = 0;
                // Reads name="value" pairs, where the name is the trimmed text since the previous
                // pair. Parsing stops at a value that is not quoted, and a value without a closing
                // quote runs to the tag's end.
                for (;;) {
                    std::size_t eq = attrs.find('=', p);
                    if (eq == std::string_view::npos) break;
                    std::size_t q1 = eq + 1;
                    while (q1 < attrs.size() && attrs[q1] == ' ') ++q1;
                    if (q1 >= attrs.size() || attrs[q1] != '"') break;
                    std::size_t q2 = attrs.find('"', q1 + 1);
                    if (q2 == std::string_view::npos) q2 = attrs.size();
                    const std::string name = Trim(attrs.substr(p, eq - p));
                    const std::string_view value = attrs.substr(q1 + 1, q2 - q1 - 1);
                    long long n = 0;
                    if (SameText(name, "FACE")) {
                        Deselect();
                        // Face names are cut at 20 bytes.
                        FFont.Face = std::string(value.substr(0, 20));
                        Reselect(DC);
                    } else if (SameText(name, "COLOR") && ParseTagInteger(value, n)) {
                        Deselect();
                        FFont.Color = static_cast<TColorRef>(n) & 0xFFFFFF;
                        Reselect(DC);
                    } else if (SameText(name, "SIZE") && ParseTagInteger(value, n) && n > 0 && n < 1000) {
                        Deselect();
                        // SIZE is in points, converted at the canvas's vertical resolution and
                        // made negative: 12 at 96 dpi gives -16.
                        FFont.Height = -RoundInt(static_cast<double>(n) * DC->DpiY() / 72.0);
                        Reselect(DC);
                    }
                    p = q2 + 1;
                    if (p >= attrs.size()) break;
                }
                next = gt + 1;
            } else if (StartsWithNoCase(text, t, "B>")) {
                // Opening tags do not nest: a second <b> changes nothing.
                if (!bold) SelectBoldFont(DC);
                bold = true;
                next = t + 2;
            } else if (StartsWithNoCase(text, t, "I>")) {
                if (!italic) SelectItalicFont(DC);
                italic = true;
                next = t + 2;
            } else if (StartsWithNoCase(text, t, "U>")) {
                if (!underline) SelectUnderlineFont(DC);
                underline = true;
                next = t + 2;
            } else if (StartsWithNoCase(text, t, "STRIKE>")) {
                if (!strike) {
                    strike = true;
                    Deselect();
                    FFont.StrikeOut = true;
                    Reselect(DC);
                }
                next = t + 7;
            } else if (StartsWithNoCase(text, t, "/STRIKE>")) {
                if (strike) {
                    strike = false;
                    restoreStyle();
                }
                next = t + 8;
            } else if (StartsWithNoCase(text, t, "/FONT>")) {
                if (fontOpen) {
                    fontOpen = false;
                    Deselect();
                    FFont.Face = FNormalFont.Face;
                    FFont.Color = FNormalFont.Color;
                    FFont.Height = FNormalFont.Height;
                    Reselect(DC);
                }
                next = t + 6;
            } else if (StartsWithNoCase(text, t, "/B>") || StartsWithNoCase(text, t, "/I>") ||
                       StartsWithNoCase(text, t, "/U>")) {
                // Any of </b>, </i> and </u> ends all three; restoreStyle also resets strike-out
                // while leaving the strike flag set.
                if (bold || italic || underline) {
                    bold = italic = underline = false;
                    restoreStyle();
                }
                next = t + 3;
            } else if (StartsWithNoCase(text, t, "/SUB>") || StartsWithNoCase(text, t, "/SUP>")) {
                // One closing tag grows once, whichever of sub or sup was opened, and only while
                // an offset is set.
                if (offset != 0) {
                    offset = 0;
                    GrowFont(DC);
                }
                next = t + 5;
            } else {
                // For any other tag, the markup up to the next ">" is skipped.
                skipToClose();
            }
            seg = next;
            lt = text.find('<', seg);
        }
        // Draws the text after the last tag, or the rest from where parsing stopped.
        output(std::string_view(text).substr(std::min(seg, text.size())));
    }

    // Puts back the font the call began with and reselects it into the canvas it was selected in
    // before; if it was selected in none, it stays deselected.
    Deselect();
    FFont = saved;
    Make();
    if (remembered) Select(remembered);
}

void TMyFont::TextOutRotated(TCanvas* DC, int X, int Y, float XRotation, float YRotation,
                             std::string_view AText) {
    // Sets a rotated copy of FFont directly on the canvas, bypassing Select, and puts back the
    // canvas's previous font afterwards, including when drawing throws.
    TFontSpec rotated = FFont;
    rotated.Escapement = EscapementOf(XRotation, YRotation);
    TFontSpec previous = DC->Font();
    try {
        DC->SetFont(rotated);
        DC->TextOut(X, Y, AText);
    } catch (...) {
        DC->SetFont(previous);
        throw;
    }
    DC->SetFont(previous);
}

}  // namespace kerno
