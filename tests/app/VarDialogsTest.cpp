/*
 * Exercises the variable dialogs (select cases, global edit, change variable, new variable and
 * additional features) against a database loaded from the TabLakes tab file into a headless form.
 * Before each test, init builds a fresh TScopedHeadless and TLakeForm, so edits made in one test
 * never reach the next. The headless layer records every message and question as a line in Log and
 * answers from ScriptedAnswers and ScriptedInputs, falling back to No. Dialogs that a menu action
 * opens modally are driven through TModalScript steps, which match by window title. The Value
 * helper reads back single cells to check what a dialog changed.
 */
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <optional>

#include "GuiTestTools.h"
#include "LakeForm.h"
#include "app/CasBasFr.h"
#include "app/ChVarAddDlg.h"
#include "app/ChangeVarDlg.h"
#include "app/FilterDlg.h"
#include "app/FrTable.h"
#include "app/GlobEditDlg.h"
#include "app/NewVarDlg.h"
#include "app/TabChild.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {

// Reads one cell as text, finding the record by its full key of lake name and number. It returns
// "no record" when the key is not found and "-" when GetAsString reports failure, so a check
// against a real value fails visibly instead of comparing empty strings.
QString Value(TKerno* db, const char* lake, const char* number, const char* var) {
    std::vector<std::string> key{lake, number};
    std::int32_t id = 0;
    if (!db->Records()->FindFullID(key, id)) return "no record";
    std::string s;
    return db->Records()->GetAsString(id, db->GetVariable(var), s, false) ? QString::fromStdString(s) : "-";
}

// Selects the item whose text matches exactly. A missing item fails the running test with the text
// as the message; QVERIFY2 returns only from this helper, so the caller goes on but the test is
// already marked failed.
void Choose(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
}

}  // namespace

// Each slot runs between init and cleanup, so every test starts from the same freshly loaded data;
// the temporary directory is shared by all tests and holds the tab file.
class VarDialogsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TScopedHeadless> ui;
    std::unique_ptr<TLakeForm> form;
    TKernoModelBase* db = nullptr;

    // Opens the tables window of the form and returns its frame, or null when no window could be
    // opened.
    TCaseBaseFrame* Tables() {
        TTablesChild* t = OpenTablesWindow(*form);
        return t ? t->Frame : nullptr;
    }

private slots:
    void init() {
        ui = std::make_unique<TScopedHeadless>();
        (*ui)->DefaultAnswer = TDialogAnswer::No;
        form = std::make_unique<TLakeForm>();
        // The tab file is written into the temporary directory and loaded; a failure here aborts
        // the test before db is set.
        QVERIFY(StartWithTabFile(*form, dir.filePath("tab.txt"), TabLakes, true));
        db = form->Database();
    }
    // The form is destroyed first, while the headless layer created before it still exists.
    void cleanup() {
        form.reset();
        ui.reset();
    }

    void filterDialogBuildsExpressions() {
        TFilterDialog dialog(*db);
        QCOMPARE(dialog.windowTitle(), QString("Select cases dialog"));
        dialog.EquationEdit->setText("DEPTH + 1");
        // Selecting all nine characters makes the inserted "()" wrap the selection instead of
        // replacing it.
        dialog.EquationEdit->setSelection(0, 9);
        dialog.InsertText("()");
        QCOMPARE(dialog.EquationEdit->text(), QString("(DEPTH + 1)"));
        dialog.EquationEdit->setText("");
        dialog.InsertText("sqrt()");
        QCOMPARE(dialog.EquationEdit->text(), QString("sqrt()"));
        // With nothing to wrap, the cursor lands between the parentheses: "sqrt(" is five
        // characters long.
        QCOMPARE(dialog.EquationEdit->cursorPosition(), 5);
        // Text values come quoted, ready for a string constant; numbers do not.
        Choose(dialog.VarCombo, "LAKE");
        QVERIFY(dialog.ValuesCombo->findText("'Vinkeveen'") >= 0);
        Choose(dialog.VarCombo, "DEPTH");
        QVERIFY(dialog.ValuesCombo->findText("0.4") >= 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        testing_gui::SaveScreenshot(&dialog, "select_cases_dialog");
    }

    void filterFaultPutsTheCursorThere() {
        const QString text = "DEPTH > 1 and (PH > ";
        // The same text is parsed on its own, so the expected message and error position come from
        // the parser itself and do not need to be hard-coded.
        TTableFilter check(text.toStdString(), db->Records());
        QVERIFY(!check.ParseError().empty());
        TFilterDialog dialog(*db);
        dialog.show();
        dialog.EquationEdit->setText(text);
        // The cursor starts at 0, so a later position can only come from the dialog moving it to
        // the fault.
        dialog.EquationEdit->setCursorPosition(0);
        dialog.accept();
        // OK on a faulty expression keeps the dialog open and shows the parser's message as the
        // last logged line.
        QVERIFY(dialog.isVisible());
        QCOMPARE(QString::fromStdString((*ui)->Log.back()), "message: " + QString::fromStdString(check.ParseError()));
        if (check.ParseErrorPosition() != EExpressionError::NoPosition)
            QCOMPARE(dialog.EquationEdit->cursorPosition(), int(check.ParseErrorPosition()));
    }

    void selectCasesFiltersTheCombinedTab() {
        TCaseBaseFrame* f = Tables();
        testing_gui::TModalScript script;
        // The script fills in and confirms the modal dialog that the action opens; Failed reports
        // a step that did not run as expected.
        script.Then("Select cases dialog", [](QDialog* d) {
            static_cast<TFilterDialog*>(d)->EquationEdit->setText("DEPTH > 1");
            static_cast<TFilterDialog*>(d)->OKBtn->click();
        });
        form->EditSetFilterAction->trigger();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(QString::fromStdString(db->Records()->Filter()), QString("DEPTH > 1"));
        QVERIFY(db->Records()->Filtered());
        QStringList depths;
        // Column 0 of the combined model holds the depth; the list is sorted because only which
        // rows remain is checked, not their order.
        for (int r = 0; r < f->AllModel->rowCount(); ++r) depths << f->AllModel->Text(r, 0);
        depths.sort();
        QCOMPARE(depths, QStringList({"2.1", "3.5"}));  // the case outside is hidden, not blank
    }

    void globalEditReplacesAValueEverywhere() {
        TGlobalEditDialog dialog(*db);
        Choose(dialog.VariablesCombo, "DEPTH");
        Choose(dialog.ValuesCombo, "0.4");
        // Picking an existing value copies it into the edit as the starting replacement.
        QCOMPARE(dialog.NewValueEdit->text(), QString("0.4"));
        // The same text changes nothing.
        const int count = db->DataChangeCount();
        dialog.ChangeButtonClick();
        QCOMPARE(db->DataChangeCount(), count);
        dialog.NewValueEdit->setText("0.45");
        (*ui)->ScriptedAnswers.push_back(TDialogAnswer::Yes);
        // The scripted Yes confirms the replacement; afterwards the old value 0.4 no longer
        // appears among the choices.
        dialog.ChangeButtonClick();
        QCOMPARE(Value(db, "Nannewijd", "3", "DEPTH"), QString("0.45"));
        QVERIFY(dialog.ValuesCombo->findText("0.4") < 0);
        QVERIFY(dialog.SomethingChanged);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        testing_gui::SaveScreenshot(&dialog, "global_edit");
    }

    // The new value takes only keys its variable can hold; OK checks and
    // asks as "Change" does and stays open when the change is not made;
    // Cancel closes and changes nothing.
    void globalEditChecksAndAsksOnOkAndCancels() {
        // One row for each way of leaving the dialog; all five start from DEPTH 0.4 for Nannewijd
        // 3 and must leave it at Depth.
        const struct {
            const char* Name;
            const char* Typed;
            // One entry for each time the dialog asks for a corrected number; nullopt stands for
            // giving up.
            std::deque<std::optional<std::string>> Inputs;  // answers to "not a correct number"
            TDialogAnswer Confirm;
            bool Ok;          // OK, else Cancel
            bool Closed;
            const char* Depth;  // of Nannewijd 3 afterwards
        } cases[] = {
            {"OK, confirmed", "0.45", {}, TDialogAnswer::Yes, true, true, "0.45"},
            {"OK, not confirmed", "0.45", {}, TDialogAnswer::No, true, false, "0.4"},
            {"OK, bad number corrected", "4-", {std::string("0.5")}, TDialogAnswer::Yes, true, true, "0.5"},
            {"OK, bad number given up", "4-", {std::nullopt}, TDialogAnswer::Yes, true, false, "0.4"},
            {"Cancel", "0.45", {}, TDialogAnswer::Yes, false, true, "0.4"},
        };
        // All cases share one database, so each case that changes DEPTH restores it to 0.4 at the
        // end.
        for (const auto& c : cases) {
            (*ui)->Log.clear();
            TGlobalEditDialog dialog(*db);
            QVERIFY(!dialog.CancelBtn->isHidden());
            Choose(dialog.VariablesCombo, "DEPTH");
            Choose(dialog.ValuesCombo, "0.4");
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.NewValueEdit->clear();
            // keyClicks goes through the edit's input checks, unlike setText, so the leading "x"
            // tests what the field accepts.
            QTest::keyClicks(dialog.NewValueEdit, QString("x") + c.Typed);
            QCOMPARE(dialog.NewValueEdit->text(), QString(c.Typed));  // "x" refused
            (*ui)->ScriptedInputs = c.Inputs;
            (*ui)->ScriptedAnswers = {c.Confirm};
            const int count = db->DataChangeCount();
            (c.Ok ? dialog.OKBtn : dialog.CancelBtn)->click();
            QVERIFY2(dialog.isVisible() != c.Closed, c.Name);
            QVERIFY2(Value(db, "Nannewijd", "3", "DEPTH") == c.Depth, c.Name);
            // The change counter must move exactly when the depth ended up other than 0.4.
            QVERIFY2((db->DataChangeCount() != count) == (QString(c.Depth) != "0.4"), c.Name);
            // Asked before anything is replaced, naming the values.
            const bool asked = std::any_of((*ui)->Log.begin(), (*ui)->Log.end(), [](const std::string& l) {
                return l.find("question") == 0 && l.find("\"0.4\"") != std::string::npos;
            });
            // A question is expected only on OK, and not when the bad number was given up: "OK,
            // bad number given up" has one nullopt input, so asked must be false; Cancel never
            // asks.
            QVERIFY2(asked == (c.Ok && !(c.Inputs.size() == 1 && !c.Inputs[0])), c.Name);
            if (std::string(c.Name) == "OK, not confirmed") testing_gui::SaveScreenshot(&dialog, "global_edit_cancel");
            // Restores 0.4 through a second dialog, confirmed with Yes, so the next case starts
            // from the same data.
            if (QString(c.Depth) != "0.4") {
                // Back as it was for the next case.
                TGlobalEditDialog undo(*db);
                Choose(undo.VariablesCombo, "DEPTH");
                Choose(undo.ValuesCombo, c.Depth);
                undo.NewValueEdit->setText("0.4");
                (*ui)->ScriptedAnswers = {TDialogAnswer::Yes};
                undo.ChangeButtonClick();
                QCOMPARE(Value(db, "Nannewijd", "3", "DEPTH"), QString("0.4"));
            }
        }
    }

    void changedVariableShowsInTheTables() {
        TCaseBaseFrame* f = Tables();
        testing_gui::TModalScript script;
        script.Then("Change variable", [](QDialog* d) {
            auto* dlg = static_cast<TChangeVarDialog*>(d);
            // Choosing PH fills the name edit and selects its current type, Float.
            Choose(dlg->VarCombo, "PH");
            QCOMPARE(dlg->VarEdit->text(), QString("PH"));
            QCOMPARE(dlg->TypeCombo->currentIndex(), int(vt_float));
            // keyClicks appends to the "PH" already in the edit, giving "PH_LAKE".
            QTest::keyClicks(dlg->VarEdit, "_LAKE");
            dlg->TypeCombo->setCurrentIndex(vt_string);
            testing_gui::SaveScreenshot(d, "change_variable");
            dlg->OKBtn->click();
        });
        form->EditChangeVar->trigger();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        TVariable* v = db->GetVariable("PH_LAKE");
        QVERIFY(v);
        QCOMPARE(v->ValueType(), vt_string);
        QVERIFY(!db->GetVariable("PH"));
        QStringList headers;
        for (int c = 0; c < f->AllModel->columnCount(); ++c)
            headers << f->AllModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY2(headers.contains("PH_LAKE"), qPrintable(headers.join(",")));
        // The float 7.25 survives the rename and the switch to text unchanged.
        QCOMPARE(Value(db, "Vinkeveen", "12", "PH_LAKE"), QString("7.25"));
    }

    void changeVariableTypeTellsWhatHappensToTheValues() {
        // Changes the type of var and returns the last logged line, or an empty string when the
        // dialog asked and told nothing.
        const auto change = [this](const char* var, TValType type, TDialogAnswer answer) {
            TChangeVarDialog dialog(*db);
            Choose(dialog.VarCombo, var);
            dialog.TypeCombo->setCurrentIndex(type);
            (*ui)->Log.clear();
            (*ui)->ScriptedAnswers = {answer};
            dialog.OKBtn->click();
            return (*ui)->Log.empty() ? QString() : QString::fromStdString((*ui)->Log.back());
        };
        // The question counts the values that would be rounded; No keeps them all.
        QCOMPARE(change("DEPTH", vt_integer, TDialogAnswer::No),
                 QString("question: Change variable type: Changing \"DEPTH\" from Float to Integer: 0 values come "
                         "over as they are, 3 values would be rounded. Change the type?"));
        // With No, DEPTH stays Float and 0.4 is not rounded.
        QCOMPARE(db->GetVariable("DEPTH")->ValueType(), vt_float);
        QCOMPARE(Value(db, "Nannewijd", "3", "DEPTH"), QString("0.4"));
        // A change that keeps every value asks nothing, and converts exactly.
        QCOMPARE(change("PH", vt_string, TDialogAnswer::No), QString());
        QCOMPARE(Value(db, "Vinkeveen", "12", "PH"), QString("7.25"));
        QVERIFY(change("PH", vt_float, TDialogAnswer::No).isEmpty());
        QCOMPARE(Value(db, "Vinkeveen", "12", "PH"), QString("7.25"));
        // Yes rounds.
        QVERIFY(change("DEPTH", vt_integer, TDialogAnswer::Yes).contains("3 values would be rounded"));
        QCOMPARE(db->GetVariable("DEPTH")->ValueType(), vt_integer);
        QCOMPARE(Value(db, "Loosdrecht", "7", "DEPTH"), QString("2"));
    }

    void deleteVariable() {
        TChangeVarDialog dialog(*db);
        Choose(dialog.VarCombo, "PH");
        (*ui)->ScriptedAnswers.push_back(TDialogAnswer::Yes);
        dialog.DeleteButtonClick();
        QVERIFY(!db->GetVariable("PH"));
        QVERIFY(dialog.VarCombo->findText("PH") < 0);
    }

    void newVariable() {
        TNewVarDialog dialog(*db);
        // A new variable starts as Integer, with the categories list hidden.
        QCOMPARE(dialog.TypeCombo->currentText(), QString("Integer"));
        QVERIFY(!dialog.CategoriesList->isVisibleTo(&dialog));
        // Choosing the calculated type shows the expression edit.
        dialog.TypeCombo->setCurrentIndex(vt_Calculated);
        QVERIFY(dialog.ExprEdit->isVisibleTo(&dialog));
        dialog.VarEdit->setText("DEPTH2");
        dialog.ExprEdit->setText("DEPTH * 2");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        testing_gui::SaveScreenshot(&dialog, "new_variable");
        dialog.OKBtn->click();
        QVERIFY(db->GetVariable("DEPTH2"));
        // DEPTH is 3.5 for Vinkeveen 12, so DEPTH * 2 gives 7.
        QCOMPARE(Value(db, "Vinkeveen", "12", "DEPTH2"), QString("7"));
    }

    void calculatedVariablesAreCheckedOnOkAndRecomputedWhenChanged() {
        // A faulty expression stays in the dialog, with the cursor at the fault.
        TNewVarDialog dialog(*db);
        dialog.TypeCombo->setCurrentIndex(vt_Calculated);
        dialog.VarEdit->setText("RATIO");
        dialog.ExprEdit->setText("DEPTH / (PH + ) * 100");
        dialog.show();
        (*ui)->Log.clear();
        dialog.OKBtn->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!db->GetVariable("RATIO"));
        // rfind with position 0 checks that the last line starts with "message: ".
        QVERIFY2(!(*ui)->Log.empty() && (*ui)->Log.back().rfind("message: ", 0) == 0, "the parser's message is shown");
        QCOMPARE(dialog.ExprEdit->cursorPosition(), 12);  // at the "+" that lacks its operand
        dialog.ExprEdit->setText("DEPTH / (PH + 1)");
        dialog.OKBtn->click();
        QVERIFY(db->GetVariable("RATIO"));
        // DEPTH / (PH + 1) for Vinkeveen 12 is 3.5 / 8.25, shown as 0.42424.
        QCOMPARE(Value(db, "Vinkeveen", "12", "RATIO"), QString("0.42424"));
        // Corrected through Change Variable (here by the "..." builder, which
        // sets the text), the column is computed again.
        TChangeVarDialog change(*db);
        Choose(change.VarCombo, "RATIO");
        testing_gui::TModalScript script;
        script.Then("Calculated variable", [](QDialog* d) {
            static_cast<TExprDialog*>(d)->EquationEdit->setText("DEPTH * 10");
            static_cast<TMyDialog*>(d)->OKBtn->click();
        });
        change.ExprButton->click();
        // Done confirms the builder dialog was actually opened, so the text really came from it.
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        change.OKBtn->click();
        // The column is recomputed with the new expression: 3.5 * 10 = 35.
        QCOMPARE(Value(db, "Vinkeveen", "12", "RATIO"), QString("35"));
        // A fault there is refused the same way and changes nothing.
        TChangeVarDialog again(*db);
        Choose(again.VarCombo, "RATIO");
        again.ExprEdit->setText("DEPTH * (");
        // The unfinished expression is refused, so both the stored expression and the computed
        // values stay as they were.
        again.OKBtn->click();
        QCOMPARE(QString::fromStdString(db->GetVariable("RATIO")->Expression()), QString("DEPTH * 10"));
        QCOMPARE(Value(db, "Vinkeveen", "12", "RATIO"), QString("35"));
    }

    void additionalFeaturesRememberTheLastSettings() {
        TVariable* depth = db->GetVariable("DEPTH");
        TVariable* ph = db->GetVariable("PH");
        {
            // The first dialog lives in its own scope, so it is gone before the second one reads
            // the remembered settings.
            TChangeVarAddDialog dialog(*db);
            dialog.SetVariabl(depth);
            // A variable without its own weight shows 1.
            QCOMPARE(dialog.WeightEdit->text(), QString("1"));
            dialog.GroupCombo->setCurrentText("Water");
            dialog.WeightEdit->setText("2.5");
            dialog.TransformCombo->setCurrentIndex(TrLogarithmic);
            dialog.OKBtn->click();
            QVERIFY(dialog.isChanged);
        }
        QCOMPARE(QString::fromStdString(depth->VarGroup()), QString("Water"));
        QCOMPARE(depth->Defaults.Weight, 2.5);
        TChangeVarAddDialog dialog(*db);
        dialog.SetVariabl(ph);
        // PreviousSettings fills in the weight and transform applied last, here those applied to
        // DEPTH.
        dialog.PreviousSettings->trigger();
        QCOMPARE(dialog.WeightEdit->text(), QString("2.5"));
        QCOMPARE(dialog.TransformCombo->currentIndex(), int(TrLogarithmic));
        dialog.WeightEdit->setText("x");
        dialog.OKBtn->click();
        // The weight "x" is refused with a message quoting it, and PH keeps its weight of 1.0.
        QVERIFY(QString::fromStdString((*ui)->Log.back()).contains("'x'"));
        QCOMPARE(ph->Defaults.Weight, 1.0);
    }
};

QTEST_MAIN(VarDialogsTest)
#include "VarDialogsTest.moc"
