// A concentration profile on the substance page: its toxic units and plot,
// the model built on it against the command line's, its units, a file that
// cannot be read, and the profile kept in a saved model.
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "PageTestTools.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerSettings.h"
#include "domain/AquModel.h"
#include "domain_app/MultSubst.h"
#include "domain_app/ProfilePlot.h"
#include "domain_app/SubstDlg.h"
#include "platform/Platform.h"

using namespace aquarix;
using page_test::Messages;
using page_test::SubstanceID;

namespace {

constexpr const char* Chlorpyrifos = "2921-88-2";  // HC50 0.5 ug/l, DT50 5 d
constexpr const char* Mancozeb = "8018-01-7";      // no DT50

// A spike of 1 ug/l on day 1 and a fortnight at 0.3 ug/l: for Chlorpyrifos
// a peak of 2, a TWA7 of 0.6 and a TWA21 of 9/21 toxic units.
const char* const TwoPeaks = "day;ug/l\n0;0\n1;1\n2;0\n10;0\n11;0.3\n25;0.3\n26;0\n40;0\n";

QString WriteProfile(const TCaseBaseCopy& base, const QString& name, const char* text) {
    const QString path = base.dir.path() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// The page on a profile of the substance, as a user picks it.
void EnterProfile(TSubstDialog& page, TAquarix& db, const char* cas, const QString& file) {
    page.SelectSubstance(SubstanceID(db, cas));
    page.ExpTypeCombo->setCurrentText(TSubstDialog::ProfileItemText);
    QVERIFY(page.LoadProfile({file.toStdString()}, true));
}

}  // namespace

class SubstProfileTest : public QObject {
    Q_OBJECT
private slots:
    void profileGivesToxicUnitsAndPlot() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstDialog page(db);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        EnterProfile(page, db, Chlorpyrifos, WriteProfile(base, "scenario.csv", TwoPeaks));
        QCOMPARE(page.ToxUnitLabel->text(), QString("Peak = 2 toxic units"));
        QCOMPARE(page.TWA7Label->text(), QString("TWA7 = 0.6 toxic units"));
        QCOMPARE(page.TWA21Label->text(), QString("TWA21 = 0.4286 toxic units"));
        QVERIFY(page.ProfilePlot->isVisible() && page.ProfilePlot->HasProfile());
        QVERIFY(!page.ConcEdit->isVisible() && !page.IntervalEdit->isVisible());
        QCOMPARE(page.ProfileFileLabel->text(), QString("scenario.csv"));
        QVERIFY2(page.ProfileInfoLabel->text().startsWith("8 points over 40 days; peak 1 \u00b5g/l on day 1. "
                                                           "Largest 7-day average from day 1"),
                 qPrintable(page.ProfileInfoLabel->text()));
        QCOMPARE(page.ExposureCombo->currentText(), QString("multiple/constant"));
        QTest::qWait(100);  // the layout takes in the profile's rows
        testing_gui::SaveScreenshot(&page, "subst_page_profile");

        // Another exposure type hides the profile, and coming back shows it.
        page.ExpTypeCombo->setCurrentIndex(0);
        QVERIFY(!page.ProfilePlot->isVisible() && page.ConcEdit->isVisible());
        page.ExpTypeCombo->setCurrentText(TSubstDialog::ProfileItemText);
        QCOMPARE(page.TWA7Label->text(), QString("TWA7 = 0.6 toxic units"));
    }

    // The model the page builds on a profile is the command line's.
    void modelIsTheCommandLinesModel() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstDialog page(db);
        const QString file = WriteProfile(base, "scenario.csv", TwoPeaks);
        EnterProfile(page, db, Chlorpyrifos, file);
        page.EffectKindCombo->setCurrentIndex(tu_TWA7);
        QVERIFY(page.CheckAndBuildModel());
        db.Model()->Wap();
        QCOMPARE(db.Model()->Title(), std::string("Chlorpyrifos = profile scenario.csv - TWA7 ToxUnit = 0.6"));

        QProcess p;
        p.start(AQUARIX_EXE, {"predict", "--casebase", base.file, "--format", "json", "--cas", Chlorpyrifos,
                              "--profile", file, "--kind", "twa7", "--bootstrap", "0", "--no-crossval"});
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject cli = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(cli["title"].toString(), QString::fromStdString(db.Model()->Title()));
        int compared = 0;
        for (const auto& item : cli["groups"].toArray()) {
            const QJsonObject g = item.toObject();
            for (const auto* r : db.Model()->ResponseVars) {
                const std::string category = r->Variable()->CurrentCategory();
                if (QString::fromStdString(r->Variable()->Name()) != g["variable"].toString()) continue;
                const int k = std::stoi(category) - 1;
                QVERIFY(std::abs(g["p"].toArray()[k].toDouble() - r->FPrediction) < 1e-12);
                ++compared;
            }
        }
        QVERIFY(compared > 0);
    }

    // Hours make the same file a profile of 40 hours: shorter than a week,
    // so both averages are over the whole of it, and the page says so.
    void unitsReadTheFileAgain() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstDialog page(db);
        EnterProfile(page, db, Chlorpyrifos, WriteProfile(base, "scenario.csv", TwoPeaks));
        page.ProfileTimeCombo->setCurrentIndex(1);
        QVERIFY(page.ProfileSource.Hours);
        QCOMPARE(page.ToxUnitLabel->text(), QString("Peak = 2 toxic units"));
        QCOMPARE(page.TWA7Label->text().mid(5), page.TWA21Label->text().mid(6));
        QVERIFY2(page.ProfileInfoLabel->text().contains("The profile covers only 1.667 days"),
                 qPrintable(page.ProfileInfoLabel->text()));
        page.ProfileConcCombo->setCurrentIndex(1);
        QCOMPARE(page.ToxUnitLabel->text(), QString("Peak = 2000 toxic units"));
        QVERIFY(Messages(ui).empty());
    }

    // A file that cannot be read is named with its line; Next is refused.
    void unreadableProfileIsRefused() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstDialog page(db);
        page.SelectSubstance(SubstanceID(db, Chlorpyrifos));
        page.ExpTypeCombo->setCurrentText(TSubstDialog::ProfileItemText);
        page.OKBtn->click();
        QCOMPARE(Messages(ui), std::vector<std::string>{"Error: no concentration profile chosen"});

        ui->Log.clear();
        const QString bad = WriteProfile(base, "bad.csv", "0;1\n1;2\n0.5;3\n");
        QVERIFY(!page.LoadProfile({bad.toStdString()}, true));
        const std::string why = bad.toStdString() + ", line 3: the time 0.5 does not come after the time above it (1)";
        QCOMPARE(Messages(ui).size(), size_t(1));
        QVERIFY2(Messages(ui)[0].rfind(why, 0) == 0, Messages(ui)[0].c_str());
        QVERIFY(page.ToxUnitLabel->text().isEmpty());
        QVERIFY(page.ProfileInfoLabel->text().startsWith("Cannot read the concentration profile: " + QString::fromStdString(why)));
        QVERIFY(!page.ProfilePlot->HasProfile());
        page.OKBtn->click();
        QCOMPARE(page.PageControl->currentIndex(), 0);
        QVERIFY(Messages(ui).back().rfind("Error: the concentration profile cannot be read: " + why, 0) == 0);
    }

    // A substance without DT50 takes a profile: the profile holds the fate.
    void substanceWithoutDT50TakesAProfile() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstDialog page(db);
        page.SelectSubstance(SubstanceID(db, Mancozeb));
        // Chosen by hand, the profile asks for its file at once.
        bool asked = false;
        testing_gui::TModalScript script(60000);
        script.Then("Concentration profile", [&](QDialog* d) {
            asked = true;
            d->reject();
        });
        const int item = page.ExpTypeCombo->findText(TSubstDialog::ProfileItemText);
        page.ExpTypeCombo->setCurrentIndex(item);
        emit page.ExpTypeCombo->activated(item);
        QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 60000);
        QVERIFY(asked);
        QCOMPARE(page.ExpTypeCombo->currentText(), QString(TSubstDialog::ProfileItemText));
        QVERIFY(Messages(ui).empty());
        QVERIFY(page.LoadProfile({WriteProfile(base, "scenario.csv", TwoPeaks).toStdString()}, true));
        QVERIFY(!page.TWA7Label->text().isEmpty());
        QVERIFY(!kerno::IsMissingFloat(page.twa21TU));
        // Choosing the substance again keeps the profile.
        page.SelectSubstance(SubstanceID(db, Mancozeb));
        QCOMPARE(page.ExpTypeCombo->currentText(), QString(TSubstDialog::ProfileItemText));
    }

    // The profile comes back with a saved model, on the next page and by Load;
    // a model of a pulse loaded over it brings back the pulse.
    void savedModelKeepsTheProfile() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        const QString profileModel = base.dir.path() + "/profile.ker", pulseModel = base.dir.path() + "/pulse.ker";
        const QString file = WriteProfile(base, "scenario.csv", TwoPeaks);
        {
            TSubstDialog page(db);
            page.SelectSubstance(SubstanceID(db, Chlorpyrifos));
            page.ConcEdit->setText("0.25");
            QVERIFY(page.CheckAndBuildModel());
            kerno::SaveModelFile(*db.Model(), pulseModel.toStdString(), true);
            EnterProfile(page, db, Chlorpyrifos, file);
            page.ProfileTimeCombo->setCurrentIndex(1);  // hours
            page.EffectKindCombo->setCurrentIndex(tu_TWA21);
            QVERIFY(page.CheckAndBuildModel());
            kerno::SaveModelFile(*db.Model(), profileModel.toStdString(), true);
        }
        TSubstDialog page(db);
        QCOMPARE(page.ExpTypeCombo->currentText(), QString(TSubstDialog::ProfileItemText));
        QVERIFY(page.ProfileSource == (TProfileSource{file.toStdString(), true, false}));
        QCOMPARE(page.ToxUnitLabel->text(), QString("Peak = 2 toxic units"));

        page.LoadSettings(pulseModel);
        QCOMPARE(page.ExpTypeCombo->currentIndex(), 0);
        QCOMPARE(page.ConcEdit->text(), QString("0.25"));
        page.LoadSettings(profileModel);
        QCOMPARE(page.ExpTypeCombo->currentText(), QString(TSubstDialog::ProfileItemText));
        QCOMPARE(page.EffectKindCombo->currentIndex(), int(tu_TWA21));
        QCOMPARE(page.ProfileTimeCombo->currentIndex(), 1);
        QVERIFY(page.ProfilePlot->HasProfile());
        QVERIFY(Messages(ui).empty());
    }

    // Mixtures give a concentration per substance: no profile there.
    void mixturesOfferNoProfile() {
        kerno::TScopedHeadless ui;
        TCaseBaseCopy base;
        TMultSubstDialog page(*base.db);
        QCOMPARE(page.ExpTypeCombo->findText(TSubstDialog::ProfileItemText), -1);
    }
};

QTEST_MAIN(SubstProfileTest)
#include "SubstProfileTest.moc"
