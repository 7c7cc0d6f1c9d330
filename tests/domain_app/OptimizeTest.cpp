/*
 * Checks that optimising a case-based model from the predicted-effects page saves and applies the
 * chosen parameter set, and that a cancelled run saves and learns nothing. InsecticideModel copies
 * the bundled case base into a temporary directory and builds a model for an insecticide with
 * three weights. Weights lists the weights of the conditional variables in order, so that two
 * models can be compared index by index. Each test fixes the random seed and installs a progress
 * observer that stops the search at iteration 8. The observer holds a reference to the database,
 * so each test clears it before the database goes away.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "GuiTestTools.h"
#include "app/CRSDlg.h"
#include "app/CRSResDlg.h"
#include "app/OptimDlg.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "domain_app/EffDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// Goes through the unique records of the first case table and reads each record's substance type
// as a string. Returns the ID of the first record whose type matches, or -1 when none does.
std::int32_t SubstanceOfType(TAquarix& db, const std::string& type) {
    for (const auto* record : db.CaseVars1()->UniqueRecIDs()) {
        std::string t;
        if (db.CaseVars1()->GetAsString(record->ID(), db.VarTypeSub(), t, false) && t == type) return record->ID();
    }
    return -1;
}

// The bundled case base, copied into `dir`, with a model for an insecticide
// weighed on its toxic units, mode of action and molecule group.
std::unique_ptr<TAquarix> InsecticideModel(const QTemporaryDir& dir) {
    // Works on a copy inside the temporary directory, so that anything the model saves stays out
    // of the bundled data.
    const QString data = dir.filePath("Aquarix2010.dat");
    // QFile::copy fails when the target already exists or the source is missing. Returning null
    // then makes the caller's QVERIFY(db) fail.
    if (!QFile::copy(QString(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat", data)) return nullptr;
    auto db = kerno::MakeDatabase<TAquarix>();
    db->ReadData(data.toStdString(), 1);
    if (!db->FindVars()) return nullptr;
    db->SetOptimLogFileName("");
    TSubstanceChoice c;
    c.SubstanceID = SubstanceOfType(*db, "Insecticide");
    c.ToxicUnits = 1;
    c.ConcentrationText = "2.5";
    // The three weights switched on here are why the optimisation dialog later reports nweight ==
    // 3.
    c.Weight[wh_Toxic_unit] = true;
    c.Weight[wh_Mode_of_action] = true;
    c.Weight[wh_Molecule_group] = true;
    BuildModel(*db, c);
    return db;
}

std::vector<double> Weights(const kerno::TKernoModel& m) {
    std::vector<double> w;
    for (const auto* c : m.ConditionalVars) w.push_back(c->FWeight);
    return w;
}

}  // namespace

class OptimizeTest : public QObject {
    Q_OBJECT
private slots:
    void optimizeFromThePredictedEffects() {
        kerno::TScopedHeadless ui;
        // A fixed seed makes the random search, and with it the second-best set, repeatable from
        // run to run.
        kerno::SetRandomSeed(7);
        QTemporaryDir dir;
        auto db = InsecticideModel(dir);
        QVERIFY(db);
        const std::vector<double> before = Weights(*db->Model());
        // A title with what a settings line cannot hold as it is comes back whole.
        const std::string title = db->Model()->Title() + ", 2,4-D {total}; µ 中";
        db->Model()->SetTitle(title);
        // Ends the search after 8 iterations so that the result dialog appears quickly instead of
        // waiting for convergence.
        db->SetProgressObserver([&db = *db](const kerno::TOptimProgress& p) {
            if (p.Iteration >= 8) db.TerminateOptimize();
        });

        TEffDialog eff(*db);
        eff.show();
        QVERIFY(QTest::qWaitForWindowExposed(&eff));
        // Optimize is only meaningful once the first prediction is done, that is, once the label
        // is neither empty nor "Calculating..".
        QTRY_VERIFY_WITH_TIMEOUT(!eff.GofLabel->text().isEmpty() && eff.GofLabel->text() != "Calculating..", 120000);
        QVERIFY(eff.OptimizeButton->isVisible() && eff.OptimizeButton->isEnabled());
        const QString file = dir.filePath("effects.ker");

        // The QPointer turns null when the progress window is deleted, which the test checks after
        // the script finishes.
        QPointer<kerno::TCRSDialog> progress;
        QString logShown;
        bool logWritten = false;
        int rows = 0;
        QMap<QString, QString> chosen;
        // The handlers answer the modal windows as they open: first the search settings, then the
        // result of the stopped search.
        testing_gui::TModalScript script(120000);
        script
            .Then("Controlled Random Search",
                  [&](QDialog* d) {
                      auto* dlg = qobject_cast<kerno::TOptimDialog*>(d);
                      QVERIFY(dlg);
                      QCOMPARE(dlg->nweight, 3);
                      testing_gui::SaveScreenshot(dlg, "optim_dialog_effects");
                      // The optimised model is saved under this name, and the test later expects
                      // it to become the database's save file name.
                      dlg->FileNameEdit->setText(file);
                      dlg->OKBtn->click();
                  })
            .Then("Optimization stopped", [&](QDialog* d) {
                auto* res = qobject_cast<kerno::TCRSResDialog*>(d);
                QVERIFY(res);
                // The label and the log's existence are read now, because the log file is removed
                // along with the progress window once the result dialog closes.
                progress = kerno::TCRSDialog::Current();
                QVERIFY(progress);
                logShown = progress->LogLabel->text();
                logWritten = QFile::exists(progress->LogFile());
                rows = res->ParamsGrid->rowCount();
                // The second best set is the one to use.
                res->NthBestUpDown->setValue(2);
                QCOMPARE(res->ParamsGrid->horizontalHeaderItem(1)->text(), QString("2nd Best"));
                testing_gui::SaveScreenshot(res, "optimization_stopped_effects");
                // Reads each parameter name in column 0 together with its value in column 1, after
                // the switch to the 2nd best set.
                for (int i = 0; i < rows; ++i)
                    chosen[res->ParamsGrid->item(i, 0)->text()] = res->ParamsGrid->item(i, 1)->text();
                // Ticking this makes the chosen set replace the page's model when OK is pressed.
                res->UseNowCheck->setChecked(true);
                res->OKBtn->click();
            });
        eff.OptimizeButton->click();
        // Done only when every scripted window has been handled and no progress window is current
        // any more.
        QTRY_VERIFY_WITH_TIMEOUT(script.Done() && !kerno::TCRSDialog::Current(), 120000);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(progress.isNull());
        QVERIFY(rows >= 2);  // two weights, nearest points, distances
        // The search logged beside the model while it ran; nobody asked to
        // keep the log, so it went with the window.
        QCOMPARE(logShown, QDir::toNativeSeparators(dir.filePath("effects-search.txt")));
        QVERIFY(logWritten);
        QVERIFY(!QFile::exists(dir.filePath("effects-search.txt")));

        // The saved model is now the page's model, and the page shows it.
        QVERIFY(QFile::exists(file));
        QCOMPARE(QString::fromStdString(db->SaveFileName()), file);
        kerno::TKernoModel* optimized = db->OptimizedModel();
        QVERIFY(optimized);
        const std::vector<double> now = Weights(*db->Model()), best = Weights(*optimized);
        QCOMPARE(now.size(), best.size());
        QCOMPARE(now[0], before[0]);  // the first weight is not optimised
        // The tolerance is 1e-4 relative to the weight, with a floor of 1e-4 absolute. A best
        // weight of 250 allows a difference of 0.025; a best weight of 0.3 allows 1e-4.
        for (std::size_t i = 0; i < now.size(); ++i)
            QVERIFY2(std::abs(now[i] - best[i]) <= 1e-4 * std::max(1.0, std::abs(best[i])),
                     qPrintable(QString::number(i)));
        QVERIFY(now != before);
        QCOMPARE(db->Model()->NNearestPoints, optimized->NNearestPoints);
        // The file and the model hold the chosen set, not the best one.
        for (int i = 1; i < db->Model()->ConditionalVars.Count(); ++i) {
            const auto* cv = db->Model()->ConditionalVars[i];
            const QString name = "Weight " + QString::fromStdString(cv->Variable()->DisplayName());
            QVERIFY2(chosen.contains(name), qPrintable(name));
            // FormatGeneral with 4 is used so the number renders the same way as the text in the
            // grid cell.
            QCOMPARE(QString::fromStdString(kerno::FormatGeneral(4, cv->FWeight)), chosen[name]);
        }
        QCOMPARE(QString::number(db->Model()->NNearestPoints), chosen["NNearestPoints"]);
        QCOMPARE(db->Model()->Title(), title);
        // The page recalculates after its model changes, so the test waits for the new prediction
        // before comparing the figure.
        QTRY_VERIFY_WITH_TIMEOUT(!eff.GofLabel->text().isEmpty() && eff.GofLabel->text() != "Calculating..", 120000);
        QVERIFY(db->Model()->HasPrediction());
        const TEffectsFigureData shown = eff.PaintBox1->Data, model = EffectsOfModel(*db);
        QCOMPARE(shown.Groups.size(), model.Groups.size());
        for (std::size_t g = 0; g < shown.Groups.size(); ++g)
            for (int k = 0; k < 5; ++k) {
                const double a = shown.Groups[g].Values[k], b = model.Groups[g].Values[k];
                // Exact equality is required. NaN and missing values never compare equal to
                // themselves, so they count as a match only when both sides hold the same kind.
                QVERIFY(a == b || (std::isnan(a) && std::isnan(b)) ||
                        (kerno::IsMissingFloat(a) && kerno::IsMissingFloat(b)));
            }
        testing_gui::SaveScreenshot(&eff, "predicted_effects_after_optimize");
        // Removes the lambda that refers to the database before the database is destroyed.
        db->SetProgressObserver({});
    }

    void cancelledRunChangesNothing() {
        kerno::TScopedHeadless ui;
        kerno::SetRandomSeed(7);
        QTemporaryDir dir;
        auto db = InsecticideModel(dir);
        QVERIFY(db);
        db->Model()->Wap();
        const TWeights before = db->DefaultSettings();
        db->SetProgressObserver([&db = *db](const kerno::TOptimProgress& p) {
            // Suspends rather than terminates, so the run stays paused until Cancel is pressed on
            // the progress window.
            if (p.Iteration >= 8) db.SuspendOptimize();
        });
        kerno::TOptimDialog dlg(*db);
        const QString file = dir.filePath("cancelled.ker");
        dlg.FileNameEdit->setText(file);
        dlg.OKBtn->click();
        // No modal script here: the progress window is taken directly from the dialog that started
        // the run.
        QPointer<kerno::TCRSDialog> progress = dlg.ProgressDialog();
        QVERIFY(progress);
        QTRY_VERIFY_WITH_TIMEOUT(db->OptimizeSuspended(), 120000);
        progress->CancelBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QVERIFY(db->Progress().Finished);
        // No file, and the defaults learn only from a model that is saved.
        QVERIFY(!QFile::exists(file));
        const TWeights after = db->DefaultSettings();
        // Pointer-to-member loop over four weight settings, comparing each one's Weight before and
        // after the run.
        for (auto member : {&TWeights::CAS, &TWeights::ToxUnit, &TWeights::ModeOfAction, &TWeights::MolGroup})
            QCOMPARE((after.*member).Weight, (before.*member).Weight);
        QCOMPARE(after.fTu, before.fTu);
        db->SetProgressObserver({});
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(OptimizeTest)
#include "OptimizeTest.moc"
