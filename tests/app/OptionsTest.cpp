/*
 * Drives the options dialog headlessly against a fresh model database. It checks that the fields
 * show the model's values and the database's shared advanced options, and that those values are
 * stored only when OK is pressed. It also checks that numbers are screened on each keystroke,
 * again when a field is left, and once more on OK, and that the chosen settings survive a save and
 * a read of the model file. Each slot opens a TScopedHeadless platform whose Log records every
 * message and prompt, and the tests count those lines by prefix. ScriptedInputs and CancelInputs
 * answer the prompts. Slots that change process-wide state (thread count, application font, main
 * window hooks) set it back before returning.
 */
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <sstream>

#include "GuiTestTools.h"
#include "app/OptionsDlg.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelBase.h"
#include "cbr/KerSettings.h"
#include "cbr/ModelTypes.h"
#include "core/FileContent.h"
#include "core/KerParallel.h"
#include "core/KerTypes.h"
#include "core/ScopeGuard.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {

// The framework's database with no tables of its own.
class TPlainBase : public TKernoModelBase {
public:
    void CreateTables() override {}
};

// Sends the focus-out event straight to the field, so its leave check runs without moving real
// focus to another widget.
void Leave(QWidget* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Clearing first makes the keystrokes replace the text instead of appending to it. Typing through
// keyClicks passes every character through the field's key filter, whereas setText, used
// elsewhere, puts text in without that filter.
void Retype(QLineEdit* e, const QString& text) {
    e->clear();
    QTest::keyClicks(e, text);
}

// rfind with position 0 only matches at the start, so this counts lines that begin with start. For
// example, a Log of {"message: Error: x", "input: Error"} gives 1 for "message: ".
int Messages(const THeadlessPlatform& ui, const char* start) {
    int n = 0;
    for (const auto& l : ui.Log)
        if (l.rfind(start, 0) == 0) ++n;
    return n;
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    // The bootstrap page says what the limits of the p typed are, offers the
    // bias-corrected rule and stores it; a settings file holds it only when
    // it is not the default. The nearest points say how many cases they use.
    void limitsRuleAndNearestCasesAreExplained() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        TOptionsDialog dlg(*db);
        dlg.show();
        TOptionsFrame& f = *dlg.OptionsFrame;
        // A new database starts with the percentile rule selected.
        QCOMPARE(f.LimitsRuleCombo->currentIndex(), int(cl_Percentile));
        // The label follows CL_p: with tails of 5 % it names the 5-95 % percentiles and a 90 %
        // interval, and after 0.025 is typed below it reads 2.5-97.5 % and 95 %.
        QCOMPARE(f.LimitsLabel->text(), QString("The limits are the 5-95 % bootstrap percentiles, a 90 % interval. "
                                                "The prediction itself may lie outside them."));
        // The tooltip tracks the spin box as it changes: 50 points give up to 52 cases, and 10
        // give up to 12.
        QVERIFY(f.NearestPointsUpDown->toolTip().startsWith("A prediction from 50 nearest points uses up to 52 cases"));
        f.NearestPointsUpDown->setValue(10);
        QVERIFY(f.NearestPointsUpDown->toolTip().startsWith("A prediction from 10 nearest points uses up to 12 cases"));
        std::ostringstream before;
        db->Model()->SaveModel(before, false);
        // While the rule is the default, the saved text has no "clmt," line at all.
        QVERIFY(before.str().find("clmt,") == std::string::npos);

        Retype(f.CL_pEdit, "0,025");
        f.LimitsRuleCombo->setCurrentIndex(cl_BiasCorrected);
        QVERIFY(f.LimitsLabel->text().startsWith("The limits are the bias-corrected 2.5-97.5 % bootstrap percentiles, "
                                                 "a 95 % interval."));
        dlg.OKBtn->click();
        QCOMPARE(db->AdvancedOptions().LimitsRule, cl_BiasCorrected);
        QCOMPARE(db->AdvancedOptions().CL_p, 0.025);
        std::ostringstream after;
        db->Model()->SaveModel(after, false);
        // After OK the bias-corrected rule is written as its own CRLF-terminated line, "clmt,1".
        QVERIFY(after.str().find("\r\nclmt,1\r\n") != std::string::npos);

        // Saved and read by a fresh program state, the rule comes back.
        auto fresh = MakeDatabase<TPlainBase>();
        // The saved text becomes in-memory file content, so the read goes through the same path as
        // a file on disk.
        TFileContent content = TFileContent::FromText(after.str(), "model.ker");
        fresh->Model()->ReadModel(&content, false);
        QCOMPARE(fresh->AdvancedOptions().LimitsRule, cl_BiasCorrected);
        TOptionsDialog again(*fresh);
        again.show();
        QCOMPARE(again.OptionsFrame->LimitsRuleCombo->currentIndex(), int(cl_BiasCorrected));
        // SetDefaults only resets the controls; the dialog is then cancelled.
        again.OptionsFrame->SetDefaults();
        QCOMPARE(again.OptionsFrame->LimitsRuleCombo->currentIndex(), int(cl_Percentile));
        again.CancelBtn->click();
    }

    void showsAndStoresEveryOption() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        TKernoModel& m = *db->Model();
        m.MinDistance = MissingFloat();
        m.SetChangedselection(false);
        TOptionsDialog dlg(*db);
        QCOMPARE(dlg.windowTitle(), QString("Options Dialog"));
        dlg.show();
        TOptionsFrame& f = *dlg.OptionsFrame;
        QCOMPARE(f.MinDistanceEdit->text(), QString("NAN"));
        QCOMPARE(f.MaxDistanceEdit->text(), QString("10"));
        QCOMPARE(f.NearestPointsUpDown->value(), 50);
        QCOMPARE(f.NBootstrapUpDown->value(), 500);
        QCOMPARE(f.BootFractEdit->text(), QString("0.7"));
        // The distance combo offers exactly four methods.
        QCOMPARE(f.DistCombo->count(), 4);
        QCOMPARE(f.StandCombo->currentText(), QString("Normalize"));

        f.StandCombo->setCurrentIndex(MinMax);
        f.DistCombo->setCurrentIndex(CityBlock);
        f.PredictionMethodCombo->setCurrentIndex(MovingAverage);
        f.NearestPointsUpDown->setValue(7);
        f.CritDissimPercUpDown->setValue(80);
        Retype(f.DistancePowerEdit, "-3.5");
        // Lower-case "nan" is taken as missing, just like the "NAN" the dialog writes.
        Retype(f.MaxDistanceEdit, "nan");
        f.NBootstrapUpDown->setValue(120);
        Retype(f.BootFractEdit, "0.5");
        Retype(f.CL_pEdit, "0.1");
        Retype(f.ConvCritEdit, "1e-3");
        f.VaseSizeUpDown->setValue(25);
        f.GofMethodCombo->setCurrentIndex(gof_FractionCorrect);
        Retype(f.GOFIncEdit, "0.02");
        Retype(f.minWeightEdit, "0.5");
        Retype(f.MaxWeightEdit, "20");
        Retype(f.MinRangeEdit, "2");
        Retype(f.MaxRangeEdit, "30");
        Retype(f.MinDistPowerEdit, "-4");
        Retype(f.MaxDistPowerEdit, "-1");
        Retype(f.MinNearestPoinstEdit, "5");
        Retype(f.MaxNearestPointsEdit, "60");
        dlg.OKBtn->click();
        // OK both hides the dialog and ends it as Accepted.
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        QVERIFY(m.Changedselection());
        QCOMPARE(m.StandMethod, MinMax);
        QCOMPARE(m.DissimilMethod, CityBlock);
        QCOMPARE(m.PredictionMethod, MovingAverage);
        QCOMPARE(m.NNearestPoints, 7);
        QCOMPARE(m.CritDissimPerc, 80);
        QCOMPARE(m.DistPower, -3.5);
        QVERIFY(IsMissingFloat(m.MinDistance));  // shown as NAN, stays missing
        QVERIFY(IsMissingFloat(m.MaxDistance));  // typed in lower case
        // Every model reads the shared record, a new one as well.
        TKernoModel next(*db);
        // The advanced options are read through a model built after OK, so the values must come
        // from the database's record and not from the dialog.
        const TAdvancedOptions& o = next.Opt();
        QCOMPARE(o.NBootstrap, 120u);
        QCOMPARE(o.BootFract, 0.5);
        QCOMPARE(o.CL_p, 0.1);
        QCOMPARE(o.ConvCrit, 1e-3);
        QCOMPARE(o.VaseSize, 25u);
        QCOMPARE(o.GofMethod, gof_FractionCorrect);
        QCOMPARE(o.GofInc, 0.02);
        QCOMPARE(o.minWeight, 0.5);
        QCOMPARE(o.maxWeight, 20.0);
        QCOMPARE(o.minRange, 2.0);
        QCOMPARE(o.maxRange, 30.0);
        QCOMPARE(o.MinDistPower, -4.0);
        QCOMPARE(o.MaxDistPower, -1.0);
        QCOMPARE(o.MinNearestPoints, 5);
        QCOMPARE(o.MaxNearestPoints, 60);

        // Shown again, the missing distances read NAN.
        TOptionsDialog again(*db);
        again.show();
        QCOMPARE(again.OptionsFrame->MaxDistanceEdit->text(), QString("NAN"));
        QCOMPARE(again.OptionsFrame->DistancePowerEdit->text(), QString("-3.5"));
        again.CancelBtn->click();
        // None of the typed values raised a message.
        QCOMPARE(Messages(*ui, "message: "), 0);
    }

    void threadsApplyAtOnceAndOnlyASetCountIsSaved() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        // The thread count is process-wide, so the guard sets it back to 0 when the slot returns,
        // even on an early return from a failed check.
        const ScopeGuard allCores([] { SetThreadCount(0); });
        TOptionsDialog dlg(*db);
        dlg.show();
        QCOMPARE(dlg.OptionsFrame->ThreadsUpDown->value(), 0);
        std::ostringstream before;
        db->Model()->SaveModel(before, false);
        // A count of 0, the value the dialog shows by default, is not written to the file.
        QVERIFY(before.str().find("thrd,") == std::string::npos);
        dlg.OptionsFrame->ThreadsUpDown->setValue(3);
        dlg.OKBtn->click();
        QCOMPARE(db->AdvancedOptions().Threads, 3);
        // OK applies the count to the running program at once, not only to the stored options.
        QCOMPARE(ThreadCount(), 3);
        std::ostringstream after;
        db->Model()->SaveModel(after, false);
        QVERIFY(after.str().find("thrd,3\r\n") != std::string::npos);
    }

    void cancelStoresNothing() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        TOptionsDialog dlg(*db);
        dlg.show();
        dlg.OptionsFrame->NearestPointsUpDown->setValue(3);
        Retype(dlg.OptionsFrame->BootFractEdit, "0.2");
        Retype(dlg.OptionsFrame->MinDistanceEdit, "NAN");
        dlg.CancelBtn->click();
        // After Cancel the model still holds the defaults of 50 points, a fraction of 0.7 and a
        // minimum distance of 5.
        QCOMPARE(db->Model()->NNearestPoints, 50);
        QCOMPARE(db->AdvancedOptions().BootFract, 0.7);
        QCOMPARE(db->Model()->MinDistance, 5.0);
    }

    void defaultButtonResetsAtOnce() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        db->Model()->NNearestPoints = 3;
        db->AdvancedOptions().NBootstrap = 9;
        TOptionsDialog dlg(*db);
        dlg.show();
        QCOMPARE(dlg.OptionsFrame->NearestPointsUpDown->value(), 3);
        // Default, not OK, is the dialog's default button, so Return presses it.
        QVERIFY(dlg.DefaultBtn->isDefault());
        QVERIFY(!dlg.OKBtn->isDefault());
        // Enter presses "Default".
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.OptionsFrame->NearestPointsUpDown->value(), 50);
        QCOMPARE(dlg.OptionsFrame->NBootstrapUpDown->value(), 500);
        // The reset reaches the model while the dialog is still open.
        QCOMPARE(db->Model()->NNearestPoints, 50);
        dlg.CancelBtn->click();
        // Cancel does not undo the reset, because Default stored the values when it was pressed.
        QCOMPARE(db->AdvancedOptions().NBootstrap, 500u);
    }

    void keyFiltersRefuseWhatNoNumberHolds() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        TOptionsDialog dlg(*db);
        dlg.show();
        TOptionsFrame& f = *dlg.OptionsFrame;
        // Each case gives the text typed key by key, the text the field keeps, and how many keys
        // were refused with an error message.
        struct Case {
            QLineEdit* edit;
            const char* typed;
            const char* kept;
            int refused;
        } cases[] = {
            {f.DistancePowerEdit, "-1.5E3x", "-1.5E3", 1},
            {f.MinDistanceEdit, "nan", "nan", 0},
            {f.MaxDistanceEdit, "-2,5e1", "-2.5e1", 0},  // a comma is the decimal point
            {f.BootFractEdit, "0.n5", "0.5", 1},
            {f.MinRangeEdit, "1a", "1", 1},
            {f.MaxNearestPointsEdit, "1 0", "10", 1},
        };
        for (const Case& c : cases) {
            // The log is cleared for each case, so the refusal count belongs to that case alone.
            ui->Log.clear();
            c.edit->clear();
            QTest::keyClicks(c.edit, c.typed);
            QCOMPARE(c.edit->text(), QString(c.kept));
            QCOMPARE(Messages(*ui, "message: Error: "), c.refused);
        }
        ui->Log.clear();
        QTest::keyClicks(f.NearestPointsUpDown, "-");
        // The integer spin box refuses even a minus sign, and the last log line names the key and
        // the kind of number allowed.
        QCOMPARE(ui->Log.back(), std::string("message: Error: \"-\" pressed, only integer numbers allowed"));
        QTest::keyClicks(f.BootFractEdit, "N");
        QCOMPARE(ui->Log.back(), std::string("message: Error: \"N\" pressed, only real values allowed"));
        dlg.CancelBtn->click();
    }

    void numberCheckOnLeavingAndOnOK() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        TOptionsDialog dlg(*db);
        dlg.show();
        TOptionsFrame& f = *dlg.OptionsFrame;

        // setText bypasses the key filter, so the field holds a value that is not a number.
        f.DistancePowerEdit->setText("1-");
        ui->ScriptedInputs.push_back("x");
        ui->ScriptedInputs.push_back("-2.5");
        Leave(f.DistancePowerEdit);
        QCOMPARE(f.DistancePowerEdit->text(), QString("-2.5"));
        // On leaving, the field prompts for a new value. "x" fails and prompts again, and "-2.5"
        // is accepted, which gives two prompt lines starting "input: Error".
        QCOMPARE(Messages(*ui, "input: Error"), 2);

        f.MinDistanceEdit->setText("NaN");
        ui->Log.clear();
        Leave(f.MinDistanceEdit);
        QCOMPARE(f.MinDistanceEdit->text(), QString("NaN"));
        // NaN is a valid distance, so leaving the field logs nothing.
        QVERIFY(ui->Log.empty());

        // Given up: the field keeps its text, and OK refuses it without storing anything.
        f.BootFractEdit->clear();
        // With prompts cancelled, leaving the empty field gives one message and leaves the field
        // empty.
        ui->CancelInputs = true;
        Leave(f.BootFractEdit);
        QCOMPARE(f.BootFractEdit->text(), QString());
        QCOMPARE(Messages(*ui, "message: "), 1);
        f.NearestPointsUpDown->setValue(11);
        // The prediction tab is brought to the front so the check below can show that OK switches
        // to the page of the bad field.
        f.ShowTab(TOptionsFrame::PredictionTab);
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(ui->Log.back(), std::string("message: '' is not a valid floating point value"));
        QCOMPARE(f.PageControl->currentWidget(), f.BootstrapSheet);
        QCOMPARE(db->Model()->NNearestPoints, 50);
        // Nothing was stored: the -2.5 still in the distance power field did not reach the model,
        // which keeps -2.
        QCOMPARE(db->Model()->DistPower, -2.0);

        f.BootFractEdit->setText("0.6");
        // An integer field refuses a decimal value on OK, even though the key filter never saw
        // this text.
        f.MaxNearestPointsEdit->setText("12.5");
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(ui->Log.back(), std::string("message: '12.5' is not a valid integer value"));
        f.MaxNearestPointsEdit->setText("12");
        dlg.OKBtn->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(db->Model()->NNearestPoints, 11);
        QCOMPARE(db->AdvancedOptions().MaxNearestPoints, 12);
        QVERIFY(IsMissingFloat(db->Model()->MinDistance));
    }

    void storesOnlyWhatTheSettingsFileReadsBack() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        // The value is set straight in the record, above the dialog's start value, to show that
        // the spin box displays it unchanged.
        db->AdvancedOptions().NBootstrap = 40000;
        TOptionsDialog dlg(*db);
        dlg.show();
        TOptionsFrame& f = *dlg.OptionsFrame;
        QCOMPARE(f.NBootstrapUpDown->value(), 40000);
        // The spin box limits come from OptionLimits, the same table whose ranges the OK messages
        // below quote.
        QCOMPARE(f.NBootstrapUpDown->maximum(), int(OptionLimits::NBootstrap.Max));
        QCOMPARE(f.NearestPointsUpDown->maximum(), int(OptionLimits::NNearestPoints.Max));
        f.NBootstrapUpDown->setValue(1000000);

        struct Case {
            QLineEdit* edit;
            const char* text;
            const char* message;
        } cases[] = {
            {f.BootFractEdit, "1.5", "the value of boof must lie between 0 and 1, not 1.5"},
            {f.CL_pEdit, "-0.1", "the value of cl_p must lie between 0 and 1, not -0.1"},
            {f.MinNearestPoinstEdit, "-3", "the value of mine must lie between 0 and 2147483647, not -3"},
        };
        for (const Case& c : cases) {
            const QString before = c.edit->text();
            c.edit->setText(c.text);
            dlg.OKBtn->click();
            QVERIFY(dlg.isVisible());
            QCOMPARE(ui->Log.back(), std::string("message: ") + c.message);
            // The old text is put back so that each later OK meets only one bad field.
            c.edit->setText(before);
        }
        // The failed OKs stored nothing.
        QCOMPARE(db->AdvancedOptions().NBootstrap, 40000u);
        dlg.OKBtn->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(db->AdvancedOptions().NBootstrap, 1000000u);

        // Saved and read again, the model keeps it.
        std::ostringstream out;
        db->Model()->SaveModel(out, false);
        // The value is overwritten before the read, so a million can only come back from the saved
        // text.
        db->AdvancedOptions().NBootstrap = 500;
        TFileContent content = TFileContent::FromText(out.str(), "model.ker");
        db->Model()->ReadModel(&content, false);
        QCOMPARE(db->AdvancedOptions().NBootstrap, 1000000u);
    }

    void fontOfTheWindows() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        const QFont before = QApplication::font();
        int told = 0, updated = 0;
        // The hooks count how often the dialog tells the main window about the new font.
        MainWindowHooks().FontChanged = [&] { ++told; };
        MainWindowHooks().UpdateChildWindows = [&] { ++updated; };
        {
            TOptionsDialog dlg(*db);
            dlg.show();
            dlg.ShowTab(TOptionsFrame::FontTab);
            QCOMPARE(dlg.OptionsFrame->PageControl->currentWidget(), dlg.OptionsFrame->FontSheet);
            QCOMPARE(dlg.OptionsFrame->TheFontPanel->text(), QString("AaBbYyZz"));
            testing_gui::TModalScript script;
            // The scripted step answers the font dialog opened by the Change button: it sets 15
            // points and accepts.
            script.Then("Font", [](QDialog* d) {
                auto* fd = qobject_cast<QFontDialog*>(d);
                QVERIFY(fd);
                QFont f = fd->currentFont();
                f.setPointSize(15);
                fd->setCurrentFont(f);
                fd->accept();
            });
            dlg.OptionsFrame->ChangeFontButton->click();
            QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
            QCOMPARE(dlg.OptionsFrame->TheFontPanel->font().pointSize(), 15);
            // The chosen font shows in the preview panel only; the application font waits for OK.
            QCOMPARE(QApplication::font().pointSize(), before.pointSize());
            dlg.OKBtn->click();
        }
        QCOMPARE(QApplication::font().pointSize(), 15);
        QCOMPARE(db->TheFont().Size, 15);
        // OK calls each hook exactly once.
        QCOMPARE(told, 1);
        QCOMPARE(updated, 1);
        // The hooks and the application font are global, so they are reset for the slots that
        // follow.
        MainWindowHooks() = {};
        QApplication::setFont(before);
    }

    void pictures() {
        TScopedHeadless ui;
        auto db = MakeDatabase<TPlainBase>();
        TOptionsDialog dlg(*db);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Tab indices 0 to 3 are the prediction, bootstrap, optimize and font pages, in that
        // order.
        const char* names[] = {"options_prediction", "options_bootstrap", "options_optimize", "options_fonts"};
        for (int tab = 0; tab < 4; ++tab) {
            dlg.ShowTab(tab);
            QCOMPARE(dlg.OptionsFrame->PageControl->currentIndex(), tab);
            testing_gui::SaveScreenshot(&dlg, names[tab]);
        }
        // The dialog's own tab constant leads to the same optimize sheet.
        dlg.ShowTab(TOptionsDialog::OptimizeTab);
        QCOMPARE(dlg.OptionsFrame->PageControl->currentWidget(), dlg.OptionsFrame->OptimizeSheet);
        dlg.CancelBtn->click();
    }
};

QTEST_MAIN(OptionsTest)
#include "OptionsTest.moc"
