// "Choose variables": a checklist of the database's variables, with a search
// box and All / None, for windows that show some of them (Statistics).
#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kerno {

class TKerno;

class TChooseVarsDialog : public QDialog {
    Q_OBJECT
public:
    // Every variable of the database, in its order, with those named in
    // `checked` ticked.
    TChooseVarsDialog(const TKerno& db, const std::vector<std::string>& checked, QWidget* parent = nullptr);

    QLineEdit* SearchEdit = nullptr;
    QListWidget* VarList = nullptr;
    QPushButton* AllButton = nullptr;
    QPushButton* NoneButton = nullptr;
    QPushButton* OKButton = nullptr;

    // The ticked names, in the list's order.
    std::vector<std::string> Chosen() const;
    // Ticks the names shown (all or none); a search hides the others.
    void CheckShown(bool on);

    void accept() override;
};

}  // namespace kerno
