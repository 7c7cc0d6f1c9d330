/*
 * Drives the new-substance dialog, the substance page and the whole one-substance wizard under a
 * headless platform, each test on its own copy of the case base. The copy and the headless UI live
 * for one test only, so its messages in ui->Log and the file on disk belong to that test alone.
 * Tests set widgets directly and read labels, the log or the saved file back. The wizard test
 * queues one callback per modal dialog in TModalScript, keyed by window title, and keeps values
 * from inside the callbacks to compare once Execute returns.
 */
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "app/MyWhiz.h"
#include "app/PredDlg.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/EffDlg.h"
#include "domain_app/NewSubst.h"
#include "domain_app/SubstDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// Returns the first item whose text begins with the prefix, or -1 when none does; a -1 passed to
// setCurrentIndex leaves the combo with no current item.
int ItemOf(QComboBox* combo, const QString& start) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(start)) return i;
    return -1;
}

// The first substance of a type that has an HC50 and a DT50.
int InsecticideItem(TAquarix& db, QComboBox* combo) {
    // Item data holds the substance id; the && chain only looks up HC50 and DT50 once the type is
    // Insecticide, and all three lookups must succeed. Returns -1 if no item qualifies.
    for (int i = 0; i < combo->count(); ++i) {
        const std::int32_t id = combo->itemData(i).toInt();
        std::string type;
        double hc50 = 0, dt50 = 0;
        if (db.CaseVars1()->GetAsString(id, db.VarTypeSub(), type, false) && type == "Insecticide" &&
            db.CaseVars1()->GetAsDouble(id, db.VarHC50(), hc50) && db.CaseVars1()->GetAsDouble(id, db.VarDT50(), dt50))
            return i;
    }
    return -1;
}

}  // namespace

class SubstWizardTest : public QObject {
    Q_OBJECT
private slots:
    // Check returns an empty string only when the input is accepted: an empty form fails, a DT50
    // of 2000 is refused by a message naming DT50, and 7 passes. The inner block destroys the
    // dialog before the page is built.
    void addedSubstanceToxicUnitsAndDelete() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        {
            TNewSubstDialog add(*base.db, 0);
            QVERIFY(!add.Check().isEmpty());
            add.CASEdit->setText("999-99-9");
            add.NameEdit->setText("Testafos");
            add.HC50Edit->setText("2");
            add.DT50Edit->setText("2000");
            add.TypeCombo->setCurrentText("Insecticide");
            QVERIFY(add.Check().contains("DT50"));  // beyond 1000 days
            add.DT50Edit->setText("7");
            QVERIFY(add.Check().isEmpty());
            add.show();
            QVERIFY(QTest::qWaitForWindowExposed(&add));
            testing_gui::SaveScreenshot(&add, "add_new_substance");
            add.OKBtn->click();
        }
        // FileText reads the case base file back, so finding the name shows that OK wrote the new
        // substance without a separate save.
        QVERIFY(base.FileText().contains("Testafos"));  // saved at once

        TSubstDialog page(*base.db);
        const int item = ItemOf(page.CasCombo, "Testafos");
        QVERIFY(item >= 0);
        page.CasCombo->setCurrentIndex(item);
        QVERIFY(page.DeleteButton->isEnabled());
        QCOMPARE(page.NoCasesLabel->text(), QString("0 with this substance in the case base"));
        page.ExpTypeCombo->setCurrentIndex(ItemOf(page.ExpTypeCombo, "4 applications"));
        QVERIFY(page.IntervalEdit->isVisible() || !page.isVisible());
        page.ConcEdit->clear();
        // keyClicks types one key at a time, so the 2 is kept while the x is refused and logged as
        // a message.
        QTest::keyClicks(page.ConcEdit, "2x");  // the x is refused
        QCOMPARE(page.ConcEdit->text(), QString("2"));
        QCOMPARE(ui->Log.back(), std::string("message: Error: \"x\" pressed, only real values allowed"));
        // Cleared so that the delete question below is the first log entry.
        ui->Log.clear();
        page.IntervalEdit->setText("7");
        // Four applications of 2 at an interval of 7 days with a DT50 of 7 leave 2 × (1 + 1/2 +
        // 1/4 + 1/8) = 3.75 µg/l; divided by the HC50 of 2 that gives 1.875.
        QCOMPARE(page.ToxUnitLabel->text(), QString("Peak = 1.875 toxic units"));
        QVERIFY(page.TWA7Label->text().startsWith("TWA7 = "));

        // The question is logged before the answer, and the substance goes from both the combo and
        // the file.
        page.DeleteButton->click();  // the headless platform answers Yes
        QCOMPARE(ItemOf(page.CasCombo, "Testafos"), -1);
        QVERIFY(!base.FileText().contains("Testafos"));
        QVERIFY(ui->Log.front().find("Are you sure that you want to delete this substance?") != std::string::npos);
    }

    // The DT50 field is left empty, so Nodtazine is saved without a DT50.
    void substanceWithoutDT50ForcesOnePulse() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TNewSubstDialog add(*base.db, 0);
        add.CASEdit->setText("999-99-8");
        add.NameEdit->setText("Nodtazine");
        add.HC50Edit->setText("5");
        add.TypeCombo->setCurrentText("Herbicide");
        add.OKBtn->click();
        TSubstDialog page(*base.db);
        // Repeated applications picked before the substance are reset to index 0 once it is
        // chosen.
        page.ExpTypeCombo->setCurrentIndex(3);
        page.CasCombo->setCurrentIndex(ItemOf(page.CasCombo, "Nodtazine"));
        QCOMPARE(page.ExpTypeCombo->currentIndex(), 0);
        // A user who chooses repeated applications all the same is turned
        // back, told why; the list stays open for a concentration profile.
        QVERIFY(page.ExpTypeCombo->isEnabled());
        // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so
        // the test emits it to stand for a user's choice.
        page.ExpTypeCombo->setCurrentIndex(3);
        emit page.ExpTypeCombo->activated(3);
        QCOMPARE(page.ExpTypeCombo->currentIndex(), 0);
        QCOMPARE(ui->Log.back(), std::string("message: Nodtazine has no DT50: its exposure is one pulse, or a "
                                             "concentration profile, which holds the fate itself"));
        page.ConcEdit->setText("10");
        // 10 µg/l over an HC50 of 5 gives 2 toxic units; with no DT50 the page leaves the
        // time-weighted average empty.
        QCOMPARE(page.ToxUnitLabel->text(), QString("Peak = 2 toxic units"));
        QVERIFY(page.TWA7Label->text().isEmpty());
    }

    void substanceWithoutDT50IsPredictedForOnePulse() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TSubstDialog page(*base.db);
        page.ExpTypeCombo->setCurrentIndex(ItemOf(page.ExpTypeCombo, "3 applications"));
        // Picked after "3 applications", so the fallback to one pulse comes from the substance.
        page.CasCombo->setCurrentIndex(ItemOf(page.CasCombo, "Mancozeb"));  // 8018-01-7 has no DT50
        QCOMPARE(page.ExpTypeCombo->currentText(), QString("1 pulse"));
        page.ConcEdit->setText("100");
        // Checking exposure for weighing puts the exposure class into the choice as well as the
        // toxic units.
        page.WeighCheckList->item(wh_Exposure)->setCheckState(Qt::Checked);
        const TSubstanceChoice c = page.Choice();
        QCOMPARE(c.NApplications, 1);
        // By the same arithmetic as above, 1 toxic unit at 100 µg/l means this case base gives
        // Mancozeb an HC50 of 100.
        QCOMPARE(c.ToxicUnits, 1.0);
        QCOMPARE(c.Exposure, std::string("single/pulse"));
        page.BuildModel();
        // The command line's tests hold their prediction against this model.
        QCOMPARE(base.db->Model()->Title(), std::string("Mancozeb = 100 \xC2\xB5g/l - Peak ToxUnit = 1"));
    }

    void checkListsFollowTheCombos() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TSubstDialog page(*base.db);
        // Checking hydrology for weighing sets the combo to a value; the combo keeps it while
        // either list still checks the item.
        page.WeighCheckList->item(wh_Hydrology)->setCheckState(Qt::Checked);
        QVERIFY(page.HydrologyCombo->currentIndex() > 0);
        page.SelectCheckList->item(sel_Hydrology)->setCheckState(Qt::Checked);
        page.WeighCheckList->item(wh_Hydrology)->setCheckState(Qt::Unchecked);
        QVERIFY(page.HydrologyCombo->currentIndex() > 0);  // still checked in the other list
        // Clearing the combo unchecks the item in the select list too.
        page.HydrologyCombo->setCurrentIndex(0);
        QCOMPARE(page.SelectCheckList->item(sel_Hydrology)->checkState(), Qt::Unchecked);
        // The effect kind renames the first item of both lists.
        page.EffectKindCombo->setCurrentIndex(1);
        QCOMPARE(page.WeighCheckList->item(0)->text(), QString("TWA7 ToxUnit"));
        QCOMPARE(page.SelectCheckList->item(0)->text(), QString("Nearby TWA7 ToxUnit"));
        // Help explains the tab on view.
        std::vector<QUrl> opened;
        // SetUrlOpener returns the opener it replaces; restoring it below keeps this capturing
        // lambda out of later tests. Returning true reports the URL as opened.
        auto previous = kerno::SetUrlOpener([&](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
        page.PageControl->setCurrentIndex(1);
        // Help on the second tab opens that tab's page, checked by file name only.
        page.Button1->click();
        kerno::SetUrlOpener(previous);
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QString("dlg_weight_select_using_tab.html"));
    }

    void oneSubstanceWizardAsAUserRunsIt() {
        kerno::TScopedHeadless ui;
        // Scripted answers are used first, in order: the single Yes answers the save-settings
        // question, and every later question gets No.
        ui->ScriptedAnswers = {kerno::TDialogAnswer::Yes};  // save the settings when leaving the cases
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        kerno::TWhizard w;
        // Add takes ownership and returns the base type; each cast is to the type just passed in.
        auto* subst = static_cast<TSubstDialog*>(w.Add(std::make_unique<TSubstDialog>(db)));
        auto* eff = static_cast<TEffDialog*>(w.Add(std::make_unique<TEffDialog>(db)));
        auto* cases = static_cast<TAquCasesDialog*>(w.Add(std::make_unique<TAquCasesDialog>(db)));
        TEffectsFigureData figure;
        std::vector<std::pair<std::string, double>> engine;
        int maxCases = -1;
        QString orderAfterTyping;

        // Callbacks run in the order given; each waits, up to 60 seconds, for a dialog with that
        // title.
        testing_gui::TModalScript script(60000);
        script
            .Then("AQUARIX - substance data",
                  [&](QDialog*) {
                      subst->CasCombo->setCurrentIndex(InsecticideItem(db, subst->CasCombo));
                      subst->ConcEdit->clear();
                      QTest::keyClicks(subst->ConcEdit, "0.5");
                      QVERIFY(subst->ToxUnitLabel->text().startsWith("Peak = "));
                      testing_gui::SaveScreenshot(subst, "substance_page_features");
                      subst->OKBtn->click();
                      // OK moves through the tabs 0, 1 and 2; on the last it reads Finish and
                      // leaves for the effects page.
                      QCOMPARE(subst->PageControl->currentIndex(), 1);
                      testing_gui::SaveScreenshot(subst, "substance_page_weight_select");
                      subst->OKBtn->click();
                      QCOMPARE(subst->PageControl->currentIndex(), 2);
                      QCOMPARE(subst->OKBtn->text(), QString("&Finish"));
                      subst->OKBtn->click();
                  })
            .Then("Predicted effects",
                  [&](QDialog*) {
                      // Waits until the goodness of fit is computed; the failure text shows
                      // whether the timer or the calculation is still pending.
                      QTRY_VERIFY2_WITH_TIMEOUT(!eff->GofLabel->text().isEmpty() &&
                                                    eff->GofLabel->text() != "Calculating..",
                                                qPrintable("goodness of fit: \"" + eff->GofLabel->text() + "\", " +
                                                           (eff->Timer1->isActive() ? "pending" : "not pending") +
                                                           (eff->FStarting ? ", calculating" : "")),
                                                60000);
                      testing_gui::SaveScreenshot(eff, "predicted_effects");
                      // Copied now because the figure data is compared with the engine's
                      // predictions after the wizard ends.
                      figure = eff->PaintBox1->Data;
                      eff->Button2->click();  // the confidence limits, handled by the next step
                      eff->OKBtn->click();
                  })
            .Then("Predicted variables",
                  [&](QDialog* d) {
                      auto* pred = qobject_cast<kerno::TPredDialog*>(d);
                      QVERIFY(pred);
                      QVERIFY(!pred->PrevBtn->isVisible());
                      QCOMPARE(pred->OKBtn->text(), QString("&OK"));
                      // The grid is read only once the bootstrapped limits are done.
                      QTRY_VERIFY_WITH_TIMEOUT(!pred->starting, 60000);
                      QCOMPARE(pred->PredictionGrid->rowCount(), db.Model()->ResponseVars.Count());
                      QCOMPARE(pred->PredictionGrid->horizontalHeaderItem(3)->text(),
                               QString("95% CL (Bootstrapped)"));
                      QVERIFY(!pred->PredictionGrid->item(0, 2)->text().isEmpty());
                      QVERIFY(pred->GOFLabel->text() != "Calculating..");
                      testing_gui::SaveScreenshot(d, "confidence_limits");
                      pred->OKBtn->click();
                  })
            .Then("Browse cases analogous with",
                  [&](QDialog*) {
                      maxCases = cases->MaxCases;
                      QCOMPARE(cases->Edit1->text(), QString("1"));
                      QVERIFY(!cases->SpeedButton1->isEnabled());
                      testing_gui::SaveScreenshot(cases, "analogous_cases");
                      // Stepping to the second case is only possible when there is more than one.
                      if (maxCases > 1) {
                          cases->SpeedButton3->click();
                          QCOMPARE(cases->Edit1->text(), QString("2"));
                      }
                      cases->Edit1->clear();
                      QTest::keyClicks(cases->Edit1, "15");
                      // Checked later against MaxCases: the typed 15 must read as the case count.
                      orderAfterTyping = cases->Edit1->text();
                      // Going back from the cases asks to save the settings; the scripted Yes
                      // leads to the file dialog.
                      cases->PrevBtn->click();
                  })
            .Then("Save settings",
                  [&](QDialog* d) {
                      auto* files = qobject_cast<QFileDialog*>(d);
                      QVERIFY(files);
                      // fileNameEdit is the object name of the name field in Qt's own file dialog;
                      // accept is called through the meta-object.
                      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                      QVERIFY(name);
                      name->setText(base.dir.path() + "/mysettings.ker");
                      QMetaObject::invokeMethod(files, "accept");
                  })
            .Then("Predicted effects",
                  [&](QDialog*) {
                      QTRY_VERIFY_WITH_TIMEOUT(eff->GofLabel->text() != "Calculating..", 60000);
                      // Cancelling here ends the wizard with wrCancel, after the engine's
                      // predictions are kept by display name.
                      for (const auto* r : db.Model()->ResponseVars)
                          engine.push_back({r->Variable()->DisplayName(), r->FPrediction});
                      eff->CancelBtn->click();
                  });
        w.Execute();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(script.Done());
        QCOMPARE(int(w.WhizResult), int(kerno::wrCancel));

        // The pies show the engine's prediction, class by class.
        QVERIFY(figure.EnoughCases);
        QCOMPARE(figure.NClasses, 3);
        QCOMPARE(int(figure.Groups.size()), NInsectGroups);
        // Each group's three class values must match the predictions named "<group> = 1" to "= 3"
        // within 1e-9; Values is indexed from 0, classes from 1.
        for (int g = 0; g < NInsectGroups; ++g)
            for (int c = 1; c <= 3; ++c) {
                const std::string name = std::string(InsectGroups[g].Name3) + " = " + std::to_string(c);
                auto it = std::find_if(engine.begin(), engine.end(), [&](auto& e) { return e.first == name; });
                QVERIFY2(it != engine.end(), name.c_str());
                QVERIFY2(std::abs(figure.Groups[g].Values[c - 1] - it->second) < 1e-9, name.c_str());
            }
        QVERIFY(maxCases >= 1 && maxCases <= TAquCasesDialog::MaxBrowsable);
        QCOMPARE(orderAfterTyping, QString::number(maxCases));
        // The joined log is the failure text if the settings file is missing.
        std::string log;
        for (auto& l : ui->Log) log += l + "\n";
        QVERIFY2(QFile::exists(base.dir.path() + "/mysettings.ker"), log.c_str());
        QVERIFY(std::any_of(ui->Log.begin(), ui->Log.end(), [](const std::string& l) {
            return l.find("Do you want to save your settings?") != std::string::npos;
        }));
    }
};

QTEST_MAIN(SubstWizardTest)
#include "SubstWizardTest.moc"
