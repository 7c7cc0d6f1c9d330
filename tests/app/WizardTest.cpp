/*
 * Tests the wizard loop of TWhizard and its pages, together with the dialog base that handles
 * Enter, Escape, help and caption numbers. TScriptedWizard overrides ShowPage, so Execute can run
 * without windows: each showing records the page's index and sets the page's WhizResult from that
 * page's list of scripted answers. The loop then moves on by that result, so each list of answers
 * fixes a path through the pages. The other tests show real pages, drive them with keys or through
 * TModalScript steps matched by title, and route help through a replaceable URL opener.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QTextBrowser>
#include <QtTest>
#include <vector>

#include "GuiTestTools.h"
#include "app/HelpWin.h"
#include "app/MyDlg.h"
#include "app/MyWhiz.h"
#include "core/KerHelp.h"
#include "app/QtPlatform.h"

using namespace kerno;

namespace {

// A page that answers from a script each time it is shown.
class TScriptedPage : public TMyWhizard {
public:
    // The title is set from the argument, and real runs match pages to script steps by this title.
    explicit TScriptedPage(QString title) { setWindowTitle(title); }
    // Results given in order, one for each showing; Shown is the index of the next one.
    std::vector<TWhizResult> Answers;
    int Shown = 0;
    // A default QSize is invalid, so a page is only resized when a test sets this to stand in for
    // the user resizing it.
    QSize ResizeTo;
};

// Runs the loop without windows: each page gives its next scripted answer.
class TScriptedWizard : public TWhizard {
public:
    std::vector<int> Visits;

protected:
    // The page's index is found by comparing pointers with the wizard's own list, so Visits
    // records positions and not titles.
    void ShowPage(TMyWhizard* page) override {
        auto* p = static_cast<TScriptedPage*>(page);
        for (int i = 0; i < static_cast<int>(Dialogs.size()); ++i)
            if (Dialogs[i].get() == page) Visits.push_back(i);
        // Once the answers run out, the page returns wrCancel, which ends a loop that would
        // otherwise never finish.
        p->WhizResult = p->Shown < static_cast<int>(p->Answers.size()) ? p->Answers[p->Shown] : wrCancel;
        ++p->Shown;
        // The resize happens while the page counts as shown, as if the user had dragged it before
        // leaving.
        if (p->ResizeTo.isValid()) p->resize(p->ResizeTo);
    }
};

// A page with steps of its own before it, as a page with tabs has.
class TTabbedPage : public TScriptedPage {
public:
    using TScriptedPage::TScriptedPage;
    // True makes the page claim an earlier step of its own, which decides whether Previous is
    // enabled on the first page.
    bool OnLaterStep = true;
    bool HasStepBefore() const override { return OnLaterStep; }
};

// A page whose fields count as input.
class TFieldsPage : public TMyWhizard {
public:
    TFieldsPage() {
        setWindowTitle("Fields");
        // The three fields are children of Client, which WatchInput receives once they exist, so
        // typing or choosing in any of them counts as input.
        auto* layout = new QVBoxLayout(Client);
        Edit = new QLineEdit(Client);
        Spin = new QSpinBox(Client);
        Combo = new QComboBox(Client);
        Combo->addItems({"one", "two"});
        for (QWidget* w : {static_cast<QWidget*>(Edit), static_cast<QWidget*>(Spin), static_cast<QWidget*>(Combo)})
            layout->addWidget(w);
        WatchInput(Client);
    }
    QLineEdit* Edit;
    QSpinBox* Spin;
    QComboBox* Combo;
};

// Pages are titled by their position, counting from 1: the first page added is "Page 1". The
// returned pointer stays owned by the wizard.
TScriptedPage* AddPage(TWhizard& w, std::vector<TWhizResult> answers) {
    auto page = std::make_unique<TScriptedPage>("Page " + QString::number(w.Dialogs.size() + 1));
    page->Answers = std::move(answers);
    return static_cast<TScriptedPage*>(w.Add(std::move(page)));
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT
private slots:
    void helpPageNames() {
        QCOMPARE(HelpPageOf("Select variables"), QString("html/dlg_select_variables.html"));
        QCOMPARE(HelpPageOf("Predicted effects"), QString("html/dlg_predicted_effects.html"));
    }

    // Each inner list holds one page's answers in order; visits lists the page indices shown and
    // result is the wizard's final result.
    void loopRules_data() {
        QTest::addColumn<std::vector<std::vector<int>>>("answers");
        QTest::addColumn<std::vector<int>>("visits");
        QTest::addColumn<int>("result");
        using V = std::vector<std::vector<int>>;
        QTest::newRow("next to the end") << V{{wrNext}, {wrNext}, {wrNext}} << std::vector<int>{0, 1, 2} << int(wrNext);
        // Page 1 goes back with wrPrevious, then both pages answer wrNext, giving the visits 0, 1,
        // 0, 1, 2.
        QTest::newRow("back and forth")
            << V{{wrNext, wrNext}, {wrPrevious, wrNext}, {wrNext}} << std::vector<int>{0, 1, 0, 1, 2} << int(wrNext);
        // wrNone shows the same page again until it answers otherwise.
        QTest::newRow("stay on wrNone") << V{{wrNone, wrNone, wrNext}} << std::vector<int>{0, 0, 0} << int(wrNext);
        QTest::newRow("cancel in the middle") << V{{wrNext}, {wrCancel}, {wrNext}} << std::vector<int>{0, 1}
                                             << int(wrCancel);
        // wrSkip from page 0 passes pages 1 and 2 and lands on page 3.
        QTest::newRow("skip passes two pages")
            << V{{wrSkip}, {wrNext}, {wrNext}, {wrNext}} << std::vector<int>{0, 3} << int(wrNext);
        // Skipping from page 1 of three would pass the end, so the loop stops and wrSkip becomes
        // the result.
        QTest::newRow("skip past the end") << V{{wrNext}, {wrSkip}, {wrNext}} << std::vector<int>{0, 1} << int(wrSkip);
    }

    void loopRules() {
        QFETCH(std::vector<std::vector<int>>, answers);
        QFETCH(std::vector<int>, visits);
        QFETCH(int, result);
        TScriptedWizard w;
        for (auto& a : answers) {
            std::vector<TWhizResult> r;
            // The data table holds plain ints; they are cast back to the enum for the pages.
            for (int x : a) r.push_back(static_cast<TWhizResult>(x));
            AddPage(w, r);
        }
        w.Execute();
        QCOMPARE(w.Visits, visits);
        QCOMPARE(int(w.WhizResult), result);
    }

    void firstAndLastPageButtons() {
        TScriptedWizard w;
        auto* only = AddPage(w, {wrNext});
        w.Execute();
        // A single page is both first and last: OK reads "&Finish" and Previous is disabled.
        QCOMPARE(only->OKBtn->text(), QString("&Finish"));
        QVERIFY(!only->PrevBtn->isEnabled());
        QCOMPARE(int(only->WhizResult), int(wrNext));
    }

    void firstPageWithAStepOfItsOwnKeepsPrevious() {
        TScriptedWizard w;
        auto page = std::make_unique<TTabbedPage>("Tabs");
        page->Answers = {wrNext};
        auto* tabs = static_cast<TTabbedPage*>(w.Add(std::move(page)));
        w.Execute();
        // Although it is the first page, Previous stays enabled because the page has a step of its
        // own before it.
        QVERIFY(tabs->PrevBtn->isEnabled());
        tabs->OnLaterStep = false;
        // Shown is reset so the second run replays the answers from the start.
        tabs->Shown = 0;
        w.Execute();
        QVERIFY(!tabs->PrevBtn->isEnabled());
    }

    // Enter in a field ends the typing there; elsewhere it presses the
    // default button.
    void enterInAFieldStaysInTheDialog_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("closes");
        QTest::newRow("line edit") << "edit" << false;
        QTest::newRow("spin box") << "spin" << false;
        QTest::newRow("drop-down list") << "combo" << false;
        QTest::newRow("a button without a default of its own") << "previous" << true;
    }

    void enterInAFieldStaysInTheDialog() {
        QFETCH(QString, focus);
        QFETCH(bool, closes);
        TFieldsPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // "previous" picks the page's Previous button, which is not a default button.
        QWidget* target = focus == "edit"    ? static_cast<QWidget*>(page.Edit)
                          : focus == "spin"  ? static_cast<QWidget*>(page.Spin)
                          : focus == "combo" ? static_cast<QWidget*>(page.Combo)
                                             : static_cast<QWidget*>(page.PrevBtn);
        target->setFocus();
        // The focus may arrive later or land in a child of the target, so the check retries until
        // one of the two holds.
        QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(page.isVisible(), !closes);
        // While the page stays open, WhizResult stays at wrCancel; only the button case closes it
        // with wrNext.
        QCOMPARE(int(page.WhizResult), int(closes ? wrNext : wrCancel));
    }

    // Escape closes a page at once unless the user typed or chose something
    // on it; then it asks first.
    void escapeAsksBeforeLosingWhatWasTyped() {
        TScopedHeadless ui;
        TFieldsPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // Text set by code does not count as input, so the first Escape closes the page without
        // asking.
        page.Edit->setText("set by the page");  // not typed by the user
        QVERIFY(!page.HoldsTypedInput());
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(!page.isVisible());
        QVERIFY(ui->Log.empty());

        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QVERIFY(!page.HoldsTypedInput());  // a new showing starts afresh
        QTest::keyClicks(page.Edit, "12");
        QVERIFY(page.HoldsTypedInput());
        // The first Escape is answered No and keeps the page and its text; the second is answered
        // Yes and closes it.
        ui->ScriptedAnswers = {TDialogAnswer::No, TDialogAnswer::Yes};
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(page.isVisible());
        QCOMPARE(page.Edit->text(), QString("set by the page12"));
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(!page.isVisible());
        QCOMPARE(int(page.WhizResult), int(wrCancel));
        // Exactly two lines are logged, one for each Escape, and the first is the discard
        // question.
        QCOMPARE(ui->Log.size(), size_t(2));
        QVERIFY(QString::fromStdString(ui->Log[0]).contains("discard what you entered"));

        // A choice made in a list counts as well.
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.Combo->setFocus();
        // Moving the selection with a key counts as a choice made by the user.
        QTest::keyClick(page.Combo, Qt::Key_Down);
        QVERIFY(page.HoldsTypedInput());
    }

    void previousPageTakesTheGeometryOfTheOneBeforeIt() {
        TScriptedWizard w;
        auto* p1 = AddPage(w, {wrNext});
        auto* p2 = AddPage(w, {wrNext, wrNext});
        auto* p3 = AddPage(w, {wrPrevious, wrNext});
        // Page 1 is sized before the run; page 3 is enlarged while it is shown and then answers
        // wrPrevious.
        p1->resize(500, 310);
        p3->ResizeTo = QSize(700, 500);  // the user enlarges the last page
        w.Execute();
        QCOMPARE(w.Visits, (std::vector<int>{0, 1, 2, 1, 2}));
        // Going back from page 3, page 2 gets page 1's 500 by 310 and not the 700 by 500 of the
        // page just closed.
        QCOMPARE(p2->size(), QSize(500, 310));  // from page 1, not from page 3 just closed
    }

    void realPagesDrivenByTheUser() {
        TWhizard w;
        auto* p1 = w.Add(std::make_unique<TMyWhizard>());
        p1->setWindowTitle("First page");
        auto* p2 = w.Add(std::make_unique<TMyWhizard>());
        p2->setWindowTitle("Second page");
        testing_gui::TModalScript script;
        // Steps run in order against the pages as they appear: Return on the first page acts as
        // Next, and the second page goes back once before both finish with OK.
        script.Then("First page", [](QDialog* d) { testing_gui::SaveScreenshot(d, "wizard_first_page"); })
            .Then("First page", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); })
            .Then("Second page", [p2](QDialog*) { p2->PrevBtn->click(); })
            .Then("First page", [p1](QDialog*) { p1->OKBtn->click(); })
            .Then("Second page", [p2](QDialog*) { p2->OKBtn->click(); });
        w.Execute();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(int(w.WhizResult), int(wrNext));
        QCOMPARE(p2->OKBtn->text(), QString("&Finish"));

        // Escape on a page that was left with Next before cancels the wizard.
        testing_gui::TModalScript again;
        // The first page was left with Next in the previous run, and Escape still cancels the
        // whole wizard.
        again.Then("First page", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        w.Execute();
        QVERIFY2(!again.Failed(), qPrintable(again.Failure()));
        QCOMPARE(int(w.WhizResult), int(wrCancel));
    }

    void helpOpensThePageOrTheGuidesContents() {
        TScopedHeadless ui;
        std::vector<QUrl> opened;
        // The replacement opener records each URL and reports success; the previous opener is
        // restored at the end.
        auto previous = SetUrlOpener([&](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
        TMyDialog dlg;
        dlg.setWindowTitle("Zz help test");
        const QString folder = QString::fromStdString(Platform().ProgramFolder()) + "html";
        // No page exists for this title, so F1 falls back to index.html in the program's html
        // folder without logging anything.
        QTest::keyClick(&dlg, Qt::Key_F1);
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].toLocalFile(), folder + "/index.html");
        QVERIFY(ui->Log.empty());

        // The page name comes from the title, lowercased with underscores and a "dlg_" prefix: "Zz
        // help test" gives dlg_zz_help_test.html.
        const QString page = folder + "/dlg_zz_help_test.html";
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        f.close();
        dlg.Button1->click();
        // The file is removed right after the click, so the program folder is left as it was.
        QFile::remove(page);
        QCOMPARE(opened.size(), size_t(2));
        QCOMPARE(opened[1].toLocalFile(), page);
        SetUrlOpener(previous);
    }

    // Without a browser (the opener fails) the page opens in the program's
    // own help window, whose links, back, forward and contents work.
    void helpWithoutABrowserOpensTheHelpWindow() {
        TScopedHeadless ui;
        // An opener that always fails makes help fall back to the program's own help window.
        auto previous = SetUrlOpener([](const QUrl&) { return false; });
        TMyDialog dlg;
        dlg.setWindowTitle("Cases dialog");
        dlg.Button1->click();
        THelpWindow* help = THelpWindow::Current();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        const auto page = [help] { return QFileInfo(help->Browser->source().toLocalFile()).fileName(); };
        QCOMPARE(page(), QString("dlg_cases_dialog.html"));
        QCOMPARE(help->windowTitle(), QString("Cases dialog - AQUARIX user guide"));
        // The first page has no history, so Back starts disabled and is enabled once Contents is
        // opened.
        QVERIFY(!help->BackAction->isEnabled());
        help->ContentsAction->trigger();
        QCOMPARE(page(), QString("index.html"));
        QVERIFY(help->BackAction->isEnabled());
        help->BackAction->trigger();
        QCOMPARE(page(), QString("dlg_cases_dialog.html"));
        QVERIFY(help->ForwardAction->isEnabled());
        help->ForwardAction->trigger();
        QCOMPARE(page(), QString("index.html"));
        testing_gui::SaveScreenshot(help, "help_window");
        // A second request reuses the window.
        ShowHelpPage(HelpKeywordsPage);
        QCOMPARE(THelpWindow::Current(), help);
        QCOMPARE(page(), QString("keywords.html"));
        QVERIFY(ui->Log.empty());
        // The help window is deleted by hand, so the next test does not find it through Current.
        delete help;
        SetUrlOpener(previous);
    }

    void captionNumber() {
        TMyDialog dlg;
        dlg.setWindowTitle("Plot");
        // The number is put before the title, giving "3: Plot".
        dlg.SetCaptionNr(3);
        QCOMPARE(dlg.windowTitle(), QString("3: Plot"));
    }
};

QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
