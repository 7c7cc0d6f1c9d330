/*
 * Provides the base MDI child windows: TMDIChild deletes itself on close and shows itself once
 * built, and TMyChild adds a popup menu, painting through a TCanvas, export as bitmap or picture,
 * and numbered captions. Painting runs from paintEvent to FormPaint, which uses the host's shared
 * memory bitmap when there is one, then to PaintWithFont, which selects the font around the
 * descendant's FullPaint1. A single TChildHost, set with SetChildHost, supplies the shared font
 * and bitmap, and is asked to update its menus after a TMyChild is destroyed. Without a host, a
 * window uses its own font and paints directly.
 */
#include "app/MyChld.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QTimer>

#include "app/QtPlatform.h"
#include "core/KerFile.h"
#include "core/KerTypes.h"
#include "plot/QtCanvas.h"
#include "plot/WndTool.h"

namespace kerno {

namespace {
// A function-local static holding the one host pointer, null until SetChildHost is called.
TChildHost*& Host() {
    static TChildHost* host = nullptr;
    return host;
}
}  // namespace

TChildHost* ChildHost() { return Host(); }
void SetChildHost(TChildHost* host) { Host() = host; }

TMDIChild::TMDIChild(QWidget* parent) : QWidget(parent) {
    setWindowTitle("MDI Child");
    setAttribute(Qt::WA_DeleteOnClose);
    // Visible once it is built: the descendant's constructor has run by then.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() && !testAttribute(Qt::WA_WState_ExplicitShowHide)) show();
    });
}

// Once the window has been resized, its current size is the hint.
QSize TMDIChild::sizeHint() const { return testAttribute(Qt::WA_Resized) ? size() : QWidget::sizeHint(); }

void TMDIChild::FormClose(QCloseEvent* event) { event->accept(); }

void TMDIChild::closeEvent(QCloseEvent* event) { FormClose(event); }

TMyChild::TMyChild(QWidget* parent) : TMDIChild(parent) {
    setWindowTitle("MyChild");
    ChildPopupMenu = new QMenu(this);
    Properties1 = ChildPopupMenu->addAction("Properties");
    connect(Properties1, &QAction::triggered, this, [this] { Properties1Click(); });
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TMyChild::~TMyChild() {
    // The menus are brought up to date once the window is gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (TChildHost* host = ChildHost()) host->UpdateMenus();
        },
        Qt::QueuedConnection);
}

void TMyChild::UpdateData() { update(); }

void TMyChild::Reset() { update(); }

void TMyChild::GetMinWindowSize(int& MinWidth, int& MinHeight, int& XUnits, int& YUnits) {
    MinWidth = 30;
    MinHeight = 30;
    XUnits = 1;
    YUnits = 1;
}

// The host's shared font comes first; otherwise an own font is built lazily from the widget's
// font, which is why the const is cast away.
TMyFont* TMyChild::Font() const {
    if (TChildHost* host = ChildHost())
        if (TMyFont* f = host->SharedFont()) return f;
    if (!ownFont_) {
        auto& own = const_cast<std::unique_ptr<TMyFont>&>(ownFont_);
        own = std::make_unique<TMyFont>();
        own->Assign(FromQFont(font(), this));
    }
    return ownFont_.get();
}

void TMyChild::FontChanged() {
    // Dropping the own font makes the next Font() rebuild it; the same-size resize event lets
    // descendants redo their layout for the new font.
    ownFont_.reset();
    if (TChildHost* host = ChildHost())
        if (TMyFont* f = host->SharedFont()) setFont(ToQFont(f->FNormalFont));
    QResizeEvent resize(size(), size());
    QGuiApplication::sendEvent(this, &resize);
    update();
}

void TMyChild::PaintWithFont(TCanvas* canvas) {
    TMyFont* f = Font();
    f->SelectNormalFont(canvas);
    // Deselect runs on both normal and exceptional exit, and the exception is passed on.
    try {
        FullPaint1(canvas);
    } catch (...) {
        f->Deselect();
        throw;
    }
    f->Deselect();
}

void TMyChild::paintEvent(QPaintEvent*) { FormPaint(); }

void TMyChild::FormPaint() {
    if (isMinimized()) return;
    QPainter painter(this);
    TQtCanvas windowCanvas(painter);
    windowCanvas.SetBackgroundColor(FromQColor(palette().color(QPalette::Base)));
    TCanvas* dc = &windowCanvas;
    const QRect client = GetScrollableRect();
    TMemBitmap* bitmap = ChildHost() ? ChildHost()->SharedBitmap() : nullptr;
    // Without a shared bitmap, the client area is filled white and painted directly.
    if (!bitmap) {
        painter.fillRect(client, Qt::white);
        PaintWithFont(dc);
        return;
    }
    bitmap->Select(client, dc);
    try {
        PaintWithFont(dc);
    } catch (...) {
        bitmap->Deselect(client, dc);
        throw;
    }
    bitmap->Deselect(client, dc);
}

void TMyChild::resizeEvent(QResizeEvent* event) {
    TMDIChild::resizeEvent(event);
    FormRescale();
}

void TMyChild::contextMenuEvent(QContextMenuEvent* event) { ChildPopupMenu->exec(event->globalPos()); }

QImage TMyChild::PaintToImage() {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TQtCanvas canvas(painter);
    PaintWithFont(&canvas);
    return image;
}

// An empty file name copies the picture to the clipboard; otherwise it is written as SVG. The bool
// argument is not used.
void TMyChild::SaveMetaFile(const QString& FileName, bool) {
    // Painting goes straight into the picture, not through the memory one.
    const auto paint = [this](QPainter& p) {
        TQtCanvas canvas(p);
        PaintWithFont(&canvas);
    };
    if (FileName.isEmpty()) {
        CopyPictureToClipboard(size(), windowTitle(), paint);
        return;
    }
    const QByteArray svg = PictureAsSvg(size(), windowTitle(), paint);
    SaveTextSafely(StdStr(FileName), std::string_view(svg.constData(), static_cast<size_t>(svg.size())));
}

void TMyChild::WriteFile(const QString& FileName, int FileType) {
    switch (FileType) {
    case cfBitmap: {
        const QImage image = PaintToImage();
        if (FileName.isEmpty()) {
            CopyPictureToClipboard(size(), windowTitle(), [&](QPainter& p) { p.drawImage(0, 0, image); });
            return;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Encoding into memory first means a failed encode throws before anything is written to
        // the file.
        if (!image.save(&buffer, "PNG")) throw EKernoError("Cannot write the picture " + StdStr(FileName));
        SaveTextSafely(StdStr(FileName), std::string_view(png.constData(), static_cast<size_t>(png.size())));
        return;
    }
    case cfEnhMetafile: SaveMetaFile(FileName, true); return;
    case cfMetafile: SaveMetaFile(FileName, false); return;
    // Other file types do nothing.
    default: return;
    }
}

void TMyChild::GraphCopy() { WriteFile(QString(), cfMetafile); }

void TMyChild::SetNumberedCaption(const QString& Title) {
    // The title alone, numbered only when another window in the same main
    // window already shows it, so that the Window menu tells them apart.
    const QString base = Title.left(200);
    QSet<QString> taken;
    for (TMyChild* other : window()->findChildren<TMyChild*>())
        if (other != this) taken.insert(other->windowTitle());
    QString caption = base;
    for (int n = 2; taken.contains(caption); ++n) {
        const QString number = " (" + QString::number(n) + ")";
        // The number is kept only as far as base plus number fit in 100 characters; for example,
        // "Plot" already shown becomes "Plot (2)", or "Plot (3)" when that is taken too.
        caption = base + number.left(std::max<qsizetype>(0, 100 - base.size()));
        if (caption.size() == base.size()) break;  // no room left for a number
    }
    setWindowTitle(caption);
}

}  // namespace kerno
