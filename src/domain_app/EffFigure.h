// The figure of predicted effects: one pie per organism group, slices for the
// probabilities of the effect classes, and a legend of the classes. Drawn the
// same on the screen, into a picture for the clipboard and in tests.
#pragma once
#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

class QPainter;

namespace aquarix {

struct TPieGroup {
    QString Caption;  // the group's name (see GroupCaption)
    int NCases = 0;   // cases the prediction used
    // Probability of classes 1..5; MissingFloat where the group has no such class.
    std::array<double, 5> Values{};
};

struct TEffectsFigureData {
    bool EnoughCases = false;
    int NClasses = 5;
    std::vector<TPieGroup> Groups;
    std::array<QColor, 5> ClassColors{};
};

// "Effects on fish, all species" -> "Fish": the full name of an effect
// variable without "Effect on " / "Effects on ", cut before its first comma,
// first letter in upper case.
QString GroupCaption(const std::string& fullName);
// A pie's caption broken into lines: after every " and ", otherwise at the
// first blank when it comes at the sixth character or later.
QStringList BreakCaption(const QString& caption);
// The legend's lines for class c (1-based) of n classes.
QStringList ClassLegend(int c, int nClasses);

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
