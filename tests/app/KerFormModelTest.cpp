// The model windows as the main window opens them: the model window after
// "Predict...", relation plots through the axes dialog, and the plot
// commands of the menus with and without a model plot.
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QListWidget>
#include <QTemporaryDir>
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
#include "app/ChangeVarDlg.h"
#include "app/KerPlotChild.h"
#include "app/ModChild.h"
#include "app/QtPlatform.h"
#include "app/TabChild.h"
#include "app/SelVarDlg.h"
#include "app/SelWAPAxesDlg.h"
#include "cbr/KerModel.h"
#include "cbr/KerRelation.h"
#include "core/KerDelim.h"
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

// "Change Variable..." deleting the variable, as a user does it.
void DeleteVariableFromTheMenu(TModelForm& form, const QString& name) {
    testing_gui::TModalScript script;
    script.Then("Change variable", [name](QDialog* d) {
        auto* dialog = static_cast<TChangeVarDialog*>(d);
        dialog->VarCombo->setCurrentIndex(dialog->VarCombo->findText(name));
        static_cast<THeadlessPlatform&>(Platform()).ScriptedAnswers.push_back(TDialogAnswer::Yes);
        dialog->DeleteButton->click();
        dialog->OKBtn->click();
    });
    form.EditChangeVar->trigger();
    QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
}

QStringList ConditionalNames(const TModelChild& w) {
    QStringList names;
    for (int r = 0; r < w.ConditionalGrid->rowCount(); ++r)
        if (const QTableWidgetItem* item = w.ConditionalGrid->item(r, 0)) names << item->text();
    names.removeAll(QString());
    return names;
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

    // Opening a file, New and deleting a variable free the variables the
    // plots and the model window were made with; they look them up by name
    // again and never read the freed ones (the sanitizer build checks).
    void plotsAndModelWindowOutliveTheVariablesTheyWereMadeWith() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        QTemporaryDir dir;
        const QString file = dir.filePath("xyz.txt");
        TModelForm form;
        InstallDelimDialogs(nullptr);  // new columns are added without asking
        QVERIFY(form.SaveFile(file, stTab));
        QVERIFY(form.OpenFile(file, otTab, false));
        QVERIFY(form.Base().Var("x"));
        QCOMPARE(form.Database()->Records()->UniqueRecords().Count(), 40);
        TModelChild* w = PredictFromTheMenu(form);
        QVERIFY(w);
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(0, 1), "5", false));
        QVERIFY(testing_gui::EditCell(w->ConditionalGrid, w->ConditionalGrid->model()->index(1, 1), "3", false));
        QVERIFY(w->ApplyToModel());
        QCOMPARE(RelationPlotFromTheMenu(form).size(), 1);
        // A filter binds variables of its own.
        form.AdoptPlots(ShowRelationPlots(form.MdiArea, *form.Database(), {form.Base().Var("x")},
                                          {form.Base().Var("y")}, {form.Base().Var("z")}, "z > 4", true));
        const auto plots = ChildrenOf<TKernoPlotChild>(form);
        QCOMPARE(plots.size(), 2);  // y over x; over x and z the filtered records and the rest
        QTest::qWait(20);

        const auto scatter = [](TKernoPlotChild* p) { return dynamic_cast<TScatterSeries*>(p->KernoPlot()->Series[0].get()); };
        // Deleting a variable of the model resets it; the window shows what is left.
        DeleteVariableFromTheMenu(form, "z");
        QVERIFY(!form.Base().Var("z"));
        QVERIFY(!ConditionalNames(*w).join(' ').contains("z"));
        QVERIFY(!scatter(plots[1])->ZVar());
        QVERIFY(scatter(plots[1])->WAPPoints().Points.empty());
        QTest::qWait(20);
        for (TKernoPlotChild* p : plots) p->grab();

        form.FileNew1Execute();
        QCOMPARE(form.Database()->Records()->UniqueRecords().Count(), 0);
        QVERIFY(ConditionalNames(*w).isEmpty());
        for (TKernoPlotChild* p : plots) {
            QVERIFY(!scatter(p)->XVar());
            QCOMPARE(p->KernoPlot()->TheRow, -1);
            p->grab();
        }

        // Opened again, the plots find their variables by name.
        QVERIFY(form.OpenFile(file, otTab, false));
        form.UpdateChildren();
        TVariable* x = form.Base().Var("x");
        QVERIFY(x);
        QCOMPARE(scatter(plots[0])->XVar(), x);
        QCOMPARE(plots[0]->KernoPlot()->TheRow, 39);
        int drawn = 0;
        for (int row = 0; row <= plots[0]->KernoPlot()->TheRow; ++row) {
            float vx, vy, vz;
            scatter(plots[0])->GetValues(row, 0, vx, vy, vz);
            if (!IsMissingSingle(vx) && !IsMissingSingle(vy)) ++drawn;
        }
        QCOMPARE(drawn, 40);
        for (TKernoPlotChild* p : plots) p->grab();
        QTest::qWait(20);
        testing_gui::SaveScreenshot(&form, "plots_after_new_and_open");
    }

    // Every key has one owner: pressed in a child window, the main window's
    // command runs once (an ambiguous key would run none); the model
    // window's own keys still reach it, and F1 opens its page.
    void eachShortcutRunsOneCommandInEachChildWindow() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;
        TModelForm form;
        InstallDelimDialogs(nullptr);  // a paste into the data asks nothing
        TModelChild* w = PredictFromTheMenu(form);
        QVERIFY(w);
        std::vector<QUrl> opened;
        const TUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        form.EditViewTables->trigger();
        const auto tablesWindows = ChildrenOf<TTablesChild>(form);
        QCOMPARE(tablesWindows.size(), 1);
        TTablesChild* tables = tablesWindows.front();
        QCOMPARE(RelationPlotFromTheMenu(form).size(), 1);
        TKernoPlotChild* plot = ChildrenOf<TKernoPlotChild>(form).front();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const auto activate = [&](QWidget* child) {
            form.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
            QApplication::processEvents();
        };

        const struct {
            const char* Name;
            QWidget* Child;
            QKeySequence Key;
            QAction* Expected;
            const char* Dialog;  // a modal window the command opens, closed at once
        } cases[] = {
            {"model window Ctrl+O: Open", w, QKeySequence("Ctrl+O"), form.FileOpen1, "Open"},
            {"model window Ctrl+S: Save", w, QKeySequence("Ctrl+S"), form.FileSave1, "Save As"},
            {"model window Ctrl+V: Paste", w, QKeySequence("Ctrl+V"), form.EditPasteAction, nullptr},
            {"model window Ctrl+N: New", w, QKeySequence("Ctrl+N"), form.FileNew1, nullptr},
            {"model window F1: its help", w, QKeySequence("F1"), w->HelpItem, nullptr},
            {"tables F1: the contents", tables, QKeySequence("F1"), form.HelpContentsAction, nullptr},
            {"model window Ctrl+M: its Change Model", w, QKeySequence("Ctrl+M"), w->ChangeModelItem,
             "Select variables"},
            {"tables Ctrl+V: Paste", tables, QKeySequence("Ctrl+V"), form.EditPasteAction, nullptr},
            {"plot Ctrl+O: Open", plot, QKeySequence("Ctrl+O"), form.FileOpen1, "Open"},
        };
        for (const auto& c : cases) {
            // A dialog that closed leaves no window active.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            activate(c.Child);
            QApplication::clipboard()->setText("7");
            Platform().SetClipboardText(QApplication::clipboard()->text().toStdString());
            form.UpdateMenu();
            form.FileSave1->setEnabled(true);
            w->ConditionalGrid->setCurrentCell(0, 1);
            QSignalSpy spy(c.Expected, &QAction::triggered);
            // New asks first: cancelled, the data stay for the next keys.
            if (c.Expected == form.FileNew1) ui->ScriptedAnswers.push_back(TDialogAnswer::Cancel);
            testing_gui::TModalScript script(5000);
            if (c.Dialog) script.Then(c.Dialog, [](QDialog* d) { d->reject(); });
            QWidget* target = c.Child == w ? static_cast<QWidget*>(w->ConditionalGrid) : c.Child;
            target->setFocus();
            QTest::keySequence(target, c.Key);
            QApplication::processEvents();
            QVERIFY2(spy.count() == 1, c.Name);
            QVERIFY2(script.Done() && !script.Failed(), c.Name);
            if (c.Child == w && c.Expected == form.EditPasteAction) {
                // Into the value being edited, which moving on commits.
                w->ConditionalGrid->setCurrentCell(1, 0);
                QCOMPARE(w->ConditionalGrid->item(0, 1)->text(), QString("7"));
            }
        }
        // The build writes the guide beside the program (the test depends on it).
        QCOMPARE(opened.size(), size_t{2});
        QCOMPARE(QFileInfo(opened.front().toLocalFile()).fileName(), QString("dlg_cbr_model.html"));
        QCOMPARE(QFileInfo(opened.back().toLocalFile()).fileName(), QString("index.html"));
        QCOMPARE(form.Database()->Records()->UniqueRecords().Count(), 40);
        SetUrlOpener(previous);
    }
};

QTEST_MAIN(KerFormModelTest)
#include "KerFormModelTest.moc"
