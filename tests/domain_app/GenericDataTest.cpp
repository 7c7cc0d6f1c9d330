// The menu mode opens any data set beside the case base: a spreadsheet's text
// goes into a plain data set with one case per row, and the case base comes
// back with its predictions.
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "app/CasBasFr.h"
#include "app/FrTable.h"
#include "app/ModChild.h"
#include "app/SelVarDlg.h"
#include "app/TabChild.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "domain/AquDataSet.h"
#include "domain_app/AquForm.h"
#include "domain_app/AquSelVar.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// As R's write.csv writes it: quoted names, an empty first name over the
// row names, numbers with all their digits.
const char* const RCsv =
    "\"\",\"age\",\"sex\",\"bmi\"\n"
    "\"1\",0.0380759064334241,0.0506801187398187,0.0616962065186885\n"
    "\"2\",-0.00188201652779104,-0.044641636506989,-0.0514740612388061\n"
    "\"3\",0.0852989062966783,0.0506801187398187,0.0444512133365941\n";
// As pandas' to_csv writes it: the index column without a name.
const char* const PandasCsv =
    ",age,sex\n"
    "0,0.0380759064334241,0.0506801187398187\n"
    "1,-0.00188201652779104,-0.044641636506989\n";
// As LibreOffice writes it in a locale with a decimal comma.
const char* const LibreOfficeCsv =
    "age;sex;bmi\n"
    "0,0380759064334241;0,0506801187398187;0,0616962065186885\n"
    "-0,00188201652779104;-0,044641636506989;-0,0514740612388061\n";

void Write(const QString& path, const char* text) { std::ofstream(path.toStdString(), std::ios::binary) << text; }

// What the program told the user, without its questions.
QStringList Messages(const kerno::THeadlessPlatform& ui) {
    QStringList list;
    for (const std::string& line : ui.Log)
        if (line.starts_with("message: ")) list << QString::fromStdString(line.substr(9));
    return list;
}

int Cases(kerno::TKerno* db) { return db->Records()->UniqueRecIDs().Count(); }

// The data as text: the variables in order, then each case's values.
QStringList Dump(const kerno::TKerno& db) {
    QStringList names;
    for (const auto* v : db.OrderedVariables()) names << QString::fromStdString(v->Name());
    QStringList out{names.join(",")};
    for (const auto* r : db.Records()->UniqueRecIDs()) {
        QStringList row;
        for (const auto* v : db.OrderedVariables()) {
            // Numbers to the last digit, not as the tables show them.
            std::string text;
            double x = 0;
            if (db.Records()->GetAsDouble(r->ID(), v, x))
                row << QString::number(x, 'g', QLocale::FloatingPointShortest);
            else if (db.Records()->GetAsString(r->ID(), v, text, false))
                row << QString::fromStdString(text);
            else
                row << "";
        }
        out << row.join(",");
    }
    return out;
}

QStringList LoadDump(const QString& file) {
    auto db = kerno::MakeDatabase<TPlainDataSet>();
    db->ReadData(file.toStdString(), 1);
    return Dump(*db);
}

kerno::TTablesChild* Tables(TAquarixForm& form) {
    for (QWidget* w : form.Children())
        if (auto* t = qobject_cast<kerno::TTablesChild*>(w)) return t;
    return nullptr;
}

QStringList Headers(QAbstractItemModel* model) {
    QStringList list;
    for (int c = 0; c < model->columnCount(); ++c) list << model->headerData(c, Qt::Horizontal).toString();
    return list;
}

// File > Open through the dialog, with the filter and the file.
bool OpenThroughDialog(TAquarixForm& form, const QString& filter, const QString& file) {
    testing_gui::TModalScript script;
    script.Then("Open", [&](QDialog* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        dialog->selectNameFilter(filter);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form.FileOpen1->trigger();
    return script.Done() && !script.Failed();
}

// Run > Predict on a plain data set, with the framework's variable page.
kerno::TModelChild* PredictOnDataSet(TAquarixForm& form, const QStringList& conditions, const QString& response) {
    testing_gui::TModalScript choose;
    choose.Then("Select variables", [&](QDialog* d) {
        auto* page = static_cast<kerno::TSelVarDialog*>(d);
        auto pick = [page](const QStringList& names) {
            page->VarsList->clearSelection();
            for (const QString& n : names)
                for (QListWidgetItem* item : page->VarsList->findItems(n, Qt::MatchExactly)) item->setSelected(true);
        };
        pick(conditions);
        page->CondButtonClick();
        pick({response});
        page->RespButtonClick();
        page->OKBtn->click();
    });
    form.RunPredictAction->trigger();
    if (!choose.Done() || choose.Failed()) return nullptr;
    for (QWidget* w : form.Children())
        if (auto* m = qobject_cast<kerno::TModelChild*>(w)) return m;
    return nullptr;
}

// Run > Predict on the case base: a model of Conc and the first effect.
kerno::TModelChild* PredictOnCaseBase(TAquarixForm& form) {
    testing_gui::TModalScript predict;
    predict.Then("Select variables", [](QDialog* d) {
        auto* page = static_cast<TAquSelVarDialog*>(d);
        page->ResetList(true);
        for (QListWidgetItem* item : page->VarsList->findItems("Conc", Qt::MatchExactly)) item->setSelected(true);
        page->CondButtonClick();
        page->RespVarsList->item(0)->setSelected(true);
        page->RespButton->click();
        page->OKBtn->click();
    });
    form.RunPredictAction->trigger();
    if (!predict.Done() || predict.Failed()) return nullptr;
    for (QWidget* w : form.Children())
        if (auto* m = qobject_cast<kerno::TModelChild*>(w)) return m;
    return nullptr;
}

}  // namespace

class GenericDataTest : public QObject {
    Q_OBJECT
private slots:
    void openDialogListsCsvFiles() {
        QVERIFY(kerno::OpenFilters().contains("Comma delimited file (*.csv *.txt)"));
        QCOMPARE(kerno::OpenTypeOfName("data.CSV"), kerno::otComma);
        QCOMPARE(kerno::OpenTypeOfName("model.ker"), kerno::otSettings);
        QCOMPARE(kerno::OpenTypeOfName("cases.dat"), kerno::otData);
    }

    void spreadsheetTextOpensBesideTheCaseBase() {
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        form.resize(1100, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.EditViewTables->trigger();
        QVERIFY(Tables(form));
        const int caseBaseCases = Cases(form.Database());

        // An R file through File > Open: one case per row, its columns the
        // variables; the tables that showed the case base are gone.
        QTemporaryDir dir;
        const QString csv = dir.filePath("diabetes.csv");
        Write(csv, RCsv);
        ui->Log.clear();
        QVERIFY(OpenThroughDialog(form, "Comma delimited file (*.csv *.txt)", csv));
        // Every column is new: none is asked about.
        for (const std::string& line : ui->Log)
            QVERIFY2(line.find("Unknown Variable") == std::string::npos && line.find("new variable") == std::string::npos,
                     line.c_str());
        QVERIFY(Messages(*ui).isEmpty());
        QVERIFY(!dynamic_cast<TAquarix*>(form.Database()));
        QCOMPARE(Cases(form.Database()), 3);
        QVERIFY(!Tables(form));
        // A text has no data file of its own, which Save would write to.
        QCOMPARE(form.windowTitle(), QString("AQUARIX"));
        // The predictions need the case base; the framework's commands stay.
        QVERIFY(!form.EffecSubstAction->isEnabled());
        QVERIFY(form.RunPredictAction->isEnabled());
        form.EditViewTables->trigger();
        kerno::TTablesChild* tables = Tables(form);
        QVERIFY(tables);
        QCOMPARE(tables->Frame->AllModel->rowCount(), 3);
        const QStringList headers = Headers(tables->Frame->AllModel);
        for (const char* name : {"age", "sex", "bmi"}) QVERIFY2(headers.contains(name), qPrintable(headers.join("|")));
        // A model of the data set, with the framework's variable page.
        kerno::TModelChild* model = PredictOnDataSet(form, {"age", "sex"}, "bmi");
        QVERIFY(model);
        QVERIFY(model->ConditionalGrid->rowCount() >= 2);
        form.MdiArea->tileSubWindows();
        QTest::qWait(50);
        testing_gui::SaveScreenshot(&form, "generic_data_tables_and_model");

        // A broken file keeps what is open, unchanged, and says why.
        const QString broken = dir.filePath("broken.dat");
        Write(broken, "#001 KERNO data file\nthe rest of it was lost\n");
        const QStringList before = Dump(*form.Database());
        QCOMPARE(before.first(), QString("Case,age,bmi,sex"));
        ui->Log.clear();
        QVERIFY(!form.OpenFile(broken, kerno::otData, false));
        QCOMPARE(Messages(*ui).size(), 1);
        QVERIFY2(Messages(*ui).first().contains(broken), qPrintable(Messages(*ui).first()));
        QCOMPARE(Dump(*form.Database()), before);
        QCOMPARE(form.windowTitle(), QString("AQUARIX"));
        // A spreadsheet's text under the settings filter is refused by name.
        ui->Log.clear();
        QVERIFY(!form.OpenFile(csv, kerno::otSettings, false));
        QCOMPARE(Messages(*ui).size(), 1);
        QVERIFY2(Messages(*ui).first().contains("diabetes.csv\" is not a settings file"), qPrintable(Messages(*ui).first()));
        QCOMPARE(Dump(*form.Database()), before);

        // Save As proposes the text's folder and name, as a data file.
        const QString saved = dir.filePath("diabetes.dat");
        testing_gui::TModalScript save;
        save.Then("Save As", [&](QDialog* d) {
            auto* dialog = static_cast<QFileDialog*>(d);
            QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QString("diabetes.dat"));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(saved);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        form.SaveDialog1->selectNameFilter(kerno::SaveFilters().first());
        QVERIFY(form.FileSaveAs1Execute());
        QVERIFY2(save.Done() && !save.Failed(), qPrintable(save.Failure()));

        // A fresh window opens it as the same data as the command line's
        // conversion of the text gives.
        {
            TAquarixForm fresh;
            fresh.FormCreate();
            QVERIFY(fresh.OpenFile(saved, kerno::otData, false));
            QCOMPARE(Dump(*fresh.Database()), before);
        }
        const QString converted = dir.filePath("converted.dat");
        QProcess cli;
        cli.start(AQUARIX_EXE, {"convert", csv, converted});
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QCOMPARE(LoadDump(saved), LoadDump(converted));
        QVERIFY(before.join("\n").contains("0.0380759064334241"));

        // The case base again: its tables and its predictions.
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        QVERIFY(dynamic_cast<TAquarix*>(form.Database()));
        QCOMPARE(Cases(form.Database()), caseBaseCases);
        QVERIFY(form.EffecSubstAction->isEnabled());
        // The windows of the data set closed with it.
        QVERIFY(form.Children().isEmpty());
        // The recent files lead to either kind.
        QAction* recent = nullptr;
        for (QAction* a : form.File1->actions())
            if (a->text().endsWith("diabetes.csv")) recent = a;
        QVERIFY(recent);
        recent->trigger();
        QCOMPARE(Dump(*form.Database()), before);
        QVERIFY(!form.EffecSubstAction->isEnabled());
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        QCOMPARE(Cases(form.Database()), caseBaseCases);
        QVERIFY(PredictOnCaseBase(form));
    }

    void modelWindowsOpenTakesOtherDataOnceItReturns() {
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        form.resize(1100, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPointer<kerno::TModelChild> model = PredictOnCaseBase(form);
        QVERIFY(model);
        QTemporaryDir dir;
        const QString csv = dir.filePath("data.csv");
        Write(csv, PandasCsv);
        // The model window's Open, with the text picked in place of settings:
        // the window closes with the case base, after its command returned.
        testing_gui::TModalScript open;
        open.Then("Open", [&](QDialog* d) {
            auto* dialog = static_cast<QFileDialog*>(d);
            dialog->selectNameFilter("Comma delimited file (*.csv *.txt)");
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(csv);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        model->OpenClick();
        QVERIFY2(open.Done() && !open.Failed(), qPrintable(open.Failure()));
        QVERIFY(model);
        QCoreApplication::processEvents();
        QVERIFY(!dynamic_cast<TAquarix*>(form.Database()));
        QVERIFY(!model);
        QCOMPARE(Cases(form.Database()), 2);
        QVERIFY(Messages(*ui).isEmpty());
    }

    void settingsOfADataSetBringItBack() {
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        form.resize(1100, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTemporaryDir dir;
        const QString csv = dir.filePath("data.csv");
        Write(csv, LibreOfficeCsv);
        QVERIFY(form.OpenFile(csv, kerno::otComma, false));
        QVERIFY(form.SaveFile(dir.filePath("data.dat"), kerno::stData));
        QVERIFY(PredictOnDataSet(form, {"age", "sex"}, "bmi"));
        const QString ker = dir.filePath("model.ker");
        QVERIFY(form.SaveFile(ker, kerno::stSettings));
        // With the case base open, the settings bring their data set back.
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        QVERIFY(dynamic_cast<TAquarix*>(form.Database()));
        ui->Log.clear();
        QVERIFY(form.OpenFile(ker, kerno::otSettings, true));
        QVERIFY2(Messages(*ui).isEmpty(), qPrintable(Messages(*ui).join("\n")));
        QVERIFY(!dynamic_cast<TAquarix*>(form.Database()));
        QCOMPARE(Cases(form.Database()), 2);
        const auto& responses = form.Database()->Model()->ResponseVars;
        QCOMPARE(responses.Count(), 1);
        QCOMPARE(QString::fromStdString(responses.At(0)->Variable()->Name()), QString("bmi"));
    }

    void otherSpreadsheetsOpenAsPlainData_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("firstAge");
        QTest::newRow("pandas") << PandasCsv << QStringList{"age", "sex"} << "0.0380759064334241";
        QTest::newRow("LibreOffice") << LibreOfficeCsv << QStringList{"age", "sex", "bmi"} << "0.0380759064334241";
    }
    void otherSpreadsheetsOpenAsPlainData() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, firstAge);
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        QTemporaryDir dir;
        const QString csv = dir.filePath("data.csv");
        Write(csv, text.toUtf8().constData());
        // "All files" goes by the extension.
        QVERIFY(form.OpenFile(csv, kerno::otAny, false));
        QCOMPARE(Cases(form.Database()), 2);
        const QStringList dump = Dump(*form.Database());
        for (const QString& n : names) QVERIFY2(dump.first().split(",").contains(n), qPrintable(dump.first()));
        const int age = dump.first().split(",").indexOf("age");
        QCOMPARE(dump[1].split(",")[age], firstAge);
        // The same as the command line's conversion.
        const QString converted = dir.filePath("converted.dat");
        QProcess cli;
        cli.start(AQUARIX_EXE, {"convert", csv, converted});
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QCOMPARE(dump, LoadDump(converted));
    }

    void wrongTypeSaysWhatWasExpected_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("text as data file") << int(kerno::otData) << "is not a data file";
        QTest::newRow("text as settings") << int(kerno::otSettings) << "is not a settings file";
    }
    void wrongTypeSaysWhatWasExpected() {
        QFETCH(int, type);
        QFETCH(QString, message);
        kerno::TScopedHeadless ui;
        ui->DefaultAnswer = kerno::TDialogAnswer::No;
        TCaseBaseCopy copy;
        TAquarixForm form;
        form.FormCreate();
        QVERIFY(form.OpenFile(copy.file, kerno::otData, false));
        const int cases = Cases(form.Database());
        QTemporaryDir dir;
        const QString csv = dir.filePath("data.csv");
        Write(csv, PandasCsv);
        ui->Log.clear();
        QVERIFY(!form.OpenFile(csv, type, false));
        QCOMPARE(Messages(*ui).size(), 1);
        const QString said = Messages(*ui).first();
        QVERIFY2(said.contains(csv) && said.contains(message), qPrintable(said));
        QVERIFY(dynamic_cast<TAquarix*>(form.Database()));
        QCOMPARE(Cases(form.Database()), cases);
        QVERIFY(!form.Database()->DataChanged());
    }
};

QTEST_MAIN(GenericDataTest)
#include "GenericDataTest.moc"
