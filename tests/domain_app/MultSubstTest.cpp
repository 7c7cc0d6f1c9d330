/*
 * Qt Test cases that drive the multiple-substance page (TMultSubstDialog) through simulated clicks
 * and keys. They check its result against the mixture engine and against the program's `mixture`
 * command line. Slots that touch data each work on their own TCaseBaseCopy and a
 * kerno::TScopedHeadless. The headless object records every message in Log, which Logged and
 * Messages inspect, and it answers questions from ScriptedAnswers. ClickCell and EnterSubstance
 * follow the page's order: the in-place substance list must set a row's substance before that
 * row's concentration editor appears. Wizard runs use testing_gui::TModalScript, whose steps each
 * name the dialog they expect and run in the order given, while WhenReady waits for pages that
 * compute in the background.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "PageTestTools.h"
#include "app/MyWhiz.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerSettings.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquCombine.h"
#include "domain/AquExposure.h"
#include "domain/AquMixture.h"
#include "domain/AquModel.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/AquForm.h"
#include "domain_app/AquOptions.h"
#include "domain_app/EntreeDlg.h"
#include "domain_app/EffDlg.h"
#include "domain_app/MultSubst.h"
#include "domain_app/NewSubst.h"
#include "domain_app/SubModelChoice.h"
#include "platform/Platform.h"

using namespace aquarix;
using page_test::Messages;
using page_test::Parts;
using page_test::SubstanceID;
using Col = TMultSubstDialog::TColumn;

namespace {

// Scrolls the cell into view first, because visualRect of a cell scrolled out of the viewport
// would not give a point the click can reach. The click lands on the cell's centre in viewport
// coordinates.
void ClickCell(QTableWidget* grid, int row, int column) {
    grid->scrollToItem(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, column)).center());
}

// Picks the substance from the in-place list of the row and types its
// concentration in the field that comes up next.
void EnterSubstance(TMultSubstDialog& page, int row, std::int32_t id, const QString& concentration) {
    // QVERIFY and QCOMPARE in this helper return only from the helper, so a failure here is
    // recorded but the calling test goes on. Clicking the substance cell brings up CasCombo over
    // the row, which needs a shown page.
    ClickCell(page.SubsGrid, row, Col::col_Substance);
    QVERIFY(page.CasCombo->isVisible());
    const int item = page.CasCombo->findData(id);
    QVERIFY(item >= 0);
    page.CasCombo->setCurrentIndex(item);
    // Choosing the list item assigns the substance to the row at once, and the current cell then
    // moves on to the concentration column with its editor open.
    QCOMPARE(page.RowSubstance(row), id);
    QVERIFY(page.ConcEdit->isVisible());
    QCOMPARE(page.SubsGrid->currentColumn(), int(Col::col_Concentration));
    // An empty concentration leaves the editor open and empty, so the caller can type into it
    // itself, as keysInTheTable and the thousands test do.
    if (concentration.isEmpty()) return;
    QTest::keyClicks(page.ConcEdit, concentration);
    // The cell mirrors each keystroke while the editor is still open, so the table holds the text
    // before Enter.
    QCOMPARE(page.SubsGrid->item(row, Col::col_Concentration)->text(), concentration);
}

// Assumes the cell already has an item, which rows filled by EnterSubstance do.
QString Cell(TMultSubstDialog& page, int row, int column) { return page.SubsGrid->item(row, column)->text(); }

// Runs the action once the condition holds, polling from the event loop:
// a page may still be busy in a handler of its own that lets events through.
void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> action) {
    // The timer is parented to context, so it goes away with the page if the action never runs. It
    // polls every 50 ms. After 60000 ms the action runs even if the condition never held, so the
    // action's own checks report the hang instead of blocking the test.
    auto* timer = new QTimer(context);
    // Held in a shared_ptr so that the copy of the timeout lambda ([=]) refers to the one clock
    // started here.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (!ready() && started->elapsed() < 60000) return;
        timer->stop();
        // deleteLater, not delete, because this code runs inside the timer's own timeout signal.
        timer->deleteLater();
        action();
    });
    timer->start(50);
}

// True if any logged line contains text as a substring, e.g. "You typed 1,000." inside a longer
// question.
bool Logged(kerno::TScopedHeadless& ui, const std::string& text) {
    return std::any_of(ui->Log.begin(), ui->Log.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The figure's pies against a model's own class predictions.
void ComparePies(const TEffectsFigureData& figure, const kerno::TKernoModel& m) {
    // A figure built without enough cases fails here, before its groups are indexed.
    QVERIFY(figure.EnoughCases);
    // The figure holds one group per original response variable, in the order of
    // FOriginalRespVars, which g follows.
    QCOMPARE(int(figure.Groups.size()), m.FOriginalRespVars.Count());
    int g = 0;
    for (const auto* orig : m.FOriginalRespVars) {
        const auto* cats = orig->Variable()->Categories();
        for (int k = 0; k < cats->Count(); ++k) {
            // The category text is read as a class number, and class n sits at Values[n - 1]. For
            // example, category "3" is compared with Values[2]. The dereference assumes that every
            // category parses.
            const auto cls = kerno::ParseNumber(cats->Text(k));
            // A response variable belongs to category k when its variable is that category's view.
            // Its prediction must equal the pie value to within 1e-12.
            for (const auto* r : m.ResponseVars)
                if (r->Variable() == cats->View(k))
                    QVERIFY2(std::abs(figure.Groups[static_cast<std::size_t>(g)].Values[static_cast<int>(*cls) - 1] -
                                      r->FPrediction) < 1e-12,
                             r->Variable()->DisplayName().c_str());
        }
        ++g;
    }
}

}  // namespace

// QTEST_MAIN runs each private slot as a separate test, in declaration order.
class MultSubstTest : public QObject {
    Q_OBJECT
private slots:
    void mixtureWizardAsAUserRunsIt() {
        kerno::TScopedHeadless ui;
        // Questions with no scripted answer left get DefaultAnswer, so every question after the
        // first is answered No.
        ui->ScriptedAnswers = {kerno::TDialogAnswer::Yes};  // save the settings when leaving the cases
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const std::int32_t ache = base.Substance("Insecticide", "AChE inhibition");
        const std::int32_t sodium = base.Substance("Insecticide", "Sodium channel modulation");
        QVERIFY(ache && sodium);
        // The concentrations are 0.8 and 1.5 times each substance's HC50, so their peak toxic
        // units are about 0.8 and 1.5. The first sub-model's title is later checked for "TU =
        // 0.8".
        const double hc50[] = {base.Number(ache, db.VarHC50()), base.Number(sodium, db.VarHC50())};
        const QString conc[] = {QString::fromStdString(kerno::FormatGeneral(4, 0.8 * hc50[0])),
                                QString::fromStdString(kerno::FormatGeneral(4, 1.5 * hc50[1]))};

        kerno::TWhizard w;
        // Add takes the page as a unique_ptr and hands back a base pointer, cast here to the page
        // type. The pages run in the order they were added.
        auto* mult = static_cast<TMultSubstDialog*>(w.Add(std::make_unique<TMultSubstDialog>(db)));
        auto* eff = static_cast<TEffDialog*>(w.Add(std::make_unique<TEffDialog>(db)));
        auto* cases = static_cast<TAquCasesDialog*>(w.Add(std::make_unique<TAquCasesDialog>(db)));
        // Values filled in inside the script steps are checked after w.Execute returns. A failed
        // QVERIFY inside a step only leaves that step.
        TEffectsFigureData combinedFigure, subFigure;
        QStringList modelEntries;
        int subModels = 0;
        bool subCompared = false, combinedHidesCases = false, subShowsCases = false;
        const QString settings = base.dir.path() + "/mixture.ker";

        // Each Then step runs when the dialog it names comes up. Execute is followed by checks
        // that the script neither failed nor stopped short.
        testing_gui::TModalScript script(60000);
        script
            .Then("Effect of multiple substances",
                  [&](QDialog*) {
                      // Nine entries in all. The substance weight that the one-substance page uses
                      // is hidden here.
                      QCOMPARE(mult->WeighCheckList->count() - 5, 4);
                      QVERIFY(mult->WeighCheckList->item(wh_Substance)->isHidden());
                      QCOMPARE(mult->ExpTypeCombo->findText("Irregular applications"), -1);
                      // No substance type is chosen when the page opens.
                      QVERIFY(mult->TypeSubCombo->currentIndex() < 0);
                      mult->TypeSubCombo->setCurrentText("Insecticide");
                      // Row order sets sub-model order. AChE inhibition becomes Models(0) and
                      // combo entry 1, and sodium channel modulation becomes Models(1) and entry
                      // 2.
                      EnterSubstance(*mult, 0, ache, conc[0]);
                      EnterSubstance(*mult, 1, sodium, conc[1]);
                      QCOMPARE(Cell(*mult, 0, Col::col_MOA), QString("AChE inhibition"));
                      // The concentration's unit is in its header, whole; a mode of
                      // action cut by its column is whole in its tooltip.
                      const QString header = mult->SubsGrid->horizontalHeaderItem(Col::col_Concentration)->text();
                      QCOMPARE(header, QString("Concentration (\u00b5g/l)"));
                      // The column is wide enough to show the whole header text.
                      QVERIFY(mult->SubsGrid->columnWidth(Col::col_Concentration) >
                              mult->SubsGrid->fontMetrics().horizontalAdvance(header));
                      QCOMPARE(mult->SubsGrid->item(1, Col::col_MOA)->toolTip(),
                               QString("Sodium channel modulation"));
                      // The exposure columns fill in as soon as a concentration is typed.
                      QVERIFY(!Cell(*mult, 0, Col::col_Peak).isEmpty());
                      QVERIFY(!Cell(*mult, 1, Col::col_TWA21).isEmpty());
                      QCOMPARE(mult->TypeSubCombo->currentText(), QString("Insecticide"));
                      testing_gui::SaveScreenshot(mult, "multiple_substances_page");
                      // The first Next moves from tab 0 to tab 1. The second jumps from tab 1 to
                      // the last tab. The third finishes the page, and the wizard opens the next
                      // dialog.
                      mult->OKBtn->click();
                      QCOMPARE(mult->PageControl->currentIndex(), 1);
                      testing_gui::SaveScreenshot(mult, "multiple_substances_weight_select");
                      mult->OKBtn->click();
                      QCOMPARE(mult->PageControl->currentIndex(), mult->PageControl->count() - 1);
                      mult->OKBtn->click();
                  })
            .Then("Predicted multiple effects",
                  [&](QDialog*) {
                      // Goodness of fit is ready once the label holds text other than the
                      // "Calculating.." placeholder.
                      auto gofDone = [&] {
                          return !eff->GofLabel->text().isEmpty() && eff->GofLabel->text() != "Calculating..";
                      };
                      // The effects page computes in a handler that lets events through, so the
                      // checks wait on the label. gofDone is copied into the inner lambdas because
                      // this step returns before they fire.
                      WhenReady(eff, gofDone, [&, gofDone] {
                          QVERIFY(gofDone());
                          QVERIFY(eff->SubmodelChoice->isVisible());
                          // Optimising is off for the combined model; it is checked as on for a
                          // single sub-model below.
                          QVERIFY(!eff->OptimizeButton->isEnabled());
                          for (int i = 0; i < eff->SubmodelChoice->SubmodelCombo->count(); ++i)
                              modelEntries << eff->SubmodelChoice->SubmodelCombo->itemText(i);
                          // Expected to be 2, one sub-model per mode of action.
                          subModels = db.MultiModel()->ModelCount();
                          combinedFigure = eff->PaintBox1->Data;
                          testing_gui::SaveScreenshot(eff, "predicted_multiple_effects");
                          // One mode of action on its own.
                          eff->SubmodelChoice->SubmodelCombo->setCurrentIndex(2);
                          QCOMPARE(db.Model(), db.MultiModel()->Models(1));
                          WhenReady(eff, gofDone, [&, gofDone] {
                              QVERIFY(gofDone());
                              QVERIFY(eff->SubLabel->text().startsWith("MOA = Sodium channel modulation"));
                              QVERIFY(eff->OptimizeButton->isEnabled());
                              subFigure = eff->PaintBox1->Data;
                              // The sub-model's pies must match that sub-model's own predictions,
                              // as the combined figure is matched later.
                              ComparePies(subFigure, *db.MultiModel()->Models(1));
                              subCompared = true;
                              testing_gui::SaveScreenshot(eff, "predicted_effects_submodel");
                              eff->OKBtn->click();
                          });
                      });
                  })
            .Then("Browse cases analogous with",
                  [&](QDialog*) {
                      // The cases dialog opens on the sub-model that was chosen on the effects
                      // page.
                      QVERIFY(cases->windowTitle().contains("MOA = Sodium channel modulation"));
                      // Stored and asserted after Execute. It needs a visible case grid with a
                      // filled first row and no combined-model label.
                      subShowsCases = cases->ExpGrid->isVisible() && !cases->CombinedLabel->isVisible() &&
                                      cases->MaxCases > 0 && !cases->ExpGrid->item(0, 1)->text().isEmpty();
                      testing_gui::SaveScreenshot(cases, "analogous_cases_submodel");
                      // Enter in the record number shows that record; it does
                      // not finish the wizard.
                      cases->Edit1->setFocus();
                      // Focus arrives through the event loop, so the check retries until it holds.
                      QTRY_VERIFY(cases->Edit1->hasFocus());
                      cases->Edit1->selectAll();
                      QTest::keyClicks(cases->Edit1, "5");
                      QTest::keyClick(cases->Edit1, Qt::Key_Return);
                      QVERIFY(cases->isVisible());
                      // Enter must not end the dialog, and ending it is what asks to save
                      // settings.
                      QVERIFY(!Logged(ui, "Do you want to save your settings?"));
                      // Record numbers count from 1 and CurrentCase from 0, capped by MaxCases.
                      // Typing 5 gives 4, or 2 when only 3 cases exist.
                      QCOMPARE(cases->CurrentCase, std::min(5, cases->MaxCases) - 1);
                      // Back to the combined model, which shows no per-case grid and no record
                      // field.
                      cases->SubmodelChoice->SubmodelCombo->setCurrentIndex(0);
                      combinedHidesCases = !cases->ExpGrid->isVisible() && cases->CombinedLabel->isVisible() &&
                                           !cases->Edit1->isVisible();
                      testing_gui::SaveScreenshot(cases, "analogous_cases_combined");
                      // Leaving asks to save the settings; the scripted Yes answers, and the file
                      // dialog of the next step opens.
                      cases->OKBtn->click();
                  })
            .Then("Save settings", [&](QDialog* d) {
                // "fileNameEdit" is the object name of the name field in Qt's own file dialog.
                // accept is called through the meta-object because it is a slot.
                auto* files = qobject_cast<QFileDialog*>(d);
                QVERIFY(files);
                files->findChild<QLineEdit*>("fileNameEdit")->setText(settings);
                QMetaObject::invokeMethod(files, "accept");
            });
        w.Execute();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(script.Done());
        QVERIFY(subCompared);
        QVERIFY(subShowsCases);
        QVERIFY(combinedHidesCases);
        // Two modes of action give two sub-models. With "Combined model" first, the combo holds 3
        // entries.
        QCOMPARE(subModels, 2);
        QCOMPARE(modelEntries.size(), 3);
        QCOMPARE(modelEntries[0], QString("Combined model"));
        QVERIFY(modelEntries[1].startsWith("MOA = AChE inhibition; TU = 0.8"));

        // The same mixture through the engine alone, on a fresh database.
        TCaseBaseCopy fresh;
        // The same choice is rebuilt by hand on an untouched copy, from the same concentration
        // text the page received.
        TMixtureChoice choice;
        const std::int32_t ids[] = {ache, sodium};
        for (int i = 0; i < 2; ++i) {
            TExposureScheme scheme;
            scheme.Concentration = conc[i].toDouble();
            const TToxicUnits tu =
                ComputeToxicUnits(scheme, fresh.Number(ids[i], fresh.db->VarHC50()), fresh.Number(ids[i], fresh.db->VarDT50()));
            TMixtureSubstance s;
            s.FullName = fresh.Text(ids[i], fresh.db->VarFullName());
            s.CAS = fresh.Text(ids[i], fresh.db->VarCas());
            s.TypeSub = "Insecticide";
            s.ModeOfAction = fresh.Text(ids[i], fresh.db->VarModeofAction());
            s.Concentration = conc[i].toStdString();
            s.ToxicUnitsText = kerno::FormatGeneral(4, tu.Peak);  // as the table shows them
            s.ToxicUnits = tu.Peak;                               // as the model takes them
            choice.Substances.push_back(s);
        }
        choice.TypeSub = "Insecticide";
        choice.WeightToxicUnits = choice.WeightModeOfAction = true;
        choice.SelectNearbyToxicUnits = true;
        choice.NEffectClasses = 3;
        // BuildMixtureModel puts the model in the database's MultiModel, which Model() then
        // returns. Wap is run on it before its predictions are compared, as the effects page had
        // done.
        fresh.db->MultiModel()->BuildMixtureModel(choice);
        fresh.db->Model()->Wap();
        // Equal titles show that both roads built the same mixture, so the page's combined pies
        // must equal this model's predictions.
        QCOMPARE(fresh.db->Model()->Title(), db.MultiModel()->Title());
        ComparePies(combinedFigure, *fresh.db->Model());
        // Each insect group's three class values must sum to 1 within 1e-9.
        for (int g = 0; g < NInsectGroups; ++g) {
            double sum = 0;
            for (int c = 0; c < 3; ++c) sum += combinedFigure.Groups[static_cast<std::size_t>(g)].Values[c];
            QVERIFY(std::abs(sum - 1) < 1e-9);
        }
        // The settings were saved from the combined model, table included.
        QVERIFY(IsMultipleFile(settings.toStdString()));
        QFile f(settings);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The saved file holds the first substance's line as MixtureLine writes it, after the
        // "linl," prefix.
        QVERIFY(text.contains("linl," + QString::fromStdString(MixtureLine(choice.Substances[0]))));
    }

    void mainWindowOffersTheMixtureWizard() {
        TAquarixForm form;
        QVERIFY(form.EffectMultSubstAction);
        QCOMPARE(form.EffectMultSubstAction->text(), QString("Predict multiple substances"));
        // True here because the form created the action.
        TEntreeDialog entree(form.EffectMultSubstAction != nullptr);
        QVERIFY(entree.Button2->isEnabled());
        // This comment sits above the check that OKBtn is the default button.
        QVERIFY(!entree.Button2->isDefault());  // Enter starts the first prediction
        QVERIFY(entree.OKBtn->isDefault());
    }

    // Enter and Escape in the table stay in the table; Escape on the page
    // asks before what was typed is lost.
    void keysInTheTable() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const std::int32_t id = base.Substance("Insecticide");
        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // A fresh page holds nothing typed, so no close question would be asked yet.
        QVERIFY(!page.HoldsTypedInput());
        EnterSubstance(page, 0, id, {});
        QTest::keyClicks(page.ConcEdit, "2");
        QVERIFY(page.HoldsTypedInput());
        // Kept to show later that Escape brings the derived cells back too.
        const QString peak = Cell(page, 0, Col::col_Peak);
        QVERIFY(!peak.isEmpty());

        // Enter keeps what was typed and closes the editor, on the same tab.
        QTest::keyClick(page.ConcEdit, Qt::Key_Return);
        QCOMPARE(page.PageControl->currentIndex(), 0);
        QVERIFY(!page.ConcEdit->isVisible());
        QCOMPARE(Cell(page, 0, Col::col_Concentration), QString("2"));
        QVERIFY(page.SubsGrid->hasFocus());
        // Enter on the cell opens its editor again.
        QTest::keyClick(page.SubsGrid, Qt::Key_Return);
        QVERIFY(page.ConcEdit->isVisible());
        QCOMPARE(page.PageControl->currentIndex(), 0);
        // Escape in the editor brings the row back as it was.
        QTest::keyClicks(page.ConcEdit, "50");
        // The peak follows every keystroke in the editor, before Enter or Escape.
        QVERIFY(Cell(page, 0, Col::col_Peak) != peak);
        QTest::keyClick(page.ConcEdit, Qt::Key_Escape);
        QVERIFY(page.isVisible());
        QVERIFY(!page.ConcEdit->isVisible());
        QCOMPARE(Cell(page, 0, Col::col_Concentration), QString("2"));
        QCOMPARE(Cell(page, 0, Col::col_Peak), peak);
        // Escape in the editor asks nothing; only Escape on the page asks.
        QVERIFY(ui->Log.empty());

        // Escape on the page: No keeps it, Yes closes it like Cancel.
        ui->ScriptedAnswers = {kerno::TDialogAnswer::No, kerno::TDialogAnswer::Yes};
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(Logged(ui, "Close this window and discard what you entered?"));
        QVERIFY(page.isVisible());
        QCOMPARE(page.RowSubstance(0), id);
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(!page.isVisible());
        // Closing by Escape reports the same result as Cancel.
        QCOMPARE(int(page.WhizResult), int(kerno::wrCancel));
    }

    // Back from the results on the last tab, Previous leads on to the tab
    // before it.
    void previousAfterTheResults() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const std::int32_t id = base.Substance("Insecticide");
        kerno::TWhizard w;
        auto* mult = static_cast<TMultSubstDialog*>(w.Add(std::make_unique<TMultSubstDialog>(db)));
        // A plain wizard page titled "Results" follows the mixture page, so Previous from it can
        // be tested.
        auto* results = w.Add(std::make_unique<kerno::TMyWhizard>());
        results->setWindowTitle("Results");
        bool previousOn = false;
        int tabAfterPrevious = -1;
        testing_gui::TModalScript script;
        script
            .Then("Effect of multiple substances",
                  [&](QDialog*) {
                      EnterSubstance(*mult, 0, id, "1");
                      // On the first tab of the first page there is nothing to go back to.
                      QVERIFY(!mult->PrevBtn->isEnabled());
                      while (mult->PageControl->currentIndex() < mult->PageControl->count() - 1) mult->OKBtn->click();
                      mult->OKBtn->click();
                  })
            .Then("Results", [&](QDialog*) { results->PrevBtn->click(); })
            .Then("Effect of multiple substances",
                  [&](QDialog*) {
                      QCOMPARE(mult->PageControl->currentIndex(), mult->PageControl->count() - 1);
                      previousOn = mult->PrevBtn->isEnabled();
                      mult->PrevBtn->click();
                      tabAfterPrevious = mult->PageControl->currentIndex();
                      mult->CancelBtn->click();
                  });
        w.Execute();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(previousOn);
        // Previous there moves back one tab, to count() - 2.
        QCOMPARE(tabAfterPrevious, mult->PageControl->count() - 2);
    }

    // The window and the command line predict one mixture alike, bit for
    // bit: both take the full toxic units, not the rounded ones of the table.
    void windowAndCommandLineAgree() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        // CAS numbers with concentration text. The same strings go to the page and, as --substance
        // CAS=value, to the command line.
        const std::pair<const char*, const char*> mixture[] = {
            {"2921-88-2", "0.1"}, {"333-41-5", "0.5"}, {"91465-08-6", "0.01"}};
        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        int row = 0;
        // Seed 1 and no bootstrap or cross-validation keep the command-line run repeatable.
        // --applications 3 and --interval 7 match the exposure chosen on the page below.
        QStringList args = {"mixture", "--casebase", base.file, "--seed", "1", "--bootstrap", "0", "--no-crossval",
                            "--applications", "3", "--interval", "7", "--format", "json"};
        for (auto [cas, conc] : mixture) {
            std::int32_t id = 0;
            const std::string key[] = {cas};
            // Looks up the substance's case ID by its CAS key.
            QVERIFY(db.CaseVars1()->FindFullID(key, id));
            EnterSubstance(page, row++, id, conc);
            args << "--substance" << QString(cas) + "=" + conc;
        }
        page.ExpTypeCombo->setCurrentIndex(page.ExpTypeCombo->findText("3 applications"));
        page.IntervalEdit->setText("7");
        page.BuildModel();  // as Next does
        QCOMPARE(db.Model(), static_cast<kerno::TKernoModel*>(db.MultiModel()));
        // Seeded as the command line's --seed 1 is, before Wap, so both runs draw alike.
        kerno::SetRandomSeed(1);
        kerno::TKernoModel& model = *db.MultiModel();
        model.Wap();

        QProcess cli;
        cli.start(AQUARIX_EXE, args);
        // Waits up to 120 s. A timeout fails the test.
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        const QJsonObject j = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();

        // MixtureUnits gives full-precision toxic units, so the JSON values are compared exactly
        // and not to 4 digits.
        const TMixtureToxicUnits units = page.MixtureUnits(tu_Peak);
        QCOMPARE(j["total_tu"].toDouble(), units.Total);
        QCOMPARE(j["title"].toString().toStdString(), model.Title());
        QVERIFY2(model.Title().find(" = 0.83849") != std::string::npos, model.Title().c_str());
        const QJsonArray substances = j["substances"].toArray();
        QCOMPARE(substances.size(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(substances[i].toObject()["tu"].toDouble(), units.Substances[i].ToxicUnits);
        // The table itself still shows 4 digits.
        QCOMPARE(Cell(page, 0, Col::col_Peak).toStdString(), units.Substances[0].ToxicUnitsText);

        int compared = 0;
        // Each JSON group names its response variable and holds class probabilities in p. A
        // variable whose current category is "2" is compared with p[1].
        for (const QJsonValue g : j["groups"].toArray()) {
            const QJsonObject group = g.toObject();
            const QJsonArray p = group["p"].toArray();
            for (const auto* r : model.ResponseVars) {
                if (QString::fromStdString(r->Variable()->Name()) != group["variable"].toString()) continue;
                const int c = static_cast<int>(*kerno::ParseNumber(r->Variable()->CurrentCategory()));
                QCOMPARE(p[c - 1].toDouble(), r->FPrediction);
                ++compared;
            }
        }
        // Every response variable must have been matched to a group.
        QCOMPARE(compared, model.ResponseVars.Count());

        // Saved and loaded in a fresh program, the scheme the substances
        // share comes back with them, and so do their toxic units; the
        // command line reads the same file to the same total.
        const QString file = base.dir.path() + "/mixture.ker";
        kerno::SaveModelFile(model, file.toStdString(), true);
        // A database built as a new program would build it: read, set the structure file name,
        // then find its variables.
        auto fresh = kerno::MakeDatabase<TAquarix>();
        fresh->ReadData(base.file.toStdString(), 1);
        fresh->SetStrucFileName(base.file.toStdString());
        fresh->FindVars();
        TMultSubstDialog loaded(*fresh);
        // Loading the file restores the exposure scheme and the rows, as the next checks show.
        loaded.LoadSettings(file);
        QCOMPARE(loaded.ExpTypeCombo->currentText(), QString("3 applications"));
        QCOMPARE(loaded.IntervalEdit->text(), QString("7"));
        for (int r = 0; r < 3; ++r) QCOMPARE(Cell(loaded, r, Col::col_Peak), Cell(page, r, Col::col_Peak));
        // TWA7 depends on the number of applications and the interval, so equal totals show that
        // the scheme came back with the substances.
        QCOMPARE(loaded.MixtureUnits(tu_TWA7).Total, page.MixtureUnits(tu_TWA7).Total);
        QProcess again;
        again.start(AQUARIX_EXE, {"mixture", "--casebase", base.file, "--settings", file, "--bootstrap", "0",
                                  "--no-crossval", "--format", "json"});
        QVERIFY(again.waitForFinished(120000));
        QCOMPARE(again.exitCode(), 0);
        const QJsonObject saved = QJsonDocument::fromJson(again.readAllStandardOutput()).object();
        // A saved mixture's lines keep the table's toxic units, to 4 digits.
        QVERIFY(std::abs(saved["total_tu"].toDouble() - units.Total) < 1e-4);

        // In a program on another copy of the case base, the file's own case
        // base is read in its place, as the settings say: the page goes on
        // with that one.
        TCaseBaseCopy other;
        // A page on a separate copy, whose database is given the file's case base by LoadSettings.
        TMultSubstDialog elsewhere(*other.db);
        elsewhere.LoadSettings(file);
        // The database now points at the file's case base, not at its own copy.
        QCOMPARE(other.db->StrucFileName(), base.file.toStdString());
        // The substance list was refilled from the case base read in.
        QVERIFY(elsewhere.CasCombo->count() > 0);
    }

    // One mixture through the engine road the command line takes (its
    // default choices, the toxic units computed by the engine) and through
    // the page: the same combined model with the same sub-models, the same
    // range warnings and the same prediction.
    void engineAndPageBuildOneMixture() {
        // Each case is one mixture with its number of applications and whether it lies beyond the
        // case base and so warns.
        const struct {
            const char* name;
            std::vector<std::pair<const char*, const char*>> mixture;
            int applications;
            bool warns;
        } cases[] = {
            {"three substances, two modes of action", {{"2921-88-2", "0.1"}, {"333-41-5", "0.5"}, {"91465-08-6", "0.01"}}, 3, false},
            {"beyond the case base", {{"2921-88-2", "1e9"}, {"91465-08-6", "1e9"}}, 1, true},
        };
        for (const auto& c : cases) {
            kerno::TScopedHeadless ui;
            TCaseBaseCopy pageBase, engineBase;
            TAquarix& db = *pageBase.db;
            TMultSubstDialog page(db);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            int row = 0;
            // SubstanceID finds each case ID by CAS in the page's own copy.
            for (auto [cas, conc] : c.mixture) EnterSubstance(page, row++, SubstanceID(db, cas), conc);
            // The combo index is the number of applications minus one, so 3 applications selects
            // index 2.
            page.ExpTypeCombo->setCurrentIndex(c.applications - 1);
            page.IntervalEdit->setText("7");
            // CheckAndBuildModel returns false exactly when the mixture warns.
            QVERIFY2(page.CheckAndBuildModel() == !c.warns, c.name);
            // Taken now, before the engine road, so that only the page's messages are in it.
            const std::vector<std::string> shown = Messages(ui);

            TAquarix& edb = *engineBase.db;
            TExposureScheme scheme;
            scheme.NApplications = c.applications;
            scheme.Interval = 7;
            std::vector<TMixtureInput> inputs;
            std::vector<std::string> types;
            for (auto [cas, conc] : c.mixture) {
                const std::int32_t id = SubstanceID(edb, cas);
                const double concentration = *kerno::ParseNumber(conc);
                // The concentration is passed both as a number and as its text. The last field is
                // left missing.
                inputs.push_back({engineBase.Text(id, edb.VarFullName()), cas, engineBase.Text(id, edb.VarTypeSub()),
                                  engineBase.Text(id, edb.VarModeofAction()), engineBase.Number(id, edb.VarHC50()),
                                  engineBase.Number(id, edb.VarDT50()), concentration, conc, kerno::MissingFloat()});
                types.push_back(inputs.back().TypeSub);
            }
            TMixtureChoice choice;
            // The engine computes peak toxic units from HC50, DT50 and the scheme, as the command
            // line does.
            choice.Substances = MixtureToxicUnits(inputs, scheme, tu_Peak).Substances;
            choice.WeightToxicUnits = choice.WeightModeOfAction = choice.SelectNearbyToxicUnits = true;
            choice.TypeSub = CommonSubstanceType(types);
            edb.MultiModel()->BuildMixtureModel(choice);
            const std::vector<std::string> warnings = CheckMixtureRange(edb, *edb.MultiModel());
            QCOMPARE(warnings.empty(), !c.warns);
            // The page shows all warnings as one message, joined as JoinWarnings joins them.
            QCOMPARE(shown, c.warns ? std::vector<std::string>{JoinWarnings(warnings)} : std::vector<std::string>{});

            TAquCombineModel& pageModel = *db.MultiModel();
            TAquCombineModel& engineModel = *edb.MultiModel();
            QCOMPARE(db.Model(), static_cast<kerno::TKernoModel*>(&pageModel));
            // The same lines show that both roads built the same model, before either is run.
            QCOMPARE(pageModel.Lines(), engineModel.Lines());
            // Each Wap starts from seed 1, so both runs draw the same random numbers.
            kerno::SetRandomSeed(1);
            pageModel.Wap();
            kerno::SetRandomSeed(1);
            engineModel.Wap();
            QCOMPARE(Parts(pageModel), Parts(engineModel));
            QCOMPARE(pageModel.ModelCount(), engineModel.ModelCount());
            // Sub-models are compared pairwise by index, which assumes that both list them in the
            // same order.
            for (int i = 0; i < pageModel.ModelCount(); ++i)
                QCOMPARE(Parts(*pageModel.Models(i)), Parts(*engineModel.Models(i)));
        }
    }

    // A mixture of two modes of action, each far beyond the case base's
    // toxic units: the page warns once, in one message with the warnings the
    // command line gives for the same mixture; Next stays on the first page, and so does Alt+G there, while
    // on a later page the warning is enough for Alt+G to go on.
    void rangeWarningAsOnTheCommandLineAndAltGAsNext() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        // Both concentrations are far beyond the case base's toxic units.
        const std::pair<const char*, const char*> mixture[] = {{"2921-88-2", "1e9"}, {"91465-08-6", "1e9"}};
        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList args = {"mixture", "--casebase", base.file, "--bootstrap", "0", "--no-crossval", "--format", "json"};
        int row = 0;
        for (auto [cas, conc] : mixture) {
            EnterSubstance(page, row++, SubstanceID(db, cas), conc);
            args << "--substance" << QString(cas) + "=" + conc;
        }
        // The warning blocks Next, so the page stays on tab 0.
        page.OKBtn->click();
        QCOMPARE(page.PageControl->currentIndex(), 0);
        const std::vector<std::string> once = Messages(ui);
        QCOMPARE(once.size(), size_t(1));
        // The message starts with a warning line, and a second warning line follows after a line
        // break.
        QVERIFY2(once[0].rfind("Warning: Peak ToxUnit=", 0) == 0, once[0].c_str());
        QVERIFY2(once[0].find("\nWarning: Peak ToxUnit=") != std::string::npos, once[0].c_str());

        QProcess cli;
        cli.start(AQUARIX_EXE, args);
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        const QJsonObject j = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        // The command line gives the very same text in its "warning" field.
        QCOMPARE(j["warning"].toString().toStdString(), once[0]);

        // From tab 0 Alt+G does not go on; from tab 1 the warning already shown is enough.
        const page_test::TAltGCase cases[] = {{0, false}, {1, true}};
        page_test::CheckAltG(page, *page.PageControl, ui, cases, once);
    }

    // Finishing the page with an adjusted R2 as goodness of fit warns that it
    // does not suit the effect classes.
    void goodnessOfFitWarningOnLeaving() {
        const struct {
            // Used directly as the combo index, so each method's value must equal its position in
            // GofMethodCombo.
            int method;
            bool warns;
        } cases[] = {{kerno::gof_MeanAdjR2, true}, {kerno::gof_MinAdjR2, true}, {kerno::gof_LogLikelihood, false}};
        for (const auto& c : cases) {
            kerno::TScopedHeadless ui;
            TCaseBaseCopy base;
            TMultSubstDialog page(*base.db);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            EnterSubstance(page, 0, SubstanceID(*base.db, "2921-88-2"), "0.1");
            page.PageControl->setCurrentWidget(page.OptionsPage);
            page.OptionsPage->OptionsFrame->GofMethodCombo->setCurrentIndex(c.method);
            page.OKBtn->click();  // Finish
            QCOMPARE(int(page.WhizResult), int(kerno::wrNext));
            // The choice on the options page is stored in the database's advanced options.
            QCOMPARE(int(base.db->AdvancedOptions().GofMethod), c.method);
            const std::vector<std::string> warned{
                "Warning: the selected goodness of fit measure is not suited for nominal variables"};
            // Only the two adjusted R2 measures warn, and with exactly one message.
            QCOMPARE(Messages(ui), c.warns ? warned : std::vector<std::string>{});
        }
    }

    // A concentration typed as "1,000" is asked about before the mixture is
    // built, and one that no water holds is refused with its line.
    void thousandsCommaAndImpossibleConcentrations() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const std::int32_t insecticide = base.Substance("Insecticide");
        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        EnterSubstance(page, 0, insecticide, {});
        QTest::keyClicks(page.ConcEdit, "1,000");
        // The cell shows the comma as a decimal point while editing, so "1,000" reads as 1.000.
        QCOMPARE(Cell(page, 0, Col::col_Concentration), QString("1.000"));
        // Nothing weighs, so that the checks run and the page stays.
        page.WeighCheckList->item(wh_Toxic_unit)->setCheckState(Qt::Unchecked);
        page.WeighCheckList->item(wh_Mode_of_action)->setCheckState(Qt::Unchecked);
        // Yes to the thousands question turns the cell into "1000", as checked below.
        ui->ScriptedAnswers = {kerno::TDialogAnswer::Yes};
        page.OKBtn->click();
        QVERIFY(Logged(ui, "question: Thousands or decimals?"));
        QVERIFY(Logged(ui, "You typed 1,000."));
        QCOMPARE(Cell(page, 0, Col::col_Concentration), QString("1000"));
        // The checks go on after the answer and reach the weighting check.
        QVERIFY(Logged(ui, "No conditional variables selected"));

        ui->Log.clear();
        page.OKBtn->click();  // answered: not asked again
        QVERIFY(!Logged(ui, "Thousands or decimals?"));

        // Back to tab 0 to retype the concentration.
        page.PageControl->setCurrentIndex(0);
        ClickCell(page.SubsGrid, 0, Col::col_Concentration);
        QVERIFY(page.ConcEdit->isVisible());
        // Selecting all makes the typed text replace "1000" instead of adding to it.
        page.ConcEdit->selectAll();
        QTest::keyClicks(page.ConcEdit, "1e300");
        page.OKBtn->click();
        // The message gives the table line, counted from 1, and the value written as 1e+300. The
        // page stays on tab 0.
        QVERIFY(Logged(ui, "Line 1: The concentration 1e+300 \u00b5g/l is more than any water holds"));
        QCOMPARE(page.PageControl->currentIndex(), 0);
    }

    void checksAndMessages() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const std::int32_t herbicide = base.Substance("Herbicide");
        const std::int32_t insecticide = base.Substance("Insecticide");
        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(db.isMultiple());

        // An empty table is refused, and the page stays on its first tab.
        page.OKBtn->click();
        QVERIFY(Logged(ui, "Error: no substance entered"));
        QCOMPARE(page.PageControl->currentIndex(), 0);

        // No type chosen: the first substance sets it.
        EnterSubstance(page, 0, herbicide, {});
        QCOMPARE(page.TypeSubCombo->currentText(), QString("Herbicide"));
        ClickCell(page.SubsGrid, 1, Col::col_Substance);
        testing_gui::SaveScreenshot(&page, "multiple_substances_inplace_list");
        QCOMPARE(page.CasCombo->findData(herbicide), -1);    // already in another row
        QCOMPARE(page.CasCombo->findData(insecticide), -1);  // another type
        // A row with no substance offers no entry to clear itself.
        QCOMPARE(page.CasCombo->findText(TMultSubstDialog::DeleteRowEntry), -1);
        page.OKBtn->click();
        // Lines are counted from 1. The page moves the current cell to row 0's concentration and
        // opens its editor.
        QVERIFY(Logged(ui, "Error: no concentration entered in line 1"));
        QCOMPARE(page.SubsGrid->currentRow(), 0);
        QCOMPARE(page.SubsGrid->currentColumn(), int(Col::col_Concentration));
        QVERIFY(page.ConcEdit->isVisible());

        // Toxic units typed in "Peak" give the concentration.
        ClickCell(page.SubsGrid, 0, Col::col_Peak);
        QVERIFY(page.ConcEdit->isVisible());
        QTest::keyClicks(page.ConcEdit, "2");
        const double hc50 = base.Number(herbicide, db.VarHC50());
        // Toxic units typed in Peak give HC50 times the units. With an HC50 of 3, typing 2 shows
        // "6" as the concentration.
        QCOMPARE(Cell(page, 0, Col::col_Concentration), QString::fromStdString(kerno::FormatGeneral(4, 2 * hc50)));
        QCOMPARE(Cell(page, 0, Col::col_Peak), QString("2"));
        // Two pulses a week apart: the averages follow, the peak as typed in concentration rises.
        ClickCell(page.SubsGrid, 0, Col::col_Concentration);
        // Recorded under one application, to compare after two.
        const QString twa7Single = Cell(page, 0, Col::col_TWA7);
        page.ExpTypeCombo->setCurrentText("2 applications");
        page.IntervalEdit->setText("7");
        // Changing the exposure closes the open editor.
        QVERIFY(!page.ConcEdit->isVisible());
        QVERIFY(Cell(page, 0, Col::col_TWA7) != twa7Single);
        QVERIFY(Cell(page, 0, Col::col_Peak).toDouble() >= 2);

        // Another type: the question; No keeps the table.
        ui->ScriptedAnswers = {kerno::TDialogAnswer::No};
        page.TypeSubCombo->setCurrentText("Insecticide");
        QVERIFY(Logged(ui, "Warning: changing the type of substance requires resetting the table, Continue?"));
        QCOMPARE(page.TypeSubCombo->currentText(), QString("Herbicide"));
        QCOMPARE(page.RowSubstance(0), herbicide);
        // "Combined" asks nothing and offers every type.
        ui->Log.clear();
        page.TypeSubCombo->setCurrentText("Combined");
        QVERIFY(ui->Log.empty());
        EnterSubstance(page, 1, insecticide, "1");
        QCOMPARE(page.TypeSubCombo->currentText(), QString("Combined"));
        QCOMPARE(page.CommonType(), QString("Combined"));
        // The row's own list can empty it.
        ClickCell(page.SubsGrid, 1, Col::col_CAS);
        // The CAS cell's list opens on the row's own CAS.
        QCOMPARE(page.CasCombo->itemText(page.CasCombo->currentIndex()),
                 QString::fromStdString(base.Text(insecticide, db.VarCas())));
        page.CasCombo->setCurrentIndex(page.CasCombo->findText(TMultSubstDialog::DeleteRowEntry));
        // The delete entry clears the row's substance, shown as 0.
        QCOMPARE(page.RowSubstance(1), 0);
        QVERIFY(Cell(page, 1, Col::col_Substance).isEmpty());
        // Yes resets the table and keeps the new type.
        ui->ScriptedAnswers = {kerno::TDialogAnswer::Yes};
        page.TypeSubCombo->setCurrentText("Insecticide");
        QCOMPARE(page.TypeSubCombo->currentText(), QString("Insecticide"));
        // Yes empties the table, and with no substance in the current row, Edit is off.
        QCOMPARE(page.RowSubstance(0), 0);
        QVERIFY(!page.EditButton->isEnabled());

        // Nothing weighs: the page says so and shows the lists.
        EnterSubstance(page, 0, insecticide, "1");
        page.WeighCheckList->item(wh_Toxic_unit)->setCheckState(Qt::Unchecked);
        page.WeighCheckList->item(wh_Mode_of_action)->setCheckState(Qt::Unchecked);
        page.OKBtn->click();
        QVERIFY(Logged(ui, "No conditional variables selected"));
        // Unlike the thousands test, the page moves on to tab 1 here.
        QCOMPARE(page.PageControl->currentIndex(), 1);
        // Hydrology couples to its combo at the same position as on the one-substance page.
        page.SelectCheckList->item(sel_Hydrology)->setCheckState(Qt::Checked);
        // Checking Hydrology picks a value in its combo, and setting the combo back to 0 unchecks
        // it.
        QVERIFY(page.HydrologyCombo->currentIndex() > 0);
        page.HydrologyCombo->setCurrentIndex(0);
        QCOMPARE(page.SelectCheckList->item(sel_Hydrology)->checkState(), Qt::Unchecked);
    }

    void addEditAndDeleteBesideTheTable() {
        kerno::TScopedHeadless ui;  // answers Yes to the deletion
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Row count before adding, to show that adding grows the table by one row.
        const int rows = page.SubsGrid->rowCount();
        testing_gui::TModalScript script;
        script
            .Then("Add new substance",
                  [&](QDialog* d) {
                      // A new insecticide with HC50 4 and DT50 3.
                      auto* add = static_cast<TNewSubstDialog*>(d);
                      add->CASEdit->setText("999-99-7");
                      add->NameEdit->setText("Mixtafos");
                      add->HC50Edit->setText("4");
                      add->DT50Edit->setText("3");
                      add->TypeCombo->setCurrentText("Insecticide");
                      add->OKBtn->click();
                  })
            .Then("Edit substance", [&](QDialog* d) {
                auto* edit = static_cast<TNewSubstDialog*>(d);
                edit->HC50Edit->setText("8");
                edit->OKBtn->click();
            });
        // The Add dialog runs modally inside this click, and the first script step answers it.
        page.AddNewButton->click();
        QCOMPARE(page.SubsGrid->rowCount(), rows + 1);
        std::int32_t added = 0;
        const std::string key[] = {"999-99-7"};
        QVERIFY(db.CaseVars1()->FindFullID(key, added));
        // A concentration of 4 with HC50 4 gives peak toxic units of 1.
        EnterSubstance(page, 0, added, "4");
        QCOMPARE(Cell(page, 0, Col::col_Peak), QString("1"));
        QVERIFY(page.DeleteButton->isEnabled());

        ClickCell(page.SubsGrid, 0, Col::col_Type);
        // Edit opens the substance of the current row. The second step sets HC50 to 8, halving the
        // peak to 0.5.
        page.EditButton->click();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(Cell(page, 0, Col::col_Peak), QString("0.5"));  // the new HC50

        // Deleting asks first, then clears the row and removes the substance from the case base
        // file.
        page.DeleteButton->click();
        QVERIFY(Logged(ui, "Are you sure that you want to delete this substance?"));
        QCOMPARE(page.RowSubstance(0), 0);
        QVERIFY(Cell(page, 0, Col::col_Substance).isEmpty());
        QFile f(base.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromUtf8(f.readAll()).contains("Mixtafos"));
    }

    void loadingAMixtureFile() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const std::int32_t ache = base.Substance("Insecticide", "AChE inhibition");
        const std::int32_t sodium = base.Substance("Insecticide", "Sodium channel modulation");
        TMixtureChoice choice;
        // Concentrations are toxic units times HC50, so the rows' peaks come back as 0.7 and 1.3.
        for (auto [id, tu] : {std::pair{ache, 0.7}, std::pair{sodium, 1.3}}) {
            TMixtureSubstance s;
            s.FullName = base.Text(id, db.VarFullName());
            s.CAS = base.Text(id, db.VarCas());
            s.TypeSub = "Insecticide";
            s.ModeOfAction = base.Text(id, db.VarModeofAction());
            s.ToxicUnits = tu;
            s.ToxicUnitsText = kerno::FormatGeneral(4, tu);
            s.Concentration = kerno::FormatGeneral(4, tu * base.Number(id, db.VarHC50()));
            choice.Substances.push_back(s);
        }
        TMixtureSubstance gone = choice.Substances[0];
        gone.FullName = "Nonexistium";
        // The copy keeps AChE inhibition and 0.7 TU but names a substance the case base lacks,
        // giving the order ache, unknown copy, sodium.
        choice.Substances.insert(choice.Substances.begin() + 1, gone);
        choice.TypeSub = "Insecticide";
        choice.WeightToxicUnits = choice.WeightModeOfAction = true;
        choice.SelectNearbyToxicUnits = true;
        db.MultiModel()->BuildMixtureModel(choice);
        const QString file = base.dir.path() + "/mix.ker";
        kerno::SaveModelFile(*db.Model(), file.toStdString(), true);
        const std::string title = db.Model()->Title();
        const QString single = base.dir.path() + "/single.ker";
        {
            // A one-substance model saved separately, for the refusal checked below.
            TSubstanceChoice one;
            one.SubstanceID = ache;
            one.ToxicUnits = 1;
            one.Weight[wh_Toxic_unit] = true;
            BuildModel(db, one);
            kerno::SaveModelFile(*db.Model(), single.toStdString(), true);
        }

        TMultSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.LoadSettings(single);
        // A refused file leaves hasLoaded unset.
        QVERIFY(Logged(ui, "Error: the file contains a model with a single substance, cannot read it here"));
        QVERIFY(!page.hasLoaded);

        page.LoadSettings(file);
        // The unknown line is skipped. Sodium moves up to row 1 and row 2 stays empty, while its
        // text comes from choice.Substances[2].
        QVERIFY(Logged(ui, "error: substance Nonexistium not found"));
        QVERIFY(page.hasLoaded);
        QCOMPARE(page.RowSubstance(0), ache);
        QCOMPARE(page.RowSubstance(1), sodium);
        QCOMPARE(page.RowSubstance(2), 0);
        QCOMPARE(Cell(page, 1, Col::col_Peak), QString("1.3"));
        QCOMPARE(Cell(page, 1, Col::col_Concentration), QString::fromStdString(choice.Substances[2].Concentration));
        QCOMPARE(page.TypeSubCombo->currentText(), QString("Insecticide"));
        testing_gui::SaveScreenshot(&page, "multiple_substances_loaded");

        // Next without changes keeps the model as read: the lost substance's
        // toxic units stay in its group.
        page.OKBtn->click();
        QCOMPARE(page.PageControl->currentIndex(), 1);
        page.PageControl->setCurrentIndex(page.PageControl->count() - 1);
        page.OKBtn->click();
        QCOMPARE(int(page.WhizResult), int(kerno::wrNext));
        QCOMPARE(db.Model(), db.MultiModel());
        QCOMPARE(db.Model()->Title(), title);
        // The AChE group still counts the lost copy's units: 0.7 + 0.7 gives "TU = 1.4".
        QCOMPARE(db.MultiModel()->Models(0)->Title(), std::string("MOA = AChE inhibition; TU = 1.4"));

        // A change of the table rebuilds from what the table shows.
        page.PageControl->setCurrentIndex(0);
        ClickCell(page.SubsGrid, 1, Col::col_Peak);
        page.ConcEdit->selectAll();
        QTest::keyClicks(page.ConcEdit, "2");
        // Editing the table clears hasLoaded, so the model is rebuilt from the rows. The AChE
        // group is then 0.7 and sodium takes the typed 2.
        QVERIFY(!page.hasLoaded);
        page.BuildModel();
        QCOMPARE(db.MultiModel()->Models(0)->Title(), std::string("MOA = AChE inhibition; TU = 0.7"));
        QCOMPARE(db.MultiModel()->Models(1)->Title(), std::string("MOA = Sodium channel modulation; TU = 2"));
    }
};

// Creates the application object and runs every private slot of MultSubstTest.
QTEST_MAIN(MultSubstTest)
#include "MultSubstTest.moc"
