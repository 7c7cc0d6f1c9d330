/*
 * Shows a dialog whose 6 by 50 grid holds the characters of codes 0 to 299: cell (r, c) shows code
 * r*50+c, and codes without a character stay empty. A single click writes the code and its
 * character to the label and to the grid's tooltip. A double click makes that cell current, copies
 * its character to the clipboard and accepts the dialog, so SelectedText can then read it.
 * CharOfCode is static and serves the grid as well as any other caller.
 */
#include "app/Ascitable.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "plot/QtCanvas.h"
#include "plot/WndTool.h"

namespace kerno {

namespace {
// 300 cells, so the last row runs past 255 into codes that CharOfCode leaves empty.
constexpr int Columns = 50, Rows = 6;
// Windows-1252 from 128 to 159; 0 where it has no character.
constexpr char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString TAsciTableDialog::CharOfCode(int code) {
    // Control codes, 127 and every code the grid shows above 255 (256 to 299) give an empty
    // string.
    if (code < 32 || code == 127 || code > 255) return QString();
    // Code 130 reads entry 130-128 = 2 of the table; an entry of 0 gives an empty string.
    if (code >= 128 && code < 160) return Cp1252High[code - 128] ? QString(QChar(Cp1252High[code - 128])) : QString();
    // Codes 32 to 126 and 160 to 255 are the same code points in Unicode.
    return QString(QChar(code));
}

TAsciTableDialog::TAsciTableDialog(QWidget* parent, TMyFont* aFont) : TMyDialog(parent), TheFont(aFont) {
    setWindowTitle("Special symbols");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(Rows, Columns, Client);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    if (TheFont) StringGrid1->setFont(ToQFont(TheFont->FNormalFont));
    const int fontHeight = QFontMetrics(StringGrid1->font()).height();
    // A font 16 pixels high gives rows 24 pixels high and columns 18 wide.
    const int rowHeight = qRound(1.5 * fontHeight), colWidth = qRound(0.75 * rowHeight);
    for (int c = 0; c < Columns; ++c) {
        // Only the last digit is shown: column 23 is headed "3".
        StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::number(c % 10)));
        StringGrid1->setColumnWidth(c, colWidth);
    }
    // Wide enough for the largest row heading, "250".
    StringGrid1->verticalHeader()->setMinimumWidth(2 * colWidth);
    for (int r = 0; r < Rows; ++r) {
        StringGrid1->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r * Columns)));
        StringGrid1->setRowHeight(r, rowHeight);
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(CharOfCode(r * Columns + c));
            item->setTextAlignment(Qt::AlignCenter);
            StringGrid1->setItem(r, c, item);
        }
    }
    layout->addWidget(StringGrid1, 1);
    Label1 = new QLabel(Client);
    layout->addWidget(Label1);
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int r, int c) {
        // Row 2, column 15 is reported as code 115.
        const QString text = QString::number(r * Columns + c) + " = " + StringGrid1->item(r, c)->text();
        Label1->setText(text);
        StringGrid1->setToolTip(text);
    });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        // A double click may not have moved the current cell, and SelectedText reads the current
        // cell after the dialog closes.
        StringGrid1->setCurrentCell(r, c);
        QApplication::clipboard()->setText(StringGrid1->item(r, c)->text());
        accept();
    });
    // Four extra columns leave room for the row headings; with 18-pixel columns this asks for 972
    // pixels, and the width is capped at 1000.
    resize(qMin(Columns * colWidth + 4 * colWidth, 1000), Rows * rowHeight + 140);
}

QString TAsciTableDialog::SelectedText() const {
    const QTableWidgetItem* item = StringGrid1->currentItem();
    return item ? item->text() : QString();
}

}  // namespace kerno
