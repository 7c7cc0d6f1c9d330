// A main window over lakes keyed by name and number, as the FOLIO surveys
// are, and the small survey the window tests open.
#pragma once
#include <QFile>
#include <QString>
#include <fstream>
#include <memory>
#include <ostream>

#include "app/KerForm.h"
#include "app/TabChild.h"
#include "cbr/KerModelBase.h"
#include "core/KerDelim.h"
#include "expr/ParseExpr.h"

namespace kerno {

// Records keyed by a lake's name and number, as the FOLIO surveys are.
class TLakeBase : public TKernoModelBase {
public:
    TLakeBase() {
        SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    }
    void CreateTables() override {
        Records()->AddUniqueField("LAKE", "Lake", "String");
        Records()->AddUniqueField("NUMBER", "Number", "Integer");
    }
    void WriteFileHeader(std::ostream& F) override { F << "#001 KERNO data file\r\n"; }
};

class TLakeForm : public TKernoForm {
public:
    using TKernoForm::TKernoForm;
    // The tests answer an import's questions through the headless platform;
    // the window's own import dialogs are tried on their own.
    void FormCreate() override {
        TKernoForm::FormCreate();
        InstallDelimDialogs(nullptr);
    }

protected:
    std::unique_ptr<TKernoModelBase> CreateDatabase() override { return MakeDatabase<TLakeBase>(); }
};

inline void WriteText(const QString& file, const char* text) {
    std::ofstream(file.toStdString(), std::ios::binary) << text;
}

inline const char* const TabLakes =
    "LAKE\tNUMBER\tDEPTH\tPH\n"
    "Vinkeveen\t12\t3.5\t7.25\n"
    "Loosdrecht\t7\t2.1\t6.8\n"
    "Nannewijd\t3\t0.4\t7.9\n";

// Opens the Tables window as the View menu does; null when none opened.
inline TTablesChild* OpenTablesWindow(TKernoForm& form) {
    form.EditViewTables->trigger();
    for (QWidget* w : form.Children())
        if (auto* t = qobject_cast<TTablesChild*>(w)) return t;
    return nullptr;
}

// Starts the window as a user would, without the configuration an earlier
// test wrote, and opens the tab-delimited text written to the file; shown
// windows get a size at which the tables show their columns.
inline bool StartWithTabFile(TLakeForm& form, const QString& file, const char* text, bool shown) {
    QFile::remove(QString::fromStdString(form.ConfigFileName(false)));
    form.FormCreate();
    if (shown) {
        form.resize(900, 600);
        form.show();
    }
    WriteText(file, text);
    return form.OpenFile(file, otTab, false);
}

}  // namespace kerno
