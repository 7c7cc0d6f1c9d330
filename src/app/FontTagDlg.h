// "Font": face, size, styles and colour of a passage of a label.
#pragma once
#include "app/MyDlg.h"
#include "plot/Canvas.h"

class QCheckBox;
class QFontComboBox;
class QSpinBox;

namespace kerno {

class TColorGrid;

class TFontTagDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TFontTagDialog(QWidget* parent = nullptr);
    // Sizes are in points at 96 dots per inch, as labels give them.
    void SetFont(const TFontSpec& font);
    TFontSpec Font() const;

    QFontComboBox* FaceCombo = nullptr;
    QSpinBox* SizeSpin = nullptr;
    QCheckBox* BoldCheck = nullptr;
    QCheckBox* ItalicCheck = nullptr;
    QCheckBox* UnderlineCheck = nullptr;
    QCheckBox* StrikeCheck = nullptr;
    TColorGrid* ColorGrid = nullptr;
};

}  // namespace kerno
