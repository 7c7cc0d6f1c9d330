/*
 * Tests the gradient plot pages against the shared case base. Each test builds a fixture model for
 * one insecticide, opens TGradDialog on that database and drives its data table, concentration and
 * observation dialog and graph properties dialog the way a user would. Figures are checked against
 * GradientSweep run with the same random seed, and the model's own predictions are compared before
 * and after to show that the pages leave the model alone. Modal dialogs are answered through
 * TModalScript. Messages to the user are read from the headless platform's log, where each one
 * starts with "message: ".
 */
#include <QAbstractAxis>
#include <QApplication>
#include <QAreaSeries>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QtTest>
#include <cmath>

#include "GuiTestTools.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquGradient.h"
#include "domain/AquModel.h"
#include "domain_app/GradDatDlg.h"
#include "domain_app/GradDlg.h"
#include "domain_app/GradTableDlg.h"
#include "domain_app/SubstDlg.h"
#include "domain_app/TePropDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// The bundled case base, read once: the tests only build models on it.
TAquarix* SharedCaseBase() {
    // The static is initialised on the first call only, so every fixture in the process works on
    // this one database, and each BuildModel and SetCurrentHC50 a test makes acts on that shared
    // object.
    static std::unique_ptr<TAquarix> db = [] {
        auto d = kerno::MakeDatabase<TAquarix>();
        d->ReadData(std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat", 1);
        // FindVars runs after the read and before any fixture asks for VarTypeSub or VarHC50.
        d->FindVars();
        return d;
    }();
    return db.get();
}

// substance stays -1 and hc50 stays 0 when no record matches in the constructor's search.
struct TGradFixture {
    TAquarix* db = SharedCaseBase();
    std::int32_t substance = -1;
    double hc50 = 0;

    // An insecticide with the page's usual choices; nClasses 3 or 5.
    explicit TGradFixture(int nClasses = 5, bool weighToxicUnits = true) {
        // Takes the first record whose substance type reads "Insecticide" and that also has a
        // numeric HC50; the loop stops there, so later insecticides are never looked at.
        for (const auto* record : db->CaseVars1()->UniqueRecIDs()) {
            std::string t;
            if (db->CaseVars1()->GetAsString(record->ID(), db->VarTypeSub(), t, false) && t == "Insecticide" &&
                db->CaseVars1()->GetAsDouble(record->ID(), db->VarHC50(), hc50)) {
                substance = record->ID();
                break;
            }
        }
        // The model takes half a toxic unit with concentration text "1", weighs by mode of action
        // and, unless told not to, by toxic unit, and selects nearby toxic units; nClasses sets
        // how many effect classes the charts and tables get.
        TSubstanceChoice c;
        c.SubstanceID = substance;
        c.ToxicUnits = 0.5;
        c.ConcentrationText = "1";
        c.NEffectClasses = nClasses;
        c.Weight[wh_Toxic_unit] = weighToxicUnits;
        c.Weight[wh_Mode_of_action] = true;
        c.Select[sel_Nearby_toxic_unit] = true;
        BuildModel(*db, c);
        // The HC50 is set after BuildModel because the dialog turns toxic units into
        // concentrations with it; for example, table column 0 holds TU × hc50.
        db->SetCurrentHC50(hc50);
        // The bootstrap count is set before Wap so the predictions that Predictions() reads come
        // from a model computed with it.
        db->AdvancedOptions().NBootstrap = 10;
        db->Model()->Wap();
    }
    // One value per response variable, in ResponseVars order, so two calls can be compared element
    // by element.
    std::vector<double> Predictions() const {
        std::vector<double> p;
        for (const auto* r : db->Model()->ResponseVars) p.push_back(r->FPrediction);
        return p;
    }
};

// Missing values are matched through IsMissingFloat rather than ==, so a pair that is missing on
// both sides counts as the same.
bool SamePredictions(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (kerno::IsMissingFloat(a[i]) && kerno::IsMissingFloat(b[i])))) return false;
    return true;
}

// Formats a number as the grids do, so the expected cell texts can be compared exactly.
QString Cell(double v) { return QString::fromStdString(kerno::FormatGeneral(5, v)); }

// HitAt and the mouse events take viewport coordinates, so a chart position goes through the scene
// into the view.
QPoint ViewPoint(TGradDialog& d, QPointF chartPos) {
    return d.ChartView->mapFromScene(d.Chart->mapToScene(chartPos));
}

}  // namespace

class GradTest : public QObject {
    Q_OBJECT
private slots:
    void tableShowsTheEnginesSweep() {
        kerno::TScopedHeadless ui;
        TGradFixture f;
        const auto before = f.Predictions();
        // Seeded the same before the dialog and again before GradientSweep, so both draw the same
        // random numbers and the table can be matched to the engine figure for figure.
        kerno::SetRandomSeed(11);
        TGradDialog grad(*f.db);
        QVERIFY(SamePredictions(before, f.Predictions()));  // the model is as the page left it
        QCOMPARE(grad.windowTitle(), QString("Gradient Plots"));
        QCOMPARE(grad.nConc(), 10);
        // The ten default steps double each time: 0.0125 × 2^9 = 6.4.
        QCOMPARE(grad.TU(0), 0.0125);
        QCOMPARE(grad.TU(9), 6.4);
        QCOMPARE(grad.PageControl->count(), NInsectGroups);

        kerno::SetRandomSeed(11);
        const auto engine = GradientSweep(*f.db, DefaultGradientSteps(), true);
        TGradTableDialog table(&grad);
        table.SetDialog(&grad);
        QCOMPARE(table.windowTitle(), QString("Gradient data"));
        // Two leading columns (concentration, toxic units) plus three per class (prediction, 5%
        // and 95% limits): 2 + 5 × 3 = 17. Column 4 is class 0's upper limit and column 14 is
        // class 4's prediction.
        QCOMPARE(table.Grid->columnCount(), 17);
        QCOMPARE(table.Grid->rowCount(), 10);
        QCOMPARE(table.Grid->horizontalHeaderItem(4)->text(), QString("CL95% no effect"));
        QCOMPARE(table.Grid->horizontalHeaderItem(14)->text(), QString("clear effect - recovery >8 weeks"));
        int present = 0;
        // Only every third group is checked, each through its own tab of the table.
        for (int g = 0; g < NInsectGroups; g += 3) {
            table.PageControl->setCurrentIndex(g);
            for (int i = 0; i < 10; ++i) {
                const TGradientGroup& e = engine[static_cast<size_t>(i)].Groups[static_cast<size_t>(g)];
                QCOMPARE(table.Grid->item(i, 0)->text(), Cell(grad.TU(i) * f.hc50));
                QCOMPARE(table.Grid->item(i, 1)->text(), Cell(grad.TU(i)));
                for (int c = 0; c < 5; ++c) {
                    const bool has = !kerno::IsMissingFloat(e.Pred[static_cast<size_t>(c)]);
                    present += has;
                    // A missing prediction shows "0" in all three of its columns.
                    QCOMPARE(table.Grid->item(i, 2 + 3 * c)->text(), has ? Cell(e.Pred[static_cast<size_t>(c)]) : "0");
                    QCOMPARE(table.Grid->item(i, 3 + 3 * c)->text(), has ? Cell(e.Pred5[static_cast<size_t>(c)]) : "0");
                    QCOMPARE(table.Grid->item(i, 4 + 3 * c)->text(), has ? Cell(e.Pred95[static_cast<size_t>(c)]) : "0");
                }
            }
        }
        // Makes sure enough cells held real predictions for the comparison above to mean
        // something.
        QVERIFY(present > 20);
        table.PageControl->setCurrentIndex(1);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        testing_gui::SaveScreenshot(&table, "gradient_table");

        // The button copies only the current tab (group 1 here). AllToClipboard copies every group
        // from group 0 on, ends with three newlines and leaves the tab selection as it was.
        table.ToClipboardButton->click();
        const QString one = QGuiApplication::clipboard()->text();
        QVERIFY(one.startsWith("Effect on " + grad.GroupName(1) + "\nConc. (\u00b5g/l)\tTox.Unit\tno effect\t"));
        QVERIFY(table.AllToClipboard());
        const QString all = QGuiApplication::clipboard()->text();
        for (int g = 0; g < NInsectGroups; ++g) QVERIFY(all.contains("Effect on " + grad.GroupName(g) + "\n"));
        QVERIFY(all.startsWith("Effect on " + grad.GroupName(0)));
        QVERIFY(all.endsWith("\n\n\n"));
        QCOMPARE(table.PageControl->currentIndex(), 1);
        QVERIFY(SamePredictions(before, f.Predictions()));
    }

    void chartAxesUnitsAndObservations() {
        kerno::TScopedHeadless ui;
        TGradFixture f;
        // At HC50 100000 µg/l, the last step's 6.4 toxic units come to 640000 µg/l, which the axis
        // shows as 640 mg/l.
        f.db->SetCurrentHC50(100000);
        TGradDialog grad(*f.db);
        QCOMPARE(grad.BottomAxis()->titleText(), QString("Concentration (mg/l)"));
        QCOMPARE(grad.Conc(9), 640.0);
        auto* top = grad.ClassSeries[4]->upperSeries();
        QCOMPARE(top->count(), 10);
        QCOMPARE(top->at(9).x(), 640.0);
        QVERIFY(qobject_cast<QLogValueAxis*>(grad.BottomAxis()));
        // Tabs and titles name the groups as a person reads them, not by their variables.
        QCOMPARE(grad.PageControl->count(), NInsectGroups);
        for (int g = 0; g < NInsectGroups; ++g) QCOMPARE(grad.PageControl->tabText(g), grad.GroupName(g));
        QCOMPARE(grad.GroupName(0), QString("Algae and macrophytes"));
        QCOMPARE(grad.GroupName(3), QString("Insects"));
        QCOMPARE(ChartTitleLines(grad.Chart).value(1), QString("Algae and macrophytes"));
        QVERIFY(ChartTitleLines(grad.Chart).value(0).startsWith("Effect of "));
        // With no observations entered yet, the right axis and the observed series' legend entry
        // stay hidden.
        QVERIFY(!grad.RightAxis()->isVisible());
        QVERIFY(!grad.Chart->legend()->markers(grad.Series6).value(0)->isVisible());
        // Stacked: the highest class reaches the sum of all classes.
        double sum = 0;
        // The classes are stacked, so the top class's upper line at step 4 equals the sum of the
        // five class predictions there.
        for (int c = 0; c < 5; ++c) sum += grad.Pred(4, c);
        QVERIFY(std::abs(top->at(4).y() - sum) < 1e-12);
        QCOMPARE(grad.ClassSeries[2]->brush().color(), QColor(255, 255, 0));
        QCOMPARE(grad.ClassSeries[4]->brush().color(), QColor(255, 0, 0));
        QCOMPARE(grad.ClassSeries[0]->name(), QString("no effect"));
        QCOMPARE(grad.Series7->name(), QString("not enough data"));
        // The legend label is HTML, so "<" appears as "&lt;".
        QCOMPARE(grad.Chart->legend()->markers(grad.ClassSeries[2]).value(0)->label(),
                 QString("clear effect - recovery &lt;8 weeks"));

        // At HC50 1 the unit falls back to µg/l. Toxic units then put the last step at 6.4, and
        // the HC50 is reset afterwards so the data dialog's concentrations follow the fixture's
        // value.
        f.db->SetCurrentHC50(1);
        grad.PageChange();
        QCOMPARE(grad.BottomAxis()->titleText(), QString("Concentration (\xC2\xB5g/l)"));
        grad.ToxicUnitsAction->trigger();
        QCOMPARE(grad.BottomAxis()->titleText(), QString("Toxic units"));
        QCOMPARE(top->at(9).x(), 6.4);
        grad.ToxicUnitsAction->trigger();
        f.db->SetCurrentHC50(f.hc50);

        // Observed classes as the user types them, and more steps.
        TGradDataDialog data(&grad);
        QCOMPARE(data.windowTitle(), QString("Concentration range"));
        QCOMPARE(data.ConcGrid->rowCount(), 10);
        // Row 3 is 0.0125 × 2^3 = 0.1 toxic units.
        QCOMPARE(data.ConcGrid->item(3, 1)->text(), QString("0.1"));
        data.PageControl->setCurrentIndex(1);
        QCOMPARE(data.ObsGrid->rowCount(), 10);
        QCOMPARE(data.ObsGrid->horizontalHeaderItem(1)->text(), grad.GroupName(0));
        data.ObsGrid->item(7, 1)->setText("2");
        data.ObsGrid->item(8, 1)->setText("4");
        // One bad cell makes OK refuse the whole grid: the dialog stays open and even the valid
        // rows 7 and 8 are not stored yet.
        data.ObsGrid->item(2, 1)->setText("x");
        data.OKBtn->click();
        QCOMPARE(data.result(), int(QDialog::Rejected));  // still open
        QVERIFY(ui->Log.back().find("'x' is not a valid integer value") != std::string::npos);
        QCOMPARE(grad.Obs(7, 0), 0.0);
        data.ObsGrid->item(2, 1)->setText("");
        data.PageControl->setCurrentIndex(0);
        const double tenth = grad.TU(9);
        // Growing to 12 steps keeps the first ten where they were and continues the doubling, so
        // step 11 is 6.4 × 4 = 25.6 and step 0 is still 6.4 / 512.
        data.NConcEdit->setValue(12);
        QCOMPARE(grad.nConc(), 12);
        QCOMPARE(grad.TU(9), tenth);
        QCOMPARE(grad.TU(11), tenth * 4);
        QCOMPARE(grad.TU(0), tenth / 512);
        data.NConcEdit->setValue(5);  // the observations of rows 8 and 9 stay
        data.NConcEdit->setValue(10);
        data.PageControl->setCurrentIndex(1);
        QCOMPARE(data.ObsGrid->item(7, 1)->text(), QString("2"));
        data.PageControl->setCurrentIndex(0);
        // A concentration typed writes its toxic units; text is refused.
        data.ConcGrid->item(0, 0)->setText(QString::number(f.hc50 * 0.02));
        QCOMPARE(grad.TU(0), 0.02);
        QCOMPARE(data.ConcGrid->item(0, 1)->text().toDouble(), 0.02);
        data.ConcGrid->item(1, 1)->setText("abc");
        QVERIFY(ui->Log.back().find("'abc' is not a valid floating point value") != std::string::npos);
        // A refused cell gets back the formatted value it held before.
        QCOMPARE(data.ConcGrid->item(1, 1)->text(), Cell(grad.TU(1)));
        data.ConcGrid->item(1, 1)->setText("0.03");
        // Editing row 1 sets LastRow to 2. Update then re-spaces the steps around 0.03 by
        // doubling, so 0.015, 0.03, 0.06, overwriting the 0.02 typed into row 0.
        QCOMPARE(data.LastRow, 2);
        data.UpdateButton->click();  // re-spaced from row 2
        QCOMPARE(grad.TU(0), 0.015);
        QCOMPARE(grad.TU(2), 0.06);
        data.show();
        QVERIFY(QTest::qWaitForWindowExposed(&data));
        testing_gui::SaveScreenshot(&data, "gradient_data_concentrations");
        data.PageControl->setCurrentIndex(1);
        testing_gui::SaveScreenshot(&data, "gradient_data_observed");
        // With row 2 emptied OK now accepts, and the empty cell is stored as 0.
        data.OKBtn->click();
        QCOMPARE(data.result(), int(QDialog::Accepted));
        QCOMPARE(grad.Obs(7, 0), 2.0);
        QCOMPARE(grad.Obs(8, 0), 4.0);
        QCOMPARE(grad.Obs(2, 0), 0.0);

        grad.PageChange();
        // Two rows hold observations, so Series6 gets two points and the right axis and its legend
        // entry appear.
        QCOMPARE(grad.Series6->count(), 2);
        QVERIFY(grad.RightAxis()->isVisible());
        QVERIFY(grad.Chart->legend()->markers(grad.Series6).value(0)->isVisible());
        QCOMPARE(grad.Series6->at(0).y(), 2.0);
        grad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grad));
        QTest::qWait(50);
        testing_gui::SaveScreenshot(&grad, "gradient_plots");
        grad.CopyAction->trigger();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied->hasImage());
        const QByteArray svg = copied->data("image/svg+xml");
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("Gradient Plots"));
        // Observations were entered for group 0 only, so the right axis hides on another tab.
        grad.PageControl->setCurrentIndex(1);  // no observations on this tab
        QVERIFY(!grad.RightAxis()->isVisible());
        grad.PageControl->setCurrentIndex(4);
        grad.ToxicUnitsAction->trigger();
        QCOMPARE(ChartTitleLines(grad.Chart).value(1), QString("Macrocrustacea"));
        QTest::qWait(50);  // the chart lays its title out from the event loop
        testing_gui::SaveScreenshot(&grad, "gradient_plots_toxic_units");
    }

    void clicksOpenTheMatchingProperties() {
        kerno::TScopedHeadless ui;
        TGradFixture f;
        TGradDialog grad(*f.db);
        grad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grad));
        const QRectF area = grad.Chart->plotArea();
        const QRectF legend = grad.Chart->legend()->geometry();
        // The legend's centre hits the legend. A point 8 pixels below the plot area hits the
        // bottom axis, 10 pixels left of it hits the left axis, and 30 pixels above it hits the
        // background.
        QCOMPARE(int(grad.HitAt(ViewPoint(grad, legend.center())).Kind), int(TChartHit::hitLegend));
        auto hit = grad.HitAt(ViewPoint(grad, QPointF(area.center().x(), area.bottom() + 8)));
        QCOMPARE(int(hit.Kind), int(TChartHit::hitAxis));
        QCOMPARE(hit.Axis, grad.BottomAxis());
        hit = grad.HitAt(ViewPoint(grad, QPointF(area.left() - 10, area.center().y())));
        QCOMPARE(hit.Axis, grad.LeftAxis());
        QCOMPARE(int(grad.HitAt(ViewPoint(grad, QPointF(area.center().x(), area.top() - 30))).Kind),
                 int(TChartHit::hitBackground));
        // The middle of the thickest band at some step.
        QAreaSeries* band = nullptr;
        QPointF middle;
        double best = 0;
        // The first and last steps are skipped, and the thickest band is chosen so the click lands
        // well inside one series. The midpoint is mapped with that series' own axes.
        for (auto* s : grad.ClassSeries)
            for (int i = 1; i + 1 < s->upperSeries()->count(); ++i) {
                const QPointF hi = s->upperSeries()->at(i), lo = s->lowerSeries()->at(i);
                if (hi.y() - lo.y() > best) {
                    best = hi.y() - lo.y();
                    band = s;
                    middle = grad.Chart->mapToPosition(QPointF(hi.x(), (hi.y() + lo.y()) / 2), s);
                }
            }
        // A band thinner than 0.2 could leave too little room for the click to hit it reliably.
        QVERIFY(band && best > 0.2);
        hit = grad.HitAt(ViewPoint(grad, middle));
        QCOMPARE(int(hit.Kind), int(TChartHit::hitSeries));
        QCOMPARE(hit.Series, static_cast<QAbstractSeries*>(band));

        int tab = -1;
        QString seriesEntry;
        testing_gui::TModalScript script;
        // Double-clicking a band opens the properties on the series tab with that series chosen;
        // the rename made there must reach the band itself.
        script.Then("Graph properties", [&](QDialog* d) {
            auto* p = static_cast<TTePropDialog*>(d);
            tab = p->PageControl->currentIndex();
            seriesEntry = p->SeriesCombo->currentText();
            p->SeriesTitleEdit->setText("renamed");
            p->OKBtn->click();
        });
        QTest::mouseDClick(grad.ChartView->viewport(), Qt::LeftButton, {}, ViewPoint(grad, middle));
        QTRY_VERIFY(script.Done());
        QCOMPARE(tab, int(TTePropDialog::tabSeries));
        // The combo entry ends with the band's name unless the rename has already reached the
        // band.
        QVERIFY(seriesEntry.endsWith(": " + band->name()) || band->name() == "renamed");
        QCOMPARE(band->name(), QString("renamed"));

        testing_gui::TModalScript legendScript;
        // Double-clicking the legend opens the same dialog on its legend tab.
        legendScript.Then("Graph properties", [&](QDialog* d) {
            tab = static_cast<TTePropDialog*>(d)->PageControl->currentIndex();
            d->reject();
        });
        QTest::mouseDClick(grad.ChartView->viewport(), Qt::LeftButton, {}, ViewPoint(grad, legend.center()));
        QTRY_VERIFY(legendScript.Done());
        QCOMPARE(tab, int(TTePropDialog::tabLegend));
    }

    // A comma typed or pasted is the decimal point in the steps' grid and in
    // the axis scale fields; a text that still is no number is refused with
    // a message and changes nothing.
    void decimalCommaInTheNumberFields() {
        kerno::TScopedHeadless ui;
        TGradFixture f;
        TGradDialog grad(*f.db);
        // Each case is run first in the steps grid and then in the axis minimum field of the
        // properties dialog.
        const struct {
            const char* name;
            const char* text;
            bool paste;
            const char* shown;  // in the field, or in the cell until refused
            const char* message;  // empty: none
        } cases[] = {
            {"typed", "0,02", false, "0.02", ""},
            {"pasted", "0,04", true, "0.04", ""},
            {"pasted, no number", "1,2,3", true, "1,2,3", "'1,2,3' is not a valid floating point value"},
        };

        TGradDataDialog data(&grad);
        data.show();
        QVERIFY(QTest::qWaitForWindowExposed(&data));
        for (const auto& c : cases) {
            ui->Log.clear();
            const double before = grad.TU(1);
            QVERIFY2(testing_gui::EditCell(data.ConcGrid, data.ConcGrid->model()->index(1, 1), c.text, c.paste), c.name);
            if (*c.message) {
                // A refused text gives exactly one message and leaves both the step and the cell
                // at their earlier values.
                QCOMPARE(ui->Log, std::deque<std::string>{std::string("message: ") + c.message});
                QCOMPARE(grad.TU(1), before);
                QCOMPARE(data.ConcGrid->item(1, 1)->text(), Cell(before));
            } else {
                QVERIFY2(ui->Log.empty(), c.name);
                QCOMPARE(data.ConcGrid->item(1, 1)->text(), QString(c.shown));
                // An accepted comma is read as a decimal point, so the step becomes the number
                // shown, such as 0.02.
                QCOMPARE(grad.TU(1), *kerno::ParseNumber(c.shown));
            }
        }
        data.reject();

        TTePropDialog props(grad.Chart, TTePropDialog::tabAxes, &grad, grad.LeftAxis());
        props.show();
        QVERIFY(QTest::qWaitForWindowExposed(&props));
        for (const auto& c : cases) {
            ui->Log.clear();
            props.MinEdit->clear();
            if (c.paste) {
                QApplication::clipboard()->setText(c.text);
                props.MinEdit->paste();
            } else {
                QTest::keyClicks(props.MinEdit, c.text);
            }
            // The field keeps "1,2,3" as typed and says nothing; it is only refused once OK is
            // pressed.
            QCOMPARE(props.MinEdit->text(), QString(c.shown));
            QVERIFY2(ui->Log.empty(), c.name);
        }
        // OK with a non-number keeps the dialog open and gives one message; valid comma texts then
        // set the left axis to 0.1 and 0.9.
        props.OKBtn->click();
        QVERIFY(props.isVisible());
        QCOMPARE(ui->Log, std::deque<std::string>{"message: '1,2,3' is not a valid floating point value"});
        props.MinEdit->clear();
        QTest::keyClicks(props.MinEdit, "0,1");
        props.MaxEdit->clear();
        QTest::keyClicks(props.MaxEdit, "0,9");
        props.OKBtn->click();
        QVERIFY(!props.isVisible());
        auto* left = qobject_cast<QValueAxis*>(grad.LeftAxis());
        QVERIFY(left);
        QCOMPARE(left->min(), 0.1);
        QCOMPARE(left->max(), 0.9);
    }

    void propertiesChangeAxesLegendAndTitles() {
        kerno::TScopedHeadless ui;
        TGradFixture f;
        TGradDialog grad(*f.db);
        TTePropDialog props(grad.Chart, TTePropDialog::tabAxes, &grad, grad.BottomAxis());
        QCOMPARE(props.windowTitle(), QString("Graph properties"));
        QCOMPARE(props.SeriesCombo->itemText(0), QString("Series 0: no effect"));
        // The bottom axis starts logarithmic, so the Log box comes up checked.
        QCOMPARE(props.SeriesCombo->count(), 7);  // five classes, "not enough data", observed
        QVERIFY(props.LogCheck->isChecked());
        props.show();
        QVERIFY(QTest::qWaitForWindowExposed(&props));
        testing_gui::SaveScreenshot(&props, "graph_properties_axes");
        props.PageControl->setCurrentIndex(TTePropDialog::tabSeries);
        testing_gui::SaveScreenshot(&props, "graph_properties_series");
        props.PageControl->setCurrentIndex(TTePropDialog::tabAxes);
        // A non-number in the minimum keeps the dialog open on OK.
        props.MinEdit->setText("nonsense");
        props.OKBtn->click();
        QVERIFY(props.isVisible());
        // Unchecking Log turns the bottom axis into a value axis, and each class series stays
        // attached to two axes afterwards.
        props.LogCheck->setChecked(false);
        props.MinEdit->setText("0");
        props.MaxEdit->setText("200");
        props.AxisTitleEdit->setText("Dose");
        // Legend position button 3 puts the legend at the bottom, and each line of the titles memo
        // becomes one title line.
        props.LegendPosition->button(3)->setChecked(true);
        props.TitlesMemo->setPlainText("One\nTwo");
        props.OKBtn->click();
        auto* bottom = qobject_cast<QValueAxis*>(grad.BottomAxis());
        QVERIFY(bottom);
        QCOMPARE(bottom->titleText(), QString("Dose"));
        QCOMPARE(bottom->max(), 200.0);
        QVERIFY(!AxisAutomatic(bottom));
        QCOMPARE(grad.ClassSeries[0]->attachedAxes().count(), 2);
        QCOMPARE(grad.Chart->legend()->alignment(), Qt::AlignBottom);
        QCOMPARE(ChartTitleLines(grad.Chart), (QStringList{"One", "Two"}));
        // A fixed scale set here survives a tab change, which would otherwise rescale the axis.
        grad.PageControl->setCurrentIndex(2);  // a fixed scale stays
        QCOMPARE(qobject_cast<QValueAxis*>(grad.BottomAxis())->max(), 200.0);
    }

    void threeClassesAndAStoppedSweep() {
        kerno::TScopedHeadless ui;
        TGradFixture f(3);
        const auto before = f.Predictions();
        TGradDialog grad(*f.db);
        QCOMPARE(grad.NClasses(), 3);
        QVERIFY(grad.ClassSeries[2]->isVisible());
        QVERIFY(!grad.ClassSeries[3]->isVisible());
        QCOMPARE(grad.ClassSeries[2]->brush().color(), QColor(255, 0, 0));
        QCOMPARE(grad.ClassSeries[2]->name(), QString("clear effect"));
        TGradTableDialog table(&grad);
        table.SetDialog(&grad);
        // With three classes the table has 2 + 3 × 3 = 11 columns; class 2 is then "clear effect"
        // in red, and classes 3 and 4 are hidden.
        QCOMPARE(table.Grid->columnCount(), 11);
        const double kept = grad.Pred(3, 0);

        grad.SetLogTU(0, 0.3);
        bool nested = true;
        // The hook stops the sweep once it has done 4 steps. A FillPred started from inside the
        // hook, as a tab click during the sweep would, returns false.
        grad.ProgressHook = [&](int done, int) {
            if (done == 1) nested = grad.FillPred(1);  // a tab clicked meanwhile
            return done < 4;
        };
        QVERIFY(!grad.FillPred(0));
        QVERIFY(!nested);
        // A stopped sweep returns false and leaves its later steps at 0, and the model's own
        // predictions do not change.
        QCOMPARE(grad.Pred(3, 0), 0.0);  // not computed at the new steps
        QVERIFY(SamePredictions(before, f.Predictions()));
        grad.ProgressHook = nullptr;
        grad.SetLogTU(1, 0.025);
        // After the second SetLogTU a full sweep gives step 3 back the value it had before.
        QVERIFY(grad.FillPred(0));
        QCOMPARE(grad.Pred(3, 0), kept);
    }

    void modelWithoutToxicUnitsIsRefusedAndAltGOpensThePlot() {
        kerno::TScopedHeadless ui;
        TGradFixture f(5, false);
        TSubstanceChoice c;
        c.SubstanceID = f.substance;
        c.ToxicUnits = 1;
        c.ConcentrationText = "1";
        c.Weight[wh_Mode_of_action] = true;
        BuildModel(*f.db, c);
        // Without toxic units among the weights the model cannot have a gradient, and the plot is
        // refused with a message instead of opening.
        QVERIFY(!f.db->CanHaveGradient());
        ShowGradientDialog(*f.db, nullptr);
        QCOMPARE(ui->Log.back(), std::string("message: No toxic unit found"));

        TSubstDialog page(*f.db);
        for (int i = 0; i < page.CasCombo->count(); ++i)
            if (page.CasCombo->itemData(i).toInt() == f.substance) page.CasCombo->setCurrentIndex(i);
        page.ConcEdit->setText(QString::number(f.hc50));
        // Checking the toxic unit weight on the substance page lets Alt+G build a model that can
        // have a gradient and open the plot.
        page.WeighCheckList->item(wh_Toxic_unit)->setCheckState(Qt::Checked);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        bool opened = false;
        testing_gui::TModalScript script(60000);
        script.Then("Gradient Plots", [&](QDialog* d) {
            opened = true;
            d->reject();
        });
        ui->Log.clear();
        QTest::keyClick(&page, Qt::Key_G, Qt::AltModifier);
        // Building the model can take a while, so the wait lasts up to 60 s. It ends early on any
        // message, which then becomes the failure text.
        QTRY_VERIFY_WITH_TIMEOUT(script.Done() || !ui->Log.empty(), 60000);
        QVERIFY2(script.Done(), ui->Log.empty() ? "" : ui->Log.back().c_str());
        QVERIFY(opened);
        QVERIFY(f.db->CanHaveGradient());
    }
};

QTEST_MAIN(GradTest)
#include "GradTest.moc"
