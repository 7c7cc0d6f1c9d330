/*
 * Tests the main form through TLakeForm. They open and save each file type and read the data back,
 * check which menu commands are enabled, append and import with the unknown-column dialogs, and
 * check error reporting. They also cover the recent files list, the save dialog's extension, the
 * Save/Discard/Cancel prompts, the regression dialog and the manager password. The tests run under
 * TScopedHeadless. Its Log records messages and questions, and its ScriptedAnswers and
 * DefaultAnswer answer them. TModalScript handles modal dialogs by title, in the order they
 * appear. All files live in one temporary folder shared by the tests, and init/cleanup remove the
 * configuration file so no test sees another's settings.
 */
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <memory>

#include "../core/FolioWriter.h"
#include "LakeForm.h"
#include "GuiTestTools.h"
#include "app/AddVarDlg.h"
#include "app/KerForm.h"
#include "app/KerPlotChild.h"
#include "app/ModChild.h"
#include "app/MemoDlg.h"
#include "app/PasswordDlg.h"
#include "app/RegrDialog.h"
#include "cbr/KerModelBase.h"
#include "expr/ParseExpr.h"
#include "optim/RegComp2.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {

// Finds a record by its full key (lake, number). It returns "no record" when the key is absent,
// "-" when GetAsString fails, and otherwise the stored text. For example, ("Vinkeveen", "12",
// "DEPTH") gives "3.5" for the tab data.
QString Value(TKernoForm& form, const char* lake, const char* number, const char* var) {
    std::vector<std::string> key{lake, number};
    std::int32_t id = 0;
    TKerno* db = form.Database();
    if (!db->Records()->FindFullID(key, id)) return "no record";
    std::string s;
    return db->Records()->GetAsString(id, db->GetVariable(var), s, false) ? QString::fromStdString(s) : "-";
}

// A child that is not a model plot, used to show that such children leave the plot commands
// disabled.
class TMyChildStub : public TMyChild {
public:
    void FullPaint1(TCanvas*) override {}
};

// Counts cases by unique record IDs, so 3 for the lake files used here.
int Cases(TKernoForm& form) { return form.Database()->Records()->UniqueRecIDs().Count(); }

// Collects the File menu items whose text starts with "&" and a digit, such as "&1 …a.txt", which
// are the recent files entries. Separators are skipped.
QStringList RecentCaptions(TKernoForm& form) {
    QStringList list;
    for (QAction* a : form.File1->actions())
        if (!a->isSeparator() && a->text().startsWith('&') && a->text().at(1).isDigit()) list << a->text();
    return list;
}

}  // namespace

class KerFormTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The folder persists across test functions, so files from earlier tests may still be there.
    QString Path(const QString& name) { return dir.filePath(name); }

private slots:
    // Each test starts without the configuration the one before wrote.
    void init() {
        // A form is built only to learn the configuration file name, which is then deleted.
        TLakeForm form;
        QFile::remove(QString::fromStdString(form.ConfigFileName(false)));
    }
    void cleanup() { init(); }

    // The type numbers are the ones passed to OpenFile. Only the data file and FOLIO rows expect
    // the file name in the caption, because text imports have no data file of their own.
    void opensEachFileType_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("data file") << "lakes.dat" << 1 << "kerno - lakes.dat";
        QTest::newRow("tab delimited") << "tab.txt" << 2 << "kerno";
        QTest::newRow("comma delimited") << "comma.txt" << 3 << "kerno";
        QTest::newRow("FOLIO") << "lakes.bin" << 4 << "kerno - lakes.bin";
    }
    void opensEachFileType() {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(QString, caption);
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        WriteText(Path("comma.txt"),
                  "LAKE,NUMBER,DEPTH,PH\nVinkeveen,12,3.5,7.25\nLoosdrecht,7,2.1,6.8\nNannewijd,3,0.4,7.9\n");
        // Writes a FOLIO file of the same three lakes.
        folio_test::Save(Path("lakes.bin").toStdString(), folio_test::Write(folio_test::LakeSurvey()));
        {
            // The writer turns the tab file into lakes.dat. Its block ends before the reading form
            // opens it.
            TLakeForm writer;
            writer.FormCreate();
            QVERIFY(writer.OpenFile(Path("tab.txt"), otTab, false));
            // Removed first so the save never meets an existing file from an earlier run, which
            // would raise the replace question.
            QFile::remove(Path("lakes.dat"));
            QVERIFY(writer.SaveFile(Path("lakes.dat"), stData));
        }
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path(file), type, false));
        QCOMPARE(Cases(form), 3);
        QCOMPARE(Value(form, "Vinkeveen", "12", "DEPTH"), QString("3.5"));
        form.UpdateMenu();
        QCOMPARE(form.windowTitle(), caption);
        // A text import has no data file of its own: Save would otherwise
        // write over the text.
        QCOMPARE(form.Database()->StrucFileName().empty(), type == 2 || type == 3);
        QVERIFY(form.FileSaveAs1->isEnabled());
    }

    void menuStatesFollowTheData() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        TLakeForm form;
        form.FormCreate();
        form.UpdateMenu();
        // With no data loaded, the data commands are off while Open, Import and View Tables stay
        // available.
        for (QAction* a : {form.FileSaveAs1, form.FileNew1, form.RunPredictAction, form.OptionsAction, form.FileSave1})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        for (QAction* a : {form.FileOpen1, form.FileImport, form.EditViewTables})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        // No model plot: the plot commands wait for one.
        for (QAction* a : {form.ZoomAction, form.RotateAction, form.RescaleAction, form.PropAction,
                           form.OptionsCurrentWindow})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        QVERIFY(!form.WindowCloseAll->isEnabled());

        WriteText(Path("tab.txt"), TabLakes);
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        form.UpdateMenu();
        QCOMPARE(form.windowTitle(), QString("kerno"));
        for (QAction* a : {form.FileSaveAs1, form.FileNew1, form.RunPredictAction, form.OptionsAction, form.FileSave1})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));

        // Another child leaves them disabled; a model plot enables them.
        form.show();
        // ShowMDIChild takes a factory. A non-plot child must not enable Zoom.
        QVERIFY(form.ShowMDIChild([] { return new TMyChildStub; }));
        form.UpdateMenu();
        QVERIFY(!form.ZoomAction->isEnabled());
        // The plot child takes ownership of its TKernoPlot through the unique_ptr.
        auto* plot = new TKernoPlotChild(std::make_unique<TKernoPlot>(*form.Database()));
        QVERIFY(form.ShowMDIChild([plot] { return plot; }));
        form.UpdateMenu();
        for (QAction* a : {form.ZoomAction, form.RotateAction, form.RescaleAction, form.PropAction,
                           form.OptionsCurrentWindow, form.WindowCloseAll})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        testing_gui::SaveScreenshot(&form, "main_window");
        form.WindowCloseAll->trigger();
        // QTRY_VERIFY, because sub-windows close through the event loop.
        QTRY_VERIFY(form.MdiArea->subWindowList().isEmpty());
        form.UpdateMenu();
        QVERIFY(!form.ZoomAction->isEnabled());
    }

    // "All files" (stAny) picks the format by extension: .txt gives tab, .csv gives comma, and
    // .dat or any other extension gives the data file. The SPSS variant is read back as tab. Each
    // openType is the format that save is expected to produce.
    void savesByTypeAndReadsBack_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("saveType");
        QTest::addColumn<int>("openType");
        QTest::addColumn<QString>("depthName");
        QTest::newRow("data file") << "out.dat" << int(stData) << 1 << "DEPTH";
        QTest::newRow("tab") << "out.txt" << int(stTab) << 2 << "DEPTH";
        QTest::newRow("tab, SPSS names") << "spss.dat" << int(stSpss) << 2 << "DEPTH";
        QTest::newRow("comma") << "out.csv" << int(stComma) << 3 << "DEPTH";
        // ".dat" is the data file's own name: "All files" never writes text under it.
        QTest::newRow("all files, .dat: data file") << "any.dat" << int(stAny) << 1 << "DEPTH";
        QTest::newRow("all files, .txt: tab") << "any.txt" << int(stAny) << 2 << "DEPTH";
        QTest::newRow("all files, .csv: comma") << "any.csv" << int(stAny) << 3 << "DEPTH";
        QTest::newRow("all files, other: data file") << "any.kdb" << int(stAny) << 1 << "DEPTH";
    }
    void savesByTypeAndReadsBack() {
        QFETCH(QString, file);
        QFETCH(int, saveType);
        QFETCH(int, openType);
        QFETCH(QString, depthName);
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        {
            TLakeForm form;
            form.FormCreate();
            QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
            QFile::remove(Path(file));
            QVERIFY(form.SaveFile(Path(file), saveType));
        }
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path(file), openType, false));
        QCOMPARE(Cases(form), 3);
        // Nannewijd's depth of 0.4 comes from the tab source file.
        QCOMPARE(Value(form, "Nannewijd", "3", qPrintable(depthName)), QString("0.4"));
    }

    void settingsFileKeepsTheData() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        // The title is set, saved, and then changed to "other" so that reopening proves the saved
        // value comes back.
        form.Database()->Model()->SetTitle("Lake model");
        QVERIFY(form.SaveFile(Path("lakes.ker"), stAny));
        form.Database()->Model()->SetTitle("other");
        form.show();
        // Reopening as settings must restore the data and the title, and open a model window that
        // shows the title.
        QVERIFY(form.OpenFile(Path("lakes.ker"), otSettings, true));
        QCOMPARE(Cases(form), 3);
        QCOMPARE(QString::fromStdString(form.Database()->Model()->Title()), QString("Lake model"));
        TModelChild* modelWindow = nullptr;
        for (QWidget* w : form.Children())
            if (auto* m = qobject_cast<TModelChild*>(w)) modelWindow = m;
        QVERIFY(modelWindow);
        QCOMPARE(modelWindow->ProblemEdit->text(), QString("Lake model"));
    }

    void appendsData() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        WriteText(Path("more.txt"), "LAKE\tNUMBER\tDEPTH\nGooimeer\t1\t2.5\n");
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        QFile::remove(Path("lakes.dat"));
        QVERIFY(form.SaveFile(Path("lakes.dat"), stData));
        QVERIFY(form.OpenFile(Path("more.txt"), otTab, true));
        // Three cases plus the one appended row gives 4.
        QCOMPARE(Cases(form), 4);
        // The data keep their file; what was appended is not saved yet.
        QCOMPARE(QString::fromStdString(form.Database()->StrucFileName()), Path("lakes.dat"));
        QVERIFY(form.Database()->DataChanged());
        QCOMPARE(Value(form, "Gooimeer", "1", "DEPTH"), QString("2.5"));
        QCOMPARE(Value(form, "Vinkeveen", "12", "PH"), QString("7.25"));
    }

    void importAsksAboutUnknownColumnsInDialogs() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        WriteText(Path("dutch.txt"), "LAKE\tNUMBER\tDIEPTE\tOPP\nGooimeer\t1\t2.5\t40\n");
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        // Window dialogs are installed so the unknown-column questions appear as modal dialogs the
        // script can answer.
        InstallDelimDialogs(std::make_unique<TWindowDelimDialogs>());
        testing_gui::TModalScript script;
        // The script steps follow the dialogs in the order they open. DIEPTE defaults to Add, and
        // button 1 of the choice group leads to renaming it to DEPTH. OPP is then accepted with
        // the default, which leads to the new-variable dialog.
        script.Then("Warning Unknown Variable", [](QDialog* d) {
                auto* dlg = static_cast<TAddVarDialog*>(d);
                QCOMPARE(dlg->VarLabel->text(), QString("DIEPTE"));
                QCOMPARE(dlg->Choice(), TUnknownVarChoice::Add);
                testing_gui::SaveScreenshot(d, "unknown_variable");
                dlg->Action->button(1)->click();
                dlg->OKBtn->click();
            })
            .Then("Rename variable", [](QDialog* d) {
                auto* dlg = static_cast<TRenameVarDialog*>(d);
                QVERIFY(dlg->NewVarCombo->findText("DEPTH") >= 0);
                dlg->NewVarCombo->setCurrentText("DEPTH");
                testing_gui::SaveScreenshot(d, "rename_variable");
                dlg->OKBtn->click();
            })
            .Then("Warning Unknown Variable", [](QDialog* d) { static_cast<TAddVarDialog*>(d)->OKBtn->click(); })
            .Then("Enter new variable", [](QDialog* d) {
                testing_gui::SaveScreenshot(d, "import_new_variable");
                static_cast<TMyDialog*>(d)->OKBtn->click();
            });
        const bool opened = form.OpenFile(Path("dutch.txt"), otTab, true);
        // Reset before any assertion, so a failing check cannot return early and leave window
        // dialogs installed for later tests.
        InstallDelimDialogs(nullptr);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(opened);
        QCOMPARE(Value(form, "Gooimeer", "1", "DEPTH"), QString("2.5"));
        QCOMPARE(Value(form, "Gooimeer", "1", "OPP"), QString("40"));
    }

    void fileErrorsNameTheFileAndKeepTheData() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        std::string broken = folio_test::Write(folio_test::LakeSurvey());
        // Cutting the FOLIO bytes in half makes the file unreadable partway through.
        broken.resize(broken.size() / 2);
        folio_test::Save(Path("broken.bin").toStdString(), broken);
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        struct {
            QString file;
            bool append;
        } cases[] = {{Path("missing.dat"), false}, {Path("broken.bin"), false}, {Path("broken.bin"), true}};
        for (const auto& c : cases) {
            ui->Log.clear();
            // The open type follows the extension: .bin is FOLIO and anything else is the data
            // file.
            QVERIFY(!form.OpenFile(c.file, c.file.endsWith(".bin") ? otFolio : otData, c.append));
            // The last logged message must name the failing file.
            QVERIFY2(!ui->Log.empty() && QString::fromStdString(ui->Log.back()).contains(c.file), qPrintable(c.file));
            // Every failure must leave the three loaded lakes intact.
            QCOMPARE(Cases(form), 3);
            QCOMPARE(Value(form, "Loosdrecht", "7", "PH"), QString("6.8"));
        }
        // A save that cannot be written leaves the data unsaved.
        QVERIFY(form.Database()->DataChanged());
        ui->Log.clear();
        // The folder does not exist, so the save fails; the data stay marked as changed.
        QVERIFY(!form.SaveFile(Path("no/such/folder/x.dat"), stData));
        QVERIFY(QString::fromStdString(ui->Log.back()).contains("no/such/folder/x.dat"));
        QVERIFY(form.Database()->DataChanged());
    }

    void recentFilesMoveToTheTop() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("a.txt"), TabLakes);
        WriteText(Path("b.txt"), TabLakes);
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path("a.txt"), otTab, false));
        QVERIFY(form.OpenFile(Path("b.txt"), otTab, false));
        // Reopening a.txt moves it to the top without adding a second entry, giving [a, b].
        QVERIFY(form.OpenFile(Path("a.txt"), otTab, false));
        const QStringList items = RecentCaptions(form);
        QCOMPARE(items.size(), 2);
        QVERIFY2(items[0].endsWith("a.txt"), qPrintable(items.join(", ")));
        QVERIFY2(items[1].endsWith("b.txt"), qPrintable(items.join(", ")));
        // The list survives in the configuration.
        form.Config(false);
        TLakeForm again;
        again.FormCreate();
        QCOMPARE(RecentCaptions(again), items);
    }

    void fileDialogExtensionFollowsTheFilter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("expected");
        // The filter value is an index into SaveFilters(). Index 4 turns .dat into .txt, 0 adds
        // .dat to a bare name, 5 keeps the name, 1 turns .txt into .ker, and 3 keeps an uppercase
        // .DAT that already matches.
        QTest::newRow("comma from .dat") << "lakes.dat" << 4 << "lakes.txt";
        QTest::newRow("no extension") << "lakes" << 0 << "lakes.dat";
        QTest::newRow("all files keeps") << "lakes.dat" << 5 << "lakes.dat";
        QTest::newRow("settings") << "lakes.txt" << 1 << "lakes.ker";
        QTest::newRow("matching kept") << "lakes.DAT" << 3 << "lakes.DAT";
    }
    void fileDialogExtensionFollowsTheFilter() {
        QFETCH(QString, name);
        QFETCH(int, filter);
        QFETCH(QString, expected);
        QCOMPARE(FollowExtension(name, SaveFilters()[filter]), expected);
        // The same in the dialog itself, when the user picks the filter.
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        TLakeForm form;
        // The test needs the dialog's file name edit, which QVERIFY checks was found.
        auto* edit = form.SaveDialog1->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, name);
        form.SaveDialog1->selectNameFilter(SaveFilters()[filter]);
        // selectNameFilter alone does not emit filterSelected, so the signal is sent by hand as if
        // the user had picked the filter.
        emit form.SaveDialog1->filterSelected(SaveFilters()[filter]);
        QCOMPARE(edit->text(), expected);
    }

    void closingAsksToSaveChangedData() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        WriteText(Path("tab.txt"), TabLakes);
        TLakeForm form;
        form.FormCreate();
        form.show();
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        ui->Log.clear();
        form.close();
        QVERIFY(!ui->Log.empty());
        // The first logged entry must be exactly this save question.
        QCOMPARE(QString::fromStdString(ui->Log.front()),
                 QString("question: Save changed data to a file: Do you want to save changes to a file?"));
    }

    // New and closing ask Save / Discard / Cancel; Cancel, or a Save As the
    // user cancels, keeps the program open with the data.
    void newAndCloseKeepTheDataUnlessDiscarded() {
        // Close chooses closing the window over New. Answer is the reply to the save question.
        // CancelSaveDialog rejects the Save As dialog that Yes opens. Kept says whether the
        // program stays open with the data.
        const struct {
            const char* Name;
            bool Close;  // else New
            TDialogAnswer Answer;
            bool CancelSaveDialog;
            bool Kept;
        } cases[] = {
            {"New, Cancel", false, TDialogAnswer::Cancel, false, true},
            {"New, Save, dialog cancelled", false, TDialogAnswer::Yes, true, true},
            {"New, Discard", false, TDialogAnswer::No, false, false},
            {"Exit, Cancel", true, TDialogAnswer::Cancel, false, true},
            {"Exit, Save, dialog cancelled", true, TDialogAnswer::Yes, true, true},
            {"Exit, Discard", true, TDialogAnswer::No, false, false},
        };
        for (const auto& c : cases) {
            // Each case builds its own headless UI and form, so answers and state do not carry
            // over.
            TScopedHeadless ui;
            ui->DefaultAnswer = TDialogAnswer::No;
            TLakeForm form;
            QVERIFY(StartWithTabFile(form, Path("tab.txt"), TabLakes, true));
            QVERIFY(form.Database()->DataChanged());
            // The queued answer is consumed by the save question.
            ui->ScriptedAnswers.push_back(c.Answer);
            testing_gui::TModalScript script(5000);
            if (c.CancelSaveDialog) script.Then("Save As", [](QDialog* d) { d->reject(); });
            bool closed = false;
            if (c.Close)
                closed = form.close();
            else
                form.FileNew1Execute();
            QVERIFY2(script.Done() && !script.Failed(), c.Name);
            QVERIFY2(closed == (c.Close && !c.Kept), c.Name);
            // Closing never clears the data, so three cases remain whether or not the window
            // closed; only New with Discard empties them.
            QVERIFY2((Cases(form) == 3) == (c.Kept || c.Close), c.Name);
            QVERIFY2(form.Database()->DataChanged() == (c.Kept || c.Close), c.Name);
            QVERIFY2(!c.Close || form.isVisible() == c.Kept, c.Name);
        }
    }

    // After New there is no data file yet: Save asks for one instead of
    // writing "[New data].dat" into the current folder.
    void saveAfterNewAsksForAName() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;
        TLakeForm form;
        QVERIFY(StartWithTabFile(form, Path("tab.txt"), TabLakes, true));
        form.FileNew1Execute();
        form.UpdateMenu();
        QCOMPARE(form.windowTitle(), QString("kerno - [New data].dat"));
        const std::string data[] = {"Vinkeveen", "12", "DEPTH", "3.5"};
        form.Database()->Records()->AddFullRecord(data);
        form.Database()->SetDataChanged(true);
        // The file Save must not create in the working folder. It is removed first so the final
        // check is meaningful.
        const QString here = QDir::current().filePath("[New data].dat");
        QFile::remove(here);
        testing_gui::TModalScript script(5000);
        QString proposed;
        script.Then("Save As", [&](QDialog* d) {
            proposed = static_cast<QFileDialog*>(d)->findChild<QLineEdit*>("fileNameEdit")->text();
            d->reject();
        });
        // Enabled by hand so the trigger runs Save whatever UpdateMenu decided.
        form.FileSave1->setEnabled(true);
        form.FileSave1->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        // The Save As dialog proposes the new-data name instead of writing the file.
        QCOMPARE(proposed, QString("[New data].dat"));
        QVERIFY(!QFile::exists(here));
        QVERIFY(form.Database()->DataChanged());
        // Saved under a name, Save writes there without asking.
        QVERIFY(form.SaveFile(Path("new.dat"), stData));
        form.Database()->SetDataChanged(true);
        // new.dat now exists, so Yes answers the replace question and Save writes without a
        // dialog.
        ui->ScriptedAnswers.push_back(TDialogAnswer::Yes);  // replace the file
        form.FileSave1Execute();
        QVERIFY(!form.Database()->DataChanged());
        QVERIFY(!QFile::exists(here));
    }

    void regressionDialogShowsTheEnginesText() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        // Five lakes give five rows for the regression of PH on DEPTH.
        WriteText(Path("tab.txt"), "LAKE\tNUMBER\tDEPTH\tPH\n"
                                   "A\t1\t1\t7.1\nB\t2\t2\t7.3\nC\t3\t3\t7.2\nD\t4\t4\t7.9\nE\t5\t5\t8.1\n");
        TLakeForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(Path("tab.txt"), otTab, false));
        TKernoModelBase& db = *form.Database();
        TKernoModel& model = *db.Model();
        auto cond = std::make_unique<TConditionalVar>(db.GetVariable("DEPTH"));
        model.AddConditionalVar(std::move(cond));
        model.AddResponseVar(std::make_unique<TResponseVar>(db.GetVariable("PH")));
        TRegressionDialog dialog(db);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        testing_gui::SaveScreenshot(&dialog, "regression_dialog");
        // Read after the dialog is shown; n must be 5, one per row.
        const TMultStatRec& s = model.ResponseVars[0]->FMultStatRec;
        QString expected = QString::fromStdString("Dependent variable = PH\r\n" + TRegComp::MVRegressionMemo(s) +
                                                  TRegComp::MVEquationString(s));
        // Carriage returns are dropped because the widget's plain text holds only line feeds.
        expected.remove('\r');
        QVERIFY(s.n == 5);
        QCOMPARE(dialog.Memo1->toPlainText(), expected);
    }

    void managerPassword() {
        TScopedHeadless ui;
        ui->DefaultAnswer = TDialogAnswer::No;  // no save dialogs in between
        TLakeForm form;
        form.FormCreate();
        testing_gui::TModalScript script;
        // Accepting with a wrong password must log the message and leave the user without manager
        // rights.
        script.Then("Manager", [](QDialog* d) {
            static_cast<TPasswordDlg*>(d)->Password->setText("wrong");
            d->accept();
        });
        form.ManagerAction->trigger();
        QCOMPARE(QString::fromStdString(ui->Log.back()), QString("message: wrong password"));
        QVERIFY(!form.Database()->IsManager());
        // The same script gets a second step for the second trigger, this time with a password
        // that grants manager rights.
        script.Then("Manager", [](QDialog* d) {
            auto* dlg = static_cast<TPasswordDlg*>(d);
            QCOMPARE(dlg->Password->echoMode(), QLineEdit::Password);
            testing_gui::SaveScreenshot(d, "manager_password");
            dlg->Password->setText("morve4");
            d->accept();
        });
        form.ManagerAction->trigger();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(form.Database()->IsManager());
        // The manager command's shortcut is Ctrl+Alt+M.
        QCOMPARE(form.ManagerAction->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    }
};

QTEST_MAIN(KerFormTest)
#include "KerFormTest.moc"
