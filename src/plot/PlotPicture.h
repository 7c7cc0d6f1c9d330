// Writes a picture to a file: SVG, PNG or PDF by the name's extension,
// through the safe save, so that a failed write leaves an existing file as
// it was. The plot windows and the command line save their plots with it.
#pragma once
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace kerno {

// paint draws the picture at its logical size; PNG has dotsPerInch pixels
// per inch (24..2400). Raises EKernoError for another extension or a
// failed write.
void SavePictureFile(const QString& fileName, QSize logical, const QString& title,
                     const std::function<void(QPainter&)>& paint, int dotsPerInch = 96);

}  // namespace kerno
