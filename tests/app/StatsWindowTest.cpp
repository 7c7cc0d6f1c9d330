// The Statistics window on a file as R's write.csv writes it: chosen from the
// Edit menu, it shows the numbers `aquarix describe` prints, follows the case
// selection, draws the current variable, and takes other variables.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestTools.h"
#include "LakeForm.h"
#include "app/ChooseVarsDlg.h"
#include "app/FilterDlg.h"
#include "app/PlotChild.h"
#include "app/StatsChild.h"
#include "cli/CliDataSet.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {

// R: df <- data.frame(site = LETTERS[1:7], conc = c(1, 2, 3, 4, 10, 7, NA),
// depth = 5, kind = c("pond", "stream", "pond", NA, "ditch", "pond", "stream")); write.csv(df, f)
const char* const RCsv =
    "\"\",\"site\",\"conc\",\"depth\",\"kind\"\n"
    "\"1\",\"A\",1,5,\"pond\"\n"
    "\"2\",\"B\",2,5,\"stream\"\n"
    "\"3\",\"C\",3,5,\"pond\"\n"
    "\"4\",\"D\",4,5,NA\n"
    "\"5\",\"E\",10,5,\"ditch\"\n"
    "\"6\",\"F\",7,5,\"pond\"\n"
    "\"7\",\"G\",NA,5,\"stream\"\n";

// The main window over the command line's own database for any data set.
class TDataSetForm : public TKernoForm {
public:
    using TKernoForm::TKernoForm;
    // Installs the delimiter dialogs after the base setup, before init opens the comma-separated
    // file through them.
    void FormCreate() override {
        TKernoForm::FormCreate();
        InstallDelimDialogs(nullptr);
    }

protected:
    // The form uses the command line's own data set type, so the window and `aquarix describe`
    // compute over the same database class.
    std::unique_ptr<TKernoModelBase> CreateDatabase() override { return MakeDatabase<aquarix::cli::TDataSet>(); }
};

// `aquarix describe`'s table: the cells of each variable's line, by name.
QMap<QString, QStringList> DescribeLines(const QStringList& args) {
    // Runs the executable with describe and the given arguments, and waits up to 120000 ms.
    QProcess p;
    p.start(AQUARIX_EXE, QStringList{"describe"} + args);
    // On timeout or a nonzero exit, stderr is printed and an empty map is returned, so later
    // comparisons fail on empty lists.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << args << p.readAllStandardError();
        return {};
    }
    QMap<QString, QStringList> lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        // Splitting on spaces with SkipEmptyParts drops the column alignment; the first cell keys
        // the map, and a later line with the same first cell replaces an earlier one.
        const QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        if (!cells.isEmpty()) lines[cells[0]] = cells;
    }
    return lines;
}

// The grid's row of a variable: its cells up to the categories, non-empty.
QStringList GridLine(QTableWidget* grid, const QString& name) {
    // Returns an empty list when no row has the name.
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, 0)->text() != name) continue;
        QStringList cells;
        // The last column (categories) and empty cells are skipped, so a numeric row lines up with
        // the CLI's tokens; for kind this leaves only name, count and missing.
        for (int c = 0; c < grid->columnCount() - 1; ++c)
            if (!grid->item(r, c)->text().isEmpty()) cells << grid->item(r, c)->text();
        return cells;
    }
    return {};
}

// Returns -1 when no row has the name.
int RowOf(QTableWidget* grid, const QString& name) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == name) return r;
    return -1;
}

void Tick(TChooseVarsDialog* d, const QStringList& names) {
    // None clears every tick first, so exactly the named variables end ticked.
    d->NoneButton->click();
    for (int i = 0; i < d->VarList->count(); ++i)
        if (names.contains(d->VarList->item(i)->text())) d->VarList->item(i)->setCheckState(Qt::Checked);
}

}  // namespace

class StatsWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TScopedHeadless> ui;
    std::unique_ptr<TDataSetForm> form;
    QString csv;

    // The first TStatsChild among the form's children, or nullptr if none is open.
    TStatsChild* StatsWindow() {
        for (QWidget* w : form->Children())
            if (auto* s = qobject_cast<TStatsChild*>(w)) return s;
        return nullptr;
    }

private slots:
    void init() {
        ui = std::make_unique<TScopedHeadless>();
        (*ui)->DefaultAnswer = TDialogAnswer::No;
        form = std::make_unique<TDataSetForm>();
        // Removes a saved configuration before FormCreate, so settings left by earlier runs cannot
        // change what the menu offers.
        QFile::remove(QString::fromStdString(form->ConfigFileName(false)));
        form->FormCreate();
        form->resize(1000, 720);
        form->show();
        csv = dir.filePath("samples.csv");
        WriteText(csv, RCsv);
        (*ui)->ScriptedInputs.push_back(std::string("NA"));
        QVERIFY(form->OpenFile(csv, otComma, false));
        form->UpdateMenu();
    }
    void cleanup() {
        form.reset();
        ui.reset();
    }

    void showsTheCommandLinesNumbersAndFollowsTheSelection() {
        // The menu offers every variable but the case key, ticked.
        QStringList offered;
        testing_gui::TModalScript script;
        script.Then("Choose variables", [&](QDialog* d) {
            auto* dlg = static_cast<TChooseVarsDialog*>(d);
            // Chosen() at opening holds the preselected variables, recorded to check what the menu
            // offers.
            for (const std::string& n : dlg->Chosen()) offered << QString::fromStdString(n);
            Tick(dlg, {"conc", "depth", "kind"});
            dlg->OKButton->click();
        });
        QVERIFY(form->EditStatistics->isEnabled());
        form->EditStatistics->trigger();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(offered.contains("conc") && offered.contains("kind") && offered.contains("site"));
        QVERIFY(!offered.contains("Case"));
        TStatsChild* stats = StatsWindow();
        QVERIFY(stats);
        // One row for each ticked variable: conc, depth and kind.
        QCOMPARE(stats->Grid->rowCount(), 3);

        const QStringList common{"--data", csv, "--missing", "NA", "--vars", "conc,depth,kind"};
        QMap<QString, QStringList> cli = DescribeLines(common);
        // The numbers fit count 6, missing 1, mean 27/6 = 4.5, standard deviation, minimum 1,
        // quartiles 2.25, 3.5 and 6.25 interpolated over the sorted 1, 2, 3, 4, 7, 10, and maximum
        // 10.
        QCOMPARE(cli["conc"], QStringList({"conc", "6", "1", "4.5", "3.39116", "1", "2.25", "3.5", "6.25", "10"}));
        for (const QString name : {"conc", "depth"}) QCOMPARE(GridLine(stats->Grid, name), cli[name]);
        QCOMPARE(GridLine(stats->Grid, "kind"), QStringList({"kind", "6", "1"}));
        // Category counts sorted by name, summing to the 6 non-missing values of kind.
        QCOMPARE(stats->Grid->item(RowOf(stats->Grid, "kind"), stats->Grid->columnCount() - 1)->text(),
                 QString("ditch 1, pond 3, stream 2"));
        // All 7 cases are counted, including those with missing values.
        QVERIFY(stats->CasesLabel->text().startsWith("7 cases;"));

        // The current variable's picture: a histogram of numbers, bars of categories.
        stats->Grid->setCurrentCell(RowOf(stats->Grid, "conc"), 0);
        QVERIFY(stats->Plot());
        QCOMPARE(QString::fromStdString(stats->Plot()->Plot()->MainHeader()), QString("Histogram of conc"));
        // Maximizing the window gives the plot room to be shown before waiting for exposure.
        stats->parentWidget()->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(stats->Plot()));
        testing_gui::SaveScreenshot(form.get(), "stats_window_histogram");
        stats->Grid->setCurrentCell(RowOf(stats->Grid, "kind"), 0);
        QVERIFY(stats->Plot());
        QCOMPARE(QString::fromStdString(stats->Plot()->Plot()->MainHeader()), QString("Cases per category of kind"));
        QVERIFY(QTest::qWaitForWindowExposed(stats->Plot()));
        testing_gui::SaveScreenshot(form.get(), "stats_window");

        // Select Cases narrows the cases; the window follows, as the command line's --filter.
        testing_gui::TModalScript select;
        select.Then("Select cases dialog", [](QDialog* d) {
            static_cast<TFilterDialog*>(d)->EquationEdit->setText("conc > 2");
            static_cast<TFilterDialog*>(d)->OKBtn->click();
        });
        form->EditSetFilterAction->trigger();
        QVERIFY2(!select.Failed(), qPrintable(select.Failure()));
        cli = DescribeLines(common + QStringList{"--filter", "conc > 2"});
        // Only 3, 4, 10 and 7 pass, and G's NA is filtered out: count 4, missing 0, mean 24/4 = 6,
        // minimum 3, quartiles 3.75, 5.5, 7.75, maximum 10.
        QCOMPARE(cli["conc"], QStringList({"conc", "4", "0", "6", "3.16228", "3", "3.75", "5.5", "7.75", "10"}));
        for (const QString name : {"conc", "depth"}) QCOMPARE(GridLine(stats->Grid, name), cli[name]);
        // stream keeps its category with 0 cases: B has conc 2 and G has none; pond keeps C and F.
        QCOMPARE(stats->Grid->item(RowOf(stats->Grid, "kind"), stats->Grid->columnCount() - 1)->text(),
                 QString("ditch 1, pond 2, stream 0"));
        QVERIFY(stats->CasesLabel->text().startsWith("4 cases where conc > 2;"));
        // The plot stays on the variable it showed.
        QCOMPARE(QString::fromStdString(stats->Plot()->Plot()->MainHeader()), QString("Cases per category of kind"));

        // Variables... takes others; a list with nothing ticked is refused.
        testing_gui::TModalScript choose;
        // None then OK is refused and the dialog stays open; after the search narrows the list to
        // site, All ticks only what the search leaves.
        choose.Then("Choose variables", [&](QDialog* d) {
            auto* dlg = static_cast<TChooseVarsDialog*>(d);
            dlg->NoneButton->click();
            dlg->OKButton->click();
            QVERIFY(dlg->isVisible());
            dlg->SearchEdit->setText("SIT");
            dlg->AllButton->click();
            dlg->OKButton->click();
        });
        stats->ChooseButton->click();
        QVERIFY2(!choose.Failed(), qPrintable(choose.Failure()));
        // The refusal is the last message logged.
        QCOMPARE((*ui)->Log.back(), std::string("message: Tick at least one variable"));
        QCOMPARE(stats->Grid->rowCount(), 1);
        QCOMPARE(stats->Grid->item(0, 0)->text(), QString("site"));
    }
};

QTEST_MAIN(StatsWindowTest)
#include "StatsWindowTest.moc"
