#include "domain_app/IrregApplDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace aquarix {

namespace {

// Cells take only what a number can be made of.
class TNumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9eE.+-]*"), line));
        return editor;
    }
};

}  // namespace

std::vector<double> TIrregularScheme::IntervalsInDays() const {
    std::vector<double> d(Times.size(), 0.0);
    const double factor = Hours ? 1.0 / 24.0 : 1.0;
    for (size_t i = 0; i + 1 < Times.size(); ++i) d[i] = (Times[i + 1] - Times[i]) * factor;
    return d;
}

TIrregApplDialog::TIrregApplDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Irregular applications");
    auto* grid = new QGridLayout(Client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Enter scheme of applications: ", Client), 0, 0, 1, 2);
    grid->addWidget(new QLabel("Time unit:", Client), 1, 0);
    TimeUnitCombo = new QComboBox(Client);
    TimeUnitCombo->addItems({"days", "hours"});
    grid->addWidget(TimeUnitCombo, 1, 1);
    Grid = new QTableWidget(Rows, 2, Client);
    Grid->setItemDelegate(new TNumberDelegate(Grid));
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 8);
    Grid->setItem(0, 0, new QTableWidgetItem("0"));
    grid->addWidget(Grid, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    connect(TimeUnitCombo, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
    UnitChanged();
    resize(440, 480);
}

void TIrregApplDialog::UnitChanged() {
    Grid->setHorizontalHeaderLabels({"Time (" + TimeUnitCombo->currentText() + ")", "Concentration added (ug/L)"});
}

TIrregularScheme TIrregApplDialog::Scheme() const {
    TIrregularScheme s;
    s.Hours = TimeUnitCombo->currentIndex() == 1;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        auto* t = Grid->item(r, 0);
        auto* c = Grid->item(r, 1);
        const QString tt = t ? t->text().trimmed() : QString();
        const QString ct = c ? c->text().trimmed() : QString();
        if (tt.isEmpty() || ct.isEmpty()) continue;
        const auto time = kerno::ParseNumber(kerno::StdStr(tt));
        const auto conc = kerno::ParseNumber(kerno::StdStr(ct));
        if (!time || !conc)
            throw kerno::EKernoError("Row " + std::to_string(r + 1) + " of the scheme is not a number: \"" +
                                     kerno::StdStr(tt) + "\", \"" + kerno::StdStr(ct) + "\"");
        s.Times.push_back(*time);
        s.Added.push_back(*conc);
    }
    return s;
}

void TIrregApplDialog::accept() {
    try {
        (void)Scheme();
    } catch (const kerno::EKernoError& e) {
        kerno::Platform().ShowMessage(e.what());
        return;
    }
    TMyDialog::accept();
}

}  // namespace aquarix
