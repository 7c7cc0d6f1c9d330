/*
 * Builds the expression dialogs: a line edit for the expression, a grid of operator buttons, and
 * lists of the parser's functions, the database's variables and the chosen variable's values. Each
 * list's Add button inserts its text through InsertText, and keys typed elsewhere in the dialog go
 * into the expression too. On OK the text is parsed against the records table by
 * CheckExpressionEdit. When NeedsCondition says so, it is also checked to give a truth value;
 * TExprDialog turns that check off and hides the values row.
 */
#include "app/FilterDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerStr.h"
#include "core/KerValues.h"
#include "expr/ParseExpr.h"

namespace kerno {

namespace {
// One button of the operand grid: Caption is inserted into the expression as written, spaces
// included, and Hint becomes its tool tip.
struct TOperand {
    const char* Caption;
    const char* Hint;
};
const TOperand Operands[] = {
    {"0", ""}, {"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}, {"6", ""}, {"7", ""}, {"8", ""}, {"9", ""},
    {".", "decimal point"},
    {"E", "Exponent in scientific notation of numbers"},
    {"'", "delimiter for string constants"},
    {"(", "bracket"},
    {")", "bracket"},
    {" + ", "add"},
    {" - ", "subtract"},
    {" * ", "multiply"},
    {" / ", "divide"},
    {" div ", "integer devide (truncate result)"},
    {" mod ", "modulus (remainder of division 9 mod 4 = 1)"},
    {"^", "power"},
    {"%", "percentage"},
    {"!", "faculty"},
    {" < ", "less than"},
    {" > ", "greater than"},
    {" = ", "equal"},
    {" <> ", "not equal"},
    {" <= ", "less equal"},
    {" >= ", "greater equal"},
    {" and ", "logical and"},
    {" or ", "logical or"},
    {" xor ", "exclusive or"},
    {" not ", "logical not"},
};

QPushButton* AddButton(QWidget* parent) {
    auto* b = new QPushButton("Add", parent);
    // Not auto-default, so the button does not become the default button when it gets focus.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TFilterDialog::TFilterDialog(TKerno& db, QWidget* parent) : TMyDialog(parent), FDatabase(db) {
    setWindowTitle("Select cases dialog");
    // The parser is used here only for the function names and their descriptions.
    Parser = db.CreateParser();
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel("Enter a logical expression to select data:", Client);
    layout->addWidget(Label1);
    EquationEdit = new QLineEdit(Client);
    // The dialog opens with the records table's current filter.
    EquationEdit->setText(QStr(db.Records()->Filter()));
    layout->addWidget(EquationEdit);

    OperandsBox = new QGroupBox("Operands: ", Client);
    auto* grid = new QGridLayout(OperandsBox);
    grid->setSpacing(2);
    int i = 0;
    for (const TOperand& op : Operands) {
        const QString caption = QString::fromLatin1(op.Caption);
        // The label drops the caption's spaces, but the inserted text keeps them, so " and " stays
        // apart from its operands.
        auto* b = new QPushButton(caption.trimmed(), OperandsBox);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QString::fromLatin1(op.Hint));
        b->setMinimumWidth(34);
        connect(b, &QPushButton::clicked, this, [this, caption] { InsertText(caption); });
        // Twelve buttons per row: the 34 operands fill rows 0 and 1 and ten cells of row 2.
        grid->addWidget(b, i / 12, i % 12);
        ++i;
    }
    layout->addWidget(OperandsBox);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Functions:", Client), 0, 0);
    FunctionsCombo = new QComboBox(Client);
    // "()" is a pair of bare brackets and is sorted in with the function names.
    std::vector<std::string> names{"()"};
    if (auto* p = dynamic_cast<TCustomExpressionParser*>(Parser.get())) p->GetFunctionNames(names);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) FunctionsCombo->addItem(QStr(n));
    lists->addWidget(FunctionsCombo, 0, 1);
    auto* addFunction = AddButton(Client);
    lists->addWidget(addFunction, 0, 2);
    DescriptLabel = new QLabel(Client);
    DescriptLabel->setWordWrap(true);
    lists->addWidget(DescriptLabel, 1, 1, 1, 2);
    lists->addWidget(new QLabel("Variables:", Client), 2, 0);
    VarCombo = new QComboBox(Client);
    for (auto* v : db.AllVariables())
        VarCombo->addItem(QStr(v->ValidName()), QVariant::fromValue(static_cast<void*>(v)));
    lists->addWidget(VarCombo, 2, 1);
    auto* addVariable = AddButton(Client);
    lists->addWidget(addVariable, 2, 2);
    ValuesLabel = new QLabel("Values:", Client);
    lists->addWidget(ValuesLabel, 3, 0);
    ValuesCombo = new QComboBox(Client);
    lists->addWidget(ValuesCombo, 3, 1);
    ValuesAdd = AddButton(Client);
    lists->addWidget(ValuesAdd, 3, 2);
    lists->setColumnStretch(1, 1);
    layout->addLayout(lists);
    layout->addStretch(1);

    connect(FunctionsCombo, &QComboBox::currentTextChanged, this, [this](const QString& f) {
        auto* p = dynamic_cast<TCustomExpressionParser*>(Parser.get());
        // The bare brackets have no description.
        DescriptLabel->setText(p && f != "()" ? QStr(p->GetFunctionDescription(StdStr(f))) : QString());
    });
    connect(addFunction, &QPushButton::clicked, this, [this] { InsertText(FunctionsCombo->currentText()); });
    connect(addVariable, &QPushButton::clicked, this, [this] { InsertText(VarCombo->currentText()); });
    connect(ValuesAdd, &QPushButton::clicked, this, [this] { InsertText(ValuesCombo->currentText()); });
    connect(VarCombo, &QComboBox::currentIndexChanged, this, [this] { VarComboChange(); });
    // Called directly, and the signal below emitted by hand, so the values list and the
    // description match the first entries before any change.
    VarComboChange();
    emit FunctionsCombo->currentTextChanged(FunctionsCombo->currentText());
    resize(640, 420);
}

TFilterDialog::~TFilterDialog() = default;

void TFilterDialog::InsertText(const QString& text) {
    // An empty text inserts a single space.
    const QString T = text.isEmpty() ? QString(" ") : text;
    const int bracket = T.indexOf('(');
    // With a selection, a text holding a bracket wraps it. Inserting "sqrt()" on the selected "x"
    // of "1+x" gives "1+sqrt(x)", with the cursor at 2+4+1+1+1-1 = 8, before the closing bracket.
    if (bracket >= 0 && EquationEdit->hasSelectedText()) {
        const int start = EquationEdit->selectionStart();
        const QString sel = EquationEdit->selectedText();
        // After the selection come as many characters of T, following its bracket, as the
        // selection is long; in the example that is ")".
        const QString after = T.mid(bracket + 1, sel.size());
        const QString all = EquationEdit->text();
        const QString result = all.left(start) + T.left(bracket + 1) + sel + after + all.mid(start + sel.size());
        EquationEdit->setText(result);
        EquationEdit->setCursorPosition(start + bracket + 1 + sel.size() + after.size() - 1);
    } else {
        EquationEdit->insert(T);
        // Without a selection the cursor moves back one place, so "sqrt()" leaves it between the
        // brackets.
        if (bracket >= 0) EquationEdit->cursorBackward(false);
    }
    EquationEdit->setFocus();
}

void TFilterDialog::VarComboChange() {
    ValuesCombo->clear();
    auto* v = static_cast<TVariable*>(VarCombo->currentData().value<void*>());
    if (!v) return;
    const bool quoted =
        v->ValueType() == vt_string || v->ValueType() == vt_ordinal || v->ValueType() == vt_Memo;
    for (const std::string& t : DistinctValueTexts(*v, true))
        ValuesCombo->addItem(quoted ? "'" + QStr(t) + "'" : QStr(t));
}

void TFilterDialog::keyPressEvent(QKeyEvent* event) {
    // Typing anywhere goes into the expression, after its selection.
    if (!EquationEdit->hasFocus() && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        // The cursor goes to the end of the selection, so the key lands after it and the selected
        // text remains.
        const int end = EquationEdit->hasSelectedText()
                            ? EquationEdit->selectionStart() + static_cast<int>(EquationEdit->selectedText().size())
                            : EquationEdit->cursorPosition();
        EquationEdit->setFocus();
        EquationEdit->setCursorPosition(end);
        EquationEdit->insert(event->text());
        return;
    }
    TMyDialog::keyPressEvent(event);
}

bool CheckExpressionEdit(QLineEdit* edit, TKernoTable* table) {
    // The offset of a fault counts in the text as the user wrote it.
    const std::string text = StdStr(edit->text());
    // Without a table there is nothing to check against, so the text passes.
    if (edit->text().trimmed().isEmpty() || !table) return true;
    try {
        TTableFilter check(text, table);
        if (check.ParseError().empty()) return true;
        const std::size_t at = check.ParseErrorPosition();
        Platform().ShowMessage(check.ParseError());
        edit->setFocus();
        // The parser's position indexes the std::string text. Decoding that prefix back to a
        // QString gives the edit's character position. NoPosition or a position past the end
        // leaves the cursor where it is.
        if (at != EExpressionError::NoPosition && at <= text.size())
            edit->setCursorPosition(static_cast<int>(QString::fromStdString(text.substr(0, at)).size()));
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        edit->setFocus();
    }
    return false;
}

void TFilterDialog::accept() {
    if (!CheckExpressionEdit(EquationEdit, FDatabase.Records())) return;
    // Only a non-empty expression is checked for a truth value.
    if (!EquationEdit->text().trimmed().isEmpty() && NeedsCondition()) {
        try {
            TTableFilter(StdStr(EquationEdit->text()), FDatabase.Records()).CheckCondition();
        } catch (const std::exception& e) {
            Platform().ShowMessage(e.what());
            EquationEdit->setFocus();
            return;
        }
    }
    TMyDialog::accept();
}

TExprDialog::TExprDialog(TKerno& db, QWidget* parent) : TFilterDialog(db, parent) {
    setWindowTitle("Calculated variable");
    Label1->setText("Enter an expression:");
    ValuesLabel->hide();
    ValuesCombo->hide();
    ValuesAdd->hide();
    // The calculated-variable dialog starts empty rather than with the records filter.
    EquationEdit->clear();
}

}  // namespace kerno
