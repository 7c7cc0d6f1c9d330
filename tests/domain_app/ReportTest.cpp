/*
 * Tests that the predicted-effects page's "Report..." button writes its report files, driving the
 * report dialog as a user would. Each test loads the bundled case base with a model of its first
 * insecticide, opens the page headless, and fills the dialog through ReportFromPage. It then
 * checks the written file, and reads the headless log to see which messages were shown. Form index
 * 2 gives HTML and index 1 gives PDF. Some checks call sha256sum, pdfinfo and pdftoppm as external
 * programs.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <algorithm>

#include "GuiTestTools.h"
#include "cbr/KerModel.h"
#include "core/KerRandom.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquGradient.h"
#include "domain/AquCombine.h"
#include "domain/AquModel.h"
#include "domain_app/EffDlg.h"
#include "domain_app/ReportDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// The same path is later hashed with sha256sum, so the HTML test can look for the case base's
// checksum.
const std::string CaseBaseFile = std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat";

// The bundled case base with a model of its first insecticide, as the
// substance page builds it.
std::unique_ptr<TAquarix> PredictingCaseBase() {
    auto db = kerno::MakeDatabase<TAquarix>();
    db->ReadData(CaseBaseFile, 1);
    db->SetStrucFileName(CaseBaseFile);
    db->FindVars();
    TSubstanceChoice c;
    // Takes the first record, in record order, whose substance type reads "Insecticide", and makes
    // its HC50 the current one; the break keeps later insecticides from overriding it.
    for (const auto* record : db->CaseVars1()->UniqueRecIDs()) {
        std::string t;
        if (db->CaseVars1()->GetAsString(record->ID(), db->VarTypeSub(), t, false) && t == "Insecticide") {
            c.SubstanceID = record->ID();
            double HC50 = 0;
            db->CaseVars1()->GetAsDouble(record->ID(), db->VarHC50(), HC50);
            db->SetCurrentHC50(HC50);
            break;
        }
    }
    c.ToxicUnits = 0.5;
    c.ConcentrationText.push_back('1');  // GCC 12 misreads the assignment of a literal here
    c.Weight[wh_Toxic_unit] = true;
    c.Weight[wh_Mode_of_action] = true;
    c.Select[sel_Nearby_toxic_unit] = true;
    BuildModel(*db, c);
    // This is set after BuildModel, so the bootstrap count of 20 only affects work done later,
    // such as the report.
    db->AdvancedOptions().NBootstrap = 20;
    db->SetDataChanged(false);
    return db;
}

// rfind at position 0 acts as a prefix test, so only shown messages count, not questions or
// inputs; for example, "message: Error: x" yields "Error: x" once the 9-character prefix is cut
// off.
std::vector<std::string> Messages(kerno::TScopedHeadless& ui) {
    std::vector<std::string> shown;
    for (const auto& l : ui->Log)
        if (l.rfind("message: ", 0) == 0) shown.push_back(l.substr(9));
    return shown;
}

// Clicks "Report..." on the page and fills the dialog as a user would.
void ReportFromPage(TEffDialog& page, const QString& file, int form, bool gradient) {
    testing_gui::TModalScript script;
    // The handler is registered before the click because the report dialog is modal, so it has to
    // be answered while the click is still running.
    script.Then("Report", [&](QDialog* d) {
        auto* dlg = qobject_cast<TReportDialog*>(d);
        // A failed QVERIFY here returns only from the lambda, which is why the script's own
        // failure state is checked after the click.
        QVERIFY(dlg);
        dlg->FormCombo->setCurrentIndex(form);
        dlg->FileEdit->setText(file);
        dlg->GradientCheck->setChecked(gradient);
        dlg->OKBtn->click();
    });
    page.ReportButton->click();
    QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
}

// The result of open is ignored: a missing file reads as an empty string, so the checks that
// follow fail rather than crash.
QString ReadAll(const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Returns only standard output, after waiting at most 60 s; a program that is missing or times out
// gives empty or partial text.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class ReportTest : public QObject {
    Q_OBJECT
private slots:
    // The HTML holds the page's numbers, names the case base by its
    // checksum and the window's choices, and carries a chart per group.
    void pageWritesTheHtmlReport() {
        kerno::TScopedHeadless ui;
        auto db = PredictingCaseBase();
        // A fixed seed makes the random draws made while reporting the same on every run.
        kerno::SetRandomSeed(5);
        TEffDialog page(*db);
        // Supplies the exposure lines the report prints; their text is looked for in the HTML
        // below.
        page.ReportExposure = [] { return std::vector<TReportItem>{{"Scheme", "1 application of 1 \u00b5g/l"}}; };
        page.show();
        QTemporaryDir dir;
        const QString file = dir.filePath("report.html");
        ReportFromPage(page, file, 2, true);
        QVERIFY2(Messages(ui).empty(), Messages(ui).empty() ? "" : Messages(ui)[0].c_str());
        const QString html = ReadAll(file);
        QVERIFY(html.contains("Report... on the predicted-effects page (form HTML"));
        QVERIFY(html.contains("gradient plots included"));
        QVERIFY(html.contains("1 application of 1 \u00b5g/l"));
        // sha256sum prints the digest before the path, so the first 64 characters are just the hex
        // digest.
        QVERIFY(html.contains(Run("sha256sum", {QString::fromStdString(CaseBaseFile)}).left(64)));
        // The first SVG is the pie chart and each insect group adds one gradient chart.
        QCOMPARE(html.count("<svg"), 1 + NInsectGroups);
        // The gradient charts are titled by the groups' names, and no text
        // keeps the case base's spelling of the unit.
        QVERIFY(html.contains("<title>Insects</title>"));
        QVERIFY(!html.contains("<title>(I"));
        QVERIFY(!html.contains("ug/l") && !html.contains("ug/L"));

        // The first group's probabilities are the model's.
        const auto groups = GradientGroups(*db->Model(), false);
        // Matches the first table row: a name cell, a right-aligned integer, then a probability
        // with three decimals, which is captured.
        const QRegularExpression row(R"(<tr><td[^>]*>[^<]*</td><td align="right">\d+</td><td[^>]*>(\d\.\d{3}))");
        const auto match = row.match(html);
        QVERIFY(match.hasMatch());
        // The model's prediction is rounded to three decimals to match the printed form, e.g.
        // 0.12345 becomes 123.45, rounds to 123, and compares as 0.123.
        QCOMPARE(match.captured(1).toDouble(), std::round(groups[0].Pred[0] * 1000) / 1000);

        // What an assessor opening the file sees: the text as laid out, and
        // the pies drawn from their inline SVG.
        // The text view knows no SVG: each figure goes in as the picture
        // its SVG draws, so that this is what a browser shows.
        QTextBrowser browser;
        QString shown = html;
        // Each pass swaps the first remaining SVG for an img tag, so searching from the start
        // always finds the next one; the loop ends when none is left. The 6 in end + 6 is the
        // length of "</svg>".
        for (int i = 0;; ++i) {
            const auto start = shown.indexOf("<svg"), end = shown.indexOf("</svg>", start);
            if (start < 0 || end < 0) break;
            QSvgRenderer svg(shown.mid(start, end + 6 - start).toUtf8());
            QVERIFY(svg.isValid());
            QImage image(svg.defaultSize(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            svg.render(&p);
            p.end();
            // Only the first figure, the pies, is saved as a screenshot of its own.
            if (i == 0) image.save(QDir(AQUARIX_SCREENSHOTS).filePath("report_html_pies.png"));
            const QString name = QString("figure%1").arg(i);
            browser.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
            shown.replace(start, end + 6 - start, "<img src=\"" + name + "\">");
        }
        browser.setHtml(shown);
        browser.resize(900, 1300);
        testing_gui::SaveScreenshot(&browser, "report_html");
    }

    // The PDF's first pages as an assessor would print them.
    void pageWritesThePdfReport() {
        kerno::TScopedHeadless ui;
        auto db = PredictingCaseBase();
        TEffDialog page(*db);
        page.show();
        QTemporaryDir dir;
        const QString file = dir.filePath("report.pdf");
        ReportFromPage(page, file, 1, false);
        QVERIFY(Messages(ui).empty());
        QVERIFY(ReadAll(file).startsWith("%PDF"));
        // pdfinfo reports the page size, which is expected to be letter.
        QVERIFY(Run("pdfinfo", {file}).contains("letter"));
        // The screenshot folder is created first so that pdftoppm has somewhere to write.
        QDir().mkpath(AQUARIX_SCREENSHOTS);
        // Renders pages 1 to 2 at 80 dpi; pdftoppm names each page prefix-N.png, which is why the
        // next line looks for "-1".
        Run("pdftoppm", {"-r", "80", "-f", "1", "-l", "2", "-png", file,
                         QDir(AQUARIX_SCREENSHOTS).filePath("report_pdf")});
        QVERIFY(QFile::exists(QDir(AQUARIX_SCREENSHOTS).filePath("report_pdf-1.png")));
    }

    // A mixture's report lists its substances and one section per
    // sub-model, one for each mode of action.
    void mixtureReportListsItsSubModels() {
        kerno::TScopedHeadless ui;
        auto db = PredictingCaseBase();
        TMixtureChoice choice;
        choice.TypeSub = "Insecticide";
        choice.WeightToxicUnits = true;
        choice.SelectNearbyToxicUnits = true;
        // Collects at most two insecticides whose modes of action differ, in record order, each at
        // 0.4; the test then requires that two were found.
        for (const auto* record : db->CaseVars1()->UniqueRecIDs()) {
            std::string type, mode, name;
            db->CaseVars1()->GetAsString(record->ID(), db->VarTypeSub(), type, false);
            db->CaseVars1()->GetAsString(record->ID(), db->VarModeofAction(), mode, false);
            db->CaseVars1()->GetAsString(record->ID(), db->VarFullName(), name, false);
            const bool newMode = std::none_of(choice.Substances.begin(), choice.Substances.end(),
                                              [&](const TMixtureSubstance& s) { return s.ModeOfAction == mode; });
            if (type == "Insecticide" && newMode && choice.Substances.size() < 2)
                choice.Substances.push_back({name, "0.4", 0.4, record->KeyText(0), type, mode, "1"});
        }
        QCOMPARE(choice.Substances.size(), size_t(2));
        db->MultiModel()->BuildMixtureModel(choice);
        QVERIFY(db->isMultiple());
        TEffDialog page(*db);
        page.show();
        QTemporaryDir dir;
        const QString file = dir.filePath("mixture.html");
        ReportFromPage(page, file, 2, false);
        QVERIFY2(Messages(ui).empty(), Messages(ui).empty() ? "" : Messages(ui)[0].c_str());
        const QString html = ReadAll(file);
        QVERIFY(html.contains("Mixture and exposure"));
        QVERIFY(html.contains("7. Sub-models"));
        // Each sub-model heading starts with this exact text, so the count equals the number of
        // substances chosen.
        QCOMPARE(html.count("<h3>Sub-model "), 2);
        for (const auto& s : choice.Substances) {
            QVERIFY(html.contains(QString::fromStdString(s.FullName)));
            // The mode is HTML-escaped because the report writes it as HTML text.
            QVERIFY(html.contains("Mode of action: " + QString::fromStdString(s.ModeOfAction).toHtmlEscaped()));
        }
    }

    // The path points into a subfolder that does not exist. The test expects exactly one message
    // naming that path, and an empty temporary folder, meaning no partial file or folder was left
    // behind.
    void unwritableFileIsToldAndNothingIsLeft() {
        kerno::TScopedHeadless ui;
        auto db = PredictingCaseBase();
        TEffDialog page(*db);
        page.show();
        QTemporaryDir dir;
        const QString file = dir.filePath("no such folder/report.pdf");
        ReportFromPage(page, file, 0, false);
        const auto shown = Messages(ui);
        QCOMPARE(shown.size(), size_t(1));
        QVERIFY2(QString::fromStdString(shown[0]).contains("no such folder/report.pdf"), shown[0].c_str());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

// QTEST_MAIN supplies the application object and main function that run every private slot as a
// test.
QTEST_MAIN(ReportTest)
#include "ReportTest.moc"
