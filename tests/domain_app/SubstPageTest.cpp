// The substance page as a user drives it: the model it builds against the
// command line's, number entries, restoring a saved model, and the warnings
// it gives on the way out.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <map>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "PageTestTools.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerSettings.h"
#include "core/KerStr.h"
#include "domain/AquExposure.h"
#include "domain/AquModel.h"
#include "domain_app/AquOptions.h"
#include "domain_app/NewSubst.h"
#include "domain_app/SubstDlg.h"
#include "platform/Platform.h"

using namespace aquarix;
using page_test::Aquarix;
using page_test::Messages;
using page_test::Parts;
using page_test::SubstanceID;

namespace {

QString QStr(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* Chlorpyrifos = "2921-88-2";
const char* const KindNames[] = {"peak", "twa7", "twa21"};

// One pulse of the concentration of the substance, typed as a user does.
void EnterPulse(TSubstDialog& page, TAquarix& db, const char* cas, const QString& conc) {
    page.SelectSubstance(SubstanceID(db, cas));
    page.ExpTypeCombo->setCurrentIndex(0);
    page.ConcEdit->clear();
    QTest::keyClicks(page.ConcEdit, conc);
}

}  // namespace

class SubstPageTest : public QObject {
    Q_OBJECT
private slots:
    // The kind of exposure concentration decides the toxic units the model
    // goes by: the page builds the model the command line builds.
    void eachKindBuildsTheCommandLinesModel() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy pageBase, engineBase;
        TAquarix& db = *pageBase.db;
        TSubstDialog page(db);
        EnterPulse(page, db, Chlorpyrifos, "0.5");
        const std::int32_t id = SubstanceID(db, Chlorpyrifos);
        TExposureScheme pulse;
        pulse.Concentration = 0.5;
        const TToxicUnits tu = ComputeToxicUnits(pulse, pageBase.Number(id, db.VarHC50()), pageBase.Number(id, db.VarDT50()));
        for (int kind = tu_Peak; kind <= tu_TWA21; ++kind) {
            const char* name = KindNames[kind];
            page.PageControl->setCurrentIndex(1);
            page.EffectKindCombo->setCurrentIndex(kind);
            page.PageControl->setCurrentIndex(0);
            QVERIFY2(page.CheckAndBuildModel(), name);
            db.Model()->Wap();

            // The command line's road: its default choices, the toxic units of
            // the kind asked for.
            TSubstanceChoice c;
            c.SubstanceID = id;
            c.ToxicUnitKind = static_cast<TToxicUnitKind>(kind);
            c.ToxicUnits = kind == tu_TWA7 ? tu.TWA7 : kind == tu_TWA21 ? tu.TWA21 : tu.Peak;
            c.ConcentrationText = "0.5";
            for (int i : {wh_Toxic_unit, wh_Mode_of_action, wh_Molecule_group, wh_Substance}) c.Weight[i] = true;
            c.Select[sel_Nearby_toxic_unit] = true;
            BuildModel(*engineBase.db, c);
            engineBase.db->Model()->Wap();
            QCOMPARE(Parts(*db.Model()), Parts(*engineBase.db->Model()));
            QVERIFY2(QString::fromStdString(db.Model()->Title()).contains(QStr(ToxicUnitVariable(db, c.ToxicUnitKind)->Name())),
                     name);

            // And the program itself, asked on its command line.
            const QJsonObject cli = Aquarix(pageBase, {"predict", "--cas", Chlorpyrifos, "--conc", "0.5", "--kind", name,
                                                       "--bootstrap", "0", "--no-crossval"});
            QCOMPARE(cli["title"].toString(), QStr(db.Model()->Title()));
            std::map<std::string, double> pies;
            for (const auto* r : db.Model()->ResponseVars)
                pies[r->Variable()->Name() + " = " + r->Variable()->CurrentCategory()] = r->FPrediction;
            const QJsonArray groups = cli["groups"].toArray();
            QCOMPARE(groups.size(), NInsectGroups);
            for (const auto& item : groups) {
                const QJsonObject g = item.toObject();
                for (int k = 0; k < 3; ++k) {
                    const std::string key = g["variable"].toString().toStdString() + " = " + std::to_string(k + 1);
                    QVERIFY2(pies.count(key), key.c_str());
                    QVERIFY2(std::abs(g["p"].toArray()[k].toDouble() - pies[key]) < 1e-12, key.c_str());
                }
            }
        }
    }

    // A comma is the decimal point; what still cannot be read is asked about,
    // with the text as the user gave it.
    void commaIsTheDecimalPoint() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstDialog page(db);
        const double hc50 = base.Number(SubstanceID(db, Chlorpyrifos), db.VarHC50());
        EnterPulse(page, db, Chlorpyrifos, "1,5");
        QCOMPARE(page.ConcEdit->text(), QString("1.5"));
        QCOMPARE(page.ToxUnitLabel->text(), "Peak = " + QStr(kerno::FormatGeneral(4, 1.5 / hc50)) + " toxic units");

        QApplication::clipboard()->setText("2,25");
        page.ConcEdit->selectAll();
        page.ConcEdit->paste();
        QCOMPARE(page.ConcEdit->text(), QString("2.25"));
        QVERIFY(std::abs(page.peakTU - 2.25 / hc50) < 1e-12);

        ui->ScriptedInputs = {std::string("1234.5")};
        QApplication::clipboard()->setText("1,234.5");
        page.ConcEdit->selectAll();
        page.ConcEdit->paste();
        QCOMPARE(ui->Log.back(), std::string("input: Error: 1,234.5 is not a correct number, please change it"));
        QCOMPARE(page.ConcEdit->text(), QString("1234.5"));
        QVERIFY(std::abs(page.peakTU - 1234.5 / hc50) < 1e-9);

        // The same in the numbers of a new substance.
        TNewSubstDialog add(db, 0);
        QTest::keyClicks(add.HC50Edit, "0,75");
        QCOMPARE(add.HC50Edit->text(), QString("0.75"));
    }

    // "1,000" is asked about before a model is built on it; the answer is the
    // concentration the command line is given. A concentration no water
    // holds is refused with the reason, on the first page.
    void thousandsAndImpossibleConcentrations() {
        const struct {
            const char* typed;
            std::vector<kerno::TDialogAnswer> answers;
            const char* used;     // the concentration the model is built on; empty: refused
            const char* message;  // the question or the refusal
        } cases[] = {
            {"1,000", {kerno::TDialogAnswer::Yes}, "1000", "question: Thousands or decimals?"},
            {"1,000", {kerno::TDialogAnswer::No}, "1.000", "question: Thousands or decimals?"},
            {"0,5", {}, "0.5", ""},
            {"1e308", {}, "", "message: The concentration 1e+308 \u00b5g/l is more than any water holds"},
        };
        for (const auto& c : cases) {
            kerno::TScopedHeadless ui;
            TCaseBaseCopy base;
            TAquarix& db = *base.db;
            TSubstDialog page(db);
            EnterPulse(page, db, Chlorpyrifos, c.typed);
            ui->ScriptedAnswers.assign(c.answers.begin(), c.answers.end());
            // A concentration beyond the case base's range is built on with
            // a warning: only the refusal builds nothing.
            const bool built = page.CheckAndBuildModel();
            if (!*c.used) QVERIFY(!built);
            if (*c.message)
                QVERIFY2(!ui->Log.empty() && ui->Log.front().rfind(c.message, 0) == 0,
                         ui->Log.empty() ? c.typed : ui->Log.front().c_str());
            else
                QVERIFY2(ui->Log.empty(), c.typed);
            if (!*c.used) {
                QCOMPARE(page.PageControl->currentIndex(), 0);
                QVERIFY(!ui->Log.front().empty());
                continue;
            }
            QCOMPARE(page.ConcEdit->text(), QString(c.used));
            const QJsonObject cli = Aquarix(base, {"predict", "--cas", Chlorpyrifos, "--conc", c.used, "--bootstrap",
                                                   "0", "--no-crossval"});
            QCOMPARE(cli["title"].toString(), QStr(db.Model()->Title()));
        }
    }

    // An empty entry is no 0: no toxic units, and Next (or finishing) is
    // refused with a message while the field gets the focus.
    void emptyEntriesAreRefused() {
        const struct {
            const char* scheme;
            bool interval;
            const char* message;
            QString label;  // of the concentration, with its unit
        } cases[] = {
            {"1 pulse", false, "Error: no concentration entered", "Added concentration (\u00b5g/l):"},
            {"4 applications", true, "Error: no interval entered", "Added concentration (\u00b5g/l):"},
            {"Continuous exposure", true, "Error: no duration entered", "Maintained concentration (\u00b5g/l):"},
        };
        for (const auto& c : cases) {
            kerno::TScopedHeadless ui;
            TCaseBaseCopy base;
            TSubstDialog page(*base.db);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            EnterPulse(page, *base.db, Chlorpyrifos, "0.5");
            page.ExpTypeCombo->setCurrentText(c.scheme);
            QCOMPARE(page.ConcLabel->text(), c.label);
            if (std::string(c.scheme) == "Continuous exposure")
                testing_gui::SaveScreenshot(&page, "substance_page_continuous");
            QLineEdit* field = c.interval ? page.IntervalEdit : page.ConcEdit;
            field->clear();
            QVERIFY2(page.ToxUnitLabel->text().isEmpty(), c.scheme);
            QVERIFY2(kerno::IsMissingFloat(page.peakTU), c.scheme);
            page.OKBtn->click();
            QCOMPARE(page.PageControl->currentIndex(), 0);
            QCOMPARE(Messages(ui), std::vector<std::string>{c.message});
            QVERIFY2(page.focusWidget() == field, c.scheme);

            // Alt+Enter finishes from the last page: refused all the same.
            QTest::keyClick(&page, Qt::Key_Return, Qt::AltModifier);
            QCOMPARE(int(page.WhizResult), int(kerno::wrNone));
            QCOMPARE(page.PageControl->currentIndex(), 0);
            QCOMPARE(Messages(ui).size(), size_t(2));
        }
    }

    // A saved TWA7 model comes back in the page as on the command line: the
    // kind, and the concentration of its toxic units.
    void loadedModelRestoresConcentrationAndKind() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const QString file = base.dir.path() + "/twa7.ker";
        {
            TSubstDialog page(db);
            EnterPulse(page, db, Chlorpyrifos, "0.5");
            page.EffectKindCombo->setCurrentIndex(tu_TWA7);
            QVERIFY(page.CheckAndBuildModel());
            kerno::SaveModelFile(*db.Model(), file.toStdString(), true);
            // Another prediction after it, kept for the next run.
            page.EffectKindCombo->setCurrentIndex(tu_Peak);
            page.ConcEdit->setText("3");
            QVERIFY(page.CheckAndBuildModel());
        }
        TSubstDialog page(db);
        QCOMPARE(page.ConcEdit->text(), QString("3"));
        QCOMPARE(page.EffectKindCombo->currentIndex(), int(tu_Peak));
        page.LoadSettings(file);
        QCOMPARE(page.CasCombo->currentData().toInt(), SubstanceID(db, Chlorpyrifos));
        QCOMPARE(page.EffectKindCombo->currentIndex(), int(tu_TWA7));
        QCOMPARE(page.WeighCheckList->item(wh_Toxic_unit)->text(), QString("TWA7 ToxUnit"));

        const QJsonObject cli = Aquarix(base, {"predict", "--settings", file, "--bootstrap", "0", "--no-crossval"});
        QCOMPARE(cli["kind"].toString(), QString("twa7"));
        // The concentration entered comes back, with its unit in the title.
        QCOMPARE(page.ConcEdit->text(), QString("0.5"));
        QVERIFY2(cli["title"].toString().startsWith("Chlorpyrifos = 0.5 \u00b5g/l - TWA7 ToxUnit = "),
                 qPrintable(cli["title"].toString()));
    }

    // A value outside the case base's range is told once; Next stays on the
    // first page, and so does Alt+G there, while on a later page the warning
    // is enough for Alt+G to go on to the gradient plots.
    void rangeWarningOnceAndAltGAsNext() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TSubstDialog page(*base.db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        EnterPulse(page, *base.db, Chlorpyrifos, "1e9");
        page.OKBtn->click();
        QCOMPARE(page.PageControl->currentIndex(), 0);
        const std::vector<std::string> once = Messages(ui);
        QCOMPARE(once.size(), size_t(1));
        QVERIFY2(once[0].rfind("Warning: Peak ToxUnit=", 0) == 0, once[0].c_str());
        QVERIFY(once[0].find("The prediction will be inaccurate") != std::string::npos);

        const page_test::TAltGCase cases[] = {{0, false}, {1, true}};
        page_test::CheckAltG(page, *page.PageControl, ui, cases, once);
    }

    // Leaving the page with an adjusted R2 as goodness of fit warns that it
    // does not suit the effect classes.
    void goodnessOfFitWarningOnLeaving() {
        const struct {
            int method;
            bool warns;
        } cases[] = {{kerno::gof_MeanAdjR2, true}, {kerno::gof_MinAdjR2, true}, {kerno::gof_LogLikelihood, false}};
        for (const auto& c : cases) {
            kerno::TScopedHeadless ui;
            TCaseBaseCopy base;
            TSubstDialog page(*base.db);
            EnterPulse(page, *base.db, Chlorpyrifos, "0.5");
            page.PageControl->setCurrentWidget(page.OptionsPage);
            page.OptionsPage->OptionsFrame->GofMethodCombo->setCurrentIndex(c.method);
            page.OKBtn->click();  // Finish
            QCOMPARE(int(page.WhizResult), int(kerno::wrNext));
            QCOMPARE(int(base.db->AdvancedOptions().GofMethod), c.method);
            const std::vector<std::string> warned{"Warning: the selected goodness of fit measure is not suited for nominal variables"};
            QCOMPARE(Messages(ui), c.warns ? warned : std::vector<std::string>{});
        }
    }

    // The keyboard alone: Tab walks the first page's input fields and leaves
    // the read-only features at once.
    void keyboardAlone() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TSubstDialog page(*base.db);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.ExpTypeCombo->setCurrentText("3 applications");
        page.CasCombo->setFocus();
        QList<QWidget*> reached;
        int inFeatures = 0;
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == static_cast<QWidget*>(page.FeatureGrid)) ++inFeatures;
            if (!reached.contains(now)) reached << now;
        }
        QVERIFY2(inFeatures <= 2, "Tab stays in the features");
        for (QWidget* field : {static_cast<QWidget*>(page.ExpTypeCombo), static_cast<QWidget*>(page.ConcEdit),
                               static_cast<QWidget*>(page.IntervalEdit), static_cast<QWidget*>(page.OKBtn)})
            QVERIFY2(reached.contains(field), qPrintable(field->objectName() + " " + field->metaObject()->className()));

        // The wizard's buttons carry their Alt keys.
        for (QPushButton* b : {page.OKBtn, page.PrevBtn, page.CancelBtn, page.LoadButton})
            QVERIFY2(b->text().startsWith('&'), qPrintable(b->text()));
        QVERIFY(Messages(ui).empty());
    }
};

QTEST_MAIN(SubstPageTest)
#include "SubstPageTest.moc"
