/*
 * Drives the optimisation dialog, its progress window, the result window and the stepwise text
 * window through headless UI runs on small generated case bases. Each run is started from a
 * TOptimDialog whose OK button hands the work to a progress window; the test keeps only a QPointer
 * to that window and waits for it to become null when the window deletes itself. Progress
 * observers installed on the base run on the worker and can end, suspend or slow the search, so
 * every test clears its observer before the base goes. Result windows are answered either by a
 * TModalScript matching window titles in order, or by a TResultWatch polling the active modal
 * window.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "GuiTestTools.h"
#include "app/CRSDlg.h"
#include "app/CRSResDlg.h"
#include "app/MemoDlg.h"
#include "app/OptimDlg.h"
#include "core/KerRandom.h"
#include "optim/OptimFixture.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// y follows x; the other fields are scrambled orders of the same values.
std::unique_ptr<TOptimTestBase> RunBase(int nConditions, int nCases = 40) {
    // For i = 1 the row is x=1, noise=13, a=7, b=5, y=4; for i = 2 it is x=2, noise=26, a=14,
    // b=10, y=6, so y grows with x while the other fields repeat in a scrambled order.
    std::vector<std::pair<std::string, std::string>> fields{
        {"x", "Float"}, {"noise", "Float"}, {"a", "Float"}, {"b", "Float"}, {"y", "Float"}};
    auto db = MakeDatabase<TOptimTestBase>(fields);
    for (int i = 1; i <= nCases; ++i)
        db->AddRow({std::to_string(i), std::to_string((i * 13) % 31), std::to_string((i * 7) % 17),
                    std::to_string((i * 5) % 11), std::to_string(3 * i + i % 2)});
    db->SetDataChanged(true);
    TKernoModel& m = *db->Model();
    const char* names[] = {"x", "noise", "a", "b"};
    // The first nConditions names become conditional variables, so nConditions must be at most
    // four.
    for (int i = 0; i < nConditions; ++i) m.AddConditionalVar(Cond(db->Var(names[i]), "15"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.NNearestPoints = 3;
    m.MinDistance = MissingFloat();
    m.MaxDistance = MissingFloat();
    return db;
}

QStringList ItemTexts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QList<bool> Checks(QListWidget* list) {
    QList<bool> checks;
    for (int i = 0; i < list->count(); ++i) checks << (list->item(i)->checkState() == Qt::Checked);
    return checks;
}

// The point is in viewport coordinates, ten pixels in from the row's left edge and at its vertical
// centre.
void ClickCheck(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    const QRect r = list->visualItemRect(item);
    // The check box sits at the left of the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
}

// Ends a run on the worker itself once it has made `limit` evaluations.
void LimitEvaluations(TKernoOptimBase& db, int limit) {
    // The lambda holds a reference to db, so the base must outlive the run. Progress is reported
    // on the worker, so the run is ended there without waiting for the GUI thread.
    db.SetProgressObserver([&db, limit](const TOptimProgress& p) {
        if (p.Iteration >= limit) db.TerminateOptimize();
    });
}

// Starts a search from the optimisation dialog that saves to `file`: one that
// runs until it is stopped, or one that ends after a few evaluations; the
// search's progress window.
QPointer<TCRSDialog> StartRun(TKernoOptimBase& db, const QString& file, bool endless) {
    // A criterion of -1 keeps the run going until stopped; the endless observer sleeps 5 ms per
    // report so the GUI can catch the run while it is still going.
    db.AdvancedOptions().ConvCrit = endless ? -1 : 0.01;
    if (endless)
        db.SetProgressObserver([](const TOptimProgress&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    else
        LimitEvaluations(db, 30);
    // The dialog is local, yet the progress window it opened lives on, so only a QPointer to it is
    // returned.
    TOptimDialog dlg(db);
    dlg.FileNameEdit->setText(file);
    dlg.OKBtn->click();
    return dlg.ProgressDialog();
}

bool ResultWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Optimization stopped") return true;
    return false;
}

// Counts the result windows that come up, and answers each with `answer`.
class TResultWatch : public QObject {
public:
    // Every 10 ms the active modal window is checked; FLast stops one window being counted twice.
    // The answer runs later via a zero-delay timer with the window as context, so it is dropped if
    // the window is destroyed first, and Shown is already raised before the answer has run.
    explicit TResultWatch(std::function<void(TCRSResDialog*)> answer) : FAnswer(std::move(answer)) {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            auto* res = qobject_cast<TCRSResDialog*>(QApplication::activeModalWidget());
            if (!res || !res->isVisible() || res == FLast) return;
            FLast = res;
            ++Shown;
            QTimer::singleShot(0, res, [this, res] { FAnswer(res); });
        });
        FTimer.start(10);
    }
    // Number of distinct result windows seen so far.
    int Shown = 0;

private:
    std::function<void(TCRSResDialog*)> FAnswer;
    QPointer<TCRSResDialog> FLast;
    QTimer FTimer;
};

// The fields' names are long, as the case base's are.
std::unique_ptr<TOptimTestBase> LongNamesBase() {
    std::vector<std::pair<std::string, std::string>> fields{
        {"Peak toxic units of the application", "Float"},
        {"Scrambled measurement noise of the second instrument", "Float"},
        {"y", "Float"}};
    auto db = MakeDatabase<TOptimTestBase>(fields);
    for (int i = 1; i <= 30; ++i)
        db->AddRow({std::to_string(i), std::to_string((i * 13) % 31), std::to_string(3 * i + i % 2)});
    db->SetDataChanged(true);
    TKernoModel& m = *db->Model();
    // Both long-named fields become conditional variables, so the result grid has to fit their
    // names.
    m.AddConditionalVar(Cond(db->Var(fields[0].first), "15"));
    m.AddConditionalVar(Cond(db->Var(fields[1].first), "15"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.NNearestPoints = 3;
    m.MinDistance = MissingFloat();
    m.MaxDistance = MissingFloat();
    return db;
}

QString ReadText(const QString& file) {
    QFile f(file);
    // A file that cannot be opened reads as an empty string, so a missing file simply compares
    // unequal.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class OptimDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function; the fixed seed makes each search repeatable.
    void init() { SetRandomSeed(20261213); }

    void listFollowsTheModel() {
        TScopedHeadless ui;
        auto db = RunBase(3);
        db->Model()->AddSelectionVar(TSelectionVar::CreateRelative(db->Var("b"), loAnd, 5, 0.5));
        TOptimDialog dlg(*db);
        // Three conditions give three weight items, and the relative selection on b gives one
        // range item.
        QCOMPARE(dlg.nweight, 3);
        QCOMPARE(dlg.nrange, 1);
        QCOMPARE(ItemTexts(dlg.OptimizeList),
                 (QStringList{"Weight x", "Weight noise", "Weight a", "Range b", "Number of nearest points",
                              "Distance power", "Min. distance", "Max. distance", "Distance measure",
                              "Standardization method", "Transformations of conditional variables"}));
        // The first weight (x) starts unchecked; the remaining weights, the range and the four
        // distance settings start checked; the last three settings start unchecked.
        QCOMPARE(Checks(dlg.OptimizeList),
                 (QList<bool>{false, true, true, true, true, true, true, true, false, false, false}));
        QCOMPARE(dlg.MethodsCombo->currentText(), QString("Enter all"));
        // In the model's folder (see proposesTheModelsFolder), never the working folder.
        QCOMPARE(QFileInfo(dlg.FileNameEdit->text()).fileName(), QString("optimized.ker"));
        QVERIFY(QFileInfo(dlg.FileNameEdit->text()).isAbsolute());
        QVERIFY(!dlg.OptionsBtn->isVisibleTo(&dlg));  // no options dialog to open yet

        const TOptimizeRec rec = dlg.OptimizeRec();
        // Bit 0 is x, left unchecked, and bits 1 and 2 are noise and a, so the mask is binary 110.
        QCOMPARE(rec.OptWeights.to_ulong(), 0b110ul);
        QCOMPARE(rec.OptRange.to_ulong(), 0b1ul);
        QVERIFY(rec.OptNNearestPoints && rec.OptDistPower && rec.OptMin && rec.OptMax);
        QVERIFY(!rec.OptDissimil && !rec.OptStandardize && !rec.OptTrans && !rec.OptPredMethod);

        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        testing_gui::SaveScreenshot(&dlg, "optim_dialog");

        int calls = 0;
        QWidget* handlerParent = nullptr;
        // Setting a handler is what makes the options button appear, and the handler is called
        // with the dialog as parent.
        dlg.SetOptionsHandler([&](QWidget* parent) {
            ++calls;
            handlerParent = parent;
        });
        QVERIFY(dlg.OptionsBtn->isVisible());
        dlg.OptionsBtn->click();
        QCOMPARE(calls, 1);
        QCOMPARE(handlerParent, &dlg);
    }

    void otherPredictionMethodsCannotOptimiseDistances() {
        TScopedHeadless ui;
        auto db = RunBase(2);
        db->Model()->PredictionMethod = MovingAverage;
        TOptimDialog dlg(*db);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The three rows after the first setting item must stay unchecked and disabled with moving
        // averages.
        const int p = dlg.FirstSettingItem();
        auto distanceItemsOff = [&] {
            for (int k = p + 1; k <= p + 3; ++k) {
                const QListWidgetItem* item = dlg.OptimizeList->item(k);
                if (item->checkState() != Qt::Unchecked || item->flags().testFlag(Qt::ItemIsEnabled)) return false;
            }
            return true;
        };
        QVERIFY(distanceItemsOff());
        // Clicks on the three locked rows change nothing, while the clicks on rows p+4 and 0 check
        // them, which shows the clicks do reach the list.
        for (int row : {p + 1, p + 2, p + 4, 0, p + 3}) {
            ClickCheck(dlg.OptimizeList, row);
            QVERIFY2(distanceItemsOff(), qPrintable(QString("after a click on row %1").arg(row)));
        }
        QCOMPARE(dlg.OptimizeList->item(p + 4)->checkState(), Qt::Checked);  // the clicks did work
        QCOMPARE(dlg.OptimizeList->item(0)->checkState(), Qt::Checked);
        // A program that checks one anyway is overruled at once.
        dlg.OptimizeList->item(p + 1)->setCheckState(Qt::Checked);
        QVERIFY(distanceItemsOff());
        testing_gui::SaveScreenshot(&dlg, "optim_dialog_moving_averages");
    }

    void manyConditionsShareTheLastWeightItem() {
        TScopedHeadless ui;
        std::vector<std::pair<std::string, std::string>> fields;
        for (int i = 0; i < 300; ++i) fields.push_back({"v" + std::to_string(i), "Float"});
        auto db = MakeDatabase<TOptimTestBase>(fields);
        for (int i = 0; i < 300; ++i) db->Model()->AddConditionalVar(Cond(db->Var("v" + std::to_string(i)), "1"));
        TOptimDialog dlg(*db);
        // Items are capped at 256: the first 255 name one variable each and the 256th stands for
        // all the rest, followed by the seven setting items and no range items.
        QCOMPARE(dlg.nweight, 256);
        QCOMPARE(dlg.OptimizeList->count(), 256 + 7);
        for (int i = 0; i < 255; ++i) QCOMPARE(dlg.OptimizeList->item(i)->text(), "Weight v" + QString::number(i));
        QCOMPARE(dlg.OptimizeList->item(255)->text(), QString("Weight other variables"));
        QCOMPARE(dlg.OptimizeList->item(256)->text(), QString("Number of nearest points"));
        const TOptimizeRec rec = dlg.OptimizeRec();
        QVERIFY(!rec.OptWeights.test(0));
        QVERIFY(rec.OptWeights.test(255));
        // Bit 0 stays clear as for any first weight, and bits 1 to 255 are set, 255 bits in all.
        QCOMPARE(int(rec.OptWeights.count()), 255);
    }

    void okNeedsAnItemAndAFile() {
        TScopedHeadless ui;
        auto db = RunBase(2);
        TOptimDialog dlg(*db);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // With nothing checked, OK keeps the dialog open and reports the message instead of
        // starting a run.
        for (int i = 0; i < dlg.OptimizeList->count(); ++i) dlg.OptimizeList->item(i)->setCheckState(Qt::Unchecked);
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(ui->Log.back(), std::string("message: Please select at least one item"));
        dlg.OptimizeList->item(1)->setCheckState(Qt::Checked);
        // A name of only spaces also keeps OK from starting a run.
        dlg.FileNameEdit->setText("  ");
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.ProgressDialog() == nullptr);
        dlg.CancelBtn->click();  // Cancel needs nothing
        QVERIFY(!dlg.isVisible());
        QVERIFY(dlg.ProgressDialog() == nullptr);
    }

    void fileButtonChoosesTheFile() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        auto db = RunBase(2);
        TOptimDialog dlg(*db);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString chosen = dir.filePath("chosen.ker");
        testing_gui::TModalScript script;
        // Steps are matched by window title in order: the first picks a file through the save
        // dialog's name field, the second cancels.
        script
            .Then("Save optimized model",
                  [&](QDialog* d) {
                      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                      QVERIFY(name);
                      name->setText(chosen);
                      QMetaObject::invokeMethod(d, "accept");
                  })
            .Then("Save optimized model", [&](QDialog* d) { d->reject(); });
        dlg.Button2->click();
        QCOMPARE(dlg.FileNameEdit->text(), chosen);
        dlg.Button2->click();  // cancelled: the name stays
        QCOMPARE(dlg.FileNameEdit->text(), chosen);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
    }

    void runToItsEndShowsRanksAndSavesTheBest() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        auto db = RunBase(4);
        db->SetOptimLogFileName("");
        LimitEvaluations(*db, 60);
        TOptimDialog dlg(*db);
        dlg.FileNameEdit->setText(dir.filePath("best.ker"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        QStringList headers;
        QList<bool> gofShown;
        QStringList bestRow;
        // The script allows up to 120000 ms for the result window to come up.
        testing_gui::TModalScript script(120000);
        script.Then("Optimization stopped", [&](QDialog* d) {
            auto* res = qobject_cast<TCRSResDialog*>(d);
            QVERIFY(res);
            QCOMPARE(res->ModelLabel->text(), dir.filePath("best.ker"));
            QVERIFY(res->NthBestUpDown->maximum() >= 4);
            testing_gui::SaveScreenshot(res, "optimization_stopped");
            // Stepping the rank selector changes the second column's header and hides the
            // goodness-of-fit label only for the best member.
            for (int r = 0; r < 4; ++r) {
                res->NthBestUpDown->setValue(r + 1);
                QCOMPARE(res->Rank(), r);
                headers << res->ParamsGrid->horizontalHeaderItem(1)->text();
                gofShown << res->GOFLabel->isVisibleTo(res);
            }
            testing_gui::SaveScreenshot(res, "optimization_stopped_rank4");
            res->NthBestUpDown->setValue(1);
            for (int i = 0; i < res->ParamsGrid->rowCount(); ++i)
                bestRow << res->ParamsGrid->item(i, 0)->text() + "=" + res->ParamsGrid->item(i, 1)->text();
            res->OKBtn->click();
        });
        dlg.OKBtn->click();
        QPointer<TCRSDialog> progress = dlg.ProgressDialog();
        QVERIFY(progress);
        // The default "Enter all" method opens the ordinary progress window, not the stepwise one.
        QVERIFY(!qobject_cast<TStepCRSDialog*>(progress.data()));
        QCOMPARE(TCRSDialog::Current(), progress.data());
        QCOMPARE(progress->windowTitle(), QString("Optimizing"));
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(script.Done());
        QVERIFY(TCRSDialog::Current() == nullptr);

        QCOMPARE(headers, (QStringList{"Best", "2nd Best", "3rd Best", "4th Best"}));
        QCOMPARE(gofShown, (QList<bool>{false, true, true, true}));
        // With x unchecked, the weights are noise, a and b, which is why the first grid row is the
        // noise weight.
        QCOMPARE(bestRow.size(), 3 + 4);  // three weights, nearest points, power, min and max distance
        QVERIFY(bestRow[0].startsWith("Weight noise="));

        // The file holds the optimised copy, whose weights are the best member's.
        const TOptimProgress last = db->Progress();
        QVERIFY(last.Finished);
        QVERIFY(last.Error.empty());
        QVERIFY(db->CRS() == nullptr);  // freed with the window
        TKernoModel* best = db->OptimizedModel();
        QVERIFY(best);
        const auto lines = ReadLines(dir.filePath("best.ker").toStdString());
        // One line per conditional variable, holding its name, weight and transformation code
        // separated by tabs.
        QCOMPARE(int(lines.size()), 4);
        for (int i = 0; i < 4; ++i) {
            std::ostringstream expected;
            expected << best->ConditionalVars[i]->FVariable->Name() << '\t' << best->ConditionalVars[i]->FWeight << '\t'
                     << int(best->ConditionalVars[i]->FTransformation);
            QCOMPARE(QString::fromStdString(lines[static_cast<std::size_t>(i)]),
                     QString::fromStdString(expected.str()));
        }
        // The grid writes exponents as "e+0…", so that is shortened to "e+" before comparing with
        // four significant digits of the saved weight.
        QCOMPARE(QString::number(best->ConditionalVars[1]->FWeight, 'g', 4),
                 bestRow[0].section('=', 1).replace("e+0", "e+"));
        // The search works on a copy, so the model's own weight keeps its starting value of 1.0.
        QCOMPARE(db->Model()->ConditionalVars[1]->FWeight, 1.0);  // not used: the model stays
        db->SetProgressObserver({});
    }

    void closeBoxPausesAndCancelSkipsTheResultWindow() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        auto db = RunBase(4, 80);
        db->SetOptimLogFileName("");
        db->AdvancedOptions().ConvCrit = -1;  // runs until stopped
        // Slowed down so that the run is still going when the window closes.
        db->SetProgressObserver(
            [](const TOptimProgress&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        TOptimDialog dlg(*db);
        dlg.FileNameEdit->setText(dir.filePath("run.ker"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.OKBtn->click();
        QPointer<TCRSDialog> progress = dlg.ProgressDialog();
        QVERIFY(progress);
        // Waiting for a first grid cell as well makes the screenshot show values.
        QTRY_VERIFY_WITH_TIMEOUT(db->Progress().Iteration >= 5 && progress->ParamsGrid->item(0, 0), 120000);
        testing_gui::SaveScreenshot(progress, "optimizing");

        // "Stop CRS" pauses and turns into "Resume".
        progress->StopBtn->click();
        QVERIFY(db->OptimizeSuspended());
        QCOMPARE(progress->StopBtn->text(), QString("Resume"));
        progress->StopBtn->click();
        QCOMPARE(progress->StopBtn->text(), QString("Stop CRS"));
        QVERIFY(!db->OptimizeSuspended());

        // A second run is refused and leaves the first alone.
        {
            // Built in its own block so the refused dialog is gone before the running one is
            // tested further.
            TOptimDialog second(*db);
            second.FileNameEdit->setText(dir.filePath("second.ker"));
            second.show();
            second.OKBtn->click();
            QVERIFY(second.ProgressDialog() == nullptr);
            QCOMPARE(ui->Log.back(), std::string("message: An optimisation is already running"));
            QCOMPARE(TCRSDialog::Current(), progress.data());
            QVERIFY(db->OptimizeRunning());
        }
        QCOMPARE(progress->SaveFile(), dir.filePath("run.ker"));

        // The close box and the Close button pause and ask, writing nothing
        // yet; Cancel there lets the run go on.
        for (const bool button : {false, true}) {
            // The starting values would fail the checks below if the result window never came.
            int pausedAt = -1;
            bool writtenWhileAsked = true;
            testing_gui::TModalScript script(120000);
            script.Then("Optimization stopped", [&](QDialog* d) {
                pausedAt = db->Progress().Iteration;
                writtenWhileAsked = QFile::exists(dir.filePath("run.ker"));
                d->reject();
            });
            if (button)
                progress->OKBtn->click();
            else
                progress->close();
            QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
            // Rejecting the result window leaves the progress window open, resumed, and the run
            // going on.
            QVERIFY(progress && progress->isVisible());
            QVERIFY(!writtenWhileAsked);
            QVERIFY(pausedAt >= 5);
            QVERIFY(!db->OptimizeSuspended());
            QCOMPARE(progress->StopBtn->text(), QString("Stop CRS"));
            QTRY_VERIFY_WITH_TIMEOUT(db->Progress().Iteration > pausedAt + 3, 120000);
            QVERIFY(db->OptimizeRunning());
        }

        // Cancel closes at once: nothing written, run ended, no result window.
        bool resultShown = false;
        QTimer guard;
        // The click below handles Cancel synchronously, so this timer can fire only if that
        // handling runs a nested event loop, as a modal result window would; any such window is
        // rejected so the test cannot hang.
        connect(&guard, &QTimer::timeout, [&] {
            if (!ResultWindowShown()) return;
            resultShown = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == "Optimization stopped") d->reject();
        });
        guard.start(20);
        progress->CancelBtn->click();
        guard.stop();
        QVERIFY(!resultShown);
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QVERIFY(!QFile::exists(dir.filePath("run.ker")));
        QVERIFY(!db->OptimizeRunning());
        QVERIFY(db->Progress().Finished);
        // Fewer than the maximum evaluations shows the run was ended by Cancel rather than run
        // out.
        QVERIFY(db->Progress().Iteration < TKernoOptimBase::MaxEvaluations);
        db->SetProgressObserver({});
    }

    void proposesTheModelsFolder() {
        TScopedHeadless ui;
        QTemporaryDir home, settingsDir, dataDir;
        const QByteArray oldHome = qgetenv("HOME");
        // HOME points at a temporary folder so the documents folder can be created and removed per
        // case.
        qputenv("HOME", home.path().toUtf8());
        const QString settings = settingsDir.filePath("model.ker");
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A small model file whose folder the first case expects to be proposed.
            f.write("titl,Saved model\n");
        }
        const QString program = QString::fromStdString(Platform().ProgramFolder()) + "casebase.dat";
        struct TCase {
            const char* Name;
            QString Settings, Data;
            bool Documents;  // a documents folder exists
            QString Want;
        } cases[] = {
            {"the folder of the settings file read", settings, dataDir.filePath("cases.dat"), true, settingsDir.path()},
            {"else the folder of the data file", "", dataDir.filePath("cases.dat"), true, dataDir.path()},
            {"else the user's documents", "", "", true, home.filePath("Documents")},
            {"not the program's own folder", "", program, true, home.filePath("Documents")},
            {"the home folder without documents", "", "", false, home.path()},
        };
        for (const TCase& c : cases) {
            // The documents folder exists only in the cases that ask for it.
            if (c.Documents)
                QDir(home.path()).mkpath("Documents");
            else
                QDir(home.filePath("Documents")).removeRecursively();
            auto db = RunBase(2);
            db->SetStrucFileName(c.Data.toStdString());
            if (!c.Settings.isEmpty()) db->ReadModelFile(c.Settings.toStdString(), false);
            TOptimDialog dlg(*db);
            QCOMPARE(dlg.FileNameEdit->text(), QDir(c.Want).filePath("optimized.ker"));
            // A name typed without a folder goes there too.
            dlg.FileNameEdit->setText("mine.ker");
            // A bare name is resolved against the same proposed folder.
            QCOMPARE(dlg.SaveFile(), QDir(c.Want).filePath("mine.ker"));
        }
        qputenv("HOME", oldHome);
    }

    void cancelWritesNothingAndSavingAsksBeforeReplacing() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        const QString earlier = dir.filePath("earlier.ker"), other = dir.filePath("other.ker");
        {
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a better earlier result\n");
        }
        auto db = RunBase(3, 80);
        db->SetOptimLogFileName("");
        // Both runs save to the file that already holds the earlier result.
        auto start = [&](bool endless) { return StartRun(*db, earlier, endless); };

        // Stop CRS, then Cancel: the earlier file stays as it was, and no
        // temporary file is left beside it.
        QPointer<TCRSDialog> progress = start(true);
        QVERIFY(progress);
        QTRY_VERIFY_WITH_TIMEOUT(db->Progress().Iteration >= 5, 120000);
        progress->StopBtn->click();
        QVERIFY(db->OptimizeSuspended());
        progress->CancelBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QCOMPARE(ReadText(earlier), QString("a better earlier result\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"earlier.ker"});
        // An empty log means no question came up during Stop and Cancel.
        QVERIFY(ui->Log.empty());

        // OK on the result asks before replacing; No asks for another file.
        {
            // OK on the result finds the earlier file present, so the scripted No is followed by
            // the save dialog choosing the other file.
            TResultWatch watch([](TCRSResDialog* res) { res->OKBtn->click(); });
            testing_gui::TModalScript script(120000);
            script.Then("Save optimized model", [&](QDialog* d) {
                auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->setText(other);
                QMetaObject::invokeMethod(d, "accept");
            });
            ui->ScriptedAnswers = {TDialogAnswer::No};
            progress = start(false);
            QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
            QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
            QCOMPARE(watch.Shown, 1);
        }
        QCOMPARE(ui->Log, (std::deque<std::string>{"question: Confirm: OK to overwrite \"" + earlier.toStdString() + "\"?"}));
        QCOMPARE(ReadText(earlier), QString("a better earlier result\n"));
        // The saved model starts with the first conditional variable's name and a tab, as written
        // at the end of a run.
        QVERIFY(ReadText(other).startsWith("x\t"));
        QCOMPARE(QString::fromStdString(db->SaveFileName()), other);

        // Yes replaces it.
        ui->Log.clear();
        {
            TResultWatch watch([](TCRSResDialog* res) { res->OKBtn->click(); });
            ui->ScriptedAnswers = {TDialogAnswer::Yes};
            progress = start(false);
            QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
            QCOMPARE(watch.Shown, 1);
        }
        // Only the overwrite question was logged before Yes replaced the file.
        QCOMPARE(int(ui->Log.size()), 1);
        QVERIFY(ReadText(earlier).startsWith("x\t"));
        db->SetProgressObserver({});
    }

    // The search log goes beside the model to be saved, never into the
    // folder the program was started in; the window shows where, and it is
    // removed on closing unless the user ticked to keep it.
    void searchLogBesideTheModelGoesUnlessKept() {
        TScopedHeadless ui;
        QTemporaryDir dir, cwd;
        const QString oldCwd = QDir::currentPath();
        // Working in an empty temporary folder shows that nothing is ever written to it.
        QVERIFY(QDir::setCurrent(cwd.path()));
        auto db = RunBase(3, 80);
        // The log name is the model's base name followed by "-search.txt", in the model's folder.
        const QString model = dir.filePath("run.ker"), log = dir.filePath("run-search.txt");
        auto start = [&](bool endless) { return StartRun(*db, model, endless); };

        // Cancel: no model, and the log it wrote while running is gone.
        QPointer<TCRSDialog> progress = start(true);
        QVERIFY(progress);
        QCOMPARE(progress->LogLabel->text(), QDir::toNativeSeparators(log));
        QVERIFY(!progress->KeepLogCheck->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(db->Progress().Iteration >= 5, 120000);
        QVERIFY(ReadText(log).startsWith("iter\t"));
        progress->CancelBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QVERIFY(!QFile::exists(log));
        QVERIFY(!QFile::exists(model));
        QCOMPARE(QDir(cwd.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());

        // Kept and confirmed: the result window says where OK saves, before
        // anything is saved; the model and the log stay side by side.
        QString where, said;
        bool savedBeforeOK = true;
        {
            TResultWatch watch([&](TCRSResDialog* res) {
                where = res->ModelLabel->text();
                for (auto* label : res->findChildren<QLabel*>())
                    if (label->text().contains("saves")) said = label->text();
                // Checked while the result window is up, before OK has been clicked.
                savedBeforeOK = QFile::exists(model);
                res->OKBtn->click();
            });
            progress = start(false);
            QVERIFY(progress);
            // Ticked while the run is going, so the log stays after the window closes.
            progress->KeepLogCheck->setChecked(true);
            QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
            QCOMPARE(watch.Shown, 1);
        }
        QCOMPARE(where, model);
        QCOMPARE(said, QString("OK saves the resulting model to:"));
        QVERIFY(!savedBeforeOK);
        QVERIFY(QFile::exists(model));
        const QStringList rows = ReadText(log).split('\n', Qt::SkipEmptyParts);
        QVERIFY(rows.size() > 1);
        // The log's header lists the optimised items, starting with the noise weight since x is
        // not optimised.
        QVERIFY(rows[0].startsWith("iter\tWeight noise"));
        QCOMPARE(QDir(cwd.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());

        // A folder that is not there (or cannot be written) sends the log to
        // the user's data folder.
        QTemporaryDir data;
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // A missing folder sends the log into "aquarix" under the data folder, which is created.
        QCOMPARE(TCRSDialog::LogFileFor(dir.filePath("gone/optimized.ker")),
                 data.filePath("aquarix/optimized-search.txt"));
        QVERIFY(QDir(data.filePath("aquarix")).exists());
        // The variable is removed again if it was not set before.
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
        QVERIFY(QDir::setCurrent(oldCwd));
        db->SetProgressObserver({});
    }

    void resultWindowFitsItsValuesAndComesOnce() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        auto db = LongNamesBase();
        db->SetOptimLogFileName("");
        TOptimDialog dlg(*db);
        dlg.FileNameEdit->setText(dir.filePath("converged.ker"));
        const int p = dlg.FirstSettingItem();
        // The three distance rows are unchecked, leaving the second weight and the nearest points
        // number as the only items.
        for (int k = p + 1; k <= p + 3; ++k) dlg.OptimizeList->item(k)->setCheckState(Qt::Unchecked);

        QString title;
        bool fits = false;
        QStringList cells;
        TResultWatch watch([&](TCRSResDialog* res) {
            title = res->windowTitle();
            testing_gui::SaveScreenshot(res, "optimization_converged");
            QHeaderView* header = res->ParamsGrid->horizontalHeader();
            // Every text has its width within its column, and the columns
            // within the window.
            fits = header->length() <= res->ParamsGrid->viewport()->width();
            const QFontMetrics metrics(res->ParamsGrid->font());
            for (int i = 0; i < res->ParamsGrid->rowCount(); ++i)
                for (int c = 0; c < 2; ++c)
                    fits = fits && metrics.horizontalAdvance(res->ParamsGrid->item(i, c)->text()) <
                                       header->sectionSize(c);
            for (int i = 0; i < res->ParamsGrid->rowCount(); ++i)
                cells << res->ParamsGrid->item(i, 0)->text() + "=" + res->ParamsGrid->item(i, 1)->text();
            res->CancelBtn->click();  // keeps the window with the run that has ended
        });
        // Seeded just before the run so that it converges.
        SetRandomSeed(3);
        dlg.OKBtn->click();
        QPointer<TCRSDialog> progress = dlg.ProgressDialog();
        QVERIFY(progress);
        QTRY_VERIFY_WITH_TIMEOUT(watch.Shown == 1, 120000);
        // The watch counts the window before its answer has run, so the title has to be waited
        // for.
        QTRY_VERIFY(title != "");
        QVERIFY(db->Progress().Converged);
        QCOMPARE(title, QString("Optimization converged"));
        QVERIFY(fits);
        QCOMPARE(cells.size(), 2);
        QVERIFY(cells[0].startsWith("Weight Scrambled measurement noise of the second instrument="));
        // The row must also carry a value after the "=".
        QVERIFY(cells[1].startsWith("NNearestPoints="));
        QVERIFY(!cells[1].endsWith("="));

        // The result has been reported: it does not come again, not by
        // itself and not on Close, and nothing is written.
        QVERIFY(progress);
        // Waits to see that no second result window comes by itself.
        QTest::qWait(200);
        QCOMPARE(watch.Shown, 1);
        progress->OKBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QCOMPARE(watch.Shown, 1);
        QVERIFY(!QFile::exists(dir.filePath("converged.ker")));
    }

    void stepwiseWithOneConditionIsAnOrdinaryRun() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        auto db = RunBase(1);
        db->SetOptimLogFileName("");
        TOptimDialog dlg(*db);
        // Index 1 selects the stepwise method, which with a single condition still gives an
        // ordinary run.
        dlg.MethodsCombo->setCurrentIndex(1);
        dlg.FileNameEdit->setText(dir.filePath("one.ker"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.OKBtn->click();
        QPointer<TCRSDialog> progress = dlg.ProgressDialog();
        QVERIFY(progress);
        QVERIFY(!qobject_cast<TStepCRSDialog*>(progress.data()));
        QVERIFY(!db->Progress().Stepwise);
        progress->CancelBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QVERIFY(!QFile::exists(dir.filePath("one.ker")));  // Cancel writes nothing
    }

    void stepwiseRunReportsItsCandidates() {
        TScopedHeadless ui;
        QTemporaryDir dir;
        auto db = RunBase(2);
        db->SetOptimLogFileName("");
        // Each candidate is cut short after a few evaluations.
        db->SetProgressObserver([&db = *db](const TOptimProgress& p) {
            if (p.Iteration >= 15) db.SuspendOptimize();
        });
        TOptimDialog dlg(*db);
        dlg.MethodsCombo->setCurrentIndex(1);
        dlg.FileNameEdit->setText(dir.filePath("step.ker"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.OKBtn->click();
        QPointer<TCRSDialog> progress = dlg.ProgressDialog();
        auto* step = qobject_cast<TStepCRSDialog*>(progress.data());
        QVERIFY(step);
        QCOMPARE(step->windowTitle(), QString("Stepwise optimization"));
        // The close box is ignored until the stepwise run is finished.
        step->close();  // not before "Close"
        QVERIFY(step->isVisible());
        QVERIFY(!step->FFinished);

        QString memo;
        testing_gui::TModalScript script(120000);
        // Every candidate was judged: the run went to its end.
        script.Then("Optimization finished", [&](QDialog* d) {
            memo = step->StepsMemo->toPlainText();
            testing_gui::SaveScreenshot(step, "stepwise_optimization");
            step->StepsMemo->selectAll();
            step->StepsMemo->CopyAction->trigger();
            d->accept();
        });
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull(), 120000);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(memo.contains("Model 0.0"));
        QVERIFY(memo.contains("Optimized model:"));
        // The copy goes through the memo's copy action, and the clipboard shows more of the memo
        // than the first model.
        QVERIFY(QString::fromStdString(ui->Clipboard).contains("Model 0.1"));
        QVERIFY(QFile::exists(dir.filePath("step.ker")));
        QVERIFY(db->Stepforward() != nullptr);
        db->SetProgressObserver({});
    }

    void textWindowCopiesItsSelection() {
        TScopedHeadless ui;
        TMemoDialog dlg;
        dlg.TheMemo->SetLines({"*********** STEP 0 ***********", "", "Conditional Var. x"});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        testing_gui::SaveScreenshot(&dlg, "results_of_stepwise_prediction");
        QCOMPARE(dlg.windowTitle(), QString("Results of stepwise prediction"));
        dlg.TheMemo->selectAll();
        dlg.TheMemo->setFocus();
        QTest::keyClick(dlg.TheMemo, Qt::Key_C, Qt::ControlModifier);
        // Lines are joined with "\n", so the empty middle line gives two newlines in a row.
        QCOMPARE(ui->Clipboard, std::string("*********** STEP 0 ***********\n\nConditional Var. x"));
    }

    void rankHeaders() {
        // Ranks count from zero: 0 is "Best", and 11 becomes "12th Best".
        QCOMPARE(RankHeader(0), QString("Best"));
        QCOMPARE(RankHeader(3), QString("4th Best"));
        QCOMPARE(RankHeader(11), QString("12th Best"));
    }
};

QTEST_MAIN(OptimDlgTest)
#include "OptimDlgTest.moc"
