/*
 * Exercises the predicted-variables page (TPredDialog) and the case browser (TCasesDialog) against
 * a small in-memory model under a headless platform. Each test builds a fresh TSmallModel, so
 * options, protection and logins never carry over, then opens a dialog. For the prediction page it
 * waits until the starting flag clears, because while it is set the grids and labels hold
 * "Calculating.." placeholders. Expected texts are read back from the model (prediction, limits,
 * selected cases in distance order) and formatted with the same helpers, so the checks compare the
 * page against the model rather than fixed numbers where results depend on the bootstrap. Messages
 * the dialogs raise land in the headless platform's log, which LogHas searches.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "../cbr/ModelFixture.h"
#include "GuiTestTools.h"
#include "app/CasesDlg.h"
#include "app/PredDlg.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

using namespace kerno;
using kerno::testing::Cond;
using kerno::testing::TTestBase;

namespace {

// Ten cases with two conditions, a response and a field no case has; the
// model looks for x = 4 and z = 0 (z's differences are plain, not percent).
struct TSmallModel {
    std::unique_ptr<TTestBase> db;
    TKernoModel* m = nullptr;
    // Passing false moves the second condition onto "empty", which no row fills, so no case can
    // match it and the browser has nothing to show.
    explicit TSmallModel(bool withCases = true) {
        db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
            {"x", "Float"}, {"z", "Float"}, {"y", "Float"}, {"empty", "Float"}});
        db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
        // Each row fills only x, z and y, in that order; "empty" stays unset for every case. Case
        // 3 (x = 3, z = 0) is the nearest to the target x = 4, z = 0, and its y is 13.
        db->AddRows({{"1", "2", "10"}, {"2", "1", "12"}, {"3", "0", "13"}, {"4", "3", "15"}, {"5", "-1", "14"},
                     {"6", "2", "18"}, {"7", "1", "20"}, {"8", "0", "21"}, {"9", "2", "23"}, {"10", "1", "25"}});
        m = db->Model();
        m->SetTitle("Test model");
        m->AddConditionalVar(Cond(db->Var("x"), "4"));
        m->AddConditionalVar(Cond(db->Var(withCases ? "z" : "empty"), "0"));
        m->AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
        // The bootstrap count and a fixed seed keep the resampled limits repeatable from one run
        // to the next.
        db->AdvancedOptions().NBootstrap = 50;
        SetRandomSeed(7);
    }
    QString Record(std::int32_t id, const char* var) {
        std::string s;
        // Reads the stored value as text, so a test can compare a grid cell with exactly what the
        // record holds.
        db->Records()->GetAsString(id, db->Var(var), s, false);
        return QString::fromStdString(s);
    }
    void Protect(std::int32_t id, const char* var) {
        TValue* v = nullptr;
        // Fetches the stored value object for that record and field; protecting it is what makes
        // the dialogs refuse to copy it until a manager logs in.
        QVERIFY(db->Records()->GetValue(id, db->Var(var), v) && v);
        v->SetIsProtected(true);
    }
    // The n-th selected case in distance order.
    const TSelectedCase* Nth(int n) const {
        // Only selected cases count down n, so unselected ones are skipped; when fewer than n + 1
        // are selected it returns null. For example Nth(1) with the second entry unselected
        // returns the third entry.
        for (const auto* c : m->SelectedCases)
            if (c->FSelected && n-- == 0) return c;
        return nullptr;
    }
};

// Builds expected numbers with the same formatting call at a given digit count, so every
// comparison uses one text form for a value.
QString Num(int digits, double x) { return QString::fromStdString(FormatGeneral(digits, x)); }
// A missing item reads as an empty string, so a cell that was never filled and a cell that was
// cleared both pass an isEmpty check.
QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
// A substring match over every logged line, so a check needs only a distinctive part of a message.
bool LogHas(THeadlessPlatform& ui, const char* text) {
    for (const auto& l : ui.Log)
        if (QString::fromStdString(l).contains(text)) return true;
    return false;
}

}  // namespace

class PredPagesTest : public QObject {
    Q_OBJECT
private slots:
    // The page says what its limits are and how many cases N counts; a
    // measure of 0/1 data is not shown for a continuous response.
    void limitsAndMeasuresSayWhatTheyAre() {
        // Each row pairs a limits rule and a fit measure with a phrase the limits label must
        // contain and whether the fit value is shown. Only the adjusted-R2 measure yields a number
        // here, because y is continuous.
        const struct {
            TLimitsRule rule;
            TGofMethod method;
            const char* limits;
            bool gofShown;
        } cases[] = {
            {cl_Percentile, gof_MeanAdjR2, "the 5-95 % bootstrap percentiles, a 90 % interval", true},
            {cl_BiasCorrected, gof_LogLikelihood, "the bias-corrected 5-95 % bootstrap percentiles", false},
            {cl_Percentile, gof_FractionCorrect, "the 5-95 % bootstrap percentiles", false},
        };
        for (const auto& c : cases) {
            // A fresh platform and model per row keeps the options set for one row from affecting
            // the next.
            TScopedHeadless ui;
            TSmallModel f;
            f.db->AdvancedOptions().LimitsRule = c.rule;
            f.db->AdvancedOptions().GofMethod = c.method;
            TPredDialog page(*f.db);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // The page computes while starting is set; 30 s bounds the wait for 50 resamples.
            QTRY_VERIFY_WITH_TIMEOUT(!page.starting, 30000);
            QVERIFY2(page.LimitsLabel->text().contains(c.limits), qPrintable(page.LimitsLabel->text()));
            // The case count in this label is checked the same for every rule and measure.
            QVERIFY(page.LimitsLabel->text().contains("uses up to 52 cases"));
            if (c.gofShown)
                QCOMPARE(page.GOFLabel->text(), Num(4, f.m->GoodnessOfFit()));
            else
                QCOMPARE(page.GOFLabel->text(),
                         QString("not for a continuous response (choose an adj. R2 measure in the options)"));
            // The limits follow the rule: the bias-corrected ones read the prediction.
            std::vector<float> store = f.m->ResponseVars[0]->FBootstrapAr;
            const TConfidenceLimits expected =
                MakeCL(store, f.db->AdvancedOptions().CL_p, c.rule, f.m->ResponseVars[0]->FPrediction);
            QCOMPARE(f.m->ResponseVars[0]->FMinCL, expected.MinCL);
            QCOMPARE(f.m->ResponseVars[0]->FMaxCL, expected.MaxCL);
        }
    }

    void limitHeadersAndDifferences() {
        QCOMPARE(ConfidenceHeader(0.05), QString("5% CL (Bootstrapped)"));
        QCOMPARE(ConfidenceHeader(0.95), QString("95% CL (Bootstrapped)"));
        QCOMPARE(ConfidenceHeader(0.025), QString("2.5% CL (Bootstrapped)"));
        QCOMPARE(ConfidenceHeader(1 - 0.025), QString("97.5% CL (Bootstrapped)"));
        struct Case {
            double value, target;
            const char* shown;
        } cases[] = {
            {6, 4, "50 %"}, {3, 4, "-25 %"}, {3, 0, "3"}, {3, -2, "5"}, {3, 1e-31, "3"}, {1, 3, "-66.67 %"},
        };
        for (const auto& c : cases) QCOMPARE(CaseDifference(c.value, c.target), QString(c.shown));
    }

    void predictionsLimitsAndCases() {
        TScopedHeadless ui;
        TSmallModel f;
        TPredDialog page(*f.db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.windowTitle(), QString("Predicted variables of Test model"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.starting, 30000);
        TKernoModel& m = *f.m;
        QCOMPARE(page.GOFLabel->text(), Num(4, m.GoodnessOfFit()));
        // Columns 2 and 3 hold the lower and upper limits, named from CL_p via ConfidenceHeader.
        QCOMPARE(page.PredictionGrid->horizontalHeaderItem(2)->text(), QString("5% CL (Bootstrapped)"));
        QCOMPARE(page.PredictionGrid->horizontalHeaderItem(3)->text(), QString("95% CL (Bootstrapped)"));
        QCOMPARE(page.PredictionGrid->rowCount(), 1);
        const TResponseVar* y = m.ResponseVars[0];
        QCOMPARE(Cell(page.PredictionGrid, 0, 0), QString("y"));
        QCOMPARE(Cell(page.PredictionGrid, 0, 1), Num(3, y->FPrediction));
        QCOMPARE(Cell(page.PredictionGrid, 0, 2), Num(3, y->FMinCL));
        QCOMPARE(Cell(page.PredictionGrid, 0, 3), Num(3, y->FMaxCL));
        // Whatever the rule, the prediction must lie between its limits.
        QVERIFY(y->FMinCL <= y->FPrediction && y->FPrediction <= y->FMaxCL);
        QCOMPARE(Cell(page.PredictionGrid, 0, 4), QString::number(y->FNCases));

        // Every case, nearest first, with its value of the selected response.
        QVERIFY(page.CasesGrid->isVisible());
        // All ten rows show, since with no selection criteria each case is selected.
        QCOMPARE(page.CasesGrid->rowCount(), 10);
        QCOMPARE(page.CasesGrid->horizontalHeaderItem(2)->text(), QString("y"));
        for (int r = 0; r < 10; ++r) {
            // Row r of the grid matches entry r of SelectedCases, so the grid keeps the model's
            // distance order.
            const TSelectedCase* c = m.SelectedCases[static_cast<size_t>(r)];
            QCOMPARE(Cell(page.CasesGrid, r, 0), QString::number(c->GetID()));
            QCOMPARE(Cell(page.CasesGrid, r, 1), Num(3, c->FDistance));
            QCOMPARE(Cell(page.CasesGrid, r, 2), f.Record(c->GetID(), "y"));
        }
        QCOMPARE(Cell(page.CasesGrid, 0, 0), QString("3"));  // x = 3 and z = 0 is nearest
        testing_gui::SaveScreenshot(&page, "predicted_variables");

        // Redo: the limits are computed again, from a new bootstrap.
        page.RedoBootstrap1Click();
        // Redo does not compute synchronously: right after the click the page is busy again and
        // shows placeholders in the limit and fit fields.
        QVERIFY(page.starting);
        QCOMPARE(Cell(page.PredictionGrid, 0, 2), QString("Calculating.."));
        QCOMPARE(page.GOFLabel->text(), QString("Calculating.."));
        QTRY_VERIFY_WITH_TIMEOUT(!page.starting, 30000);
        // After the new bootstrap the cell follows the limit now stored on the model, not the
        // earlier value.
        QCOMPARE(Cell(page.PredictionGrid, 0, 2), Num(3, y->FMinCL));

        // The grids follow the page's size; without room to spare the cases
        // grid keeps what the predictions leave.
        page.resize(700, 600);
        // The resize is applied asynchronously, so the width is polled until both grids fill the
        // client width.
        QTRY_COMPARE(page.CasesGrid->width(), page.Client->width());
        QCOMPARE(page.PredictionGrid->width(), page.Client->width());
        const int before = page.CasesGrid->height();
        page.resize(700, 760);
        // 160 more pixels of height must mostly go to the cases grid (over 100), while the fit
        // label stays clear of the OK button.
        QTRY_VERIFY(page.CasesGrid->height() > before + 100);
        QVERIFY(page.GOFLabel->geometry().bottom() < page.OKBtn->geometry().top());
    }

    void casesOutsideTheCriteriaAreNotListed() {
        TScopedHeadless ui;
        TSmallModel f;
        // Adds a criterion keeping only cases with x at most 7, so cases 8 to 10 drop out of the
        // selection.
        auto crit = std::make_unique<TSelectionVar>(f.db->Var("x"), loAnd);
        crit->FMax = 7;
        f.m->AddSelectionVar(std::move(crit));
        TPredDialog page(*f.db);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.starting, 30000);
        const int used = CountSelected(f.m->SelectedCases);
        // Some but not all cases survive the criterion, so the grid's row count really tests the
        // filter.
        QVERIFY(used > 0 && used < 10);
        QCOMPARE(page.CasesGrid->rowCount(), used);
        for (int r = 0; r < used; ++r) {
            QVERIFY(Cell(page.CasesGrid, r, 0).toInt() <= 7);
            // Rows follow the selected cases only, which is why Nth (skipping unselected cases)
            // gives the expected distance and value.
            QCOMPARE(Cell(page.CasesGrid, r, 1), Num(3, f.Nth(r)->FDistance));
            QCOMPARE(Cell(page.CasesGrid, r, 2), f.Record(f.Nth(r)->GetID(), "y"));
        }
    }

    void protectedCasesAreNotCopied() {
        TScopedHeadless ui;
        TSmallModel f;
        // Protects case 3's response, the nearest case, so it appears in both the cases grid and
        // the browser.
        f.Protect(3, "y");
        TPredDialog page(*f.db);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.starting, 30000);
        QVERIFY(page.HasProtect);
        // A known clipboard text shows whether the refused copy wrote anything at all.
        QGuiApplication::clipboard()->setText("before");
        page.Copy1Click(page.CasesGrid);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        QVERIFY(LogHas(*ui, "cannot copy protected data"));
        // The predictions hold nothing protected.
        page.Copy1Click(page.PredictionGrid);
        // The prediction grid copies as tab-separated text: one header line, then one line per
        // response.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(
            "Variable\tPrediction\t5% CL (Bootstrapped)\t95% CL (Bootstrapped)\tN\ny\t"));

        TCasesDialog cases(*f.db);
        cases.show();
        int protectedAt = -1;
        // Finds where case 3 sits in the browser's order so it can be shown directly.
        for (int k = 0; k < cases.MaxCases; ++k)
            if (f.Nth(k)->GetID() == 3) protectedAt = k;
        QVERIFY(protectedAt >= 0);
        cases.ShowCase(protectedAt);
        QVERIFY(cases.HasProtect);
        ui->Log.clear();
        cases.Copy1Click(cases.ResponseGrid);
        QVERIFY(LogHas(*ui, "protected data, cannot copy"));
        // The refused copy leaves the clipboard as it was, still holding the earlier prediction
        // text.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith("Variable\tPrediction"));  // the predictions still

        // The manager may copy both.
        QVERIFY(f.db->ManagerLogin(std::string("morve4")));
        ui->Log.clear();
        cases.Copy1Click(cases.ResponseGrid);
        // With a manager login the protected response copies as a header plus one line, y = 13.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Variable\tValue\ny\t13\n"));
        page.Copy1Click(page.CasesGrid);
        // The cases grid now copies too, starting with case 3, the nearest one.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith("CASE ID\tDistance\ty\n3\t"));
        QVERIFY(!LogHas(*ui, "cannot copy"));
    }

    void browsingCases() {
        TScopedHeadless ui;
        TSmallModel f;
        TCasesDialog page(*f.db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TKernoModel& m = *f.m;
        // The browser's case count comes from the model's count within the critical dissimilarity,
        // not from the number of records.
        QCOMPARE(page.MaxCases, m.GetMaxCasesCount(m.GetCriticalDissimil()));
        QVERIFY(page.MaxCases > 2);
        QCOMPARE(page.CondGrid->horizontalHeaderItem(2)->text(), QString("Test model"));
        QCOMPARE(page.Edit1->text(), QString("1"));
        // On the first case, first and previous are disabled, while next and last stay enabled.
        QVERIFY(!page.SpeedButton1->isEnabled() && !page.SpeedButton2->isEnabled());
        QVERIFY(page.SpeedButton3->isEnabled() && page.SpeedButton4->isEnabled());
        const TSelectedCase* first = f.Nth(0);
        QCOMPARE(page.Caselabe->text(), QString::number(first->GetID()) + ", ");
        QCOMPARE(page.DissimilarityLabel->text(), Num(4, first->FDistance));
        QCOMPARE(Cell(page.CondGrid, 0, 0), QString("x"));
        QCOMPARE(Cell(page.CondGrid, 0, 1), QString("3"));
        QCOMPARE(Cell(page.CondGrid, 0, 2), QString("4"));
        // x = 3 against target 4 gives (3 - 4) / 4 = -25 %.
        QCOMPARE(Cell(page.CondGrid, 0, 3), QString("-25 %"));
        QCOMPARE(Cell(page.CondGrid, 1, 1), QString("0"));
        QCOMPARE(Cell(page.CondGrid, 1, 2), QString("0"));
        QCOMPARE(Cell(page.CondGrid, 1, 3), QString("0"));  // target 0: plain difference
        QCOMPARE(Cell(page.ResponseGrid, 0, 1), QString("13"));
        testing_gui::SaveScreenshot(&page, "cases_dialog");

        page.SpeedButton3->click();
        // CurrentCase is zero-based while Edit1 shows the one-based number.
        QCOMPARE(page.CurrentCase, 1);
        QCOMPARE(page.Edit1->text(), QString("2"));
        QCOMPARE(page.Caselabe->text(), QString::number(f.Nth(1)->GetID()) + ", ");
        QVERIFY(page.SpeedButton1->isEnabled());
        page.SpeedButton4->click();
        QCOMPARE(page.CurrentCase, page.MaxCases - 1);
        // On the last case, next and last are disabled.
        QVERIFY(!page.SpeedButton3->isEnabled() && !page.SpeedButton4->isEnabled());
        page.SpeedButton2->click();
        QCOMPARE(page.CurrentCase, page.MaxCases - 2);
        page.SpeedButton1->click();
        QCOMPARE(page.CurrentCase, 0);

        page.Edit1->selectAll();
        QTest::keyClicks(page.Edit1, "3");
        // Typing "3" moves to the third case, index 2.
        QCOMPARE(page.CurrentCase, 2);
        page.Edit1->selectAll();
        QTest::keyClicks(page.Edit1, "99");  // beyond the last: the last
        QCOMPARE(page.CurrentCase, page.MaxCases - 1);
        // The entry is clamped to the last case and the edit is rewritten to match.
        QCOMPARE(page.Edit1->text(), QString::number(page.MaxCases));
        page.Edit1->selectAll();
        QTest::keyClicks(page.Edit1, "x");
        // Text that is not a number leaves the case unchanged and logs an error.
        QCOMPARE(page.CurrentCase, page.MaxCases - 1);
        QVERIFY(LogHas(*ui, "'x' is not a valid integer value"));
        QCOMPARE(page.Edit1->text(), QString::number(page.MaxCases));  // the case on show again

        // Button2 toggles between the conditional grid and the full record, changing its own text
        // and the header label each way.
        page.Button2->click();
        QVERIFY(page.FullShown());
        QVERIFY(page.FullGrid->isVisible() && !page.CondGrid->isVisible());
        QCOMPARE(page.Button2->text(), QString("Back"));
        QCOMPARE(page.HeaderLabel->text(), QString("All variables:"));
        QCOMPARE(page.FullGrid->rowCount(), 4);  // Case, x, z and y; "empty" has no value
        testing_gui::SaveScreenshot(&page, "cases_dialog_full");
        page.Button2->click();
        QVERIFY(!page.FullShown());
        QCOMPARE(page.Button2->text(), QString("Full information"));
        QCOMPARE(page.HeaderLabel->text(), QString("Conditional variables:"));
    }

    void withoutCasesNothingToBrowse() {
        TScopedHeadless ui;
        TSmallModel f(false);
        TCasesDialog page(*f.db);
        page.show();
        // No case meets the "empty" condition, so there is nothing to browse.
        QCOMPARE(page.MaxCases, 0);
        for (auto* b : {page.SpeedButton1, page.SpeedButton2, page.SpeedButton3, page.SpeedButton4})
            QVERIFY(!b->isEnabled());
        QVERIFY(page.Caselabe->text().isEmpty());
        // The grid keeps one row per conditional variable even with no case, and every cell stays
        // empty.
        QCOMPARE(page.CondGrid->rowCount(), 2);
        for (auto* g : {page.CondGrid, page.ResponseGrid})
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c < g->columnCount(); ++c) QVERIFY(Cell(g, r, c).isEmpty());
        page.Edit1->selectAll();
        // Typing a number with no cases must not enable any navigation button.
        QTest::keyClicks(page.Edit1, "5");
        for (auto* b : {page.SpeedButton1, page.SpeedButton2, page.SpeedButton3, page.SpeedButton4})
            QVERIFY(!b->isEnabled());

        TPredDialog pred(*f.db);
        pred.show();
        QTRY_VERIFY_WITH_TIMEOUT(!pred.starting, 30000);
        // Without cases the prediction page hides the cases grid and its label, and the prediction
        // grid then takes more than half of the page's height.
        QVERIFY(!pred.CasesGrid->isVisible() && !pred.Label2->isVisible());
        QCOMPARE(pred.PredictionGrid->rowCount(), 1);
        QTRY_VERIFY(pred.PredictionGrid->height() > pred.height() / 2);
    }
};

// Supplies main, which creates the application object and runs each private slot as a test
// function.
QTEST_MAIN(PredPagesTest)
#include "PredPagesTest.moc"
