/*
 * Renders a picture through the caller's paint callback and writes it as SVG, PNG or PDF, chosen
 * by the file name's suffix in any letter case, through SaveTextSafely. PNG and PDF are encoded
 * into an in-memory buffer first, so an encoding failure raises EKernoError before the file is
 * touched. The callback always draws in logical units of 96 per inch, and the PNG raster and the
 * PDF page are sized so that those units come out at the requested resolution.
 */
#include "plot/PlotPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <string>
#include <string_view>

#include "core/KerFile.h"
#include "core/KerTypes.h"
#include "plot/QtCanvas.h"

namespace kerno {

namespace {

// UTF-8 keeps non-ASCII characters in file names and messages.
std::string Std(const QString& s) { return s.toUtf8().toStdString(); }

void SaveBytes(const QString& fileName, const QByteArray& bytes) {
    SaveTextSafely(Std(fileName), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

void SavePictureFile(const QString& fileName, QSize logical, const QString& title,
                     const std::function<void(QPainter&)>& paint, int dotsPerInch) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == "svg") {
        SaveBytes(fileName, PictureAsSvg(logical, title, paint));
    } else if (ext == "png") {
        // Device pixels per logical unit at 96 per inch: 300 dpi gives 3.125, so a 400x300 picture
        // becomes a 1250x938 image (937.5 rounds up).
        const qreal scale = std::clamp(dotsPerInch, 24, 2400) / 96.0;
        QImage image((QSizeF(logical) * scale).toSize(), QImage::Format_RGB32);
        // With this ratio the painter works in logical units, so paint needs no knowledge of the
        // resolution.
        image.setDevicePixelRatio(scale);
        // RGB32 has no alpha, so the background must be filled before drawing.
        image.fill(Qt::white);
        // 0.0254 metres per inch.
        image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
        {
            // The painter is scoped so that it ends before the image is saved.
            QPainter p(&image);
            paint(p);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) throw EKernoError("Cannot write the picture " + Std(fileName));
        SaveBytes(fileName, bytes);
    } else if (ext == "pdf") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The writer is scoped so that it finishes the document in the buffer before the bytes
            // are saved.
            QPdfWriter pdf(&buffer);
            pdf.setTitle(title);
            pdf.setResolution(96);
            // 96 units per inch become 72 points per inch, so a 400x300 picture gives a 300x225
            // point page.
            pdf.setPageSize(QPageSize(QSizeF(logical.width() * 72.0 / 96, logical.height() * 72.0 / 96),
                                      QPageSize::Point, QString(), QPageSize::ExactMatch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&pdf);
            paint(p);
        }
        SaveBytes(fileName, bytes);
    } else {
        throw EKernoError("Cannot save the picture as \"" + Std(fileName) +
                          "\": the name must end in .svg, .png or .pdf");
    }
}

}  // namespace kerno
