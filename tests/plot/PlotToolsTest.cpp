#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

#include "platform/Platform.h"
#include "plot/EscapeKey.h"
#include "plot/QtCanvas.h"
#include "plot/WndTool.h"

using namespace kerno;

namespace {

// A 10 x 10 drawing: a closed square (2,2)-(8,8), then, after a lifted pen,
// an open stroke along the bottom edge.
TVectorDrawing SquareAndLine() {
    TVectorDrawing d;
    d.Width = 10;
    d.Height = 10;
    d.Points = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}, MissingPoint, {0, 10}, {10, 10}};
    return d;
}

QImage Draw(const TVectorDrawing& d, TPoint a, TPoint b, std::uint8_t brushColor = 5) {
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TQtCanvas canvas(p);
    TMyPen pen;
    pen.SetAttributes(0, 1, 0);
    pen.Select(&canvas);
    TMyBrush brush;
    brush.SetAttributes(0, brushColor);
    brush.PaintVectors(&canvas, d, a, b);
    pen.Deselect();
    return img;
}

void PostKey(QObject* to, int key, const QString& text = QString()) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

}  // namespace

class PlotToolsTest : public QObject {
    Q_OBJECT
private slots:
    void vectorsScaledIntoTheRectangle() {
        // Scale 10: the square spans 20..80 in a rectangle from (0, 0) to (100, 100).
        const QImage img = Draw(SquareAndLine(), {0, 0}, {100, 100});
        QCOMPARE(img.pixelColor(50, 50), QColor(Qt::red));   // filled with the brush
        QCOMPARE(img.pixelColor(20, 50), QColor(Qt::black));  // outlined with the pen
        QCOMPARE(img.pixelColor(80, 50), QColor(Qt::black));
        QCOMPARE(img.pixelColor(10, 50), QColor(Qt::white));
        QCOMPARE(img.pixelColor(50, 100), QColor(Qt::black));  // the open stroke
        QCOMPARE(img.pixelColor(50, 90), QColor(Qt::white));   // the lifted pen draws nothing between
        QCOMPARE(img.pixelColor(5, 95), QColor(Qt::white));

        // Moved and squeezed: (10, 20) to (60, 120) halves x and keeps y.
        const QImage moved = Draw(SquareAndLine(), {10, 20}, {60, 120}, 3);
        QCOMPARE(moved.pixelColor(35, 70), QColor(Qt::green));
        QCOMPARE(moved.pixelColor(20, 70), QColor(Qt::black));  // x = 10 + 2 * 5
        QCOMPARE(moved.pixelColor(50, 70), QColor(Qt::black));  // x = 10 + 8 * 5
        QCOMPARE(moved.pixelColor(70, 70), QColor(Qt::white));
    }

    void vectorsDrawNothingWithoutPlace() {
        const QImage blank = Draw(SquareAndLine(), MissingPoint, {100, 100});
        const QImage empty = Draw(TVectorDrawing{}, {0, 0}, {100, 100});
        for (const QImage* img : {&blank, &empty})
            for (int y = 0; y < img->height(); y += 5)
                for (int x = 0; x < img->width(); x += 5) QCOMPARE(img->pixelColor(x, y), QColor(Qt::white));
    }

    void escapeIsTakenOtherKeysStay() {
        TScopedHeadless ui;
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(!EscapePressed());  // nothing pressed

        PostKey(&edit, Qt::Key_Escape);
        QVERIFY(EscapePressed());
        QVERIFY(!EscapePressed());  // taken away: seen once

        // Another key first: not Escape, and the key reaches its window later.
        PostKey(&edit, Qt::Key_A, "a");
        PostKey(&edit, Qt::Key_Escape);
        QVERIFY(!EscapePressed());
        QCOMPARE(edit.text(), QString());
        QTRY_COMPARE(edit.text(), QString("a"));
    }
};

QTEST_MAIN(PlotToolsTest)
#include "PlotToolsTest.moc"
