/*
 * Helpers for read-only string grids and their browse buttons. SetCell and SetNumberCell create a
 * cell's item only when it is missing, and CellText reads a missing item as empty text.
 * AttachGridMenu shares one pop-up menu among several grids by recording, before the menu opens,
 * which grid it belongs to.
 */
#include "app/GridTools.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

namespace kerno {

QTableWidget* NewReadOnlyGrid(QWidget* parent, const QStringList& headers) {
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    // Rows are fitted to the font: text height plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    return grid;
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    // Reusing the existing item keeps its alignment and other settings.
    if (auto* item = grid->item(row, column)) {
        item->setText(text);
        return;
    }
    grid->setItem(row, column, new QTableWidgetItem(text));
}

void SetNumberCell(QTableWidget* grid, int row, int column, const QString& text) {
    SetCell(grid, row, column, text);
    // SetCell has just made sure the item exists.
    grid->item(row, column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString CellText(const QTableWidget* grid, int row, int column) {
    const auto* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void AttachGridMenu(QTableWidget* grid, QMenu* menu, QTableWidget** opened) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid, [grid, menu, opened](const QPoint& pos) {
        *opened = grid;
        menu->exec(grid->viewport()->mapToGlobal(pos));
    });
}

std::array<QToolButton*, 4> AddCaseButtons(QHBoxLayout* nav, QWidget* parent, const QString& firstHint) {
    const char* captions[] = {"|<", "<", ">", ">|"};
    // Only the first hint varies between callers; captions and hints pair by index.
    const QString hints[] = {firstHint, "Previous case", "Next case", "Last case"};
    std::array<QToolButton*, 4> buttons{};
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = new QToolButton(parent);
        buttons[i]->setText(captions[i]);
        buttons[i]->setToolTip(hints[i]);
        buttons[i]->setAutoRaise(true);
        nav->addWidget(buttons[i]);
    }
    return buttons;
}

}  // namespace kerno
