// The questions of a delimited import about a column whose name is no known
// variable: "Warning Unknown Variable", "Rename variable", and the new
// variable's name, table and type; installed for the import by the main
// window.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "core/KerDelim.h"

class QButtonGroup;
class QComboBox;
class QLabel;

namespace kerno {

class TAddVarDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TAddVarDialog(const QString& name, QWidget* parent = nullptr);
    QLabel* VarLabel = nullptr;
    QButtonGroup* Action = nullptr;
    // In the order of TUnknownVarChoice.
    TUnknownVarChoice Choice() const;
};

class TRenameVarDialog : public TMyDialog {
    Q_OBJECT
public:
    TRenameVarDialog(const QString& name, const std::vector<std::string>& known, QWidget* parent = nullptr);
    QLabel* VarLabel = nullptr;
    QComboBox* NewVarCombo = nullptr;
};

class TWindowDelimDialogs : public TDelimDialogs {
public:
    TUnknownVarChoice AskUnknownVariable(const std::string& name) override;
    std::optional<TNewVariableAnswer> NewVariable(const std::string& name, TValType proposed,
                                                  const std::vector<std::string>& tables) override;
    std::optional<std::string> RenameVariable(const std::string& name, const std::vector<std::string>& known) override;
};

}  // namespace kerno
