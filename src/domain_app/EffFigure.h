// The figure of predicted effects: one pie per organism group, slices for the
// probabilities of the effect classes, and a legend of the classes. Drawn the
// same on the screen, into a picture for the clipboard and in tests.
#pragma once
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "domain/AquGroups.h"

class QPainter;

namespace aquarix {

struct TPieGroup {
    QString Caption;  // the group's name (see GroupCaption)
    int NCases = 0;   // analogous cases the prediction used
    // Probability of classes 1..5; MissingFloat where the group has no such class.
    std::array<double, 5> Values{};
    // Their bootstrapped confidence limits; MissingFloat until computed.
    std::array<double, 5> Low{}, High{};
    TPieGroup();
};

struct TEffectsFigureData {
    bool EnoughCases = false;
    int NClasses = 5;
    std::vector<TPieGroup> Groups;
    std::array<QColor, 5> ClassColors{};
};

// A text of the case base (a variable's full name) as the windows show it
// (see ReadableFullName): micrograms per litre written "µg/l", however the
// case base spells them.
QString ShownUnits(const QString& text);
// A pie's caption broken into lines: after every " and ", otherwise at the
// first blank when it comes at the sixth character or later.
QStringList BreakCaption(const QString& caption);
// The legend's lines for class c (1-based) of n classes.
QStringList ClassLegend(int c, int nClasses);
// The lines under a pie: the group's name broken as BreakCaption does, then
// "n = <number>" and "analogous cases", so that the number is not taken for
// the cases of the substance.
QStringList PieCaption(const TPieGroup& g);

// A slice of a pie: class (0-based), start and span in degrees
// counter-clockwise from 3 o'clock.
struct TPieSlice {
    int Class;
    double Start, Span;
};
// The slices drawn for a group, from 12 o'clock, highest class first.
std::vector<TPieSlice> PieSlices(const TPieGroup& g, int nClasses);
// The class (0-based) of the slice under `point`, and its group in `group`;
// -1 when the point is on no slice.
int SliceAt(const QFont& font, const TEffectsFigureData& data, QPoint point, int& group);
// "Fish: class 3, clear effect, recovery <8 weeks" and the probability with
// its confidence limits.
QString SliceToolTip(const TEffectsFigureData& data, int group, int cls);

QSize EffectsFigureSize(const QFont& font, int groupCount);
void PaintEffectsFigure(QPainter& painter, const QFont& font, const TEffectsFigureData& data);
// The centre of pie i and its radius.
QPoint PieCentre(const QFont& font, int i);
inline constexpr int PieRadius = 50;

// Background and text colour of a cell showing an observed effect class.
struct TCellColors {
    QColor Back, Text;
};
TCellColors EffectCellColors(const QString& text, const std::array<QColor, 5>& classColors);

}  // namespace aquarix
