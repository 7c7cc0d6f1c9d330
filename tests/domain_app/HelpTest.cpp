// The user guide as the windows reach it: every Help button and F1 opens a
// page of its own, the Help menu opens the contents and the index, and the
// pages read well in a text browser.
#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>
#include <functional>
#include <memory>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "app/CRSDlg.h"
#include "app/CRSResDlg.h"
#include "app/CasesDlg.h"
#include "app/MemoDlg.h"
#include "app/MyDlg.h"
#include "app/OptimDlg.h"
#include "app/OptionsDlg.h"
#include "app/PredDlg.h"
#include "app/QtPlatform.h"
#include "core/KerHelp.h"
#include "core/KerStr.h"
#include "domain/AquModel.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/AquForm.h"
#include "domain_app/AquOptions.h"
#include "domain_app/EffDlg.h"
#include "domain_app/EntreeDlg.h"
#include "domain_app/GradDatDlg.h"
#include "domain_app/GradDlg.h"
#include "domain_app/GradTableDlg.h"
#include "domain_app/InternetDlg.h"
#include "domain_app/IrregApplDlg.h"
#include "domain_app/MultSubst.h"
#include "domain_app/NewSubst.h"
#include "domain_app/SubstDlg.h"
#include "domain_app/TePropDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// Page paths here are this folder string joined straight to a file name, and the expected paths in
// the checks are built the same way, so the two can be compared as strings.
QString GuideFolder() { return QString::fromStdString(kerno::HelpFolder()); }

// Records the pages the program asks the browser to open.
struct TOpenedPages {
    // Holds every URL passed to the opener while this object lives, in the order they came.
    std::vector<QUrl> Urls;
    // The opener that SetUrlOpener replaced, kept so that the destructor can put it back and the
    // capture ends with this object's scope.
    kerno::TUrlOpener Previous;
    TOpenedPages() {
        // The lambda captures this, so it records into this object until the destructor restores
        // the previous opener.
        Previous = kerno::SetUrlOpener([this](const QUrl& u) {
            Urls.push_back(u);
            return true;
        });
    }
    ~TOpenedPages() { kerno::SetUrlOpener(Previous); }
    // The file opened by `press`, empty when nothing was opened.
    QString Opened(const std::function<void()>& press) {
        // Clearing first means only the URLs that come from this one press are counted.
        Urls.clear();
        press();
        // Exactly one URL is needed: none, or two or more, both give an empty string, which the
        // callers' checks then reject.
        return Urls.size() == 1 ? Urls[0].toLocalFile() : QString();
    }
};

// A one-substance model that weighs and selects by toxic units, so that
// every window of a prediction can be made.
void BuildInsecticideModel(TAquarix& db, std::int32_t substance, double hc50) {
    TSubstanceChoice c;
    c.SubstanceID = substance;
    c.ToxicUnits = 0.5;
    // Half the HC50, matching the 0.5 toxic units, so an HC50 of 10 gives 5, written with
    // FormatGeneral at 4.
    c.ConcentrationText = kerno::FormatGeneral(4, 0.5 * hc50);
    c.Weight[wh_Toxic_unit] = true;
    c.Weight[wh_Mode_of_action] = true;
    c.Select[sel_Nearby_toxic_unit] = true;
    BuildModel(db, c);
    // Set after BuildModel and before Wap, so that Wap runs with a bootstrap count of 5.
    db.AdvancedOptions().NBootstrap = 5;
    db.Model()->Wap();
}

// Gives a null image when the window is never exposed or any picture fails to load, so the
// caller's isNull check covers both cases.
QImage RenderPage(const QString& page, const QString& screenshot) {
    QTextBrowser browser;
    // A fixed size makes the screenshots of different pages the same size.
    browser.resize(1000, 1100);
    browser.setSource(QUrl::fromLocalFile(GuideFolder() + page));
    browser.show();
    if (!QTest::qWaitForWindowExposed(&browser)) return {};
    testing_gui::SaveScreenshot(&browser, screenshot);
    // Every picture of the page must load: a missing one would show as a
    // broken image.
    for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // Each fragment of each block is visited; only fragments in image format name a
            // picture.
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QString name = f.toImageFormat().name();
            // The name is loaded through the browser, so a relative name resolves against the
            // page's own source folder.
            const QVariant data = browser.loadResource(QTextDocument::ImageResource, QUrl(name));
            if (QImage::fromData(data.toByteArray()).isNull()) {
                qWarning("%s: the picture %s does not load", qPrintable(page), qPrintable(name));
                return {};
            }
        }
    // The grab happens only after every picture has loaded.
    return browser.grab().toImage();
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Fails the run at once when the guide is missing, since every later check expects pages
        // in this folder.
        QVERIFY2(QFileInfo::exists(GuideFolder() + kerno::HelpContentsPage),
                 "the build did not install the user guide beside the tests");
    }

    // Every key a window asks for, with the window that asks: each must find
    // a page of its own, not the contents that stand in for a missing page.
    void everyHelpKeyHasItsOwnPage() {
        // Its Log is checked at the end to be empty, so no window may log anything while its help
        // is asked for.
        kerno::TScopedHeadless ui;
        TCaseBaseCopy f;
        TAquarix& db = *f.db;
        const std::int32_t insecticide = f.Substance("Insecticide");
        // Zero means the copied case base has no substance of that name.
        QVERIFY(insecticide != 0);
        TOpenedPages pages;
        std::vector<std::pair<QString, QString>> asked;  // window, page opened
        // Sends F1 to the window and keeps the opened file under a label that is only used in
        // failure messages.
        auto f1 = [&](const QString& window, QWidget* w) {
            asked.emplace_back(window, pages.Opened([w] { QTest::keyClick(w, Qt::Key_F1); }));
        };
        auto eachTab = [&](const QString& window, QWidget* w, QTabWidget* tabs) {
            // The tab is made current before F1, so each tab of the window can lead to a page of
            // its own.
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                f1(window + ", tab " + tabs->tabText(i), w);
            }
        };

        {
            TEntreeDialog entree(true);
            f1("entry window", &entree);
            entree.show();
            QVERIFY(QTest::qWaitForWindowExposed(&entree));
            testing_gui::SaveScreenshot(&entree, "help_entry_window");
        }
        {
            TSubstDialog subst(db);
            eachTab("substance page", &subst, subst.PageControl);
        }
        // The model is built only after the substance page, and before the windows of a prediction
        // that need it.
        BuildInsecticideModel(db, insecticide, f.Number(insecticide, db.VarHC50()));
        {
            TEffDialog effects(db);
            f1("predicted effects", &effects);
            // A picture for the guide, once the goodness of fit is in.
            effects.show();
            QVERIFY(QTest::qWaitForWindowExposed(&effects));
            // Waits up to 60 seconds for the goodness of fit to replace the placeholder text
            // before taking the picture.
            QTRY_VERIFY_WITH_TIMEOUT(effects.GofLabel->text() != "Calculating..", 60000);
            testing_gui::SaveScreenshot(&effects, "help_predicted_effects");
            effects.hide();
            TAquCasesDialog cases(db);
            f1("analogous cases", &cases);
            kerno::TPredDialog limits(db);
            f1("confidence limits", &limits);
            kerno::TCasesDialog frameworkCases(db);
            f1("cases dialog", &frameworkCases);
        }
        {
            kerno::TOptimDialog optim(db);
            f1("optimisation", &optim);
            kerno::TCRSDialog progress(db);
            f1("optimisation progress", &progress);
            kerno::TStepCRSDialog stepwise(db);
            f1("stepwise progress", &stepwise);
            kerno::TCRSResDialog result(db, QString(), kerno::TRunOutcome::Stopped);
            f1("optimisation result", &result);
            kerno::TMemoDialog memo;
            f1("stepwise results", &memo);
        }
        {
            TAquOptionsDialog options(db);
            f1("AQUARIX options", &options);
            kerno::TOptionsDialog framework(db);
            f1("framework options", &framework);
        }
        {
            TGradDialog grad(db);
            f1("gradient plots", &grad);
            // These take the gradient window as parent and are declared after it, so they are
            // destroyed first.
            TGradDataDialog range(&grad);
            f1("concentration range", &range);
            TGradTableDialog table(&grad);
            f1("gradient data", &table);
            TTePropDialog props(grad.Chart, TTePropDialog::tabSeries, &grad);
            f1("graph properties", &props);
        }
        {
            // Id 0 opens the window for a new substance, the insecticide's id opens it for an
            // existing one.
            TNewSubstDialog added(db, 0);
            f1("new substance", &added);
            TNewSubstDialog edited(db, insecticide);
            f1("edited substance", &edited);
            TInternetDialog search;
            f1("web search", &search);
            TIrregApplDialog scheme;
            f1("irregular applications", &scheme);
        }
        {
            // After the mixture window, the effects and cases windows are asked again so that the
            // mixture pages are covered.
            TMultSubstDialog mult(db);
            eachTab("multiple substances", &mult, mult.PageControl);
            TEffDialog effects(db);
            f1("predicted effects of a mixture", &effects);
            TAquCasesDialog cases(db);
            f1("analogous cases of a mixture", &cases);
        }

        const QString contents = GuideFolder() + kerno::HelpContentsPage;
        QSet<QString> distinct;
        for (const auto& [window, page] : asked) {
            // An empty page means that F1 opened no URL, or more than one.
            QVERIFY2(!page.isEmpty(), qPrintable(window + ": Help opened nothing"));
            QVERIFY2(page != contents, qPrintable(window + ": no page of its own, the contents stood in"));
            QVERIFY2(QFileInfo::exists(page), qPrintable(window + ": " + page));
            // A set counts each page once, so windows that share a page add one between them.
            distinct.insert(page);
        }
        QVERIFY(ui->Log.empty());
        // The one-substance and the mixture pages differ.
        QVERIFY(distinct.size() >= 25);
    }

    void helpMenuOpensContentsAndIndex() {
        kerno::TScopedHeadless ui;
        TAquarixForm form;
        TOpenedPages pages;
        // Contents opens index.html and Index opens keywords.html; the shortcut must be the
        // platform's standard help key.
        QCOMPARE(pages.Opened([&] { form.HelpContentsAction->trigger(); }), GuideFolder() + "index.html");
        QCOMPARE(pages.Opened([&] { form.HelpIndexAction->trigger(); }), GuideFolder() + "keywords.html");
        QCOMPARE(form.HelpContentsAction->shortcut(), QKeySequence(QKeySequence::HelpContents));
    }

    void aMissingPageFallsBackToTheContents() {
        kerno::TScopedHeadless ui;
        TOpenedPages pages;
        kerno::TMyDialog dlg;
        dlg.setWindowTitle("A window the guide does not know");
        // A window title that the guide does not know still opens a page, the contents, with
        // nothing logged.
        QCOMPARE(pages.Opened([&] { dlg.Button1->click(); }), GuideFolder() + kerno::HelpContentsPage);
        QVERIFY(ui->Log.empty());
    }

    // Pictures for a person to judge how the pages read.
    void pagesRenderInATextBrowser_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("contents") << "index.html";
        QTest::newRow("predicted effects") << "dlg_predicted_effects.html";
        QTest::newRow("expressions") << "expressions.html";
    }

    void pagesRenderInATextBrowser() {
        QFETCH(QString, page);
        // The screenshot is named after the page, so dlg_predicted_effects.html gives
        // help_dlg_predicted_effects.
        const QImage shot = RenderPage(page, "help_" + QFileInfo(page).baseName());
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
