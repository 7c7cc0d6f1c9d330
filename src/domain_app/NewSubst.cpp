/*
 * Lets the user add a new substance or edit a stored one. The constructor builds the form and
 * fills the three classification combos from the categories of the database's variables. For a
 * nonzero id it also loads the stored values. Pressing OK calls accept, which runs Check and shows
 * the first problem while keeping the dialog open. When Check passes, accept calls Save, which
 * stores an entry built from the trimmed texts and then closes the dialog.
 */
#include "domain_app/NewSubst.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquFiles.h"
#include "domain_app/EffFigure.h"
#include "domain_app/InternetDlg.h"

namespace aquarix {

using kerno::QStr;
using kerno::StdStr;

namespace {

// Returns a variable's category texts in their stored order. A null variable, or one without
// categories, gives an empty list, and its combo stays empty.
QStringList CategoriesOf(const kerno::TVariable* v) {
    QStringList list;
    if (v && v->Categories())
        for (int i = 0; i < v->Categories()->Count(); ++i) list << QStr(v->Categories()->Text(i));
    return list;
}

// Returns an empty string when the text passes, else one message. Blank text passes only if the
// range allows empty: an empty DT50 passes, but an empty HC50 gives "HC50 must be given". Text
// that does not parse gives a not-a-number message. A value outside the inclusive bounds names
// both bounds with four significant digits.
QString RangeProblem(const QString& label, const QString& text, TNumberRange r) {
    if (text.trimmed().isEmpty()) return r.EmptyAllowed ? QString() : label + " must be given";
    const auto x = kerno::ParseNumber(StdStr(text.trimmed()));
    if (!x) return label + ": \"" + text + "\" is not a number";
    if (*x < r.Min || *x > r.Max)
        return label + " must lie between " + QStr(kerno::FormatGeneral(4, r.Min)) + " and " +
               QStr(kerno::FormatGeneral(4, r.Max));
    return {};
}

// Each range lists the minimum, the maximum and whether the field may stay blank; only HC50 is
// required. The placeholder texts set in the constructor repeat these bounds, so a change here
// belongs there too.
constexpr TNumberRange HC50Range{1e-6, 1e6, false}, DT50Range{0.04, 1000, true}, KocRange{1e-6, 1e6, true},
    HenryRange{1e-10, 1000, true};

}  // namespace

TNewSubstDialog::TNewSubstDialog(TAquarix& aDb, std::int32_t id, QWidget* parent) : TMyDialog(parent), db(aDb) {
    setWindowTitle("Add new substance");
    // The dialog cannot be built without the substance variables. It throws when the CAS variable
    // is not yet known and FindVars fails.
    if (!db.VarCas() && !db.FindVars()) throw kerno::EKernoError("One or more variables not found");
    auto* form = new QFormLayout(Client);
    // Makes one numeric field that accepts only digit and real-number keys and rechecks its number
    // after every user edit.
    auto number = [this] {
        auto* e = new QLineEdit(Client);
        kerno::InstallNumberKeyFilter(e, kerno::fkDigits | kerno::fkReal);
        connect(e, &QLineEdit::textEdited, this, [e] { kerno::AskValidNumberIn(e, false); });
        return e;
    };
    CASEdit = new QLineEdit(Client);
    NameEdit = new QLineEdit(Client);
    HC50Edit = number();
    DT50Edit = number();
    HenryEdit = number();
    KocEdit = number();
    TypeCombo = new QComboBox(Client);
    ModeCombo = new QComboBox(Client);
    GroupCombo = new QComboBox(Client);
    QStringList types = CategoriesOf(db.VarTypeSub());
    // "Combined" is never offered. "Fungicide" is added when fewer than three types remain and it
    // is not among them.
    types.removeAll("Combined");
    if (types.size() < 3 && !types.contains("Fungicide")) types << "Fungicide";
    TypeCombo->addItems(types);
    ModeCombo->addItems(CategoriesOf(db.VarModeofAction()));
    GroupCombo->addItems(CategoriesOf(db.VarMolGroup()));
    // Nothing is preselected. A new substance therefore starts with no type, and Check refuses it
    // until one is chosen.
    for (auto* c : {TypeCombo, ModeCombo, GroupCombo}) c->setCurrentIndex(-1);

    // The ranges OK checks, shown where the numbers go.
    HC50Edit->setPlaceholderText("required, 1e-6 to 1e6");
    DT50Edit->setPlaceholderText("0.04 to 1000, may stay empty");
    HenryEdit->setPlaceholderText("1e-10 to 1000, may stay empty");
    KocEdit->setPlaceholderText("1e-6 to 1e6, may stay empty");
    CASEdit->setPlaceholderText("required");
    NameEdit->setPlaceholderText("required");
    form->addRow("CAS:", CASEdit);
    form->addRow("Chemical name:", NameEdit);
    // The HC50 row uses the variable's full name when it has one, else "HC50", passed through
    // ShownUnits.
    form->addRow(ShownUnits(QStr(db.VarHC50() && !db.VarHC50()->FullName().empty() ? db.VarHC50()->FullName() : "HC50")) + ":",
                 HC50Edit);
    form->addRow("DT50 (d):", DT50Edit);
    form->addRow("Henry:", HenryEdit);
    form->addRow("Koc:", KocEdit);
    form->addRow("Type substance:", TypeCombo);
    form->addRow("Mode of action:", ModeCombo);
    form->addRow("Molecule group:", GroupCombo);
    SearchButton = new QPushButton("Search on Internet", Client);
    // Not auto-default, so the search button never becomes the dialog's default button for Enter.
    SearchButton->setAutoDefault(false);
    form->addRow("", SearchButton);
    connect(SearchButton, &QPushButton::clicked, this, [this] {
        TInternetDialog dlg(this);
        dlg.exec();
    });

    if (id != 0) {
        setWindowTitle("Edit substance");
        // Reads the stored value of one variable for this id as text; a null variable gives an
        // empty string. On the combos, setCurrentText selects only an item with exactly that text.
        auto text = [&](kerno::TVariable* v) {
            std::string s;
            if (v) db.CaseVars1()->GetAsString(id, v, s, false);
            return QStr(s);
        };
        CASEdit->setText(text(db.VarCas()));
        NameEdit->setText(text(db.VarFullName()));
        HC50Edit->setText(text(db.VarHC50()));
        DT50Edit->setText(text(db.VarDT50()));
        HenryEdit->setText(text(db.VarHenry()));
        KocEdit->setText(text(db.VarKoc()));
        TypeCombo->setCurrentText(text(db.VarTypeSub()));
        ModeCombo->setCurrentText(text(db.VarModeofAction()));
        GroupCombo->setCurrentText(text(db.VarMolGroup()));
        // For a substance the database does not report as added, the CAS and the three
        // classifications are disabled. The name and the numeric fields stay editable.
        if (!db.IsAddedSubst(id))
            for (QWidget* w : std::initializer_list<QWidget*>{CASEdit, TypeCombo, ModeCombo, GroupCombo})
                w->setEnabled(false);
    }
    resize(440, 380);
}

QString TNewSubstDialog::EnteredCAS() const { return CASEdit->text().trimmed(); }

// Required fields are checked first and share one message. After that the four numbers are checked
// in form order, and only the first failure is reported.
QString TNewSubstDialog::Check() const {
    if (EnteredCAS().isEmpty() || NameEdit->text().trimmed().isEmpty() || HC50Edit->text().trimmed().isEmpty() ||
        TypeCombo->currentText().isEmpty())
        return "Not enough data entered:\nMinimal required fields: CAS, chemical name, HC50, type substance";
    for (auto [label, edit, range] : {std::tuple{"HC50", HC50Edit, HC50Range}, std::tuple{"DT50", DT50Edit, DT50Range},
                                      std::tuple{"Henry", HenryEdit, HenryRange}, std::tuple{"Koc", KocEdit, KocRange}})
        if (QString p = RangeProblem(label, edit->text(), range); !p.isEmpty()) return p;
    return {};
}

// Optional fields left empty are stored as empty strings. The case base is written at once, but
// only when it has a structure file name.
void TNewSubstDialog::Save() {
    auto text = [](const QString& t) { return StdStr(t.trimmed()); };
    TSubstanceEntry entry;
    entry.CAS = StdStr(EnteredCAS());
    entry.Name = text(NameEdit->text());
    entry.HC50 = text(HC50Edit->text());
    entry.DT50 = text(DT50Edit->text());
    entry.Henry = text(HenryEdit->text());
    entry.Koc = text(KocEdit->text());
    entry.ModeOfAction = text(ModeCombo->currentText());
    entry.MolGroup = text(GroupCombo->currentText());
    entry.Type = text(TypeCombo->currentText());
    StoreSubstance(db, entry);
    if (!db.StrucFileName().empty()) SaveCaseBase(db);
}

// Save runs only after a passing check; a failed check leaves the dialog open for correction.
void TNewSubstDialog::accept() {
    if (QString problem = Check(); !problem.isEmpty()) {
        kerno::Platform().ShowMessage(StdStr(problem));
        return;
    }
    Save();
    TMyDialog::accept();
}

}  // namespace aquarix
