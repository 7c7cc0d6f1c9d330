/*
 * Exercises the MDI child window base class. TSquareChild paints a known picture and counts its
 * paints and Properties requests. THost stands in for the main window: it lends a shared font and
 * bitmap and counts menu updates. Each test either installs a host with SetChildHost and clears it
 * before the host leaves scope, or runs with no host at all. The tests cover painting, copying,
 * writing files, closing, minimum size, numbered captions among siblings, and where Qt's file
 * dialog settings go.
 */
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestTools.h"
#include "app/MyChld.h"
#include "app/QtPlatform.h"
#include "plot/QtCanvas.h"
#include "plot/WndTool.h"

using namespace kerno;

namespace {

// Paints a red square with a black frame at (10, 10)..(40, 40), and a label.
class TSquareChild : public TMyChild {
public:
    using TMyChild::TMyChild;
    // Counts FullPaint1 calls so the test can confirm painting went through this override.
    int Paints = 0;
    int PropertiesShown = 0;
    // The pen and brush are selected before Rectangle and deselected in reverse order afterwards.
    // The frame runs along x = 10, so pixel (10, 25) is black, (25, 25) inside is filled, and (5,
    // 5) outside keeps the white background.
    void FullPaint1(TCanvas* PaintDC) override {
        ++Paints;
        TMyBrush brush;
        brush.SetAttributes(0, 5);
        TMyPen pen;
        pen.Select(PaintDC);
        brush.Select(PaintDC);
        PaintDC->Rectangle({10, 10}, {40, 40});
        brush.Deselect();
        pen.Deselect();
        Font()->ExtTextOut(PaintDC, 50, 10, "<b>Square</b>");
    }
    // Counts calls so the test can see that the Properties action reached this override.
    void SetProperties() override { ++PropertiesShown; }
    using TMyChild::Font;
};

class THost : public TChildHost {
public:
    TMyFont font;
    TMemBitmap bitmap{800, 600};
    int MenuUpdates = 0;
    THost() { bitmap.SetBlinkState(false); }
    TMyFont* SharedFont() override { return &font; }
    TMemBitmap* SharedBitmap() override { return &bitmap; }
    void UpdateMenus() override { ++MenuUpdates; }
};

}  // namespace

class ChildTest : public QObject {
    Q_OBJECT
private slots:
    void paintsThroughTheSharedPicture() {
        THost host;
        SetChildHost(&host);
        // A QPointer, because closing deletes the child and the test then checks for null.
        QPointer<TSquareChild> child = new TSquareChild;
        child->resize(200, 120);
        // The test never calls show(), so the child must make itself visible.
        QTRY_VERIFY(child->isVisible());  // visible once created
        QCOMPARE(child->windowTitle(), QString("MyChild"));
        QVERIFY(QTest::qWaitForWindowExposed(child));
        const QImage shot = child->grab().toImage();
        QCOMPARE(shot.pixelColor(25, 25), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(10, 25), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::white));
        QVERIFY(child->Paints > 0);
        // With a host installed, the child's font is the host's object itself, not a copy.
        QCOMPARE(child->Font(), &host.font);
        testing_gui::SaveScreenshot(child, "child_window");

        // "Properties" opens what the descendant offers.
        QCOMPARE(child->ChildPopupMenu->actions().size(), 1);
        QCOMPARE(child->Properties1->text(), QString("Properties"));
        child->Properties1->trigger();
        QCOMPARE(child->PropertiesShown, 1);

        // Copy puts the picture on the clipboard as SVG and as a bitmap.
        child->GraphCopy();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat("image/svg+xml"));
        QVERIFY(data->hasImage());
        QTemporaryDir dir;
        // cfMetafile writes SVG text and cfBitmap writes a PNG, as the following reads confirm.
        child->WriteFile(dir.path() + "/square.svg", cfMetafile);
        QFile svg(dir.path() + "/square.svg");
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
        child->WriteFile(dir.path() + "/square.png", cfBitmap);
        QImage png(dir.path() + "/square.png");
        QCOMPARE(png.pixelColor(25, 25), QColor(Qt::red));

        // Closing frees the window, and the main window hears of it.
        child->close();
        QTRY_VERIFY(child.isNull());
        // Closing must notify the host exactly once.
        QTRY_COMPARE(host.MenuUpdates, 1);
        SetChildHost(nullptr);
    }

    // With no host installed, the child paints without the shared bitmap and still shows the same
    // square.
    void withoutMainWindowPaintsDirectly() {
        TSquareChild child;
        child.resize(100, 60);
        child.show();
        QVERIFY(QTest::qWaitForWindowExposed(&child));
        QCOMPARE(child.grab().toImage().pixelColor(25, 25), QColor(Qt::red));
        int w = 0, h = 0, xu = 0, yu = 0;
        child.GetMinWindowSize(w, h, xu, yu);
        QCOMPARE(w, 30);
        QCOMPARE(h, 30);
        QCOMPARE(xu, 1);
        QCOMPARE(yu, 1);
    }

    // Captions longer than 200 characters are cut to 200; a 150-character one is kept whole. Among
    // siblings of one parent, a repeated caption gets " (n)", where n is the lowest number free.
    // After the "(2)" window is deleted, the fourth window takes "(2)" again rather than "(4)".
    void numberedCaptions() {
        QWidget main;
        auto* first = new TSquareChild(&main);
        struct Case {
            QString title, caption;
        } cases[] = {
            {"Relation plot", "Relation plot"},
            {QString(150, 'a'), QString(150, 'a')},
            {QString(300, 'a'), QString(200, 'a')},
        };
        for (const auto& c : cases) {
            first->SetNumberedCaption(c.title);
            QCOMPARE(first->windowTitle(), c.caption);
        }
        // A caption another window of the main window shows gets a number.
        first->SetNumberedCaption("Relation: Y against X");
        auto* second = new TSquareChild(&main);
        second->SetNumberedCaption("Relation: Y against X");
        QCOMPARE(second->windowTitle(), QString("Relation: Y against X (2)"));
        auto* third = new TSquareChild(&main);
        third->SetNumberedCaption("Relation: Y against X");
        QCOMPARE(third->windowTitle(), QString("Relation: Y against X (3)"));
        delete second;
        auto* fourth = new TSquareChild(&main);
        fourth->SetNumberedCaption("Relation: Y against X");
        QCOMPARE(fourth->windowTitle(), QString("Relation: Y against X (2)"));
    }

    // What Qt's file dialogs remember goes to the program's own settings
    // folder, not to a file of Qt's beside every other program's.
    void fileDialogsRememberInOurSettingsFolder() {
        QTemporaryDir config;
        const QByteArray was = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Called after the variable changes, so the redirect uses the temporary folder.
        KeepQtSettingsWithOurs();
        {
            // A non-native dialog so that Qt's own settings code runs; its destruction at the end
            // of the block writes QtProject.conf.
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        }
        // The file must land in the "aquarix" subfolder and not at the top of the config folder.
        QVERIFY(QFile::exists(config.filePath("aquarix/QtProject.conf")));
        QVERIFY(!QFile::exists(config.filePath("QtProject.conf")));
        qputenv("XDG_CONFIG_HOME", was);
    }
};

QTEST_MAIN(ChildTest)
#include "ChildTest.moc"
