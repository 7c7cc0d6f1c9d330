// Mouse tools of the plot window: for one drag they take over its mouse
// events, with a cursor of their own. The zoom tool drags a rectangle to
// zoom into; the rotation tool turns and tilts the 3-D box.
#pragma once
#include <QCursor>
#include <QString>

#include "plot/Canvas.h"

class QMouseEvent;
class QRubberBand;

namespace kerno {

class TPlotChild;

enum TPlotCursor { crRotation = 1, crZoom = 2 };
// The tools' cursors, drawn at first use and kept for the program's life.
QCursor PlotCursor(TPlotCursor id);

class TCurTool {
public:
    TPlotChild* Parent;
    Qt::MouseButton TheButton = Qt::MiddleButton;  // the middle button: none held
    QCursor TheCursor;
    QString StatusLine;
    TPoint PFrom = MissingPoint, PTo = MissingPoint;

    // Shows the tool's cursor over the plot.
    TCurTool(TPlotChild* aParent, const QCursor& aCursor, const QString& aStatusLine);
    virtual ~TCurTool();
    TCurTool(const TCurTool&) = delete;
    TCurTool& operator=(const TCurTool&) = delete;

    virtual void MouseMove(QMouseEvent* event);
    virtual void MouseDown(QMouseEvent* event);
    // Ends the tool; the plot frees it afterwards.
    virtual void MouseUp(QMouseEvent* event);
    bool Finished() const { return finished_; }
    static TPoint GetTPoint(int X, int Y) { return {X, Y}; }
    void SetCursor();
    void ResetCursor();

protected:
    bool LeftHeld() const { return TheButton == Qt::LeftButton; }

private:
    bool finished_ = false;
};

class TZoomCur : public TCurTool {
public:
    explicit TZoomCur(TPlotChild* aParent);
    ~TZoomCur() override;
    void MouseMove(QMouseEvent* event) override;
    void MouseUp(QMouseEvent* event) override;

private:
    QRubberBand* band_ = nullptr;
};

class TRotationCur : public TCurTool {
public:
    explicit TRotationCur(TPlotChild* aParent);
    void MouseMove(QMouseEvent* event) override;
    void MouseUp(QMouseEvent* event) override;
};

}  // namespace kerno
