/*
 * Builds the "Cell format" dialog: one form row with a combo box that lists CellFormatTexts(). No
 * handlers are attached here.
 */
#include "app/CellFmtDlg.h"

#include <QComboBox>
#include <QFormLayout>

#include "app/Table.h"

namespace kerno {

TCellFormatDlg::TCellFormatDlg(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Cell format");
    auto* form = new QFormLayout(Client);
    form->setContentsMargins(0, 0, 0, 0);
    FormatCombo = new QComboBox(Client);
    FormatCombo->addItems(CellFormatTexts());
    form->addRow("Format of selection:", FormatCombo);
    resize(360, 130);
}

}  // namespace kerno
