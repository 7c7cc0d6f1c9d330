/*
 * Shows plot child windows, built from demo plots or from series made here, and checks their
 * drawing, the zoom and rotation tools, the legend window, the graph properties dialog, copying
 * and saving. One THost, installed in initTestCase, supplies the shared font and off-screen bitmap
 * for the children, and init resets the colour id table before each slot. Modal dialogs are
 * answered by TModalScript steps, each registered with Then before the action that opens its
 * dialog. A step acts on the dialog and must close it itself with accept or reject. Afterwards,
 * Done and Failed report whether the step ran and whether its checks held. Each window is held in
 * a QPointer and deleted at the end of its slot.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>

#include "../plot/DemoPlots.h"
#include "GuiTestTools.h"
#include "app/Ascitable.h"

#include "app/GPropDlg.h"
#include "app/PlotChild.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "plot/QtCanvas.h"

using namespace kerno;
using testing_gui::SaveScreenshot;
using testing_gui::TModalScript;

namespace {

// Gives the children one font, set to the default font spec, and one 1400 × 1000 memory bitmap,
// which is larger than the biggest window shown here (800 × 560). Blinking is switched off on the
// bitmap before any child draws.
class THost : public TChildHost {
public:
    TMyFont font;
    TMemBitmap bitmap{1400, 1000};
    THost() {
        font.Assign(TFontSpec{});
        bitmap.SetBlinkState(false);
    }
    TMyFont* SharedFont() override { return &font; }
    TMemBitmap* SharedBitmap() override { return &bitmap; }
};

// The new child takes ownership of the plot. It returns nullptr if the window is never exposed,
// and processEvents lets the pending layout and paint events run before the caller looks at the
// plot.
TPlotChild* Show(std::unique_ptr<TPlot> plot, int w = 640, int h = 440) {
    auto* child = new TPlotChild(std::move(plot));
    child->resize(w, h);
    child->show();
    if (!QTest::qWaitForWindowExposed(child)) return nullptr;
    QApplication::processEvents();
    return child;
}

// grab renders the widget. Several slots call this only to make the plot paint, and so recompute
// its scales, before reading them.
QImage Shot(TPlotChild* child) { return child->grab().toImage(); }

// The bounds are inclusive on every side, and colours must match exactly, so blended edge pixels
// are not counted.
int CountColour(const QImage& img, QColor c, const TRect& r) {
    int n = 0;
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x) n += img.pixelColor(x, y) == c;
    return n;
}

// Press, four moves at quarter steps, then release. A drag from (300,300) to (340,300) moves
// through x = 310, 320, 330 and 340. The moves carry LeftButton as the held button, so the widget
// sees a drag and not a hover.
void Drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 4; ++k) {
        const QPoint at = from + (to - from) * k / 4;
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

class PlotWindowTest : public QObject {
    Q_OBJECT
    THost host;
private slots:
    // Every child looks up the host, so it is installed once, before any window is created.
    void initTestCase() { SetChildHost(&host); }
    void init() { ResetColorIdTable(); }

    void demonstrationWindow() {
        QPointer<TPlotChild> lines = Show(demo::LinePlot());
        QVERIFY(lines);
        const QImage img = Shot(lines);
        // More than 50 exact-red pixels inside the plot rectangle show that the red series was
        // drawn.
        QVERIFY(CountColour(img, Qt::red, lines->Plot()->PlotRect) > 50);
        SaveScreenshot(lines, "plotwin_straight_on");

        QPointer<TPlotChild> surface = Show(demo::SurfacePlot(), 800, 560);
        SaveScreenshot(surface, "plotwin_rotated_30_15");

        auto polarPlot = demo::LinePlot(73);
        polarPlot->SetPolarProjection(true);
        polarPlot->PolarPeriod = 28;
        QPointer<TPlotChild> polar = Show(std::move(polarPlot), 560, 560);
        SaveScreenshot(polar, "plotwin_polar");

        std::vector<float> xs, ys;
        for (int sweep = 0; sweep < 40; ++sweep)
            for (int i = 0; i <= 20; ++i) {
                xs.push_back(static_cast<float>(i));
                // Forty sweeps of 21 points each, all on the same x values. Each sweep decays from
                // 30 and is scaled by 0.7 + 0.03 × ((sweep × 37) mod 21), which lies between 0.7
                // and 1.3. For sweep 1, 37 mod 21 = 16, which gives 1.18.
                ys.push_back(static_cast<float>(30 * std::exp(-i / 8.0) * (0.7 + 0.03 * ((sweep * 37) % 21))));
            }
        auto sweeps = std::make_unique<TPlot>();
        TScale* x = sweeps->AddScale(std::make_unique<TNumScale>("Time (d)", sweeps.get(), XAxis));
        TScale* y = sweeps->AddScale(std::make_unique<TNumScale>("Abundance", sweeps.get(), YAxis));
        sweeps->NewSeries(std::make_unique<TSeries>(
            sweeps.get(), std::make_unique<TDataValSeries>(sweeps.get(), x, XAxis, xs),
            std::make_unique<TDataValSeries>(sweeps.get(), y, YAxis, ys), nullptr, 2, stPresentation));
        // TheRow is the last index, here 40 × 21 − 1 = 839.
        sweeps->TheRow = static_cast<int>(xs.size()) - 1;
        sweeps->SetMainHeader("Repeated sweeps");
        sweeps->SetPercentiles(true);
        QPointer<TPlotChild> bands = Show(std::move(sweeps));
        SaveScreenshot(bands, "plotwin_percentiles");

        auto stacked = std::make_unique<TPlot>();
        x = stacked->AddScale(std::make_unique<TNumScale>("Week", stacked.get(), XAxis));
        y = stacked->AddScale(std::make_unique<TNumScale>("Share of the community (%)", stacked.get(), YAxis));
        const char* groups[] = {"Macrocrustaceans", "Insects", "Molluscs"};
        for (int g = 0; g < 3; ++g) {
            std::vector<float> wx, wy;
            for (int wk = 0; wk <= 12; ++wk) {
                wx.push_back(static_cast<float>(wk));
                wy.push_back(static_cast<float>(20 + 10 * g + 8 * std::sin((wk + 3 * g) / 3.0)));
            }
            auto s = std::make_unique<TSeries>(stacked.get(), std::make_unique<TDataValSeries>(stacked.get(), x, XAxis, wx),
                                               std::make_unique<TDataValSeries>(stacked.get(), y, YAxis, wy), nullptr,
                                               g, StLines);
            s->YSeries->SetTransformer(std::make_unique<TStackTransformer>(stacked.get()));
            // The inline arrays pick each group's pen attributes by g.
            s->ThePen->SetAttributes(0, 1, 0, 0, static_cast<std::uint8_t>(std::array{7, 11, 1}[g]),
                                     static_cast<std::uint8_t>(std::array{0, 13, 10}[g]));
            s->SetTitle(groups[g]);
            stacked->NewSeries(std::move(s));
        }
        // Week 12 is the last of the 13 rows in each group.
        stacked->TheRow = 12;
        stacked->SetStackData(true);
        QPointer<TPlotChild> areas = Show(std::move(stacked));
        SaveScreenshot(areas, "plotwin_stacked");
        // A window that never showed is null here, and deleting null does nothing.
        for (auto* w : {lines.data(), surface.data(), polar.data(), bands.data(), areas.data()}) delete w;
    }

    void zoomToolZoomsAndClickDoesNothing() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        TPlot* plot = child->Plot();
        const TRect box = plot->PlotRect;
        const float max = static_cast<TNumScale*>(plot->XScale())->Maximum();
        child->SetZoomMode();
        QVERIFY(child->CurTool());
        // A click without a drag ends the zoom tool and leaves the scale alone.
        QTest::mouseClick(child, Qt::LeftButton, Qt::NoModifier, QPoint(box.Left + 50, box.Top + 50));
        QVERIFY(!child->CurTool());  // the tool ends
        QCOMPARE(static_cast<TNumScale*>(plot->XScale())->Maximum(), max);
        QVERIFY(plot->AutoRescalable());

        child->ZoomItem->trigger();
        // Dragging from near the lower left to the centre narrows the X range and turns automatic
        // rescaling off.
        Drag(child, QPoint(box.Left + 10, box.Bottom - 10), QPoint((box.Left + box.Right) / 2, box.Top + box.Height() / 2));
        QVERIFY(!child->CurTool());
        QVERIFY(!plot->AutoRescalable());
        QVERIFY(static_cast<TNumScale*>(plot->XScale())->Maximum() < max);
        QApplication::processEvents();
        SaveScreenshot(child, "plotwin_zoomed");
        child->RescaleItem->trigger();
        QApplication::processEvents();
        // QTRY waits, because the rescale may only take effect once further events are processed.
        QTRY_COMPARE(static_cast<TNumScale*>(plot->XScale())->Maximum(), max);
        QVERIFY(plot->AutoRescalable());
        delete child;
    }

    // Escape leaves the zoom and the rotation tool without changing the plot.
    void escapeLeavesTheTools() {
        QPointer<TPlotChild> child = Show(demo::SurfacePlot(200));
        TPlot* plot = child->Plot();
        const float rotation = plot->GetRotation();
        for (QAction* tool : {child->ZoomItem, child->RotateItem}) {
            tool->trigger();
            QVERIFY(child->CurTool());
            // The keys go to the plot once its tool is chosen.
            child->activateWindow();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child.data()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY2(!child->CurTool(), qPrintable(tool->text()));
            // A drag afterwards is no zoom and no turn.
            Drag(child, QPoint(200, 300), QPoint(320, 200));
            QVERIFY(plot->AutoRescalable());
            QCOMPARE(plot->GetRotation(), rotation);
        }
        delete child;
    }

    // "Save data as..." in the pop-up writes the plot's data as a table.
    void saveDataWritesThePlotsTable() {
        QPointer<TPlotChild> child = Show(demo::LinePlot(5));
        QVERIFY(child->ChildPopupMenu->actions().contains(child->SaveDataItem));
        QCOMPARE(child->SaveDataItem->text(), QString("Save data as..."));
        QTemporaryDir dir;
        const QString file = dir.filePath("line.txt");
        testing_gui::TModalScript script;
        script.Then("Save data", [&](QDialog* d) {
            // The step expects a non-native file dialog, whose line edit has the object name
            // "fileNameEdit".
            auto* name = d->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(file);
            QMetaObject::invokeMethod(d, "accept");
        });
        child->SaveDataItem->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file must match the plot's SaveAscii output byte for byte.
        QCOMPARE(written.readAll().toStdString(), child->Plot()->SaveAscii());
        delete child;
    }

    void rotationToolTurnsAndTilts() {
        QPointer<TPlotChild> child = Show(demo::SurfacePlot(200));
        TPlot* plot = child->Plot();
        const float rotation = plot->GetRotation();
        child->SetRotateMode();
        Drag(child, QPoint(300, 300), QPoint(340, 300));
        // A horizontal drag of 40 pixels turns the plot by 40 × RadiansPerPixel.
        QVERIFY(std::fabs(plot->GetRotation() - (rotation + 40 * TPlot::RadiansPerPixel)) < 1e-4);
        child->RotateItem->trigger();
        Drag(child, QPoint(300, 300), QPoint(300, 0));  // upwards, far: the tilt stops at 0
        QCOMPARE(plot->Tilt, 0.0f);
        SaveScreenshot(child, "plotwin_rotated_flat");
        delete child;
    }

    void legendWindowComesAndGoes() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        TPlot* plot = child->Plot();
        plot->SetLegend(true, ltWindow);
        QPointer<TLegendWin> legend = child->LegendWin();
        QVERIFY(legend);
        QVERIFY(legend->windowTitle().startsWith("Legend of Plot"));
        QVERIFY(QTest::qWaitForWindowExposed(legend));
        // Two series stacked one under the other need more than two 15-pixel rows.
        QVERIFY(legend->height() > 2 * 15);  // both series, one under the other
        SaveScreenshot(legend, "plotwin_legend_window");
        legend->close();  // closing frees it and the plot forgets it
        // QTRY waits until the closed window has been deleted and the QPointer has become null.
        QTRY_VERIFY(!legend);
        QVERIFY(!child->LegendWin());
        plot->SetLegend(true, ltWindow);
        QVERIFY(child->LegendWin());
        // Turning the window legend on again creates a new window.
        QVERIFY(child->LegendWin() != legend.data());
        delete child;  // takes its legend window along
    }

    void graphPropertiesPages() {
        QPointer<TPlotChild> child = Show(demo::SurfacePlot(300), 700, 500);
        TPlot* plot = child->Plot();
        auto* dlg = new TGraphPropertiesDlg(child);
        dlg->SetPlot(plot);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        const char* names[] = {"series", "settings", "titles", "x_axis", "y_axis", "z_axis"};
        // The six pages are series, settings, titles, and the X, Y and Z axes.
        for (int page = 0; page < 6; ++page) {
            dlg->PageControl1->setCurrentIndex(page);
            QApplication::processEvents();
            SaveScreenshot(dlg, QString("graph_properties_") + names[page]);
        }
        // The axis controls moved to the Z page and show its scale.
        QCOMPARE(dlg->AxisPanel->parentWidget(), dlg->PageControl1->widget(5));
        // After the loop the Z page is current, and the polar check is hidden there; it shows on
        // the X page.
        QVERIFY(!dlg->PolarCheck->isVisible());
        dlg->PageControl1->setCurrentIndex(3);
        QVERIFY(dlg->PolarCheck->isVisible());
        delete dlg;
        delete child;
    }

    void seriesChangesApplyAtOnceEvenWhenCancelled() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        TPlot* plot = child->Plot();
        TModalScript script;
        script.Then("Graph properties", [](QDialog* d) {
            auto* dlg = static_cast<TGraphPropertiesDlg*>(d);
            dlg->SeriesCombo->setCurrentIndex(1);
            dlg->LineColorGrid->Select(9);              // navy
            dlg->FillStyleCombo->setCurrentIndex(13);   // "Diagonal cross"
            dlg->MarkerCombo->setCurrentIndex(2);       // a circle on a line without markers
            dlg->reject();
        });
        child->Properties1->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        // The dialog was rejected, yet the series changes made in it have already reached the pen.
        const TMarkedPen& pen = *plot->Series[1]->ThePen;
        QCOMPARE(pen.Pen.Color(), TColorRef(0x800000));
        QCOMPARE(pen.Brush.Style, std::uint8_t(13));
        QCOMPARE(pen.Marker, std::uint8_t(2));
        // Choosing a marker for a series that had none also gives it size 5.
        QCOMPARE(pen.MarkerSize, std::uint8_t(5));
        delete child;
    }

    // "One scale for all series", "More scales" and "One scale" again, each
    // chosen in the dialog: one Y scale is left, the titled one, and the
    // dialog shows "One scale" when reopened.
    void oneScaleAfterARoundTripLeavesOneScale() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        TPlot* plot = child->Plot();
        plot->SetHasOneScale(true);
        const std::string title = plot->YScale()->Title;
        QVERIFY(!title.empty());
        // Checks that the dialog opens with expectShown checked, picks button, and accepts; Shot
        // then repaints the plot with the new scaling.
        const auto choose = [&](int button, int expectShown) {
            TModalScript script;
            script.Then("Graph properties", [&](QDialog* d) {
                auto* dlg = static_cast<TGraphPropertiesDlg*>(d);
                QCOMPARE(dlg->ScalingGroup->checkedId(), expectShown);
                dlg->ScalingGroup->button(button)->setChecked(true);
                dlg->accept();
            });
            child->Properties1->trigger();
            QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
            Shot(child);
        };
        const auto yScales = [&] {
            return std::count_if(plot->Scales.begin(), plot->Scales.end(),
                                 [](const auto& s) { return AxisOf(s->Status) == YAxis; });
        };
        for (int round = 0; round < 2; ++round) {
            choose(1, 0);
            QVERIFY(!plot->HasOneScale());
            QCOMPARE(yScales(), 2);
            choose(0, 1);
            QVERIFY(plot->HasOneScale());
            QCOMPARE(yScales(), 1);
            QCOMPARE(plot->YScale()->Title, title);
            // Every series is moved back onto the one remaining Y scale.
            for (const auto& s : plot->Series) QCOMPARE(s->YSeries->TheScale(), plot->YScale());
        }
        TModalScript script;
        script.Then("Graph properties", [&](QDialog* d) {
            // Reopened after the last round, the dialog shows "One scale".
            QCOMPARE(static_cast<TGraphPropertiesDlg*>(d)->ScalingGroup->checkedId(), 0);
            d->reject();
        });
        child->Properties1->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        delete child;
    }

    void axisPagesWriteTheScale() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        TPlot* plot = child->Plot();
        auto* x = static_cast<TNumScale*>(plot->XScale());
        x->SetMinimum(10);
        TModalScript script;
        script.Then("Graph properties", [](QDialog* d) {
            auto* dlg = static_cast<TGraphPropertiesDlg*>(d);
            dlg->PageControl1->setCurrentIndex(3);  // X axis
            // The X page shows the minimum set before the dialog opened.
            QCOMPARE(dlg->MinimumEdit->text(), QString("10"));
            dlg->PageControl1->setCurrentIndex(4);  // Y axis
            dlg->TransformationCombo->setCurrentIndex(3);  // "Inverse, 1 / x"
            dlg->SubTicsSpin->setValue(0);
            dlg->AutoRescaleCheck->setChecked(false);
            dlg->accept();
        });
        child->Properties1->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(x->Minimum(), 10.0f);
        auto* y = static_cast<TNumScale*>(plot->YScale());
        QCOMPARE(y->Transformation(), Tr_Inverse);
        QCOMPARE(y->NSubTics, 10);
        delete child;
    }

    // A range typed on an axis page holds through later paints and shows
    // again when the dialog is reopened, with "Auto rescale" off; the
    // window's Rescale gives the data's range back.
    void typedAxisRangeHoldsUntilRescaled() {
        const struct {
            const char* Name;
            std::function<std::unique_ptr<TPlot>()> Make;
        } plots[] = {{"2-D", [] { return demo::LinePlot(); }}, {"3-D", [] { return demo::SurfacePlot(200); }}};
        for (const auto& c : plots) {
            QPointer<TPlotChild> child = Show(c.Make());
            TPlot* plot = child->Plot();
            Shot(child);
            auto* x = static_cast<TNumScale*>(plot->XScale());
            const float dataMin = x->Minimum(), dataMax = x->Maximum();
            // lo is a quarter of the way into the data range and hi halfway; data from 0 to 8
            // would give 2 and 4.
            const float lo = dataMin + (dataMax - dataMin) / 4, hi = dataMin + (dataMax - dataMin) / 2;
            const QString loText = QString::fromStdString(FormatGeneral(7, lo));
            // The exact comparisons below assume that these 7-digit texts read back as the same
            // floats.
            const QString hiText = QString::fromStdString(FormatGeneral(7, hi));
            {
                TModalScript script;
                script.Then("Graph properties", [&](QDialog* d) {
                    auto* dlg = static_cast<TGraphPropertiesDlg*>(d);
                    QVERIFY(dlg->AutoRescaleCheck->isChecked());
                    dlg->PageControl1->setCurrentIndex(3);  // X axis
                    dlg->MinimumEdit->setText(loText);
                    dlg->MaximumEdit->setText(hiText);
                    dlg->accept();
                });
                child->Properties1->trigger();
                QVERIFY2(script.Done() && !script.Failed(), c.Name);
            }
            // Painting after the dialog closes must not undo the typed range.
            Shot(child);
            QVERIFY2(x->Minimum() == lo && x->Maximum() == hi, c.Name);
            {
                TModalScript script;
                script.Then("Graph properties", [&](QDialog* d) {
                    auto* dlg = static_cast<TGraphPropertiesDlg*>(d);
                    // Typing a range cleared Auto rescale, and the dialog shows it off when
                    // reopened.
                    QVERIFY(!dlg->AutoRescaleCheck->isChecked());
                    dlg->PageControl1->setCurrentIndex(3);
                    QCOMPARE(dlg->MinimumEdit->text(), loText);
                    QCOMPARE(dlg->MaximumEdit->text(), hiText);
                    SaveScreenshot(d, QString("graph_properties_typed_range_") + c.Name);
                    dlg->accept();
                });
                child->Properties1->trigger();
                QVERIFY2(script.Done() && !script.Failed(), c.Name);
            }
            Shot(child);
            QVERIFY2(x->Minimum() == lo && x->Maximum() == hi, c.Name);
            child->Rescale();
            Shot(child);
            QVERIFY2(plot->AutoRescalable(), c.Name);
            // After Rescale the axis covers the whole data range again.
            QVERIFY2(x->Minimum() <= dataMin && x->Maximum() >= dataMax, c.Name);
            delete child;
        }
    }

    void settingsPageWritesThePlot() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        TPlot* plot = child->Plot();
        TModalScript script;
        script.Then("Graph properties", [](QDialog* d) {
            auto* dlg = static_cast<TGraphPropertiesDlg*>(d);
            dlg->PageControl1->setCurrentIndex(1);
            // Button 2 of the legend group is the right-hand legend.
            dlg->LegendGroup->button(2)->setChecked(true);  // Right
            dlg->RotationSpin->setValue(30);
            dlg->TiltSpin->setValue(15);
            dlg->PageControl1->setCurrentIndex(2);
            // Cell (1,1) of the titles grid becomes the plot's subheader, with its markup kept as
            // typed.
            dlg->TitlesGrid->item(1, 1)->setText("<I>in situ</I>");
            dlg->accept();
        });
        child->Properties1->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(plot->TypeOfLegend(), int(ltRight));
        // The 30 degrees typed in the dialog are stored in radians.
        QVERIFY(std::fabs(plot->GetRotation() - 30 * M_PI / 180) < 1e-5);
        QCOMPARE(plot->SubHeader(), std::string("<I>in situ</I>"));
        delete child;
    }

    void markupHelpers() {
        TGraphPropertiesDlg dlg;
        QLineEdit edit;
        edit.setText("x2");
        // The selection covers the "2", so only that character is wrapped, in the tag that follows
        // the two spaces in the item text.
        edit.setSelection(1, 1);
        dlg.WrapSelection(&edit, "Superscript  <SUP>");
        QCOMPARE(edit.text(), QString("x<SUP>2</SUP>"));
        TFontSpec plotFont, chosen;
        chosen.Face = "DejaVu Serif";
        chosen.Height = -24;
        chosen.Color = 255;
        chosen.Bold = true;
        // Only the face, size and colour that differ from the plot font go into the FONT tag; a
        // height of -24 is written as SIZE 18.
        QCOMPARE(TGraphPropertiesDlg::FontTag(chosen, plotFont), QString("<FONT FACE=\"DejaVu Serif\" SIZE=\"18\" COLOR=\"255\">"));
        QCOMPARE(TGraphPropertiesDlg::FontTag(plotFont, plotFont), QString());
        // Bold is left out of the FONT tag and comes back as its own style tag.
        QCOMPARE(TGraphPropertiesDlg::StyleTags(chosen, plotFont), QStringList{"<B>"});
        QCOMPARE(TGraphPropertiesDlg::WrapText("a", "<FONT SIZE=\"18\">"), QString("<FONT SIZE=\"18\">a</FONT>"));

        TAsciTableDialog table;
        QCOMPARE(table.windowTitle(), QString("Special symbols"));
        // In these three cells the code equals 50 × row + column: 50 + 31 = 81, 150 + 31 = 181 and
        // 100 + 28 = 128.
        QCOMPARE(table.StringGrid1->item(1, 31)->text(), QString("Q"));  // code 81
        QCOMPARE(table.StringGrid1->item(3, 31)->text(), QString(QChar(0xB5)));  // 181, µ
        QCOMPARE(table.StringGrid1->item(2, 28)->text(), QString(QChar(0x20AC)));  // 128, the euro
        table.StringGrid1->setCurrentCell(3, 31);
        QCOMPARE(table.SelectedText(), QString(QChar(0xB5)));
    }

    void copyAndSaveAs() {
        QPointer<TPlotChild> child = Show(demo::LinePlot());
        child->CopyItem->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Copying puts the plot on the clipboard both as SVG and as an image.
        QVERIFY(data->hasFormat("image/svg+xml"));
        QVERIFY(data->hasImage());
        QTemporaryDir dir;
        for (const char* name : {"plot.svg", "plot.png", "plot.pdf"}) {
            const QString file = dir.filePath(name);
            child->SavePicture(file, 300);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.size() > 1000);
        }
        QImage png(dir.filePath("plot.png"));
        // At 300 dpi the 640-pixel window becomes 640 × 300 / 96 = 2000 pixels wide.
        QCOMPARE(png.width(), qRound(child->width() * 300 / 96.0));
        QFile svg(dir.filePath("plot.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(!svg.readAll().contains("<image"));  // markers stay figures, not bitmaps
        // An extension with no matching format is refused with EKernoError.
        QVERIFY_THROWS_EXCEPTION(EKernoError, child->SavePicture(dir.filePath("plot.bmp")));
        delete child;
    }

    void smallestWindowAndBadData() {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        auto plot = std::make_unique<TPlot>();
        TScale* x = plot->AddScale(std::make_unique<TNumScale>("X", plot.get(), XAxis));
        TScale* y = plot->AddScale(std::make_unique<TNumScale>("Y", plot.get(), YAxis));
        // Each series has a NaN in a different row, so only row 2 has both values.
        plot->NewSeries(std::make_unique<TSeries>(
            plot.get(), std::make_unique<TDataValSeries>(plot.get(), x, XAxis, std::vector<float>{1, nan, 3}),
            std::make_unique<TDataValSeries>(plot.get(), y, YAxis, std::vector<float>{nan, 2, 2}), nullptr, 0,
            stPresentation));
        plot->TheRow = 2;
        QPointer<TPlotChild> child = Show(std::move(plot), 200, 160);
        // Every size is painted, down to 1 × 1; the slot passes if none of them crashes or throws.
        for (QSize s : {QSize(200, 160), QSize(60, 40), QSize(1, 1), QSize(300, 200)}) {
            child->resize(s);
            QApplication::processEvents();
            child->grab();
        }
        delete child;
    }
};

QTEST_MAIN(PlotWindowTest)
#include "PlotWindowTest.moc"
