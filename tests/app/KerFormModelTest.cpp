// The model windows as the main window opens them: the model window after
// "Predict...", relation plots through the axes dialog, and the plot
// commands of the menus with and without a model plot.
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

#include "../cbr/ModelFixture.h"
#include "GuiTestTools.h"
#include "app/KerForm.h"
#include "app/KerPlotChild.h"
#include "app/ModChild.h"
#include "app/SelVarDlg.h"
#include "app/SelWAPAxesDlg.h"
#include "cbr/KerModel.h"
#include "cbr/KerRelation.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// Forty cases of y over x and z, with no model chosen yet.
class TModelForm : public TKernoForm {
public:
    TModelForm() {
        QFile::remove(QString::fromStdString(ConfigFileName(false)));
        FormCreate();
        resize(1100, 760);
        show();
    }
    TTestBase& Base() const { return static_cast<TTestBase&>(*Database()); }

protected:
    std::unique_ptr<TKernoModelBase> CreateDatabase() override {
        auto db = MakeDatabase<TTestBase>(
            std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"z", "Float"}, {"y", "Float"}});
        db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
        for (int i = 0; i < 40; ++i) {
            const double x = 0.25 * i, z = (i * 7) % 10;
            db->AddRows({{std::to_string(x), std::to_string(z), std::to_string(2 + 3 * x - 0.5 * z + std::sin(i))}});
        }
        return db;
    }
};

template <class T>
QList<T*> ChildrenOf(const TKernoForm& form) {
    QList<T*> found;
    for (QWidget* w : form.Children())
        if (auto* t = qobject_cast<T*>(w)) found << t;
    return found;
}

void Choose(QListWidget* list, const QStringList& names) {
    list->clearSelection();
    for (const QString& n : names)
        for (QListWidgetItem* item : list->findItems(n, Qt::MatchExactly)) item->setSelected(true);
}

// The engine's prediction of y at x and z, on a model of its own.
double EnginePrediction(TTestBase& db, const std::string& x, const std::string& z) {
    TKernoModel m(db);
    m.AssignOptions(*db.Model());
    m.AddConditionalVar(Cond(db.Var("x"), x));
    m.AddConditionalVar(Cond(db.Var("z"), z));
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    m.Wap();
    return m.ResponseVars[0]->FPrediction;
}

// "Predict..." with x and z conditional and y the response.
TModelChild* PredictFromTheMenu(TModelForm& form) {
    testing_gui::TModalScript script;
    script.Then("Select variables", [](QDialog* d) {
        auto* page = static_cast<TSelVarDialog*>(d);
        Choose(page->VarsList, {"x", "z"});
        page->CondButtonClick();
        Choose(page->VarsList, {"y"});
        page->RespButtonClick();
        page->OKBtn->click();
    });
    form.RunPredictAction->trigger();
    if (!script.Done() || script.Failed()) qWarning("not done: %s", qPrintable(script.Failure()));
    const auto windows = ChildrenOf<TModelChild>(form);
    return windows.size() == 1 ? windows.front() : nullptr;
}

void PredictInModelWindow(TModelChild& w) {
    testing_gui::TModalScript script;
    script.Then("Predicted variables", [](QDialog* d) { static_cast<TMyDialog*>(d)->OKBtn->click(); })
        .Then("Cases dialog", [](QDialog* d) { static_cast<TMyDialog*>(d)->OKBtn->click(); });
    w.PredictClick();
    QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
}

// "&Relations Plot.." with y over x.
QList<TKernoPlotChild*> RelationPlotFromTheMenu(TModelForm& form) {
    testing_gui::TModalScript script;
    script.Then("Select axes for relation plot", [](QDialog* d) {
        auto* axes = static_cast<TSelWAPAxesDialog*>(d);
        QVERIFY(!axes->PrevBtn->isVisible());
        QCOMPARE(axes->OKBtn->text(), QString("Ok"));
        axes->ResetButton->click();
        Choose(axes->VarsList, {"x"});
        axes->CondButtonClick();
        Choose(axes->VarsList, {"y"});
        axes->RespButtonClick();
        testing_gui::SaveScreenshot(d, "relation_axes_dialog");
        axes->OKBtn->click();
    });
    form.WAPPlotAction->trigger();
    if (!script.Done() || script.Failed()) qWarning("not done: %s", qPrintable(script.Failure()));
    return ChildrenOf<TKernoPlotChild>(form);
}

}  // namespace

class KerFormModelTest : public QObject {
    Q_OBJECT
private slots:
    void predictOpensTheModelWindowWhoseGridReachesThePrediction() {
        TScopedHeadless ui;
        TModelForm form;
        TModelChild* w = PredictFromTheMenu(form);
        QVERIFY(w);
        QCOMPARE(w->ConditionalGrid->rowCount(), 2);
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(0, 1), "5", false));
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(1, 1), "3", false));
        PredictInModelWindow(*w);
        TKernoModel& m = *form.Database()->Model();
        QCOMPARE(m.ResponseVars[0]->FPrediction, EnginePrediction(form.Base(), "5", "3"));

        // Another value of x in the grid gives the engine's prediction there.
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(0, 1), "8", false));
        PredictInModelWindow(*w);
        QCOMPARE(m.ConditionalVars[0]->Value()->AsFloat(), 8.0);
        QCOMPARE(m.ResponseVars[0]->FPrediction, EnginePrediction(form.Base(), "8", "3"));
        QVERIFY(EnginePrediction(form.Base(), "8", "3") != EnginePrediction(form.Base(), "5", "3"));

        // Its plot commands put their plots into the workspace.
        w->PredictionPlotsClick();
        QCOMPARE(ChildrenOf<TKernoPlotChild>(form).size(), 1);
        w->CrossValidationClick();
        QCOMPARE(ChildrenOf<TKernoPlotChild>(form).size(), 2);
        QVERIFY(form.ZoomAction->isEnabled());

        // A second "Predict..." refreshes the open window instead of adding one.
        QCOMPARE(PredictFromTheMenu(form), w);
    }

    void relationPlotThroughTheAxesDialogDrawsTheEnginesLine() {
        TScopedHeadless ui;
        TModelForm form;
        TModelChild* w = PredictFromTheMenu(form);
        QVERIFY(w);
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(0, 1), "5", false));
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(1, 1), "3", false));
        PredictInModelWindow(*w);
        QVERIFY(form.WAPPlotAction->isEnabled());
        const auto plots = RelationPlotFromTheMenu(form);
        QCOMPARE(plots.size(), 1);
        TKernoPlot* plot = plots.front()->KernoPlot();
        QCOMPARE(plot->Series.size(), size_t{1});
        auto* series = dynamic_cast<TScatterSeries*>(plot->Series[0].get());
        QVERIFY(series);
        TTestBase& db = form.Base();
        const TWapGrid direct =
            ComputeWapGrid(*db.Model(), {db.Var("x"), db.Var("y"), nullptr, ""}, series->XRange(), {});
        QCOMPARE(series->WAPPoints().Points.size(), direct.Points.size());
        for (size_t i = 0; i < direct.Points.size(); ++i) {
            QCOMPARE(series->WAPPoints().Points[i].X, direct.Points[i].X);
            QCOMPARE(series->WAPPoints().Points[i].Y, direct.Points[i].Y);
        }
        QTest::qWait(50);
        testing_gui::SaveScreenshot(&form, "main_window_model_and_relation_plot");
    }

    void plotCommandsFollowTheModelPlots() {
        TScopedHeadless ui;
        TModelForm form;
        const QList<QAction*> plotCommands = {form.ZoomAction, form.RotateAction, form.RescaleAction,
                                              form.PropAction, form.OptionsCurrentWindow};
        TModelChild* w = PredictFromTheMenu(form);
        QVERIFY(w);
        // The model window is no plot.
        for (QAction* a : plotCommands) QVERIFY2(!a->isEnabled(), qPrintable(a->text()));

        w->ConditionalGrid->setItem(0, 1, new QTableWidgetItem("5"));
        w->ConditionalGrid->setItem(1, 1, new QTableWidgetItem("3"));
        w->ApplyToModel();
        const auto plots = RelationPlotFromTheMenu(form);
        QCOMPARE(plots.size(), 1);
        for (QAction* a : plotCommands) QVERIFY2(a->isEnabled(), qPrintable(a->text()));

        // They act on the active child only when it is a model plot.
        TKernoPlotChild* plot = plots.front();
        form.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        form.ZoomAction->trigger();
        QVERIFY(!plot->CurTool());
        form.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(plot->parentWidget()));
        form.ZoomAction->trigger();
        QVERIFY(plot->CurTool());
        form.RotateAction->trigger();
        QVERIFY(plot->CurTool());
        form.RescaleAction->trigger();
        {
            testing_gui::TModalScript script;
            script.Then("WAP Graph Properties", [](QDialog* d) { d->reject(); });
            form.PropAction->trigger();
            QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        }
        form.OptionsCurrentWindow->trigger();
        QVERIFY(plot->ChildPopupMenu && plot->ChildPopupMenu->isVisible());
        plot->ChildPopupMenu->hide();

        // Without model plots they are disabled again.
        plot->parentWidget()->close();
        QTRY_COMPARE(ChildrenOf<TKernoPlotChild>(form).size(), 0);
        form.UpdateMenu();
        for (QAction* a : plotCommands) QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }
};

QTEST_MAIN(KerFormModelTest)
#include "KerFormModelTest.moc"
