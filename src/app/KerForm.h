// The data-analysis main window: an MDI frame with the framework's commands
// for data and settings files, tables, case selection, models, plots,
// regression, options, windows and help. It owns the database object, the
// shared font and memory picture of the child windows, and the recent-file
// menu; the domain window derives from it.
#pragma once
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MyChld.h"
#include "cbr/KerModelBase.h"
#include "core/KerUndo.h"

class QAction;
class QFileDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace kerno {

class TKernoPlotChild;
class TModelChild;
class TWhizard;
class TMemBitmap;
class TMyFont;

// The open dialog's file types, in the order of its filter list.
enum TOpenType { otData = 1, otTab = 2, otComma = 3, otFolio = 4, otSettings = 5, otAny = 6 };
// The save dialog's, in the order of its filter list.
enum TSaveType { stData = 1, stSettings = 2, stTab = 3, stSpss = 4, stComma = 5, stAny = 6 };

QStringList OpenFilters();
QStringList SaveFilters();
// The file name once the user picked the filter with this description: the
// extension follows the description's unless the name already has one the
// description lists; an "All files" description changes nothing.
QString FollowExtension(const QString& fileName, const QString& description);
// What "All files" saves as, by the extension of the name: the settings for
// ".ker", tab-delimited text for ".txt" and ".tab", comma-delimited for
// ".csv", else (".dat" too) the data file.
TSaveType SaveTypeOfName(const QString& fileName);
// What "All files" opens as, by the extension of the name: comma-delimited
// text for ".csv", tab-delimited for ".txt", ".tab" and ".tsv", FOLIO for
// ".bin", the settings for ".ker", else the data file.
TOpenType OpenTypeOfName(const QString& fileName);

class TKernoForm : public QMainWindow, public TChildHost {
    Q_OBJECT
public:
    explicit TKernoForm(QWidget* parent = nullptr);
    ~TKernoForm() override;

    // The main window of the process, or null.
    static TKernoForm* MainForm();

    QMdiArea* MdiArea = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Output1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* Window1 = nullptr;
    QMenu* Help1 = nullptr;

    QAction* FileNew1 = nullptr;
    QAction* FileOpen1 = nullptr;
    QAction* FileImport = nullptr;
    QAction* FileSave1 = nullptr;
    QAction* FileSaveAs1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* HelpAbout1 = nullptr;
    QAction* EditViewTables = nullptr;
    QAction* RunPredictAction = nullptr;
    QAction* OptionsAction = nullptr;
    QAction* EditEdit = nullptr;
    QAction* EditPasteAction = nullptr;
    QAction* WAPPlotAction = nullptr;
    QAction* EditChangeVar = nullptr;
    QAction* EditStatistics = nullptr;
    QAction* WindowCloseAll = nullptr;
    QAction* EditGlobalEdit = nullptr;
    QAction* EditSetFilterAction = nullptr;
    // Takes back the last command on the data (Edit Table, Global Edit,
    // Change or Delete Variable, Clear Tables).
    QAction* EditUndo = nullptr;
    QAction* OptionsCurrentWindow = nullptr;
    QAction* ZoomAction = nullptr;
    QAction* RescaleAction = nullptr;
    QAction* RotateAction = nullptr;
    QAction* PropAction = nullptr;
    QAction* MultipleRegrAction = nullptr;
    QAction* ManagerAction = nullptr;
    QAction* HelpContentsAction = nullptr;
    QAction* HelpIndexAction = nullptr;
    QAction* WindowCascade1 = nullptr;
    QAction* WindowTileHorizontal1 = nullptr;
    QAction* WindowArrangeAll1 = nullptr;
    QAction* WindowMinimizeAll1 = nullptr;
    QAction* WindowTileVertical1 = nullptr;

    // Non-native so that they behave alike everywhere and tests can fill them.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    // Creates the database, reads the configuration and, when that loaded no
    // data, the database's default data file.
    virtual void FormCreate();
    // Appends the pages that choose the model's variables.
    virtual void AddSelDialogs(TWhizard& Whizard, bool MustBeFilled);

    // The database open: the window's own, or the one that holds another
    // kind of data (see OwnDatabaseReads).
    TKernoModelBase* Database() const { return FDatabase.get(); }
    TFileList& FileList() { return FDatabase->FileList(); }
    TMyFont* SharedFont() override { return FTheFont.get(); }
    TMemBitmap* SharedBitmap() override { return FMemBitmap.get(); }
    void UpdateMenus() override { UpdateMenu(); }

    // Adds the child to the MDI area and shows it; a child that fails is
    // freed without a word. Null when the window is not shown.
    QMdiSubWindow* ShowMDIChild(const std::function<TMDIChild*()>& create);
    // Offers to save changed data: Save, Discard or Cancel. False when the
    // user cancelled or the save did not happen: the caller then stops and
    // the data stay.
    bool CheckDataChanged();
    // The configuration: the user's, or the one beside the program when the
    // user has none yet. Written always to the user's.
    void Config(bool DoRead);
    std::string ConfigFileName(bool forReading) const;
    void FontChanged();
    void UpdateMenu();
    void UpdateChildren();
    int ShowDialog(QDialog* ADialog);

    // The commands, for the menus and for tests.
    void FileNew1Execute();
    // Runs the open dialog and opens (or appends) the chosen file.
    void FileOpen1Execute();
    void FileImportExecute();
    // Opens a file of a type without a dialog; false when it failed (the
    // user was told why).
    bool OpenFile(const QString& fileName, int fileType, bool append);
    void FileSave1Execute();
    // False when cancelled or not written.
    bool FileSaveAs1Execute();
    // Writes the data as the type says; false when it failed or the user
    // declined to replace the file.
    bool SaveFile(const QString& fileName, int saveType);
    void EditPasteActionExecute();
    void EditViewTablesExecute();
    void EditEditExecute();
    void EditChangeVarExecute();
    // "Statistics...": the variables to describe (every one but the case
    // keys at first), then the Statistics window on them.
    void EditStatisticsExecute();
    void EditGlobalEditExecute();
    void EditUndoExecute();
    // Runs a command that may change the data so that Undo can take it back:
    // a copy of the data is kept first, and dropped when nothing changed.
    void Undoable(const std::string& what, const std::function<void()>& command);
    const TDataUndo& DataUndo() const { return FUndo; }
    void EditSetFilterActionExecute();
    void RunPredictActionExecute();
    void MultipleRegrActionExecute();
    void ManagerActionExecute();
    void OptionsCurrentWindowExecute();
    virtual void OptionsActionExecute();
    virtual void HelpAbout1Execute();

    // The active child window, unwrapped from its MDI frame.
    QWidget* ActiveChild() const;
    QList<QWidget*> Children() const;
    // Whether the child is a model plot, which the plot commands act on.
    static bool IsModelPlot(QWidget* child);
    bool HasModelPlot() const;

    // The model windows (KerFormModel.cpp). The model window, opened once
    // and refreshed after that; null while the main window is hidden.
    TModelChild* ShowModelWindow();
    // "&Relations Plot..": the axes dialog, which makes the relation plots.
    void WAPPlotActionExecute();
    void CreatePredictionPlots();
    void MakeCrossValidationPlots();
    // Adds plot windows made elsewhere to the workspace.
    void AdoptPlots(const std::vector<TKernoPlotChild*>& plots);

protected:
    // Base: none; a program window creates its database here.
    virtual std::unique_ptr<TKernoModelBase> CreateDatabase() { return nullptr; }
    // Whether the window's own database (CreateDatabase's) reads the file,
    // opened as that type in place of the data. Base: always.
    virtual bool OwnDatabaseReads(const std::string& fileName, int fileType) const;
    // The database for data the own one cannot hold; null keeps the own.
    virtual std::unique_ptr<TKernoModelBase> CreateOtherDatabase() { return nullptr; }
    // Called after the database open changed to the other kind or back.
    virtual void DatabaseSwapped() {}
    // The menu items of the derived window, after UpdateMenu.
    virtual void UpdateOwnMenus() {}
    // When the configuration brought no data: the database's own data file.
    virtual void ReadDefaultData();
    // "Save": the data file under the database's name, after the question
    // before replacing it.
    virtual void SaveToDataFile();
    void closeEvent(QCloseEvent* event) override;
    // The title before " - file name".
    virtual QString ApplicationTitle() const { return "kerno"; }

private:
    void CreateActions();
    void CreateMenus();
    void RebuildRecentFiles();
    void OpenDialogTypeChange(QFileDialog* dialog, const QString& filter);
    void ShowError(const QString& fileName, const std::exception& e, const QString& after = {});
    // Opens the file in place of the data, into the database of the other
    // kind: `other` when it is new, else the own one parked. False, with the
    // user told why, when it failed: what is open then stays as it was.
    bool OpenSwapping(std::unique_ptr<TKernoModelBase> other, const QString& fileName, int fileType);
    // OpenFile once the child window's command running has returned.
    bool OpenLater(const QString& fileName, int fileType, bool append);
    // The end of a successful open: the recent files, the data file's name,
    // the import's warnings.
    bool FinishOpen(const QString& fileName, int fileType, bool append, const TImportResult& result);
    void CloseChildren();
    // Where Save As starts: the folder and name of the file open.
    QString SaveProposal() const;

    std::unique_ptr<TKernoModelBase> FDatabase;
    TDataUndo FUndo;
    // The window's own database while one of the other kind is open: it
    // keeps its settings for the configuration and for its return.
    std::unique_ptr<TKernoModelBase> FParked;
    // The file the data open came from (a delimited text too), whose folder
    // and name Save As proposes.
    QString FSourceFile;
    // A child window's command runs: the children must not close under it.
    bool FInChildCommand = false;
    std::unique_ptr<TMemBitmap> FMemBitmap;
    std::unique_ptr<TMyFont> FTheFont;
    QList<QAction*> FRecentItems;
    QHash<QFileDialog*, QString> FTypedNames;
    // The data came from New: Save asks for a name before writing.
    bool FUnnamed = false;
};

// Runs a command on the data through the main window's Undoable, so that
// Edit > Undo can take it back (just runs it without a main window).
void RunUndoable(const std::string& what, const std::function<void()>& command);

}  // namespace kerno
