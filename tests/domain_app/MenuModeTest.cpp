/*
 * Drives the main window and its dialogs in menu mode: the entry dialog, the menu bar and the
 * Tables window, the variable selection page, appending a delimited file to the case base, and
 * building a model through Predict up to its relation plots. Each test works on its own
 * TCaseBaseCopy, under a TScopedHeadless whose DefaultAnswer and Log are set or checked. A modal
 * dialog is handled by a TModalScript that is given, by window title, what to do with it before
 * the action that shows the dialog is triggered. Its Failed, Failure and Done results are checked
 * afterwards.
 */
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "app/AddVarDlg.h"
#include "app/CasBasFr.h"
#include "app/FrTable.h"
#include "app/KerPlotChild.h"
#include "app/ModChild.h"
#include "app/TabChild.h"
#include "domain_app/AquForm.h"
#include "domain_app/AquSelVar.h"
#include "domain_app/EntreeDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// Keeps the & markers, which is why the expected titles at the check below carry them.
QStringList MenuTitles(QMenuBar* bar) {
    QStringList list;
    for (QAction* a : bar->actions()) list << a->text();
    return list;
}

// Cases are counted by unique record id.
int Cases(kerno::TKerno* db) { return db->Records()->UniqueRecIDs().Count(); }

// Includes hidden items, unlike the shown lambdas below.
QStringList Texts(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

}  // namespace

class MenuModeTest : public QObject {
    Q_OBJECT
private slots:
    void entryWindowLeadsToTheMainWindow() {
        kerno::TScopedHeadless ui;
        // Any question the program asks is answered No.
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        // FormCreate runs before OpenFile loads the copied case base.
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        testing_gui::TModalScript script;
        // The script is registered before RunEntryLoop shows the entry dialog; Ctrl+M on it must
        // make the loop return erMenuMode.
        script.Then("AQUARIX", [](QDialog* d) { QTest::keyClick(d, Qt::Key_M, Qt::ControlModifier); });
        QCOMPARE(form.RunEntryLoop(), int(erMenuMode));
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        form.resize(1100, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The menus are updated before their titles and their enabled state are checked.
        form.UpdateMenu();
        QCOMPARE(form.windowTitle(), QString("AQUARIX - Aquarix2010.dat"));
        QCOMPARE(MenuTitles(form.menuBar()),
                 QStringList({"&File", "&Edit", "&Output", "&Run", "O&ptions", "&Window", "&Help"}));
        QCOMPARE(form.EffecSubstAction->text(), QString("Predict substance toxicity"));
        QVERIFY(form.OptionsAction->isEnabled());

        // The case base in the Tables window, every case on the Combined tab.
        form.EditViewTables->trigger();
        kerno::TTablesChild* tables = nullptr;
        // Scans every child window and keeps the last Tables window found.
        for (QWidget* w : form.Children())
            if (auto* t = qobject_cast<kerno::TTablesChild*>(w)) tables = t;
        QVERIFY(tables);
        // The Combined tab shows one row per case, and the count above 500 shows that the whole
        // case base was loaded.
        QCOMPARE(tables->Frame->AllModel->rowCount(), Cases(form.Database()));
        QVERIFY(Cases(form.Database()) > 500);
        QCOMPARE(tables->Frame->IDModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("CAS"));
        QTest::qWait(50);
        testing_gui::SaveScreenshot(&form, "menu_mode_tables");

        // The about box is the program's own.
        testing_gui::TModalScript about;
        // Accepting closes the modal box, so trigger returns and the script can be checked.
        about.Then("About", [](QDialog* d) {
            testing_gui::SaveScreenshot(d, "menu_mode_about");
            d->accept();
        });
        form.HelpAbout1->trigger();
        QVERIFY2(!about.Failed(), qPrintable(about.Failure()));
    }

    void selectionPageListsTheEffectsByClassCount() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy copy;
        // FindVars runs before the page is built, which then lists the variables found.
        copy.db->FindVars();
        TAquSelVarDialog page(*copy.db, true);
        auto names = [&] {
            QStringList list;
            for (int i = 0; i < page.RespVarsList->count(); ++i) list << page.RespVarsList->item(i)->text();
            return list;
        };
        QCOMPARE(page.nClassesCombo->currentText(), QString("3 effect classes"));
        const QStringList three = names();
        QCOMPARE(three.size(), 27);
        // Index 1 switches the list to five effect classes: again 27 names, none of them among the
        // three-class ones.
        page.nClassesCombo->setCurrentIndex(1);
        const QStringList five = names();
        QCOMPARE(five.size(), 27);
        for (const QString& n : five) {
            QVERIFY2(n.startsWith("(I) ") || n.startsWith("(H) ") || n.startsWith("(F) "), qPrintable(n));
            QVERIFY2(!three.contains(n), qPrintable(n));
        }
        // The other features are in the variables list, the effects are not.
        QStringList features;
        for (int i = 0; i < page.VarsList->count(); ++i) features << page.VarsList->item(i)->text();
        QVERIFY(features.contains("Conc"));
        // The first effect name must be absent from the variables list.
        QVERIFY(!features.contains(five.first()));
        // The response button takes effects into the responses.
        page.RespVarsList->item(0)->setSelected(true);
        page.RespButton->click();
        QCOMPARE(page.ResponseList->count(), 1);
        // Moving one effect leaves 26 of the 27.
        QCOMPARE(page.RespVarsList->count(), 26);
        page.resize(760, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        testing_gui::SaveScreenshot(&page, "aquarix_select_variables");
    }

    void selectionPageSearchesMovesAndResets() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy copy;
        copy.db->FindVars();
        TAquSelVarDialog page(*copy.db, true);
        auto shown = [](QListWidget* list) {
            QStringList names;
            for (int i = 0; i < list->count(); ++i)
                if (!list->item(i)->isHidden()) names << list->item(i)->text();
            return names;
        };
        // The search boxes keep the names that contain the text, in any case.
        QTest::keyClicks(page.SelFilter2Edit, "insect");
        const QStringList insects = shown(page.RespVarsList);
        QVERIFY(!insects.isEmpty());
        for (const QString& n : insects) QVERIFY2(n.contains("Insect", Qt::CaseInsensitive), qPrintable(n));
        // Filtering also selects every shown name, so one click moves them all.
        QCOMPARE(page.RespVarsList->selectedItems().size(), insects.size());
        page.RespButton->click();
        QCOMPARE(page.ResponseList->count(), insects.size());
        // A feature picked in the variables list goes to the responses too.
        QTest::keyClicks(page.SelectFilterEdit, "Conc");
        QVERIFY(shown(page.VarsList).contains("Conc"));
        QVERIFY(!shown(page.VarsList).contains("Duration"));
        // The selection is cleared first, so only Conc is moved.
        page.VarsList->clearSelection();
        page.VarsList->findItems("Conc", Qt::MatchExactly).first()->setSelected(true);
        page.RespButton->click();
        QVERIFY(Texts(page.ResponseList).contains("Conc"));
        // "<" sends each back to the list it belongs in.
        page.ResponseList->selectAll();
        // Clicking an item of the responses list turns the button into "<", the move back.
        emit page.ResponseList->itemClicked(page.ResponseList->item(0));
        QCOMPARE(page.RespButton->text(), QString("<"));
        page.RespButton->click();
        QCOMPARE(page.ResponseList->count(), 0);
        QVERIFY(Texts(page.VarsList).contains("Conc"));
        // The effects filter still reads "insect", so the same names show in the effects list
        // again.
        QCOMPARE(shown(page.RespVarsList), insects);
        // Reset empties the search boxes and shows every name, without a word.
        page.RespVarsList->item(0)->setSelected(true);
        // One effect is moved out again, so that the reset has a response to empty.
        emit page.RespVarsList->itemClicked(page.RespVarsList->item(0));
        page.RespButton->click();
        // The log is cleared so that only what Reset logs is checked.
        ui->Log.clear();
        page.ResetButton->click();
        QVERIFY2(ui->Log.empty(), ui->Log.empty() ? "" : ui->Log.front().c_str());
        QCOMPARE(page.ResponseList->count(), 0);
        // With the filter emptied, all 27 effects show again.
        QCOMPARE(shown(page.RespVarsList).size(), 27);
        QCOMPARE(shown(page.VarsList).size(), page.VarsList->count());
    }
    void appendsADelimitedFileToTheCaseBase() {
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        const int before = Cases(form.Database());
        QTemporaryDir dir;
        const QString file = dir.filePath("new cases.txt");
        // A header row and one case, separated by tabs: CAS 999-99-9, Numrec 9001, and (I) Fish
        // equal to 2.
        std::ofstream(file.toStdString()) << "CAS\tNumrec\t(I) Fish\n999-99-9\t9001\t2\n";
        // The true opens the file as an append to the loaded case base, not as a new one.
        QVERIFY(form.OpenFile(file, kerno::otTab, true));
        QCOMPARE(Cases(form.Database()), before + 1);
        // The CAS and Numrec values together make the case's full key.
        std::vector<std::string> key{"999-99-9", "9001"};
        std::int32_t id = 0;
        QVERIFY(form.Database()->Records()->FindFullID(key, id));
        std::string fish;
        QVERIFY(form.Database()->Records()->GetAsString(id, form.Database()->GetVariable("(I) Fish"), fish, false));
        QCOMPARE(QString::fromStdString(fish), QString("2"));
        // Appending keeps the case base as the file to save to.
        QCOMPARE(QString::fromStdString(form.Database()->StrucFileName()), copy.file);
        QVERIFY(form.Database()->DataChanged());
    }
    void predictOpensTheModelWindowAndItsRelationPlot() {
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        form.resize(1100, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The domain's variable page builds the model of one feature and one effect.
        testing_gui::TModalScript script;
        QString effect;
        // The effect name is captured before the move so that the plot captions can be checked
        // against it.
        script.Then("Select variables", [&effect](QDialog* d) {
            auto* page = static_cast<TAquSelVarDialog*>(d);
            page->ResetList(true);
            effect = page->RespVarsList->item(0)->text();
            for (QListWidgetItem* item : page->VarsList->findItems("Conc", Qt::MatchExactly)) item->setSelected(true);
            // Conc is selected first, so this button makes it a condition of the model.
            page->CondButtonClick();
            page->RespVarsList->item(0)->setSelected(true);
            page->RespButton->click();
            page->OKBtn->click();
        });
        form.UpdateMenu();
        form.RunPredictAction->trigger();
        // Done shows that the selection dialog really appeared.
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        kerno::TModelChild* model = nullptr;
        for (QWidget* w : form.Children())
            if (auto* m = qobject_cast<kerno::TModelChild*>(w)) model = m;
        QVERIFY(model);
        QCOMPARE(model->ConditionalGrid->item(0, 0)->text().left(4), QString("Conc"));
        // Zoom stays disabled while no plot window is open.
        QVERIFY(!form.ZoomAction->isEnabled());

        // The axes dialog starts from the model's variables: one plot.
        model->CheckValues(false);
        // The model's values are checked and applied before the plot, so the axes dialog starts
        // from the model's variables.
        model->ApplyToModel();
        testing_gui::TModalScript axes;
        // Accepting the axes as proposed gives one plot of the effect against Conc.
        axes.Then("Select axes for relation plot", [](QDialog* d) { static_cast<kerno::TMyDialog*>(d)->OKBtn->click(); });
        form.WAPPlotAction->trigger();
        QVERIFY2(!axes.Failed(), qPrintable(axes.Failure()));
        auto plots = [&form] {
            QStringList titles;
            for (QWidget* w : form.Children())
                if (qobject_cast<kerno::TKernoPlotChild*>(w)) titles << w->windowTitle();
            return titles;
        };
        // The caption tells what the plot shows; a second one is numbered.
        QCOMPARE(plots(), QStringList({"Relation: " + effect + " against Conc"}));
        QVERIFY(form.ZoomAction->isEnabled());
        testing_gui::TModalScript again;
        again.Then("Select axes for relation plot", [](QDialog* d) { static_cast<kerno::TMyDialog*>(d)->OKBtn->click(); });
        form.WAPPlotAction->trigger();
        QVERIFY2(again.Done() && !again.Failed(), qPrintable(again.Failure()));
        // The second plot of the same axes gets " (2)" after its caption.
        QVERIFY(plots().contains("Relation: " + effect + " against Conc (2)"));
        // Cascading stacks the windows and keeps their size.
        form.WindowCascade1->trigger();
        for (QMdiSubWindow* sub : form.findChild<QMdiArea*>()->subWindowList())
            QVERIFY2(sub->height() > 150 && sub->width() > 200, qPrintable(sub->windowTitle()));
        QTest::qWait(50);
        testing_gui::SaveScreenshot(&form, "menu_mode_model_and_relation_plot");
    }
};

QTEST_MAIN(MenuModeTest)
#include "MenuModeTest.moc"
