/*
 * Edits a TFontSpec: SetFont loads the face, size, styles and colour into the controls, and Font
 * reads them back into a new spec. The spec's height is in pixels, stored negative, while the spin
 * box shows points at 96 pixels per inch.
 */
#include "app/FontTagDlg.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <cmath>
#include <cstdlib>

#include "app/GPropDlg.h"
#include "app/QtPlatform.h"

namespace kerno {

TFontTagDialog::TFontTagDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Font");
    auto* form = new QFormLayout(Client);
    FaceCombo = new QFontComboBox(Client);
    form->addRow("Font:", FaceCombo);
    SizeSpin = new QSpinBox(Client);
    // Sizes run from 4 to 96 points; QSpinBox clamps a converted height outside this range.
    SizeSpin->setRange(4, 96);
    form->addRow("Size:", SizeSpin);
    BoldCheck = new QCheckBox("Bold", Client);
    ItalicCheck = new QCheckBox("Italic", Client);
    UnderlineCheck = new QCheckBox("Underline", Client);
    StrikeCheck = new QCheckBox("Strikeout", Client);
    for (QCheckBox* c : {BoldCheck, ItalicCheck, UnderlineCheck, StrikeCheck}) form->addRow(c);
    ColorGrid = new TColorGrid(Client);
    form->addRow("Color:", ColorGrid);
    resize(360, 300);
}

void TFontTagDialog::SetFont(const TFontSpec& font) {
    FaceCombo->setCurrentFont(QFont(QStr(font.Face)));
    // abs accepts a height of either sign. For example, -16 px gives 16*72/96 = 12 pt, rounded to
    // the nearest whole point.
    SizeSpin->setValue(static_cast<int>(std::lround(std::abs(font.Height) * 72.0 / 96)));
    BoldCheck->setChecked(font.Bold);
    ItalicCheck->setChecked(font.Italic);
    UnderlineCheck->setChecked(font.Underline);
    StrikeCheck->setChecked(font.StrikeOut);
    ColorGrid->SetColor(font.Color);
}

TFontSpec TFontTagDialog::Font() const {
    TFontSpec f;
    f.Face = StdStr(FaceCombo->currentFont().family());
    // This is the reverse conversion: 12 pt becomes -16, and 11 pt gives 14.67, which rounds to
    // -15.
    f.Height = -static_cast<int>(std::lround(SizeSpin->value() * 96.0 / 72));
    f.Bold = BoldCheck->isChecked();
    f.Italic = ItalicCheck->isChecked();
    f.Underline = UnderlineCheck->isChecked();
    f.StrikeOut = StrikeCheck->isChecked();
    f.Color = ColorGrid->SelectedColor();
    return f;
}

}  // namespace kerno
