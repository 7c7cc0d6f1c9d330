/*
 * Checks the entry dialog: the result code each button or key ends exec() with, its version label
 * and About box, and TAquarixForm's entry loop, which shows the entry window again after the
 * substance wizard is escaped. Modal dialogs are driven by TModalScript, whose steps each run on
 * the dialog with the given title as it opens, in order. A step that fails is reported through
 * Failed() and Failure() after the modal call returns.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "GuiTestTools.h"
#include "domain_app/AquForm.h"
#include "domain_app/EntreeDlg.h"
#include "platform/Platform.h"

using namespace aquarix;

class EntreeTest : public QObject {
    Q_OBJECT
private slots:
    // "multiple" sets whether the multiple-substances button (Button2) is enabled. "action" names
    // the keys or clicks one row performs, and "result" is the code exec() must return.
    void buttonsCloseWithTheirResults_data() {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        // Enter starts the first prediction, whichever buttons there are.
        QTest::newRow("Enter, multiple available") << true << "enter" << int(erSubstance);
        QTest::newRow("Enter, one substance only") << false << "enter" << int(erSubstance);
        QTest::newRow("Enter on the multiple-substances button") << true << "tab, enter" << int(erMultiple);
        QTest::newRow("Ctrl+M") << false << "ctrl+m" << int(erMenuMode);
        QTest::newRow("Menu mode button") << false << "menu mode" << int(erMenuMode);
        QTest::newRow("Close") << false << "close" << int(erClose);
        QTest::newRow("window closed") << false << "system close" << int(QDialog::Rejected);
        QTest::newRow("Escape does not end the program") << true << "escape, close" << int(erClose);
        QTest::newRow("toxicant") << false << "toxicant" << int(erSubstance);
    }

    // Each row first checks that OK holds the focus and is the default button, which is why Enter
    // on the focused widget starts a single-substance prediction.
    void buttonsCloseWithTheirResults() {
        QFETCH(bool, multiple);
        QFETCH(QString, action);
        QFETCH(int, result);
        TEntreeDialog dlg(multiple);
        testing_gui::TModalScript script;
        script.Then("AQUARIX", [&](QDialog* d) {
            QCOMPARE(QApplication::focusWidget(), dlg.OKBtn);
            QVERIFY(dlg.OKBtn->isDefault());
            if (action == "enter") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (action == "tab, enter") {
                dlg.Button2->setFocus();
                QTest::keyClick(dlg.Button2, Qt::Key_Return);
            }
            if (action == "ctrl+m") QTest::keyClick(d, Qt::Key_M, Qt::ControlModifier);
            if (action == "close") dlg.CancelBtn->click();
            if (action == "menu mode") dlg.MenuModeButton->click();
            if (action == "system close") d->close();
            if (action == "escape, close") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                // The 50 ms wait gives a close that Escape might have queued a chance to run
                // before visibility is checked.
                QTest::qWait(50);
                QVERIFY(d->isVisible());
                dlg.CancelBtn->click();
            }
            if (action == "toxicant") dlg.OKBtn->click();
        });
        // exec() returns the code the dialog was closed with; closing the window itself yields
        // QDialog::Rejected, not erClose.
        QCOMPARE(dlg.exec(), result);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
    }

    void entryWindowAndAboutBox() {
        TEntreeDialog dlg(false);
        // The version the command line gives with --version.
        QCOMPARE(dlg.VersionLabel->text(), QString("Version: ") + AQUARIX_VERSION);
        // Two dots mean the version string has three parts.
        QCOMPARE(dlg.VersionLabel->text().count('.'), 2);
        QVERIFY(!dlg.Button2->isEnabled());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        testing_gui::SaveScreenshot(&dlg, "entry_window");
        testing_gui::TModalScript script;
        script.Then("About", [](QDialog* d) {
            auto* about = static_cast<TAboutBox*>(d);
            QVERIFY(about->Comments->text().contains("synthetic"));
            testing_gui::SaveScreenshot(d, "about_box");
            about->OKButton->click();
        });
        // Button3 opens the About box modally; the script checks its comments and closes it with
        // OK.
        dlg.Button3->click();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
    }

    void menuModeWindow() {
        kerno::TScopedHeadless ui;
        TAquarixForm form;
        form.FormCreate();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        testing_gui::SaveScreenshot(&form, "menu_mode_window");
        QVERIFY(form.EffecSubstAction);
        QCOMPARE(form.EffecSubstAction->text(), QString("Predict substance toxicity"));
    }

    // OK on the entry window opens the substance data wizard, and Escape there returns to the
    // entry window. Escape on that second entry window leaves it open, and Ctrl+M ends the loop
    // with erMenuMode, so the entry window is shown twice.
    void entryLoopReturnsToTheEntryWindow() {
        kerno::TScopedHeadless ui;
        TAquarixForm form;
        form.FormCreate();
        int shown = 0;
        testing_gui::TModalScript script;
        script.Then("AQUARIX", [&](QDialog* d) { ++shown; static_cast<TEntreeDialog*>(d)->OKBtn->click(); })
            .Then("AQUARIX - substance data", [&](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); })
            .Then("AQUARIX", [&](QDialog* d) {
                ++shown;
                // A second Escape, as when backing out of the wizard, keeps the program.
                QTest::keyClick(d, Qt::Key_Escape);
                QVERIFY(d->isVisible());
                QTest::keyClick(d, Qt::Key_M, Qt::ControlModifier);
            });
        QCOMPARE(form.RunEntryLoop(), int(erMenuMode));
        QCOMPARE(shown, 2);
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
    }
};

QTEST_MAIN(EntreeTest)
#include "EntreeTest.moc"
