/*
 * Drives the AQUARIX options dialog, and the options page inside the substance dialog, through
 * real clicks, keys and focus changes, then checks what reaches the case base's default weights
 * and the model. One TAquarix is read in initTestCase and shared by every test, so each test first
 * puts back any value it depends on. Each test opens its dialogs under a TScopedHeadless. Its Log
 * records the messages a dialog shows, and its ScriptedInputs answer the prompts a dialog raises.
 * Edits in the weights grid go through a floating editor: a line edit for weights, a combo box for
 * transformations.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestTools.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerTypes.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "domain_app/AquForm.h"
#include "domain_app/AquOptions.h"
#include "domain_app/SubstDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// Row indices of the weights grid, top to bottom: RowCAS is 0 and RowKoc is 8, matching the 9 rows
// the grid is checked to have.
enum { RowCAS, RowToxUnit, RowMode, RowGroup, RowHydrology, RowExpos, RowDT50, RowHenry, RowKoc };

// Sends a synthetic focus-out straight to the widget, so the frame's leave handling runs without
// real focus moving; the tests use it to commit or range-check a floating editor.
void Leave(QWidget* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Mouse events for a table go to its viewport, at the centre of the cell's visual rectangle; with
// Qt::ShiftModifier the click extends the selection from the previous cell into a range.
void ClickCell(QTableWidget* grid, int row, int column, Qt::KeyboardModifiers mods = {}) {
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
}

// A choice that weighs the toxic units and the substance's Henry constant.
TSubstanceChoice HenryChoice(TAquarix& db) {
    // Takes the first unique record whose Henry constant reads as a number; if none does,
    // SubstanceID keeps its default value.
    TSubstanceChoice c;
    for (const auto* record : db.CaseVars1()->UniqueRecIDs()) {
        const std::int32_t id = record->ID();
        double henry = 0;
        if (db.CaseVars1()->GetAsDouble(id, db.VarHenry(), henry)) {
            c.SubstanceID = id;
            break;
        }
    }
    c.ToxicUnits = 0.1;
    c.Weight[wh_Toxic_unit] = true;
    c.Weight[wh_Henry] = true;
    return c;
}

// Linear search by variable pointer; returns nullptr when the model has no condition on that
// variable, which the caller checks before using it.
const kerno::TConditionalVar* ConditionOf(const kerno::TKernoModel& m, const kerno::TVariable* v) {
    for (const auto* c : m.ConditionalVars)
        if (c->Variable() == v) return c;
    return nullptr;
}

}  // namespace

class AquOptionsTest : public QObject {
    Q_OBJECT
    // Read once: the case base takes long to read under the sanitizers.
    std::unique_ptr<TAquarix> FDb;

private slots:
    // The data path is taken relative to AQUARIX_TEST_DATA; the QVERIFY on FindVars makes the
    // later tests fail here, not inside a dialog, if the variables are not found.
    void initTestCase() {
        FDb = kerno::MakeDatabase<TAquarix>();
        FDb->ReadData(std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat", 1);
        QVERIFY(FDb->FindVars());
    }

    // Every test starts from the defaults.
    void init() {
        FDb->SetisMultiple(false);
        FDb->SetModelDefaults(FDb->Model());
    }

    // The dialog's edits reach DefaultSettings only on OK, and the next BuildModel takes them up.
    // Henry's weight of 0, the fTu of 4 and the 7 nearest points from the prediction tab all show
    // in the new model. The inner scope destroys the dialog before anything is checked.
    void henryWeightReachesTheNextModel() {
        kerno::TScopedHeadless ui;
        TAquarix& db = *FDb;
        {
            TAquOptionsDialog dlg(db);
            QCOMPARE(dlg.windowTitle(), QString("AQUARIX Options"));
            dlg.show();
            TAquOptionsFrame& f = *dlg.AquFrame();
            QCOMPARE(f.PageControl->currentWidget(), f.AquarixSheet);
            QCOMPARE(f.WeightsGrid->rowCount(), 9);
            QCOMPARE(f.WeightsGrid->horizontalHeaderItem(2)->text(), QString("Default transformation"));
            QCOMPARE(f.WeightsGrid->item(RowToxUnit, 0)->text(), QString("Toxic Units (Peak/TWAx)"));
            QCOMPARE(f.WeightsGrid->item(RowToxUnit, 1)->text(), QString("9"));
            QCOMPARE(f.WeightsGrid->item(RowToxUnit, 2)->text(), QString("Logarithmic"));
            QCOMPARE(f.FTuEdit->text(), QString("10"));

            ClickCell(f.WeightsGrid, RowHenry, 1);
            QVERIFY(f.ValueEdit->isVisible());
            // The editor is laid exactly over the clicked cell, with the cell's current value
            // selected so that typing replaces it.
            QCOMPARE(f.ValueEdit->geometry(), f.WeightsGrid->visualRect(f.WeightsGrid->model()->index(RowHenry, 1)));
            QCOMPARE(f.ValueEdit->selectedText(), QString("1"));
            // With "1" selected, "x" is dropped and "0" replaces the selection, which leaves "0".
            QTest::keyClicks(f.ValueEdit, "x0");  // the letter is refused
            QCOMPARE(f.ValueEdit->text(), QString("0"));
            Leave(f.ValueEdit);
            QVERIFY(!f.ValueEdit->isVisible());
            QCOMPARE(f.WeightsGrid->item(RowHenry, 1)->text(), QString("0"));
            f.FTuEdit->setText("4");
            dlg.ShowTab(kerno::TOptionsFrame::PredictionTab);
            f.NearestPointsUpDown->setValue(7);
            dlg.OKBtn->click();
            QVERIFY(!dlg.isVisible());
        }
        QCOMPARE(db.DefaultSettings().Henry.Weight, 0.0);
        QCOMPARE(db.DefaultSettings().fTu, 4.0);

        BuildModel(db, HenryChoice(db));
        const auto* henry = ConditionOf(*db.Model(), db.VarHenry());
        QVERIFY(henry);
        QCOMPARE(henry->Weight(), 0.0);
        QCOMPARE(db.Model()->NNearestPoints, 7);
        QCOMPARE(db.Model()->SelectionVars.Count(), 0);

        // Cancel keeps the weight the model was built with.
        {
            TAquOptionsDialog dlg(db);
            dlg.show();
            ClickCell(dlg.AquFrame()->WeightsGrid, RowHenry, 1);
            // setText then typing "0" at the cursor gives "50", which the grid shows after
            // leaving; Cancel must still throw it away.
            dlg.AquFrame()->ValueEdit->setText("5");
            QTest::keyClicks(dlg.AquFrame()->ValueEdit, "0");
            Leave(dlg.AquFrame()->ValueEdit);
            QCOMPARE(dlg.AquFrame()->WeightsGrid->item(RowHenry, 1)->text(), QString("50"));
            dlg.CancelBtn->click();
        }
        QCOMPARE(db.DefaultSettings().Henry.Weight, 0.0);
    }

    // Transformations are edited in column 2 through TransformCombo; one choice applies to every
    // selected row.
    void transformationForSelectedRows() {
        kerno::TScopedHeadless ui;
        TAquarix& db = *FDb;
        TWeights w = db.DefaultSettings();
        w.Koc.Transformation = kerno::TrSquareRoot;
        w.CAS.Transformation = kerno::TrAngular;  // only a settings file gives this one
        db.SetDefaultSettings(w);
        {
            TAquOptionsDialog dlg(db);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            TAquOptionsFrame& f = *dlg.AquFrame();
            QCOMPARE(f.WeightsGrid->item(RowCAS, 2)->text(), QString("Angular"));
            // RowTransformation reads the row's transformation as the enum's int value, so an
            // Angular value that the combo's usual list may not offer is still held exactly.
            QCOMPARE(f.RowTransformation(RowCAS), int(kerno::TrAngular));

            // Looking at the angular row changes nothing.
            ClickCell(f.WeightsGrid, RowCAS, 2);
            QVERIFY(f.TransformCombo->isVisible());
            QCOMPARE(f.TransformCombo->currentText(), QString("Angular"));
            Leave(f.TransformCombo);
            QCOMPARE(f.RowTransformation(RowCAS), int(kerno::TrAngular));

            // Clicking DT50 and then shift-clicking Koc selects rows 6 to 8 (DT50, Henry and Koc)
            // as a single range.
            ClickCell(f.WeightsGrid, RowDT50, 2);
            ClickCell(f.WeightsGrid, RowKoc, 2, Qt::ShiftModifier);
            QCOMPARE(f.WeightsGrid->selectedRanges().size(), 1);
            QVERIFY(f.TransformCombo->isVisible());
            QCOMPARE(f.TransformCombo->currentText(), QString("SquareRoot"));
            // setCurrentIndex alone does not emit activated, which Qt sends only for user choices,
            // so it is emitted by hand to apply Logarithmic to the selected rows.
            f.TransformCombo->setCurrentIndex(f.TransformCombo->findText("Logarithmic"));
            emit f.TransformCombo->activated(f.TransformCombo->currentIndex());
            testing_gui::SaveScreenshot(&dlg, "aquarix_options_dialog");
            dlg.OKBtn->click();  // the combo is left on the way
            QVERIFY(!dlg.isVisible());
        }
        const TWeights& after = db.DefaultSettings();
        QCOMPARE(after.DT50.Transformation, kerno::TrLogarithmic);
        QCOMPARE(after.Henry.Transformation, kerno::TrLogarithmic);
        QCOMPARE(after.Koc.Transformation, kerno::TrLogarithmic);
        // Exposure (row 5) lies outside the selection and keeps TrNone; CAS keeps the Angular it
        // was only looked at with.
        QCOMPARE(after.Exposure.Transformation, kerno::TrNone);
        QCOMPARE(after.CAS.Transformation, kerno::TrAngular);
    }

    // Shift-clicking from RowMode (2) to RowExpos (5) selects four rows, so the one typed value
    // 2.5 is written into each of them, while DT50 below keeps 1.
    void enterEditsAndMultiRowWeights() {
        kerno::TScopedHeadless ui;
        TAquarix& db = *FDb;
        TAquOptionsDialog dlg(db);
        dlg.show();
        TAquOptionsFrame& f = *dlg.AquFrame();
        ClickCell(f.WeightsGrid, RowMode, 1);
        ClickCell(f.WeightsGrid, RowExpos, 1, Qt::ShiftModifier);
        QVERIFY(f.ValueEdit->isVisible());
        f.ValueEdit->clear();
        QTest::keyClicks(f.ValueEdit, "2.5");
        // Enter takes the value; it does not press "Default".
        QTest::keyClick(f.ValueEdit, Qt::Key_Return);
        QVERIFY(!f.ValueEdit->isVisible());
        for (int r = RowMode; r <= RowExpos; ++r) QCOMPARE(f.WeightsGrid->item(r, 1)->text(), QString("2.5"));
        QCOMPARE(f.WeightsGrid->item(RowDT50, 1)->text(), QString("1"));
        dlg.OKBtn->click();
        QCOMPARE(db.DefaultSettings().TypeExp.Weight, 2.5);
        QCOMPARE(db.DefaultSettings().MolGroup.Weight, 2.5);
        QCOMPARE(db.DefaultSettings().DT50.Weight, 1.0);
    }

    // Henry is set to 3, fTu to 2 and the nearest points to 4. Default puts the grid back to 1 and
    // fTu back to 10. After Cancel the stored settings read 1.0, 10 and 50 nearest points, and
    // GofMethod is log likelihood: Cancel does not bring back the values that were there before
    // Default.
    void defaultThenCancelKeepsTheDefaults() {
        kerno::TScopedHeadless ui;
        TAquarix& db = *FDb;
        TWeights w = db.DefaultSettings();
        w.Henry.Weight = 3;
        w.fTu = 2;
        db.SetDefaultSettings(w);
        db.Model()->NNearestPoints = 4;
        TAquOptionsDialog dlg(db);
        dlg.show();
        QCOMPARE(dlg.AquFrame()->WeightsGrid->item(RowHenry, 1)->text(), QString("3"));
        dlg.DefaultBtn->click();
        QCOMPARE(dlg.AquFrame()->WeightsGrid->item(RowHenry, 1)->text(), QString("1"));
        QCOMPARE(dlg.AquFrame()->FTuEdit->text(), QString("10"));
        dlg.CancelBtn->click();
        QCOMPARE(db.DefaultSettings().Henry.Weight, 1.0);
        QCOMPARE(db.DefaultSettings().fTu, 10.0);
        QCOMPARE(db.Model()->NNearestPoints, 50);
        QCOMPARE(db.AdvancedOptions().GofMethod, kerno::gof_LogLikelihood);
    }

    // An empty Koc weight does not parse, so OK leaves the dialog open, logs the message, and
    // switches from the optimize tab back to the AQUARIX sheet. Koc's stored weight stays 1.0
    // after Cancel.
    void badWeightKeepsTheDialogOpen() {
        kerno::TScopedHeadless ui;
        TAquarix& db = *FDb;
        TAquOptionsDialog dlg(db);
        dlg.show();
        dlg.AquFrame()->WeightsGrid->item(RowKoc, 1)->setText("");
        dlg.AquFrame()->ShowTab(kerno::TOptionsFrame::OptimizeTab);
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(ui->Log.back(), std::string("message: Koc: '' is not a valid floating point value"));
        QCOMPARE(dlg.AquFrame()->PageControl->currentWidget(), dlg.AquFrame()->AquarixSheet);
        dlg.CancelBtn->click();
        QCOMPARE(db.DefaultSettings().Koc.Weight, 1.0);
    }

    // Inside the substance dialog the options frame is tab 2, with its font sheet hidden. Showing
    // the page loads the model's values into it, and leaving the page stores them.
    void substancePageOptions() {
        kerno::TScopedHeadless ui;
        TAquarix& db = *FDb;
        TSubstDialog subst(db);
        subst.show();
        QVERIFY(QTest::qWaitForWindowExposed(&subst));
        QCOMPARE(subst.PageControl->count(), 3);
        QCOMPARE(subst.PageControl->tabText(2), QString("Options"));
        TAquOptionsPage& page = *subst.OptionsPage;
        TAquOptionsFrame& f = *page.OptionsFrame;
        QVERIFY(!f.PageControl->isTabVisible(f.PageControl->indexOf(f.FontSheet)));

        db.Model()->NNearestPoints = 12;
        subst.PageControl->setCurrentWidget(&page);  // showing loads
        QCOMPARE(f.NearestPointsUpDown->value(), 12);
        testing_gui::SaveScreenshot(&subst, "substance_page_options");

        // The substance page checks ranges on leaving a field.
        f.ShowTab(kerno::TOptionsFrame::PredictionTab);
        f.DistancePowerEdit->setText("5");
        // The out-of-range 5 raises a prompt, which the scripted "-3" answers; -3 lies inside the
        // logged range of -100 to -0.0001 and is then stored as DistPower.
        ui->ScriptedInputs.push_back("-3");
        Leave(f.DistancePowerEdit);
        QCOMPARE(f.DistancePowerEdit->text(), QString("-3"));
        QVERIFY(ui->Log.back().find("is not within the valid range of -100--0.0001") != std::string::npos);
        // "nan" raises no message on leaving the field and is later stored as a missing float.
        f.MinDistanceEdit->setText("nan");
        ui->Log.clear();
        Leave(f.MinDistanceEdit);
        QVERIFY(ui->Log.empty());

        f.NearestPointsUpDown->setValue(9);
        f.WeightsGrid->item(RowHenry, 1)->setText("0");
        subst.PageControl->setCurrentIndex(0);  // leaving stores
        QCOMPARE(db.Model()->NNearestPoints, 9);
        QCOMPARE(db.Model()->DistPower, -3.0);
        QVERIFY(kerno::IsMissingFloat(db.Model()->MinDistance));
        QCOMPARE(db.DefaultSettings().Henry.Weight, 0.0);

        // A value out of range keeps the page in front and stores nothing.
        subst.PageControl->setCurrentWidget(&page);
        // Koc 500 is outside 0 to 100, so moving to tab 1 is refused: nothing is stored, and
        // NNearestPoints stays 9 even though the spin box shows 20.
        f.NearestPointsUpDown->setValue(20);
        f.WeightsGrid->item(RowKoc, 1)->setText("500");
        subst.PageControl->setCurrentIndex(1);
        QCOMPARE(subst.PageControl->currentWidget(), &page);
        QVERIFY(ui->Log.back().find("Koc: 500 is not within the valid range of 0-100") != std::string::npos);
        QCOMPARE(f.WeightsGrid->item(RowKoc, 1)->text(), QString("500"));
        QCOMPARE(db.Model()->NNearestPoints, 9);

        // The page's Defaults button puts its fields back to 50 nearest points and a Koc weight of
        // 1; Cancel then closes the dialog.
        page.DefaultsButton->click();
        QCOMPARE(f.NearestPointsUpDown->value(), 50);
        QCOMPARE(f.WeightsGrid->item(RowKoc, 1)->text(), QString("1"));
        subst.CancelBtn->click();
    }

    // The script answers the modal dialog titled "AQUARIX Options" when it opens: it records
    // whether that dialog is a TAquOptionsDialog and rejects it, so trigger() returns.
    void mainWindowOptionsCommand() {
        kerno::TScopedHeadless ui;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OptionsAction);
        QCOMPARE(form.OptionsAction->text(), QString("Options..."));
        QVERIFY(form.OptionsAction->isEnabled());
        bool seen = false;
        testing_gui::TModalScript script;
        script.Then("AQUARIX Options", [&](QDialog* d) {
            seen = qobject_cast<TAquOptionsDialog*>(d) != nullptr;
            d->reject();
        });
        form.OptionsAction->trigger();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(seen);
    }
};

// QTEST_MAIN supplies a main that creates the QApplication, and the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AquOptionsTest)
#include "AquOptionsTest.moc"
