// The exposure a risk assessor enters on the substance page, followed on a
// user's way: predict, go back to the page and predict again, start the
// wizard anew, save the model and load it in a fresh program, and ask the
// command line with that file. The exposure, its toxic units and the
// prediction stay the same to the last digit all the way.
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <map>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "PageTestTools.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerSettings.h"
#include "domain/AquModel.h"
#include "domain/AquReport.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/IrregApplDlg.h"
#include "domain_app/ReportDlg.h"
#include "domain_app/SubstDlg.h"
#include "platform/Platform.h"

using namespace aquarix;
using page_test::Aquarix;
using page_test::Parts;
using page_test::SubstanceID;

namespace {

constexpr const char* Chlorpyrifos = "2921-88-2";  // HC50 0.5 ug/l, DT50 5 d
const char* const KindNames[] = {"peak", "twa7", "twa21"};
const char* const TwoPeaks = "day;ug/l\n0;0\n1;1\n2;0\n10;0\n11;0.3\n25;0.3\n26;0\n40;0\n";

QString QStr(const std::string& s) { return QString::fromStdString(s); }

struct TExposureCase {
    const char* Name;
    // Types the exposure into the page as a user does.
    std::function<void(TSubstDialog&, const TCaseBaseCopy&)> Enter;
};

void Type(QLineEdit* edit, const char* text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

void Choose(TSubstDialog& page, const QString& type) {
    const int i = page.ExpTypeCombo->findText(type);
    QVERIFY2(i >= 0, qPrintable(type));
    page.ExpTypeCombo->setCurrentIndex(i);
    emit page.ExpTypeCombo->activated(i);
}

const TExposureCase Cases[] = {
    {"pulse", [](TSubstDialog& p, const TCaseBaseCopy&) { Choose(p, "1 pulse"); Type(p.ConcEdit, "0.2"); }},
    {"repeated",
     [](TSubstDialog& p, const TCaseBaseCopy&) {
         Choose(p, "3 applications");
         Type(p.ConcEdit, "0.2");
         Type(p.IntervalEdit, "7");
     }},
    {"continuous",
     [](TSubstDialog& p, const TCaseBaseCopy&) {
         Choose(p, "Continuous exposure");
         Type(p.ConcEdit, "0.15");
         Type(p.IntervalEdit, "14");
     }},
    {"irregular",
     [](TSubstDialog& p, const TCaseBaseCopy&) {
         Choose(p, "Irregular applications");
         const char* rows[][2] = {{"0", "0.2"}, {"3", "0.1"}, {"10", "0.35"}};
         for (int r = 0; r < 3; ++r)
             for (int c = 0; c < 2; ++c) p.IrregApplDialog->Grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
         p.IrregApplDialog->accept();
         p.ComputeToxicUnits();
         // The mean addition, to five digits without padding.
         QCOMPARE(p.ConcEdit->text(), QString("ca. 0.21667"));
         testing_gui::SaveScreenshot(&p, "substance_page_irregular");
     }},
    {"profile",
     [](TSubstDialog& p, const TCaseBaseCopy& base) {
         const QString path = base.dir.path() + "/scenario.csv";
         QFile f(path);
         QVERIFY(f.open(QIODevice::WriteOnly));
         f.write(TwoPeaks);
         f.close();
         // Chosen by hand the item asks for its file in a dialog.
         p.ExpTypeCombo->setCurrentText(TSubstDialog::ProfileItemText);
         QVERIFY(p.LoadProfile({path.toStdString()}, true));
     }},
};

// What the page shows of the exposure.
QStringList Shown(const TSubstDialog& page) {
    return {page.ExpTypeCombo->currentText(), page.ConcEdit->text(), page.IntervalEdit->text(),
            page.ToxUnitLabel->text(), page.TWA7Label->text(), page.TWA21Label->text()};
}

// Next from the first tab, the prediction made as the effects page makes it.
QStringList Predict(TSubstDialog& page, TAquarix& db) {
    page.PageControl->setCurrentIndex(0);
    if (!page.CheckAndBuildModel()) return {"not built"};
    db.Model()->Wap();
    return Parts(*db.Model());
}

// Chlorpyrifos, 3 applications of 0.2 ug/l every 7 days, predicted with
// toxic units of the kind; false when the page refused.
bool PredictRepeated(TSubstDialog& page, const TCaseBaseCopy& base, int kind) {
    page.SelectSubstance(SubstanceID(*base.db, Chlorpyrifos));
    Cases[1].Enter(page, base);
    page.PageControl->setCurrentIndex(1);
    page.EffectKindCombo->setCurrentIndex(kind);
    return Predict(page, *base.db).size() > 1;
}

// The model's probabilities by variable and class, as the JSON names them.
std::map<std::string, double> Pies(const kerno::TKernoModel& m) {
    std::map<std::string, double> pies;
    for (const auto* r : m.ResponseVars)
        pies[r->Variable()->Name() + " = " + r->Variable()->CurrentCategory()] = r->FPrediction;
    return pies;
}

void CompareWithCommandLine(const QJsonObject& cli, const kerno::TKernoModel& m, bool sameTitle) {
    QVERIFY2(!cli.isEmpty(), "the command line failed");
    if (sameTitle) QCOMPARE(cli["title"].toString(), QStr(m.Title()));
    const std::map<std::string, double> pies = Pies(m);
    for (const auto& item : cli["groups"].toArray()) {
        const QJsonObject g = item.toObject();
        const QJsonArray p = g["p"].toArray();
        for (int k = 0; k < p.size(); ++k) {
            const std::string key = g["variable"].toString().toStdString() + " = " + std::to_string(k + 1);
            QVERIFY2(pies.count(key), key.c_str());
            QVERIFY2(std::abs(p[k].toDouble() - pies.at(key)) < 1e-12, key.c_str());
        }
    }
}

// Another program reading the same case base file.
std::unique_ptr<TAquarix> FreshProgram(const TCaseBaseCopy& base) {
    auto db = kerno::MakeDatabase<TAquarix>();
    db->ReadData(base.file.toStdString(), 1);
    db->SetStrucFileName(base.file.toStdString());
    db->FindVars();
    return db;
}

// The settings file as an older program wrote it: without the exposure (nor
// the check line a newer file ends with).
void DropExposureKeys(const QString& file) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList kept;
    for (const QString& line : QString::fromUtf8(f.readAll()).split("\r\n"))
        if (!QRegularExpression("^(c(Exp|Con|App|Int|Dur|Tun|Add|Knd)|kver|kchk),").match(line).hasMatch()) kept << line;
    f.close();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kept.join("\r\n").toUtf8());
}

}  // namespace

class ExposureJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void exposureSurvivesPagesFilesAndTheCommandLine() {
        for (const TExposureCase& c : Cases)
            for (int kind = tu_Peak; kind <= tu_TWA21; ++kind) {
                const QByteArray what = QByteArray(c.Name) + " " + KindNames[kind];
                kerno::TScopedHeadless ui;
                TCaseBaseCopy base;
                TAquarix& db = *base.db;
                const QString file = base.dir.path() + "/" + c.Name + KindNames[kind] + ".ker";
                QStringList first, shown;
                std::map<std::string, double> firstPies;
                {
                    TSubstDialog page(db);
                    page.SelectSubstance(SubstanceID(db, Chlorpyrifos));
                    c.Enter(page, base);
                    page.PageControl->setCurrentIndex(1);
                    page.EffectKindCombo->setCurrentIndex(kind);
                    shown = Shown(page);
                    first = Predict(page, db);
                    QVERIFY2(first.size() > 1, what);
                    firstPies = Pies(*db.Model());
                    QVERIFY2(first[0].contains("\u00b5g/l") || std::string(c.Name) == "profile", qPrintable(first[0]));

                    // Next, then Previous back to the page, and Next again.
                    page.OKBtn->click();
                    page.PrevBtn->click();
                    QCOMPARE(Shown(page), shown);
                    QCOMPARE(Predict(page, db), first);
                    // What restoring the page does, from the model it built.
                    page.ShowModelSettings();
                    QCOMPARE(Shown(page), shown);
                    QCOMPARE(Predict(page, db), first);
                    kerno::SaveModelFile(*db.Model(), file.toStdString(), true);
                }
                {
                    // The wizard started again in the same run.
                    TSubstDialog again(db);
                    QCOMPARE(Shown(again), shown);
                    QCOMPARE(Predict(again, db), first);
                }
                {
                    // A fresh program on the same case base loads the saved model.
                    const auto fresh = FreshProgram(base);
                    TSubstDialog page(*fresh);
                    page.LoadSettings(file);
                    QCOMPARE(Shown(page), shown);
                    QCOMPARE(Predict(page, *fresh), first);
                    CompareWithCommandLine(Aquarix(base, {"predict", "--settings", file, "--bootstrap", "0", "--no-crossval"}),
                                           *fresh->Model(), true);
                }
                {
                    // The same file without the exposure, as older programs
                    // wrote it: the toxic units stand as saved.
                    DropExposureKeys(file);
                    const auto older = FreshProgram(base);
                    TSubstDialog page(*older);
                    page.LoadSettings(file);
                    if (std::string(c.Name) == "profile") continue;  // the profile keeps keys of its own
                    QCOMPARE(page.ConcEdit->text(), QString());
                    QCOMPARE(page.ConcEdit->placeholderText(), QString(UnitsFromModelFile));
                    const QLabel* labels[] = {page.ToxUnitLabel, page.TWA7Label, page.TWA21Label};
                    QVERIFY2(labels[kind]->text().endsWith("(as saved in the model file)"),
                             qPrintable(labels[kind]->text()));
                    if (kind == tu_TWA7 && std::string(c.Name) == "repeated") {
                        page.show();
                        QVERIFY(QTest::qWaitForWindowExposed(&page));
                        testing_gui::SaveScreenshot(&page, "subst_page_units_from_model_file");
                    }
                    // Its title cannot name the exposure, and its target
                    // was kept to 10 digits.
                    QVERIFY(Predict(page, *older).size() > 1);
                    const std::map<std::string, double> olderPies = Pies(*older->Model());
                    QCOMPARE(olderPies.size(), firstPies.size());
                    for (const auto& [key, p] : firstPies) QVERIFY2(std::abs(olderPies.at(key) - p) < 1e-9, key.c_str());
                    CompareWithCommandLine(
                        Aquarix(base, {"predict", "--settings", file, "--bootstrap", "0", "--no-crossval"}),
                        *older->Model(), false);
                }
            }
    }

    // The command line keeps a saved scheme when only the concentration is
    // given: three applications every 7 days stay so at the new
    // concentration.
    void settingsWithAnotherConcentrationKeepTheScheme() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        const QString file = base.dir.path() + "/chl_twa7.ker";
        const QJsonObject saved =
            Aquarix(base, {"predict", "--cas", Chlorpyrifos, "--conc", "0.2", "--applications", "3", "--interval", "7",
                           "--kind", "twa7", "--bootstrap", "0", "--no-crossval", "--save", file});
        QVERIFY(!saved.isEmpty());
        const QJsonObject again = Aquarix(base, {"predict", "--settings", file, "--conc", "0.3", "--bootstrap", "0",
                                                 "--no-crossval"});
        const QJsonObject units = Aquarix(base, {"toxic-units", "--cas", Chlorpyrifos, "--conc", "0.3",
                                                 "--applications", "3", "--interval", "7"});
        QCOMPARE(again["toxic_units"].toObject()["twa7"].toDouble(), units["twa7"].toDouble());
        QVERIFY2(again["title"].toString().startsWith("Chlorpyrifos = 3 x 0.3 \u00b5g/l every 7 days - TWA7 ToxUnit = "),
                 qPrintable(again["title"].toString()));
        // The interval too can change on its own.
        const QJsonObject wider = Aquarix(base, {"predict", "--settings", file, "--interval", "14", "--bootstrap", "0",
                                                 "--no-crossval"});
        QVERIFY2(wider["title"].toString().startsWith("Chlorpyrifos = 3 x 0.2 \u00b5g/l every 14 days"),
                 qPrintable(wider["title"].toString()));
    }

    // The report states the exposure as entered and the number of
    // experiments, in the window and on the command line alike.
    void reportStatesTheExposureAsEntered() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        db.AdvancedOptions().NBootstrap = 0;
        TSubstDialog page(db);
        QVERIFY(PredictRepeated(page, base, tu_TWA21));
        const TPredictionReport r = WindowReport(db, page.ReportExposure(tu_TWA21), {"report.html"});
        const std::string scheme = "3 x 0.2 \xC2\xB5g/l every 7 days";
        QCOMPARE(r.Exposure.front().Value, scheme);
        QCOMPARE(r.Substances.front().Concentration, std::string("0.2"));
        const int experiments = static_cast<int>(db.Records()->UniqueRecIDs().Count());
        QCOMPARE(r.CaseBase.NCases, experiments);

        const QString html = base.dir.path() + "/report.html";
        QVERIFY(!Aquarix(base, {"predict", "--cas", Chlorpyrifos, "--conc", "0.2", "--applications", "3", "--interval",
                                "7", "--kind", "twa21", "--bootstrap", "0", "--report", html})
                     .isEmpty());
        QFile f(html);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(QStr(scheme)), "the command line's report states the scheme otherwise");
        QVERIFY(text.contains("<td>Cases</td><td>" + QString::number(experiments) + "</td>") ||
                text.contains(">" + QString::number(experiments) + "<"));
    }

    // The analogous cases show peak, TWA7 and TWA21 of each case once, each
    // under its own name, whatever the kind the model goes by.
    void casesShowEachToxicUnitOnce() {
        for (int kind = tu_Peak; kind <= tu_TWA21; ++kind) {
            kerno::TScopedHeadless ui;
            TCaseBaseCopy base;
            TAquarix& db = *base.db;
            TSubstDialog page(db);
            QVERIFY(PredictRepeated(page, base, kind));
            TAquCasesDialog cases(db);
            cases.show();
            QVERIFY(QTest::qWaitForWindowExposed(&cases));
            QStringList names;
            for (int r = 0; r < cases.ExpGrid->rowCount(); ++r)
                if (cases.ExpGrid->item(r, 0)) names << cases.ExpGrid->item(r, 0)->text();
            const QString shown = names.join(" | ");
            QCOMPARE(names.filter("toxic units").size(), 3);
            QVERIFY2(!shown.contains("toxical"), qPrintable(shown));
            for (const char* what : {"Peak concentration", "7 d. average", "21 d. average"})
                QCOMPARE(names.filter(what).size(), 1);
            if (kind == tu_TWA21) testing_gui::SaveScreenshot(&cases, "analogous_cases_twa21");
        }
    }
};

QTEST_MAIN(ExposureJourneyTest)
#include "ExposureJourneyTest.moc"
