/*
 * Hosts one TCaseBaseFrame that fills the window without margins, and passes UpdateData on to it.
 */
#include "app/TabChild.h"

#include <QVBoxLayout>

#include "app/CasBasFr.h"

namespace kerno {

TTablesChild::TTablesChild(QWidget* parent) : TMDIChild(parent) {
    setWindowTitle("Tables");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame = new TCaseBaseFrame(this);
    layout->addWidget(Frame);
    resize(760, 480);
}

void TTablesChild::UpdateData() { Frame->UpdateData(); }

}  // namespace kerno
