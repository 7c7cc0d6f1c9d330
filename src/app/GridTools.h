// Read-only string grids as the model pages show them, with a pop-up menu
// that knows which grid it was opened on.
#pragma once
#include <QString>
#include <QStringList>
#include <array>

class QHBoxLayout;
class QMenu;
class QTableWidget;
class QToolButton;
class QWidget;

namespace kerno {

// A grid with a header row, no row numbers, no editing.
QTableWidget* NewReadOnlyGrid(QWidget* parent, const QStringList& headers);
// Sets a cell, creating its item when needed.
void SetCell(QTableWidget* grid, int row, int column, const QString& text);
// The same, aligned to the right as numbers are.
void SetNumberCell(QTableWidget* grid, int row, int column, const QString& text);
QString CellText(const QTableWidget* grid, int row, int column);
// Opens menu at the mouse on a right click in grid; *opened tells the menu's
// actions which grid it belongs to.
void AttachGridMenu(QTableWidget* grid, QMenu* menu, QTableWidget** opened);
// The four buttons that browse cases ("|<", "<", ">", ">|"), added to nav.
std::array<QToolButton*, 4> AddCaseButtons(QHBoxLayout* nav, QWidget* parent, const QString& firstHint);

}  // namespace kerno
