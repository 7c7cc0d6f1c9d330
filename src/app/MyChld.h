// The bases of the document windows: a child that frees itself when closed
// and refreshes from the database on request, and a child that paints itself
// through the shared memory picture and can be copied or saved as a picture.
#pragma once
#include <QString>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/Platform.h"
#include "plot/Canvas.h"

class QMenu;
class QAction;

namespace kerno {

// Runs a command of a window; a failure is told to the user, not thrown into
// Qt. False when it failed.
template <class F>
bool Told(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return false;
    }
}

class TMemBitmap;
class TMyFont;

// What child windows need of the main window. The main window registers
// itself; without one a child paints with a font of its own and directly.
class TChildHost {
public:
    virtual ~TChildHost() = default;
    virtual TMyFont* SharedFont() = 0;
    virtual TMemBitmap* SharedBitmap() = 0;
    virtual void UpdateMenus() {}
};
TChildHost* ChildHost();
void SetChildHost(TChildHost* host);

class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(QWidget* parent = nullptr);
    // Refresh the window from the database after the data changed.
    virtual void UpdateData() = 0;
    // Once sized, a window asks for the size it has: cascading the windows
    // then stacks them without shrinking those laid out by hand.
    QSize sizeHint() const override;

protected:
    // Closing a child destroys it.
    virtual void FormClose(QCloseEvent* event);
    void closeEvent(QCloseEvent* event) override;
};

// File types of WriteFile; a picture written without a file name goes to
// the clipboard (SVG and bitmap).
enum TChildFileType { cfBitmap = 1, cfEnhMetafile = 2, cfMetafile = 3 };

class TMyChild : public TMDIChild {
    Q_OBJECT
public:
    explicit TMyChild(QWidget* parent = nullptr);
    ~TMyChild() override;

    std::uint16_t SamplerCollectionID = 0;
    std::uint16_t ChildNumber = 0;
    QMenu* ChildPopupMenu = nullptr;
    QAction* Properties1 = nullptr;

    void UpdateData() override;
    virtual void FormRescale() {}
    virtual void Reset();
    // Paints the whole client area.
    virtual void FullPaint1(TCanvas* PaintDC) = 0;
    virtual void GetMinWindowSize(int& MinWidth, int& MinHeight, int& XUnits, int& YUnits);
    virtual void SaveAscii() {}
    virtual void FontChanged();
    virtual void WriteFile(const QString& FileName, int FileType);
    virtual void SaveGraph() {}
    virtual void GraphCopy();
    virtual void Legend() {}
    virtual void SetProperties() {}
    virtual void Rescale() {}
    // Settings a plot receives from another window; nothing here.
    virtual void GraphSettings(QEvent*) {}

    QRect GetScrollableRect() const { return rect(); }
    // A picture of the client area as SVG: to the file, or to the clipboard
    // (with a bitmap) when no name is given. Enh is kept for the callers;
    // there is one vector format.
    void SaveMetaFile(const QString& FileName, bool Enh);
    // At most 200 characters of the title, then ": 1", the caption never
    // growing beyond 100 characters.
    void SetNumberedCaption(const QString& Title);
    // The child's picture on an image of its client size.
    QImage PaintToImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void Properties1Click() { SetProperties(); }
    TMyFont* Font() const;
    void FormPaint();

private:
    // Paints through the selected font onto canvas.
    void PaintWithFont(TCanvas* canvas);
    std::unique_ptr<TMyFont> ownFont_;
};

}  // namespace kerno
