/*
 * Implements the plot window's drag tools and their drawn cursors. Making a tool puts its cursor
 * on the plot, and destroying it takes the cursor away again. In between, the plot passes mouse
 * presses, moves and releases to the tool, and the base class records the button pressed and the
 * start and current points in widget pixels. A release marks the tool finished. The zoom tool
 * shows a rubber band while dragging and zooms on release; the rotation tool turns the plot at
 * each move.
 */
#include "app/CurTools.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRubberBand>

#include "app/PlotChild.h"
#include "plot/Plotform.h"

namespace kerno {

namespace {

// A cursor drawn in black with a white rim, so that it shows on any plot.
QCursor DrawnCursor(const std::function<void(QPainter&)>& draw, int hotX, int hotY) {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // The wide white stroke is drawn first and the thin black one over it, so each shape gets a
    // white rim around a black line.
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 4.0}, {QColor(Qt::black), 1.6}}) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        draw(p);
    }
    p.end();
    return QCursor(pix, hotX, hotY);
}

QCursor MakeRotationCursor() {
    // A circular arrow around the hot spot.
    return DrawnCursor(
        [](QPainter& p) {
            QPainterPath arc;
            arc.arcMoveTo(6, 6, 20, 20, 60);
            arc.arcTo(6, 6, 20, 20, 60, 280);
            p.drawPath(arc);
            const QPointF tip = arc.currentPosition();
            p.drawLine(tip, tip + QPointF(-6, -1));
            p.drawLine(tip, tip + QPointF(-1, 6));
            p.drawPoint(QPointF(16, 16));
        },
        16, 16);
}

QCursor MakeZoomCursor() {
    // A magnifying glass with a plus sign; the hot spot is the lens centre.
    return DrawnCursor(
        [](QPainter& p) {
            p.drawEllipse(QPointF(12, 12), 8, 8);
            p.drawLine(QPointF(18, 18), QPointF(28, 28));
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            p.drawLine(QPointF(12, 8), QPointF(12, 16));
        },
        12, 12);
}

}  // namespace

QCursor PlotCursor(TPlotCursor id) {
    static const QCursor rotation = MakeRotationCursor();
    static const QCursor zoom = MakeZoomCursor();
    // Any id other than crRotation gets the zoom cursor.
    return id == crRotation ? rotation : zoom;
}

TCurTool::TCurTool(TPlotChild* aParent, const QCursor& aCursor, const QString& aStatusLine)
    : Parent(aParent), TheCursor(aCursor), StatusLine(aStatusLine) {
    SetCursor();
}

TCurTool::~TCurTool() { ResetCursor(); }

void TCurTool::SetCursor() { Parent->setCursor(TheCursor); }

void TCurTool::ResetCursor() { Parent->unsetCursor(); }

void TCurTool::MouseDown(QMouseEvent* event) {
    // Every button is remembered, so pressing another button makes LeftHeld false and the tools
    // ignore that drag. The points are reset only on a left press.
    TheButton = event->button();
    if (TheButton == Qt::LeftButton) PFrom = PTo = GetTPoint(event->position().toPoint().x(), event->position().toPoint().y());
}

void TCurTool::MouseMove(QMouseEvent* event) {
    if (LeftHeld()) PTo = GetTPoint(event->position().toPoint().x(), event->position().toPoint().y());
}

void TCurTool::MouseUp(QMouseEvent*) { finished_ = true; }

TZoomCur::TZoomCur(TPlotChild* aParent) : TCurTool(aParent, PlotCursor(crZoom), QString()) {}

// The band is made on the first drag move and belongs to this tool.
TZoomCur::~TZoomCur() { delete band_; }

void TZoomCur::MouseMove(QMouseEvent* event) {
    TCurTool::MouseMove(event);
    if (!LeftHeld()) return;
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, Parent);
    // normalized() lets the drag go in any direction: dragging up-left from (50,80) to (10,20)
    // gives the rectangle from (10,20) to (50,80).
    band_->setGeometry(QRect(QPoint(PFrom.X, PFrom.Y), QPoint(PTo.X, PTo.Y)).normalized());
    band_->show();
}

void TZoomCur::MouseUp(QMouseEvent* event) {
    if (band_) band_->hide();
    if (LeftHeld() && !IsMissingPoint(PFrom)) {
        // A click without a drag has no size and is ignored by the plot.
        Parent->Plot()->ZoomIn({PFrom.X, PTo.Y, PTo.X, PFrom.Y});
        Parent->update();
    }
    TCurTool::MouseUp(event);
}

TRotationCur::TRotationCur(TPlotChild* aParent) : TCurTool(aParent, PlotCursor(crRotation), QString()) {}

void TRotationCur::MouseMove(QMouseEvent* event) {
    TCurTool::MouseMove(event);
    if (!LeftHeld()) return;
    const int dx = PTo.X - PFrom.X, dy = PTo.Y - PFrom.Y;
    if (dx == 0 && dy == 0) return;
    Parent->Plot()->RotateBy(dx, dy);
    // Moving the start to the current point makes each move turn the plot only by the distance
    // since the previous move, not since the press.
    PFrom = PTo;
    Parent->FastPaint();
}

void TRotationCur::MouseUp(QMouseEvent* event) {
    // The drag itself was drawn with FastPaint, so a full repaint follows at release only for
    // plots that report themselves slow.
    if (Parent->Plot()->SlowPlot()) Parent->update();
    TCurTool::MouseUp(event);
}

}  // namespace kerno
