// The model plot windows: what they draw against the engine, the label of a
// clicked case and the case window, and screenshots of each kind of plot.
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "../cbr/ModelFixture.h"
#include "GuiTestTools.h"
#include "app/KerPlotChild.h"
#include "app/FilterDlg.h"
#include "app/WAPDlg.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include "cbr/KerModel.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// The base has 40 rows with x = 0.25·i (0 to 9.75) and z = (7·i) mod 10. y is 2 + 3x − 0.5z +
// sin(i), and flag is 1 when y > 12. For example, i = 4 gives x = 1, z = 8 and y ≈ 0.24, so flag
// is 0.
std::unique_ptr<TTestBase> Base() {
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"x", "Float"}, {"z", "Float"}, {"y", "Float"}, {"flag", "Boolean"}});
    db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    for (int i = 0; i < 40; ++i) {
        const double x = 0.25 * i, z = (i * 7) % 10;
        const double y = 2 + 3 * x - 0.5 * z + std::sin(i);
        db->AddRows({{std::to_string(x), std::to_string(z), std::to_string(y), y > 12 ? "1" : "0"}});
    }
    TKernoModel& m = *db->Model();
    // x and z are the conditional variables, with the case values 5 and 3. y and flag are the two
    // responses, so windows are made per response.
    m.AddConditionalVar(Cond(db->Var("x"), "5"));
    m.AddConditionalVar(Cond(db->Var("z"), "3"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("flag")));
    m.NNearestPoints = 8;
    return db;
}

// This maps a data point through the series' own translation to a widget pixel. z defaults to 0
// for flat plots.
QPoint PixelOf(TSeries& s, float x, float y, float z = 0) {
    TPoint p;
    s.TranslatePoint(p, x, y, z);
    return {p.X, p.Y};
}

}  // namespace

class KerPlotWindowTest : public QObject {
    Q_OBJECT
private slots:
    // With one x, one y and the filter "z>4", the call makes a single window. Its plot holds the
    // filtered cases and their complement as two scatter series.
    void relationPlotsWithFilterDrawTwoSeriesWithTheirLines() {
        auto db = Base();
        // The trailing true is passed as shown; the assertions below rely on each series carrying
        // a WAP line.
        auto made = ShowRelationPlots(nullptr, *db, {db->Var("x")}, {db->Var("y")}, {}, "z>4", true);
        QCOMPARE(made.size(), size_t{1});
        std::unique_ptr<TKernoPlotChild> w(made[0]);
        w->resize(640, 480);
        QTest::qWait(50);
        testing_gui::SaveScreenshot(w.get(), "relation_plot_filter");
        TKernoPlot* plot = w->KernoPlot();
        QCOMPARE(plot->Series.size(), size_t{2});
        auto* first = dynamic_cast<TScatterSeries*>(plot->Series[0].get());
        auto* second = dynamic_cast<TScatterSeries*>(plot->Series[1].get());
        QVERIFY(first && second);
        QCOMPARE(first->Filter(), std::string("z>4"));
        QCOMPARE(second->Filter(), std::string("not(z>4)"));
        // The WAP line has 101 points across the series' x range.
        QCOMPARE(first->WAPPoints().Points.size(), size_t{101});
        // The line is the engine's: the same grid computed directly.
        const TWapGrid direct = ComputeWapGrid(*db->Model(), {db->Var("x"), db->Var("y"), nullptr, "z>4"},
                                               first->XRange(), {});
        for (size_t i = 0; i < 101; i += 25) QCOMPARE(first->WAPPoints().Points[i].Y, direct.Points[i].Y);

        // A click on a drawn case names it and its values; a double click
        // opens its values.
        int row = 2;
        while (!first->Accepts(first->RowID(row))) ++row;
        float x, y, z;
        first->GetValues(row, 0, x, y, z);
        // The click is 3 pixels right and 2 down of the point, so a hit must allow a few pixels of
        // slack.
        const QPoint at = PixelOf(*first, x, y) + QPoint(3, 2);
        QVERIFY(w->LabelCaseAt(at));
        QVERIFY2(w->Label().find(" (") != std::string::npos, w->Label().c_str());
        testing_gui::SaveScreenshot(w.get(), "relation_plot_label");
        TCaseInfoDlg* info = w->OpenCaseWindow(at);
        QVERIFY(info);
        // The case window shows its values in a grid of three columns.
        QCOMPARE(info->Grid()->columnCount(), 3);
        // The key and the four data fields, each with its value.
        QCOMPARE(info->Grid()->rowCount(), 5);
        QCOMPARE(info->Grid()->findItems("x", Qt::MatchExactly).size(), 1);
        info->close();
        // The corner pixel (2, 2) lies on no case, so nothing is labelled.
        QVERIFY(!w->LabelCaseAt(QPoint(2, 2)));
    }

    // SetPlot loads the first series into the dialog, and UpdatePlot writes the edited filter and
    // visibility back. AddSeriesClick appends a series with the dialog's current filter, "z>6"
    // here.
    void wapPropertiesChangeTheFilterAndAddSeries() {
        auto db = Base();
        auto made = ShowRelationPlots(nullptr, *db, {db->Var("x")}, {db->Var("y")}, {}, "", true);
        std::unique_ptr<TKernoPlotChild> w(made.at(0));
        TKernoPlot* plot = w->KernoPlot();
        TWAPPropertiesDlg dlg;
        dlg.SetPlot(plot);
        QCOMPARE(dlg.windowTitle(), QString("WAP Graph Properties"));
        QCOMPARE(dlg.PageControl1->tabText(0), QString("Equations/lines"));
        QVERIFY(dlg.VisibleCheck->isChecked());
        dlg.FilterEdit->setText("z>6");
        dlg.VisibleCheck->setChecked(false);
        dlg.UpdatePlot();
        auto* s = dynamic_cast<TScatterSeries*>(plot->Series[0].get());
        QCOMPARE(s->Filter(), std::string("z>6"));
        // The series title follows its filter.
        QCOMPARE(s->GetTitle(), std::string("z>6"));
        QVERIFY(!s->ShowWap());
        dlg.AddSeriesClick();
        QCOMPARE(plot->Series.size(), size_t{2});
        QCOMPARE(dynamic_cast<TScatterSeries*>(plot->Series[1].get())->Filter(), std::string("z>6"));
        testing_gui::SaveScreenshot(&dlg, "wap_properties");
    }

    // A bad filter is told while the dialog is open: switching series keeps
    // the series being edited, and OK keeps the dialog open with the edit.
    void wapPropertiesRefuseABadFilterWhileOpen() {
        // The headless platform records every message in Log, so the refusals below can be
        // counted.
        TScopedHeadless ui;
        auto db = Base();
        auto made = ShowRelationPlots(nullptr, *db, {db->Var("x")}, {db->Var("y")}, {}, "z>4", true);
        std::unique_ptr<TKernoPlotChild> w(made.at(0));
        TKernoPlot* plot = w->KernoPlot();
        TWAPPropertiesDlg dlg;
        dlg.SetPlot(plot);
        // A second series is added so there is another series to switch to.
        dlg.AddSeriesClick();
        QVERIFY(plot->Series.size() >= 2);
        dlg.SelectSeriesCombo->setCurrentIndex(0);
        // QComboBox::setCurrentIndex does not emit activated, so the test emits it to run the
        // dialog's switch handler as a user's choice would.
        emit dlg.SelectSeriesCombo->activated(0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const auto filterOf = [&](int i) { return dynamic_cast<TScatterSeries*>(plot->Series[i].get())->Filter(); };
        const std::string first = filterOf(0), second = filterOf(1);

        dlg.FilterEdit->setText("nosuch > 1");
        dlg.SelectSeriesCombo->setCurrentIndex(1);
        emit dlg.SelectSeriesCombo->activated(1);
        // Switching away with "nosuch > 1" gives exactly one message, which quotes the text. The
        // combo goes back to 0, the edit is kept and series 0 keeps its old filter.
        QCOMPARE((*ui).Log.size(), size_t{1});
        QVERIFY((*ui).Log.back().find("nosuch > 1") != std::string::npos);
        QCOMPARE(dlg.SelectSeriesCombo->currentIndex(), 0);
        QCOMPARE(dlg.FilterEdit->text(), QString("nosuch > 1"));
        QCOMPARE(filterOf(0), first);

        // OK with the same bad filter leaves the dialog open and rejected and adds a second
        // message.
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE((*ui).Log.size(), size_t{2});
        QCOMPARE(dlg.FilterEdit->text(), QString("nosuch > 1"));
        // Focus must return to the edit, unless no widget has focus at all, as can happen without
        // an active window.
        QVERIFY(dlg.FilterEdit->hasFocus() || !QApplication::focusWidget());

        // Mended, the edit goes to the series it was typed for.
        dlg.FilterEdit->setText("z > 6");
        // Once the filter is valid, switching writes "z > 6" into series 0 and loads series 1's
        // own filter into the edit.
        dlg.SelectSeriesCombo->setCurrentIndex(1);
        emit dlg.SelectSeriesCombo->activated(1);
        QCOMPARE(filterOf(0), std::string("z > 6"));
        QCOMPARE(dlg.FilterEdit->text(), QString::fromStdString(second));
        dlg.FilterEdit->setText("x < 3");
        dlg.OKBtn->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(filterOf(1), std::string("x < 3"));
        // Still two messages, so the valid edits raised none.
        QCOMPARE((*ui).Log.size(), size_t{2});
    }

    // The "..." button opens the filter dialog seeded with the current filter. TModalScript
    // answers that modal dialog while the click is still running.
    void wapPropertiesFilterButtonEditsTheFilterInTheSelectCasesDialog() {
        auto db = Base();
        auto made = ShowRelationPlots(nullptr, *db, {db->Var("x")}, {db->Var("y")}, {}, "z>4", true);
        std::unique_ptr<TKernoPlotChild> w(made.at(0));
        TWAPPropertiesDlg dlg;
        dlg.SetPlot(w->KernoPlot());
        QCOMPARE(dlg.FilterButton->text(), QString("..."));
        QCOMPARE(dlg.FilterEdit->text(), QString("z>4"));
        {
            // Cancel keeps the filter.
            testing_gui::TModalScript script;
            script.Then("Select cases dialog", [](QDialog* d) {
                auto* f = static_cast<TFilterDialog*>(d);
                QCOMPARE(f->EquationEdit->text(), QString("z>4"));
                f->EquationEdit->setText("x<2");
                // Rejecting discards "x<2", so the edit keeps "z>4".
                f->reject();
            });
            dlg.FilterButton->click();
            QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
            QCOMPARE(dlg.FilterEdit->text(), QString("z>4"));
        }
        testing_gui::TModalScript script;
        script.Then("Select cases dialog", [](QDialog* d) {
            auto* f = static_cast<TFilterDialog*>(d);
            f->EquationEdit->setText("x<2");
            // OK copies the dialog's equation back into the edit.
            f->OKBtn->click();
        });
        dlg.FilterButton->click();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(dlg.FilterEdit->text(), QString("x<2"));
    }

    // A third variable, y, makes the plot a surface, so it opens rotated rather than straight on.
    // Its WAP grid is 21 by 21, giving 441 points.
    void surfaceOpensIn3DWithA21By21Grid() {
        auto db = Base();
        auto made = ShowRelationPlots(nullptr, *db, {db->Var("x")}, {db->Var("z")}, {db->Var("y")}, "", true);
        std::unique_ptr<TKernoPlotChild> w(made.at(0));
        TKernoPlot* plot = w->KernoPlot();
        QVERIFY(!plot->IsStraightOn());
        // The angles of 50 and 25 degrees are passed in radians.
        plot->SetRotation(static_cast<float>(50 * M_PI / 180), static_cast<float>(25 * M_PI / 180));
        plot->InvalidateLayout();
        w->update();
        auto* s = dynamic_cast<TScatterSeries*>(plot->Series[0].get());
        QCOMPARE(s->WAPPoints().NX, 21);
        QCOMPARE(s->WAPPoints().Points.size(), size_t{441});
        w->resize(640, 520);
        QTest::qWait(50);
        testing_gui::SaveScreenshot(w.get(), "relation_plot_3d_rotated");
    }

    // There is one prediction window per response variable, two here. The first 15 characters of
    // the title are exactly "Prediction plot".
    void predictionPlotLabelsThePredictedCase() {
        auto db = Base();
        auto made = ShowPredictionPlots(nullptr, *db);
        QCOMPARE(made.size(), size_t{2});
        std::unique_ptr<TKernoPlotChild> w(made[0]);
        std::unique_ptr<TKernoPlotChild> other(made[1]);
        QCOMPARE(w->windowTitle().left(15), QString("Prediction plot"));
        w->resize(640, 480);
        QTest::qWait(50);
        testing_gui::SaveScreenshot(w.get(), "prediction_plot");
        auto* s = dynamic_cast<TPredictionSeries*>(w->KernoPlot()->Series[0].get());
        QVERIFY(s);
        const TResponseVar& rv = *db->Model()->ResponseVars[0];
        // The series holds the model's prediction for the first response and one datum per
        // selected case. The data come in the same order and with the same distances.
        QCOMPARE(s->Prediction(), rv.FPrediction);
        QCOMPARE(s->Data().size(), db->Model()->SelectedCases.size());
        for (size_t i = 0; i < s->Data().size(); ++i)
            QCOMPARE(s->Data()[i].Distance, db->Model()->SelectedCases[i]->FDistance);
        // The prediction is drawn at x = 0 and y = the predicted value. Clicking one pixel off it
        // labels it, and the label starts with "Prediction (0, ".
        QVERIFY(w->LabelCaseAt(PixelOf(*s, 0, static_cast<float>(s->Prediction())) + QPoint(1, 1)));
        QVERIFY2(w->Label().rfind("Prediction (0, ", 0) == 0, w->Label().c_str());
        // A prediction window opens no case window, even at the origin.
        QVERIFY(!w->OpenCaseWindow(QPoint()));
        testing_gui::SaveScreenshot(w.get(), "prediction_plot_label");
    }

    // There is one window per response: y is numeric and flag is binary. The numeric plot takes
    // its main header from CrossValHeaders and has no sub-header. The binary one reports the
    // fraction correct and starts its sub-header with "Correct 1 = ".
    void crossValidationPlotsOfBinaryAndNumericResponses() {
        auto db = Base();
        auto made = ShowCrossValidationPlots(nullptr, *db);
        QCOMPARE(made.size(), size_t{2});
        std::unique_ptr<TKernoPlotChild> numeric(made[0]), binary(made[1]);
        const TResponseVar& y = *db->Model()->ResponseVars[0];
        QCOMPARE(numeric->KernoPlot()->MainHeader(), CrossValHeaders(y).Main);
        QVERIFY(numeric->KernoPlot()->SubHeader().empty());
        QVERIFY(binary->KernoPlot()->MainHeader().find("Fraction correct") != std::string::npos);
        QVERIFY(binary->KernoPlot()->SubHeader().rfind("Correct 1 = ", 0) == 0);
        for (auto* w : {numeric.get(), binary.get()}) w->resize(640, 480);
        QTest::qWait(50);
        testing_gui::SaveScreenshot(numeric.get(), "crossval_plot_continuous");
        testing_gui::SaveScreenshot(binary.get(), "crossval_plot_binary");
        // A click on a pair names its case.
        auto* s = numeric->KernoPlot()->Series[0].get();
        const TPredObs& po = y.FPredObs[3];
        // Each pair is drawn with the observed value on x and the prediction on y. Pair 3 is
        // clicked at its exact pixel.
        QVERIFY(numeric->LabelCaseAt(PixelOf(*s, static_cast<float>(po.Observed), static_cast<float>(po.Prediction))));
        QVERIFY(numeric->Label().find(" (") != std::string::npos);
    }
};

QTEST_MAIN(KerPlotWindowTest)
#include "KerPlotWindowTest.moc"
