/*
 * Collects the details of a new variable and adds it to one of the database's tables. The
 * constructor lays out the name, full name, table and type rows on a grid inside Client. It adds
 * an expression row, whose button opens TExprDialog, and a category list reorderable by drag.
 * TypeComboChange shows these two only for the types that use them. Each table is stored in its
 * combo item as an untyped pointer, which lets SetTable and Table map between items and tables.
 * accept() checks the expression and creates the variable through AddAdditionalField, keeping the
 * dialog open when either fails.
 */
#include "app/NewVarDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/FilterDlg.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"

namespace kerno {

TNewVarDialog::TNewVarDialog(TKerno& db, QWidget* parent) : TMyDialog(parent), FDatabase(db) {
    setWindowTitle("Enter new variable");
    Grid = new QGridLayout(Client);
    Grid->setContentsMargins(0, 0, 0, 0);
    VarLabel = new QLabel("Variable", Client);
    VarEdit = new QLineEdit(Client);
    FullNameEdit = new QLineEdit(Client);
    TablesCombo = new QComboBox(Client);
    // Each item carries its table pointer as data, and Table() casts it back.
    for (auto* t : db.Tables()) TablesCombo->addItem(QStr(t->OutFileCategory()), QVariant::fromValue(static_cast<void*>(t)));
    TypeCombo = new QComboBox(Client);
    // Type() reads the combo index straight back as a TValType, so the items must follow the enum
    // in order from vt_nothing.
    for (int t = vt_nothing; t <= vt_CalcString; ++t)
        TypeCombo->addItem(QStr(ValueTypeDialogText(static_cast<TValType>(t))));
    ExprLabel = new QLabel("Expression:", Client);
    ExprEdit = new QLineEdit(Client);
    ExprButton = new QPushButton("...", Client);
    ExprButton->setAutoDefault(false);
    ExprButton->setMaximumWidth(36);
    CategoriesLabel = new QLabel("Categories (drag to change order)", Client);
    CategoriesList = new QListWidget(Client);
    CategoriesList->setDragDropMode(QAbstractItemView::InternalMove);
    Grid->addWidget(VarLabel, 0, 0);
    Grid->addWidget(VarEdit, 0, 1, 1, 2);
    Grid->addWidget(new QLabel("Full name,unit", Client), 1, 0);
    Grid->addWidget(FullNameEdit, 1, 1, 1, 2);
    Grid->addWidget(new QLabel("Table:", Client), 2, 0);
    Grid->addWidget(TablesCombo, 2, 1, 1, 2);
    Grid->addWidget(new QLabel("Type of variable", Client), 3, 0);
    Grid->addWidget(TypeCombo, 3, 1, 1, 2);
    Grid->addWidget(ExprLabel, 4, 0);
    Grid->addWidget(ExprEdit, 4, 1);
    Grid->addWidget(ExprButton, 4, 2);
    Grid->addWidget(CategoriesLabel, 5, 0, 1, 3);
    Grid->addWidget(CategoriesList, 6, 0, 1, 3);
    Grid->setColumnStretch(1, 1);
    Grid->setRowStretch(6, 1);
    // Set before the change signal is connected, so nothing fires here; TypeComboChange is called
    // by hand below to show the matching rows.
    TypeCombo->setCurrentIndex(vt_integer);
    // Preselects the records table; when Records is not among the listed tables, the combo keeps
    // its first item.
    SetTable(db.Records());
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this] { TypeComboChange(); });
    connect(ExprButton, &QPushButton::clicked, this, [this] {
        // The expression is edited against the whole database and written back only when that
        // dialog is accepted.
        TExprDialog dialog(FDatabase, this);
        dialog.EquationEdit->setText(ExprEdit->text());
        if (dialog.exec() == QDialog::Accepted) ExprEdit->setText(dialog.EquationEdit->text());
    });
    TypeComboChange();
    resize(460, 380);
}

void TNewVarDialog::SetTable(TKernoTable* aTable) {
    for (int i = 0; i < TablesCombo->count(); ++i)
        if (TablesCombo->itemData(i).value<void*>() == aTable) TablesCombo->setCurrentIndex(i);
}

TKernoTable* TNewVarDialog::Table() const {
    // With an empty combo the current data is invalid and this yields a null table.
    return static_cast<TKernoTable*>(TablesCombo->currentData().value<void*>());
}

// currentIndex is -1 for an empty combo; clamping it to 0 keeps the cast in range.
TValType TNewVarDialog::Type() const { return static_cast<TValType>(std::max(0, TypeCombo->currentIndex())); }

void TNewVarDialog::TypeComboChange() {
    // Only the two calculated types show the expression row; only vt_ordinal shows the categories.
    const bool calculated = Type() == vt_Calculated || Type() == vt_CalcString;
    for (QWidget* w : {static_cast<QWidget*>(ExprLabel), static_cast<QWidget*>(ExprEdit),
                       static_cast<QWidget*>(ExprButton)})
        w->setVisible(calculated);
    CategoriesLabel->setVisible(Type() == vt_ordinal);
    CategoriesList->setVisible(Type() == vt_ordinal);
}

void TNewVarDialog::accept() {
    const std::string name = StdStr(VarEdit->text().trimmed());
    // An empty name or a missing table skips creation but still accepts the dialog, so Created()
    // stays null.
    if (!name.empty() && Table()) {
        const bool calculated = Type() == vt_Calculated || Type() == vt_CalcString;
        // A rejected expression returns before accept, keeping the dialog open; the check runs
        // against the chosen table.
        if (calculated && !CheckExpressionEdit(ExprEdit, Table())) return;
        try {
            // The type goes over as its text from ValueTypeText, and the expression text is passed
            // even for types whose expression row is hidden.
            FCreated = Table()->AddAdditionalField(name, StdStr(FullNameEdit->text().trimmed()), ValueTypeText(Type()),
                                                   nullptr, StdStr(ExprEdit->text().trimmed()));
            // The database is marked changed only once the field has been added.
            FDatabase.SetDataChanged(true);
        } catch (const std::exception& e) {
            // The error is shown and the dialog stays open for correction.
            Platform().ShowMessage(e.what());
            return;
        }
    }
    TMyDialog::accept();
}

}  // namespace kerno
