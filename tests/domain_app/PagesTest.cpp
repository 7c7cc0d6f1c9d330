/*
 * Tests for the effects figure, the texts derived from captions, units and classes, the
 * analogous-cases legend, the internet search dialog and the irregular application dialog. Paint
 * draws figure data into a white image with a fixed font, so the pie centres from PieCentre and
 * the pixel colours at offsets from them are predictable. Group builds the pie groups the figure
 * tests feed it. Dialog tests run under TScopedHeadless and read the messages shown to the user
 * from its Log. Irregular-scheme tests fill the grid cell by cell, press OK and check which row is
 * refused and what Scheme returns.
 */
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "app/QtPlatform.h"
#include "core/KerTypes.h"
#include "domain/AquModel.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/EffDlg.h"
#include "domain_app/EffFigure.h"
#include "domain_app/InternetDlg.h"
#include "domain_app/IrregApplDlg.h"

using namespace aquarix;

namespace {

// The five class colours in class order, from dark green to red. The pixel tests compare against
// these exact values.
const std::array<QColor, 5> FiveColours = {QColor(0, 128, 0), QColor(0, 255, 0), QColor(255, 255, 0),
                                           QColor(255, 136, 0), QColor(255, 0, 0)};

// A fixed family and pixel size make EffectsFigureSize, PieCentre and SliceAt agree between the
// painting code and the tests.
QFont FigureFont() {
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    return f;
}

// The image is sized for the group count and filled white first, so any pixel the figure does not
// paint compares equal to Qt::white.
QImage Paint(const TEffectsFigureData& data) {
    const QFont font = FigureFont();
    QImage img(EffectsFigureSize(font, static_cast<int>(data.Groups.size())), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintEffectsFigure(p, font, data);
    return img;
}

// The five values are the class probabilities, in class order. n is the case count that PieCaption
// shows.
TPieGroup Group(const char* caption, std::array<double, 5> v, int n = 7) {
    TPieGroup g;
    g.Caption = caption;
    g.NCases = n;
    g.Values = v;
    return g;
}

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void groupCaptions() {
        struct Case {
            const char* full;
            const char* caption;
        } cases[] = {
            {"Effects on fish, all species", "Fish"},
            {"Effect on macrophytes", "Macrophytes"},
            {"effects on Micro-crustaceae", "Micro-crustaceae"},
            {"Periphyton", "Periphyton"},
        };
        // The expected captions drop an "Effect(s) on" prefix in any case and the ", all species"
        // suffix, and start with a capital.
        for (const auto& c : cases) QCOMPARE(QString::fromStdString(GroupCaption(c.full)), QString(c.caption));
        // A short caption stays on one line. Longer ones break between words, with the count on
        // its own line.
        QCOMPARE(BreakCaption("Fish (n=3)"), QStringList{"Fish (n=3)"});
        QCOMPARE(BreakCaption("Macrophytes (n=3)"), (QStringList{"Macrophytes", "(n=3)"}));
        QCOMPARE(BreakCaption("Worms and snails and leeches (n=2)"),
                 (QStringList{"Worms and", "snails and", "leeches", "(n=2)"}));
    }

    void pieSlicesStartAtTwelveCounterClockwise() {
        TEffectsFigureData d;
        d.EnoughCases = true;
        d.ClassColors = FiveColours;
        // Classes 1 to 3 take 0.5, 0.25 and 0.25. Going counter-clockwise from 12, class 3 fills
        // 12 to 9 o'clock, class 2 fills 9 to 6, and class 1 fills the right half, which the three
        // probes below sample.
        d.Groups = {Group("Fish", {0.5, 0.25, 0.25, 0, 0})};
        const QImage img = Paint(d);
        const QPoint c = PieCentre(FigureFont(), 0);
        QCOMPARE(img.pixelColor(c + QPoint(-25, -25)), FiveColours[2]);  // class 3 first, left of 12 o'clock
        QCOMPARE(img.pixelColor(c + QPoint(-25, 25)), FiveColours[1]);
        QCOMPARE(img.pixelColor(c + QPoint(25, 0)), FiveColours[0]);
    }

    void noCasesOrNoPredictions() {
        TEffectsFigureData d;
        d.EnoughCases = false;
        d.ClassColors = FiveColours;
        d.Groups = {Group("Fish", {1, 0, 0, 0, 0})};
        // Without enough cases only a message is drawn, so the pie's centre stays white.
        QImage img = Paint(d);
        const QPoint c = PieCentre(FigureFont(), 0);
        QCOMPARE(img.pixelColor(c), QColor(Qt::white));  // only the message

        const double m = kerno::MissingFloat();
        d.EnoughCases = true;
        // All values missing gives an outline with a white inside. That is why the pixel just
        // inside the radius is not white while the centre is.
        d.Groups = {Group("Fish", {m, m, m, m, m})};
        img = Paint(d);
        QCOMPARE(img.pixelColor(c), QColor(Qt::white));
        QVERIFY(img.pixelColor(c + QPoint(PieRadius - 1, 0)) != QColor(Qt::white));  // an empty circle
    }

    void nineGroupsTakeThreeRows() {
        const QFont font = FigureFont();
        // Nine pies take three rows of at least 180 pixels each. The ninth, index 8, sits in the
        // first column of the third row at (60, 440).
        QVERIFY(EffectsFigureSize(font, 9).height() >= 3 * 180);
        QCOMPARE(PieCentre(font, 8).y(), 440);
        QCOMPARE(PieCentre(font, 8).x(), 60);
        // The class-3 text of a 3-class legend has no recovery part. Class 4 of 5 breaks after the
        // comma, with a two-space indent on the second line.
        QCOMPARE(ClassLegend(3, 3), QStringList{"3 clear effect"});
        QCOMPARE(ClassLegend(4, 5), (QStringList{"4 clear effect,", "  recovery unknown"}));
    }

    void unitsAsTheWindowsShowThem() {
        const QString micro = QString::fromUtf8("\u00b5");
        struct Case {
            const char* text;
            QString shown;
        } cases[] = {
            {"Concentration per application (ug/l)", "Concentration per application (" + micro + "g/l)"},
            {"HC50 in ug/L", "HC50 in " + micro + "g/l"},
            {"Koc (l/kg), 3 mg/l", "Koc (l/kg), 3 mg/l"},
            {"plug/l", "plug/l"},
        };
        // Only a standalone "ug" becomes µg and "/L" becomes "/l". "mg/l" and "plug/l" stay as
        // given.
        for (const auto& c : cases) QCOMPARE(ShownUnits(c.text), c.shown);
    }

    // Under each pie the analogous cases it rests on, named as such.
    void pieCaptions() {
        // The caption is broken as BreakCaption does it, followed by the case count and "analogous
        // cases".
        QCOMPARE(PieCaption(Group("Fish", {1, 0, 0, 0, 0}, 52)), (QStringList{"Fish", "n = 52", "analogous cases"}));
        QCOMPARE(PieCaption(Group("Worms and leeches", {1, 0, 0, 0, 0}, 3)),
                 (QStringList{"Worms and", "leeches", "n = 3", "analogous cases"}));
    }

    // A slice's tooltip names its class and gives the probability with its
    // limits once they are computed.
    void sliceTooltips() {
        TEffectsFigureData d;
        d.EnoughCases = true;
        d.NClasses = 5;
        d.ClassColors = FiveColours;
        const double m = kerno::MissingFloat();
        d.Groups = {Group("Fish", {0.5, 0.25, 0.25, 0, 0}), Group("Insects", {0.1, 0.1, 0.1, 0.1, 0.6})};
        // Only the second group gets confidence limits, so the two tooltips cover both forms of
        // the probability text.
        d.Groups[1].Low = {0.05, 0.02, 0.01, 0, 0.4};
        d.Groups[1].High = {0.2, 0.3, 0.25, 0.3, 0.8};
        const QFont font = FigureFont();
        struct Case {
            const char* name;
            QPoint at;
            int group, cls;
        } cases[] = {
            {"left of 12 o'clock: the highest class first", PieCentre(font, 0) + QPoint(-25, -25), 0, 2},
            {"lower left", PieCentre(font, 0) + QPoint(-25, 25), 0, 1},
            {"right", PieCentre(font, 0) + QPoint(25, 0), 0, 0},
            {"outside the pie", PieCentre(font, 0) + QPoint(PieRadius + 3, 0), -1, -1},
            {"second pie, class 5 from 12 o'clock", PieCentre(font, 1) + QPoint(-20, -5), 1, 4},
        };
        for (const auto& c : cases) {
            // Starts at -2, a value SliceAt never yields, so the check shows that SliceAt wrote
            // the group, including -1 off the pie.
            int group = -2;
            QCOMPARE(SliceAt(font, d, c.at, group), c.cls);
            QCOMPARE(group, c.group);
        }
        QCOMPARE(SliceToolTip(d, 0, 2), QString("Fish: class 3 clear effect, recovery <8 weeks\nProbability 0.25 "
                                                "(confidence limits: press \"Confidence limits\")"));
        QCOMPARE(SliceToolTip(d, 1, 4), QString("Insects: class 5 clear effect, recovery >8 weeks\nProbability 0.6, "
                                                "5% to 95% confidence limits 0.4 to 0.8"));
        // With all values missing the first pie has no slices, so even its centre hits nothing.
        d.Groups[0].Values = {m, m, m, m, m};
        int group = -2;
        QCOMPARE(SliceAt(font, d, PieCentre(font, 0), group), -1);

        // The figure on the page shows it when the mouse rests on a slice.
        TEffFigureBox box;
        box.FigureFont = font;
        box.Data = d;
        box.Relayout();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QPoint at = PieCentre(font, 1) + QPoint(-20, -5);
        // A ToolTip help event sent at the slice position stands in for the mouse resting there.
        // QTRY_COMPARE waits for the tooltip to appear.
        QHelpEvent help(QEvent::ToolTip, at, box.mapToGlobal(at));
        QApplication::sendEvent(&box, &help);
        QTRY_COMPARE(QToolTip::text(), SliceToolTip(d, 1, 4));
    }

    // Every class text of the legend beside the observed effects shows whole.
    void casesPageLegend() {
        kerno::TScopedHeadless ui;
        // Answers No to any question, so closing the page does not ask to save or save anything.
        ui->DefaultAnswer = kerno::TDialogAnswer::No;  // no saving when the page closes
        TCaseBaseCopy base;
        TAquarix& db = *base.db;
        TSubstanceChoice one;
        one.SubstanceID = base.Substance("Insecticide");
        one.ToxicUnits = 1;
        one.Weight[wh_Toxic_unit] = true;
        one.Select[sel_Nearby_toxic_unit] = true;
        one.NEffectClasses = 5;
        BuildModel(db, one);
        TAquCasesDialog cases(db);
        cases.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cases));
        const QStringList expected = {"1 no effect", "2 slight effect", "3 clear effect, recovery <8 weeks",
                                      "4 clear effect, recovery unknown", "5 clear effect, recovery >8 weeks"};
        for (int c = 0; c < 5; ++c) {
            QLabel* text = cases.ClassTexts[static_cast<std::size_t>(c)];
            QVERIFY(text->isVisible());
            QCOMPARE(text->text(), expected[c]);
            // A width below the size hint would mean the class text is clipped, so the label's
            // expected text is printed on failure.
            QVERIFY2(text->width() >= text->sizeHint().width(), qPrintable(expected[c]));
            QVERIFY(cases.ClassLegendBox->rect().contains(text->geometry()));
        }
        testing_gui::SaveScreenshot(&cases, "analogous_cases_five_classes");

        TEffDialog effects(db);
        effects.show();
        QVERIFY(QTest::qWaitForWindowExposed(&effects));
        // The screenshot is taken only after the page has finished calculating.
        QTRY_VERIFY_WITH_TIMEOUT(effects.GofLabel->text() != "Calculating..", 60000);
        testing_gui::SaveScreenshot(&effects, "predicted_effects_five_classes");
        cases.reject();
    }

    void effectCellColours() {
        // Class 4 gets the orange background with white text. Class 2 gets lime with black text.
        auto orange = EffectCellColors("4", FiveColours);
        QCOMPARE(orange.Back, FiveColours[3]);
        QCOMPARE(orange.Text, QColor(Qt::white));
        auto lime = EffectCellColors("2", FiveColours);
        QCOMPARE(lime.Text, QColor(Qt::black));
        // A dash, zero or empty cell gets no class colour, only a white background.
        for (const char* none : {"-", "0", ""}) QCOMPARE(EffectCellColors(none, FiveColours).Back, QColor(Qt::white));
    }

    void figurePicture() {
        TEffectsFigureData d;
        d.EnoughCases = true;
        d.ClassColors = FiveColours;
        const char* names[] = {"Fish", "Macro-crustaceae", "Micro-crustaceae", "Insects", "Rotifers",
                               "Molluscs", "Worms and leeches", "Community metabolism"};
        for (int i = 0; i < 8; ++i)
            d.Groups.push_back(Group(names[i], {0.1 * (i % 3 + 1), 0.2, 0.3, 0.1 * (i % 2), 0.05}, 5 + i));
        const QImage img = Paint(d);
        QLabel view;
        view.setPixmap(QPixmap::fromImage(img));
        view.resize(img.size());
        testing_gui::SaveScreenshot(&view, "effects_figure");
    }

    void webSearchOpensOnlyTheChosenSite() {
        std::vector<QUrl> opened;
        // The recorder replaces the real URL opener and returns true as if the URL opened. The
        // previous opener is put back at the end.
        auto previous = kerno::SetUrlOpener([&](const QUrl& u) {
            opened.push_back(u);
            return true;
        });
        TInternetDialog dlg;
        QCOMPARE(dlg.SiteList->count(), 11);
        QCOMPARE(dlg.SiteList->item(0)->text(), QString("The EXtension TOXicology NETwork"));
        QCOMPARE(dlg.SiteList->item(10)->text(), QString("CHEMINDEX Database"));
        // With no site selected, Go opens nothing and returns false.
        QVERIFY(!dlg.Go());
        QVERIFY(opened.empty());
        // Choosing row 8 fills in the description and the https address that Go then opens exactly
        // once.
        dlg.SiteList->setCurrentRow(8);
        QCOMPARE(dlg.DescriptionLabel->text(), QString("Offers: Toxicity data"));
        QVERIFY(dlg.AddressEdit->text().startsWith("https://"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        testing_gui::SaveScreenshot(&dlg, "search_internet");
        dlg.GoButton->click();
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].toString(), dlg.AddressEdit->text());
        kerno::SetUrlOpener(previous);
    }

    void irregularSchemeInHours() {
        kerno::TScopedHeadless ui;
        TIrregApplDialog dlg;
        // The grid offers 500 rows, and index 1 of the unit combo switches the column headers to
        // hours.
        QCOMPARE(dlg.Grid->rowCount(), 500);
        dlg.TimeUnitCombo->setCurrentIndex(1);
        QCOMPARE(dlg.Grid->horizontalHeaderItem(0)->text(), QString("Time (hours)"));
        QCOMPARE(dlg.Grid->horizontalHeaderItem(1)->text(), QString("Concentration added (\u00b5g/l)"));
        // Row 0 has a concentration but no time, and it is read as time 0.
        dlg.Grid->setItem(0, 1, new QTableWidgetItem("2"));
        dlg.Grid->setItem(1, 0, new QTableWidgetItem("12"));
        dlg.Grid->setItem(1, 1, new QTableWidgetItem("1.5"));
        dlg.Grid->setItem(2, 0, new QTableWidgetItem("30"));  // no concentration: skipped
        const TIrregularScheme s = dlg.Scheme();
        QCOMPARE(s.Times, (std::vector<double>{0, 12}));
        QCOMPARE(s.Added, (std::vector<double>{2, 1.5}));
        // The 12 hours between the two applications come out as 0.5 days.
        QCOMPARE(s.IntervalsInDays()[0], 0.5);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        testing_gui::SaveScreenshot(&dlg, "irregular_applications");

        dlg.Grid->setItem(3, 0, new QTableWidgetItem("1e"));
        dlg.Grid->setItem(3, 1, new QTableWidgetItem("-"));
        // Row index 3 is reported to the user as "Row 4".
        dlg.OKBtn->click();  // refused with a message naming the row
        QVERIFY(dlg.isVisible());
        QCOMPARE(ui->Log.size(), size_t(1));
        QVERIFY(QString::fromStdString(ui->Log[0]).contains("Row 4"));
    }

    // A comma typed or pasted in a cell is the decimal point; a text that
    // still is no number stays as given and OK names its row.
    void irregularSchemeTakesADecimalComma() {
        kerno::TScopedHeadless ui;
        TIrregApplDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.Grid->setItem(1, 0, new QTableWidgetItem("3"));
        const struct {
            const char* name;
            const char* text;
            bool paste;
            const char* cell;
        } cases[] = {
            {"typed", "1,5", false, "1.5"},
            {"pasted", "2,25", true, "2.25"},
            {"pasted, no number", "1,2,3", true, "1,2,3"},
        };
        for (const auto& c : cases) {
            // Each case edits the same cell, either by typing or by pasting, and checks what text
            // the cell keeps.
            QVERIFY2(testing_gui::EditCell(dlg.Grid, dlg.Grid->model()->index(1, 1), c.text, c.paste), c.name);
            QCOMPARE(dlg.Grid->item(1, 1)->text(), QString(c.cell));
        }
        // Nothing is shown while editing. The bad text is only reported when OK is pressed.
        QVERIFY(ui->Log.empty());
        dlg.OKBtn->click();
        QVERIFY(dlg.isVisible());
        // Row index 1 is named "Row 2". The text that is no number is quoted as the user left it.
        QCOMPARE(ui->Log, std::deque<std::string>{
                              "message: Row 2: the concentration added \"1,2,3\" is not a number"});
        QVERIFY(testing_gui::EditCell(dlg.Grid, dlg.Grid->model()->index(1, 1), "0,5", false));
        dlg.OKBtn->click();
        QVERIFY(!dlg.isVisible());
        // Only row 1, with time 3, has a concentration, so the scheme holds a single addition.
        QCOMPARE(dlg.Scheme().Added, (std::vector<double>{0.5}));
    }

    void irregularSchemeRefusesRowsThatCannotBeHonoured() {
        kerno::TScopedHeadless ui;
        TIrregApplDialog dlg;
        auto fill = [&](std::vector<std::pair<QString, QString>> rows) {
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 2; ++c) {
                    // Rows past the given ones are written empty, so leftovers from the previous
                    // case cannot affect the next.
                    const auto& row = r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)]
                                                                        : std::pair<QString, QString>();
                    dlg.Grid->setItem(r, c, new QTableWidgetItem(c == 0 ? row.first : row.second));
                }
        };
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        struct Case {
            const char* name;
            std::vector<std::pair<QString, QString>> rows;
            int row, column;
            const char* message;
        } cases[] = {
            {"negative concentration", {{"0", "0.3"}, {"3", "0.2"}, {"5", "-1"}}, 2, 1,
             "Row 3: the concentration added, -1, is negative"},
            {"negative time", {{"0", "1"}, {"-1", "1"}}, 1, 0, "Row 2: the time -1 is negative"},
            {"time going back", {{"0", "1"}, {"7", "1"}, {"", ""}, {"3", "1"}}, 3, 0,
             "Row 4: the time 3 comes before the time of the application above it (7)"},
        };
        for (const auto& c : cases) {
            ui->Log.clear();
            fill(c.rows);
            // The cursor is put on the first cell, so the test sees OK move it to the offending
            // cell and give the grid focus.
            dlg.Grid->setCurrentCell(0, 0);
            dlg.OKBtn->click();
            QVERIFY2(dlg.isVisible(), c.name);
            QCOMPARE(ui->Log.size(), size_t(1));
            // The full log line is printed on failure to show which message came instead.
            QVERIFY2(QString::fromStdString(ui->Log[0]).contains(c.message), ui->Log[0].c_str());
            QCOMPARE(dlg.Grid->currentRow(), c.row);
            QCOMPARE(dlg.Grid->currentColumn(), c.column);
            QVERIFY(dlg.Grid->hasFocus());
        }
        testing_gui::SaveScreenshot(&dlg, "irregular_applications_refused");

        // Two rows at time 3 are accepted: equal times do not count as going back.
        fill({{"0", "0.3"}, {"3", "0.2"}, {"3", "0"}, {"5", "1"}});  // equal times are one moment
        dlg.OKBtn->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // Cancel leaves the scheme of the last OK in place.
        dlg.show();
        dlg.Grid->item(1, 1)->setText("-1");
        dlg.Grid->setItem(4, 0, new QTableWidgetItem("9"));
        dlg.Grid->setItem(4, 1, new QTableWidgetItem("2"));
        // Cancel discards the negative value and the new row 5, so Scheme still returns the four
        // rows accepted by the last OK.
        dlg.CancelBtn->click();
        const TIrregularScheme s = dlg.Scheme();
        QCOMPARE(s.Times, (std::vector<double>{0, 3, 3, 5}));
        QCOMPARE(s.Added, (std::vector<double>{0.3, 0.2, 0, 1}));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
