// The "Tables" window: the database's tables and the combined view.
#pragma once
#include "app/MyChld.h"

namespace kerno {

class TCaseBaseFrame;

class TTablesChild : public TMDIChild {
    Q_OBJECT
public:
    explicit TTablesChild(QWidget* parent = nullptr);
    TCaseBaseFrame* Frame = nullptr;
    void UpdateData() override;
};

}  // namespace kerno
