/*
 * Exercises the variable selection dialog, which moves variables between the available list and
 * the conditional, response and selection lists, and checks that the Predict wizard built through
 * it gives the same model as one assembled by direct calls. Each slot gets a fresh headless UI
 * whose default answer is No, and a lake form started on a small tab-separated file in a temporary
 * directory. Modal dialogs raised by the code under test are answered by a TModalScript, whose
 * steps are matched in order by window title. After the code returns, the test checks that no step
 * failed.
 */
#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestTools.h"
#include "LakeForm.h"
#include "app/ModChild.h"
#include "app/OperDlg.h"
#include "app/SelVarDlg.h"
#include "cbr/KerModelVar.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {

// Seven lakes with columns for two predictors (DEPTH, AREA), a response (PH), a running NUMBER for
// a range condition and a text SOIL with three classes (sand, clay, peat) for class conditions.
const char* const Lakes =
    "LAKE\tNUMBER\tDEPTH\tAREA\tPH\tSOIL\n"
    "A\t1\t1\t10\t7.1\tsand\nB\t2\t2\t12\t7.3\tclay\nC\t3\t3\t9\t7.2\tsand\nD\t4\t4\t15\t7.9\tpeat\n"
    "E\t5\t5\t11\t8.1\tsand\nF\t6\t6\t14\t8.0\tclay\nG\t7\t7\t13\t8.4\tsand\n";

// Item texts in list order, so list contents can be compared by name.
QStringList Texts(QListWidget* list) {
    QStringList t;
    for (int i = 0; i < list->count(); ++i) t << list->item(i)->text();
    return t;
}

// The selection is cleared first, so only the named items end up selected; names absent from the
// list are ignored.
void Select(QListWidget* list, const QStringList& names) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (names.contains(list->item(i)->text())) list->item(i)->setSelected(true);
}

// The situation to predict: depth 4.5, area 12.
void SetTargets(TKernoModel& m) {
    // Every conditional variable other than DEPTH gets 12, so this matches the situation above
    // only while DEPTH and AREA are the conditional variables.
    for (auto* c : m.ConditionalVars) c->FValue->SetAsString(c->Variable()->Name() == "DEPTH" ? "4.5" : "12");
}

}  // namespace

class SelVarTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Held by pointer so cleanup can end the headless scope explicitly, after the form.
    std::unique_ptr<TScopedHeadless> ui;
    std::unique_ptr<TLakeForm> form;

private slots:
    void init() {
        ui = std::make_unique<TScopedHeadless>();
        (*ui)->DefaultAnswer = TDialogAnswer::No;
        form = std::make_unique<TLakeForm>();
        // QVERIFY inside init aborts the slot when the file cannot be written or opened.
        QVERIFY(StartWithTabFile(*form, dir.filePath("lakes.txt"), Lakes, false));
    }
    // Order matters: the form is destroyed while the headless scope still exists.
    void cleanup() {
        form.reset();
        ui.reset();
    }

    void movesVariablesAndSearches() {
        TSelVarDialog page(*form->Database(), true);
        QCOMPARE(page.windowTitle(), QString("Select variables"));
        // One group of variables: no group list.
        QVERIFY(page.VarGroupList->isHidden());
        QVERIFY(Texts(page.VarsList).contains("DEPTH"));
        // SearchList is static and selects the items matching the text; among LAKE, NUMBER, DEPTH,
        // AREA, PH and SOIL, the test expects "de" to select exactly one, DEPTH.
        TSelVarDialog::SearchList(page.VarsList, "de");
        QCOMPARE(page.VarsList->selectedItems().size(), 1);
        QCOMPARE(page.VarsList->selectedItems()[0]->text(), QString("DEPTH"));
        // Moves the selected available variables into the conditional list and removes them from
        // the available list.
        page.CondButtonClick();
        QCOMPARE(Texts(page.ConditionalList), QStringList({"DEPTH"}));
        QVERIFY(!Texts(page.VarsList).contains("DEPTH"));
        // A click in the chosen list turns the button round.
        page.ConditionalList->item(0)->setSelected(true);
        // The click signal is emitted by hand so the slot sees a selected conditional item and
        // turns the button to move back.
        emit page.ConditionalList->itemClicked(page.ConditionalList->item(0));
        QCOMPARE(page.CondButton->text(), QString("<"));
        page.CondButtonClick();
        QVERIFY(Texts(page.VarsList).contains("DEPTH"));
        // ResetList(true) empties the conditional list again.
        page.ResetList(true);
        QVERIFY(Texts(page.ConditionalList).isEmpty());
    }

    void refusesToFinishWithoutVariables() {
        TSelVarDialog page(*form->Database(), true);
        // WhizResult is set first so the test can see done() reset it to wrNone when accepting is
        // refused.
        page.WhizResult = wrNext;
        page.done(QDialog::Accepted);
        QCOMPARE(page.WhizResult, wrNone);
        // The headless UI logs each message box as "message: " plus its text; back() is the
        // latest.
        QCOMPARE(QString::fromStdString((*ui)->Log.back()),
                 QString("message: Please select at least one conditional variable"));
    }

    void wizardBuildsTheModelTheEngineWould() {
        TKernoModelBase& db = *form->Database();
        // The wizard as the Predict command runs it.
        testing_gui::TModalScript script;
        // Three steps in order: this page, the range dialog raised by SelectButtonClick on NUMBER,
        // then this page again after the range is set.
        script.Then("Select variables", [](QDialog* d) {
                auto* page = static_cast<TSelVarDialog*>(d);
                Select(page->VarsList, {"DEPTH", "AREA"});
                page->CondButtonClick();
                Select(page->VarsList, {"PH"});
                page->RespButtonClick();
                // Tab 1 of PageControl1 is where selection conditions are made.
                page->PageControl1->setCurrentIndex(1);
                // The variables chosen above are no longer in the list.
                QVERIFY(!Texts(page->VarsList).contains("DEPTH"));
                Select(page->VarsList, {"NUMBER"});
                page->SelectButtonClick();
            })
            .Then("Range of variable", [](QDialog* d) {
                auto* range = static_cast<TMinMaxDialog*>(d);
                // The first condition has nothing to combine with, so no operator is offered.
                QVERIFY(range->OperCombo->isHidden());
                // A minimum of 2 is what the direct model below sets as FMin = 2.
                range->MinEdit->setText("2");
                testing_gui::SaveScreenshot(d, "range_of_variable");
                range->OKBtn->click();
            })
            .Then("Select variables", [](QDialog* d) {
                auto* page = static_cast<TSelVarDialog*>(d);
                QCOMPARE(page->SelectionList->count(), 1);
                testing_gui::SaveScreenshot(d, "select_variables");
                page->OKBtn->click();
            });
        form->show();
        // Shows the wizard pages modally; the script answers each one in turn.
        form->RunPredictActionExecute();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        const QList<QWidget*> windows = form->Children();
        // The wizard leaves a model window among the form's children.
        QVERIFY(std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return qobject_cast<TModelChild*>(w); }));
        form->MdiArea->closeAllSubWindows();
        form->hide();
        TKernoModel& m = *db.Model();
        QCOMPARE(m.ConditionalVars.Count(), 2);
        QCOMPARE(m.ResponseVars.Count(), 1);
        QCOMPARE(m.SelectionVars.Count(), 1);

        // The results are captured as values before the direct database is made, because that
        // database takes over from the window's.
        SetTargets(m);
        m.Wap();
        const double predicted = m.ResponseVars[0]->FPrediction;
        const int nCases = m.ResponseVars[0]->FNCases;
        const std::string condition = m.SelectionVars[0]->Condition();

        // The same model made directly (the process has one database: this
        // one takes over from the window's).
        auto direct = MakeDatabase<TLakeBase>();
        direct->ReadData(dir.filePath("lakes.txt").toStdString(), otTab);
        TKernoModel& e = *direct->Model();
        e.AddConditionalVar(std::make_unique<TConditionalVar>(direct->GetVariable("DEPTH")));
        e.AddConditionalVar(std::make_unique<TConditionalVar>(direct->GetVariable("AREA")));
        e.AddResponseVar(std::make_unique<TResponseVar>(direct->GetVariable("PH")));
        // loNothing matches the first condition, whose operator combo was hidden in the wizard.
        auto range = std::make_unique<TSelectionVar>(direct->GetVariable("NUMBER"), loNothing);
        range->FMin = 2;
        e.AddSelectionVar(std::move(range));
        SetTargets(e);
        e.Wap();
        QCOMPARE(condition, e.SelectionVars[0]->Condition());
        // Ensures the engine produced a prediction, so the equality below compares real values.
        QVERIFY(!IsMissingFloat(e.ResponseVars[0]->FPrediction));
        // QCOMPARE on doubles uses QtTest's fuzzy comparison.
        QCOMPARE(predicted, e.ResponseVars[0]->FPrediction);
        QCOMPARE(nCases, e.ResponseVars[0]->FNCases);
    }

    void classConditionsAndTheirOperators() {
        TSelVarDialog page(*form->Database(), true);
        // Class and range conditions are made on the second tab.
        page.PageControl1->setCurrentIndex(1);
        testing_gui::TModalScript script;
        script.Then("Select one or more classes", [](QDialog* d) {
                auto* classes = static_cast<TClassesDialog*>(d);
                // The first condition again offers no operator.
                QVERIFY(classes->OperCombo->isHidden());
                // Cross-validation is offered only once a class is checked; checking sand turns it
                // on.
                QVERIFY(!classes->CrossValCheck->isEnabled());
                classes->ClassesCheckList->findItems("sand", Qt::MatchExactly)[0]->setCheckState(Qt::Checked);
                QVERIFY(classes->CrossValCheck->isEnabled());
                testing_gui::SaveScreenshot(d, "select_classes");
                classes->OKBtn->click();
            })
            .Then("Range of variable", [](QDialog* d) {
                auto* range = static_cast<TMinMaxDialog*>(d);
                // The second condition offers an operator, with "and" as the default.
                QVERIFY(!range->OperCombo->isHidden());
                QCOMPARE(range->OperCombo->currentText(), QString("and"));
                // The value typed into MeanEdit on the range dialog's second tab ends as the
                // condition's FRelRange, checked below as 10.0.
                range->PageControl1->setCurrentIndex(1);
                range->MeanEdit->setText("10");
                range->OKBtn->click();
            });
        // SOIL is text, so SelectButtonClick raises the classes dialog; AREA below is numeric and
        // raises the range dialog.
        Select(page.VarsList, {"SOIL"});
        page.SelectButtonClick();
        Select(page.VarsList, {"AREA"});
        page.SelectButtonClick();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(page.Conditions().size(), size_t(2));
        QCOMPARE(page.Conditions()[1]->FOper, loAnd);
        QCOMPARE(page.Conditions()[1]->FRelRange, 10.0);
        // Deleting the first leaves the other without operator.
        page.SelectionList->item(0)->setSelected(true);
        // Clicking a chosen condition turns the select button into Delete.
        emit page.SelectionList->itemClicked(page.SelectionList->item(0));
        QCOMPARE(page.SelectButton->text(), QString("Delete"));
        page.SelectButtonClick();
        QCOMPARE(page.Conditions().size(), size_t(1));
        // The remaining condition is now first, so its operator is cleared to loNothing.
        QCOMPARE(page.Conditions()[0]->FOper, loNothing);
        // The list text is regenerated from the condition's own Condition() string.
        QCOMPARE(page.SelectionList->item(0)->text(), QString::fromStdString(page.Conditions()[0]->Condition()));
    }
};

QTEST_MAIN(SelVarTest)
#include "SelVarTest.moc"
