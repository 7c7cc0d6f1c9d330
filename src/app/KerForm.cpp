/*
 * Main MDI window of the program: it builds the actions, menus, toolbar and two file dialogs, and
 * holds the open database (FDatabase) plus, while data of the other kind are open, the program's
 * own database parked in FParked. Opening a file runs through OpenFile, which either reads into
 * the open database after keeping a temporary copy of its data, or hands over to OpenSwapping;
 * both end in FinishOpen. Nearly every command ends with UpdateMenu, which recomputes what is
 * enabled from the database, the clipboard and the child windows. The constructor must run before
 * FormCreate, which reads the configuration and the start data. The destructor writes the
 * configuration back before it frees the children and the databases.
 */
#include "app/KerForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <filesystem>

#include "app/AddVarDlg.h"
#include "app/PlotChild.h"
#include "app/ModChild.h"
#include "app/MyDlg.h"
#include "app/MyWhiz.h"
#include "app/OptionsDlg.h"
#include "app/PasswordDlg.h"
#include "app/QtPlatform.h"
#include "app/RegrDialog.h"
#include "app/SelVarDlg.h"
#include "cbr/KerSettings.h"
#include "core/KerCurrent.h"
#include "core/KerFile.h"
#include "core/KerHelp.h"
#include "core/KerParallel.h"
#include "platform/Folders.h"
#include "plot/QtCanvas.h"
#include "plot/WndTool.h"

namespace kerno {

namespace {
// Function-local static holding the one main form. The constructor sets it, MainForm reads it, and
// the destructor clears it only if it still points at that form.
TKernoForm*& TheMainForm() {
    static TKernoForm* form = nullptr;
    return form;
}

// The part of "Text (*.ext)" between the last "." and the ")".
QString DescriptionExtension(const QString& description) {
    // Takes at most three characters after the last dot and cuts them at a ")". "Kerno file
    // (*.dat)" gives "dat"; "Comma delimited file (*.csv *.txt)" gives "txt" (the last pattern
    // wins); "All files (*.*)" gives "*"; a description without a dot gives an empty string.
    const int dot = description.lastIndexOf('.');
    if (dot < 0) return {};
    QString ext = description.mid(dot + 1, 3);
    const int close = ext.indexOf(')');
    if (close >= 0) ext.truncate(close);
    return ext;
}
}  // namespace

// FileOpen1Execute and FileImportExecute turn the chosen filter's position plus one into the open
// type. Reordering this list therefore changes which type each filter reads.
QStringList OpenFilters() {
    return {"Kerno file (*.dat)",         "Tab delimited file (*.txt)",  "Comma delimited file (*.csv *.txt)",
            "FOLIO for DOS file (*.bin)", "Selected variables (*.ker)", "All files (*.*)"};
}

// FileSaveAs1Execute takes the position plus one as the save type. Only the first entry makes Save
// As preselect the proposed name.
QStringList SaveFilters() {
    return {"Kerno data file (*.dat)",           "Selected variables (*.ker)", "Tab delimited (*.txt)",
            "Tab delimited; SPSS. names (*.dat)", "Comma delimited (*.txt)",    "All files (*.*)"};
}

// Gives the name the extension of the chosen filter, unless the name's own suffix already appears
// anywhere in the filter text (case ignored). "data.txt" with "Kerno data file (*.dat)" becomes
// "data.dat", "data" becomes "data.dat", and "data.txt" with "Tab delimited (*.txt)" stays as it
// is. Empty input, or a filter whose extension is "*", leaves the name unchanged.
QString FollowExtension(const QString& fileName, const QString& description) {
    if (fileName.isEmpty() || description.isEmpty()) return fileName;
    const QString ext = DescriptionExtension(description);
    if (ext.isEmpty() || ext.startsWith('*')) return fileName;
    const QFileInfo info(fileName);
    const QString own = info.suffix();
    if (!own.isEmpty() && description.toUpper().contains(own.toUpper())) return fileName;
    // Drops the old suffix together with its dot: "data.txt" has suffix "txt", so 8 - 3 - 1 = 4
    // characters remain, "data".
    const QString base = own.isEmpty() ? fileName : fileName.left(fileName.size() - own.size() - 1);
    return base + "." + ext;
}

TSaveType SaveTypeOfName(const QString& fileName) {
    // ".dat" is the data file's own extension: text written under it could
    // not be opened again as the data.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == "ker") return stSettings;
    if (ext == "txt" || ext == "tab") return stTab;
    if (ext == "csv") return stComma;
    // Any other suffix, or none, saves as the data file. The SPSS kind is never chosen from a name
    // alone, only from its filter.
    return stData;
}

// Guesses the open type from the suffix alone, case ignored. ".txt" reads as tab delimited even
// though a comma filter also lists it, and an unknown suffix reads as a data file.
TOpenType OpenTypeOfName(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == "csv") return otComma;
    if (ext == "txt" || ext == "tab" || ext == "tsv") return otTab;
    if (ext == "bin") return otFolio;
    if (ext == "ker") return otSettings;
    return otData;
}

TKernoForm::TKernoForm(QWidget* parent) : QMainWindow(parent) {
    // Registered before anything else, so that MainForm and the child host are already valid while
    // the window is still being built.
    TheMainForm() = this;
    SetChildHost(this);
    setWindowTitle(ApplicationTitle());
    MdiArea = new QMdiArea(this);
    MdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(MdiArea);
    // Activating another child can change which plot commands apply, so the menu is recomputed.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateMenu(); });
    // Called only for its side effect: it creates the status bar, where the actions' status tips
    // appear.
    statusBar();
    // CreateActions must run first, because CreateMenus adds the actions through these pointers.
    CreateActions();
    CreateMenus();

    OpenDialog1 = new QFileDialog(this, "Open");
    // The non-native dialog is needed so that its "fileNameEdit" line edit can be found with
    // findChild further down.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(OpenFilters());
    SaveDialog1 = new QFileDialog(this, "Save As");
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // The one question before replacing a file is the program's own.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilters(SaveFilters());
    for (QFileDialog* d : {OpenDialog1, SaveDialog1}) {
        // Each filter change rewrites the extension of the typed name through
        // OpenDialogTypeChange.
        connect(d, &QFileDialog::filterSelected, this, [this, d](const QString& f) { OpenDialogTypeChange(d, f); });
        // The name as the user typed it: the dialog itself changes the
        // extension before it tells that the filter changed.
        if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit"))
            connect(edit, &QLineEdit::textEdited, this, [this, d](const QString& t) { FTypedNames[d] = t; });
    }

    // Falls back to 1920x1200 when there is no primary screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualSize()
                                                            : QSize(1920, 1200);
    // The off-screen picture is at least 1920x1200. A 1366x768 screen gives 1920x1200, and a
    // 3840x1080 virtual desktop gives 3840x1200.
    FMemBitmap = std::make_unique<TMemBitmap>(std::max(screen.width(), 1920), std::max(screen.height(), 1200));
    FMemBitmap->SetBlinkState(false);
    FTheFont = std::make_unique<TMyFont>();
    // On returning to the program the clipboard may hold something new, so Paste's enabled state
    // is checked again in UpdateMenu.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) UpdateMenu();
    });
    resize(1000, 700);
}

TKernoForm::~TKernoForm() {
    if (FDatabase) {
        try {
            // The own database keeps the settings, with the recent files.
            if (FParked) FParked->FileList() = FDatabase->FileList();
            Config(false);
        } catch (const std::exception&) {
            // Closing must not fail for want of a configuration file.
        }
    }
    // The children go first: they paint with the shared font and picture.
    MdiArea->closeAllSubWindows();
    // Whatever is still listed after closing is deleted at once, so no child outlives the
    // databases reset below.
    for (QMdiSubWindow* sub : MdiArea->subWindowList()) delete sub;
    FDatabase.reset();
    FParked.reset();
    if (ChildHost() == this) SetChildHost(nullptr);
    // Replaces the window-kind dialogs installed by FormCreate with a plain TDelimDialogs.
    InstallDelimDialogs(std::make_unique<TDelimDialogs>());
    if (TheMainForm() == this) TheMainForm() = nullptr;
}

TKernoForm* TKernoForm::MainForm() { return TheMainForm(); }

void TKernoForm::CreateActions() {
    // A hint has the form "Short|Long": the tooltip is the part before the first '|' and the
    // status tip the part after the last one. "New|Create a new file" gives the tooltip "New". A
    // hint without '|', such as "Cascade", gives the whole text to both.
    auto make = [this](const QString& caption, const QString& hint, int helpContext, auto handler) {
        auto* a = new QAction(caption, this);
        if (!hint.isEmpty()) a->setStatusTip(hint.section('|', -1));
        if (!hint.isEmpty()) a->setToolTip(hint.section('|', 0, 0));
        // Stored as a dynamic property, so the number can be read back from the action by name.
        a->setProperty("helpContext", helpContext);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    FileNew1 = make("&New", "New|Create a new file", 101, [this] { FileNew1Execute(); });
    FileNew1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    FileNew1->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    FileOpen1 = make("&Open", "Open|Open a file", 104, [this] { FileOpen1Execute(); });
    FileOpen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpen1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    FileImport = make("&Append new data..", "Import and append new data|Import and append additional data", 110,
                      [this] { FileImportExecute(); });
    FileSave1 = make("&Save", "Save|Save current file", 102, [this] { FileSave1Execute(); });
    FileSave1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSave1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    FileSaveAs1 = make("Save &As...", "Save As|Save current file with different name", 105,
                       [this] { FileSaveAs1Execute(); });
    FileExit1 = make("E&xit", "Exit|Exit application", 103, [this] { close(); });
    HelpAbout1 = make("&About...", "About|Displays program information, version number, and copyright", 106,
                      [this] { HelpAbout1Execute(); });
    EditViewTables = make("View Tables", "View Tables|View data in tables", 107, [this] { EditViewTablesExecute(); });
    EditViewTables->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    RunPredictAction = make("Predict...", "Predict|Build a model and predict", 108, [this] { RunPredictActionExecute(); });
    RunPredictAction->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    OptionsAction = make("Options...", "Options|Options of the model", 109, [this] { OptionsActionExecute(); });
    EditEdit = make("Edit...", "Edit|Edit data", 111, [this] { EditEditExecute(); });
    EditEdit->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    EditPasteAction = make("&Paste", "Paste|Paste clipboard (must be tab delimited table)", 112,
                           [this] { EditPasteActionExecute(); });
    EditPasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    EditPasteAction->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    WAPPlotAction = make("&Relations Plot..", "Relations Plot|Plot the relations of the model", 113, [this] {
        WAPPlotActionExecute();
        MdiArea->tileSubWindows();
        UpdateMenu();
    });
    EditChangeVar = make("Change Variable...", "Change variable|Change variable name or type", 114,
                         [this] { EditChangeVarExecute(); });
    EditStatistics = make("Statistics...", "Statistics|Descriptive statistics of chosen variables", 131,
                          [this] { EditStatisticsExecute(); });
    WindowCloseAll = make("Close All", "Close All|Close all windows", 115, [this] { MdiArea->closeAllSubWindows(); });
    EditGlobalEdit = make("Global Edit...", "Global Edit|Replace values of variables in whole database", 116,
                          [this] { EditGlobalEditExecute(); });
    EditSetFilterAction = make("Select Cases", "Select Cases|Select cases using a filter expression", 117,
                               [this] { EditSetFilterActionExecute(); });
    EditUndo = make("&Undo", "Undo|Take back the last change of the data", 0, [this] { EditUndoExecute(); });
    EditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    OptionsCurrentWindow = make("Current Window", "Current Window|Options of graph", 118,
                                [this] { OptionsCurrentWindowExecute(); });
    // Wraps a plot command so that it does nothing unless the active child passes IsModelPlot.
    // Zoom and Rotate cast straight to TPlotChild and rely on that test; Rescale and Properties
    // check again with qobject_cast.
    auto onPlot = [this](auto act) {
        return [this, act] {
            QWidget* child = ActiveChild();
            if (IsModelPlot(child)) act(child);
        };
    };
    ZoomAction = make("Zoom", "Zoom|Zoom current plot", 119, onPlot([](QWidget* c) {
                          static_cast<TPlotChild*>(c)->SetZoomMode();
                      }));
    RescaleAction = make("Rescale", "Rescale|Rescale current plot", 120, onPlot([](QWidget* c) {
                             if (auto* child = qobject_cast<TMyChild*>(c)) child->Rescale();
                         }));
    RotateAction = make("Rotate", "Rotate|Rotate current plot", 121, onPlot([](QWidget* c) {
                            static_cast<TPlotChild*>(c)->SetRotateMode();
                        }));
    PropAction = make("Properties", "Properties|Set properties of current plot", 122, onPlot([](QWidget* c) {
                          if (auto* child = qobject_cast<TMyChild*>(c)) child->SetProperties();
                      }));
    ZoomAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    RotateAction->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    RescaleAction->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    PropAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    MultipleRegrAction = make("Multiple Linear Regression", "Multiple Linear Regression|Regression of the responses",
                              123, [this] { MultipleRegrActionExecute(); });
    ManagerAction = make("ManagerAction", {}, 0, [this] { ManagerActionExecute(); });
    ManagerAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    addAction(ManagerAction);  // reachable with its menu item hidden
    HelpContentsAction = make("&Contents", "Contents|Contents of the user guide", 124,
                              [] { ShowHelpPage(HelpContentsPage); });
    // F1 is the contents, except in a window that takes F1 for its own page first.
    HelpContentsAction->setShortcut(QKeySequence::HelpContents);
    HelpIndexAction = make("&Index", "Index|Keywords of the user guide", 125, [] { ShowHelpPage(HelpKeywordsPage); });
    WindowCascade1 = make("&Cascade", "Cascade", 126, [this] { MdiArea->cascadeSubWindows(); });
    // With a 600-pixel viewport and 4 windows, each window is 150 high, at y = 0, 150, 300 and
    // 450. Integer division can leave a few pixels unused at the bottom.
    WindowTileHorizontal1 = make("Tile &Horizontally", "Tile Horizontally", 127, [this] {
        // One window per row, each the full width.
        const auto subs = MdiArea->subWindowList();
        if (subs.isEmpty()) return;
        const int h = MdiArea->viewport()->height() / subs.size();
        for (int i = 0; i < subs.size(); ++i) {
            // Restored first, so that a maximized or minimized window takes the new geometry.
            subs[i]->showNormal();
            subs[i]->setGeometry(0, i * h, MdiArea->viewport()->width(), h);
        }
    });
    WindowArrangeAll1 = make("&Arrange All", "Arrange All", 128, [this] { MdiArea->tileSubWindows(); });
    WindowMinimizeAll1 = make("&Minimize All", "Minimize All", 129, [this] {
        for (QMdiSubWindow* sub : MdiArea->subWindowList()) sub->showMinimized();
    });
    // Same scheme across the width: 900 pixels and 3 windows give columns 300 wide at x = 0, 300
    // and 600.
    WindowTileVertical1 = make("Tile &Vertically", "Tile Vertically", 130, [this] {
        // One window per column, each the full height.
        const auto subs = MdiArea->subWindowList();
        if (subs.isEmpty()) return;
        const int w = MdiArea->viewport()->width() / subs.size();
        for (int i = 0; i < subs.size(); ++i) {
            subs[i]->showNormal();
            subs[i]->setGeometry(i * w, 0, w, MdiArea->viewport()->height());
        }
    });
}

void TKernoForm::CreateMenus() {
    // Built from the actions made in CreateActions. RebuildRecentFiles later appends the recent
    // files below Exit.
    File1 = menuBar()->addMenu("&File");
    File1->setStatusTip("File related commands");
    File1->addActions({FileNew1, FileOpen1, FileImport});
    File1->addSeparator();
    File1->addActions({FileSave1, FileSaveAs1});
    File1->addSeparator();
    File1->addAction(FileExit1);
    // The manager's command has no menu item: only its shortcut reaches it.

    Edit1 = menuBar()->addMenu("&Edit");
    Edit1->setStatusTip("Edit commands");
    Edit1->addAction(EditUndo);
    Edit1->addSeparator();
    Edit1->addActions({EditViewTables, EditEdit, EditChangeVar, EditGlobalEdit, EditSetFilterAction});
    Edit1->addAction(EditStatistics);
    Edit1->addSeparator();
    Edit1->addAction(EditPasteAction);

    Output1 = menuBar()->addMenu("&Output");
    Output1->addAction(RunPredictAction);
    Output1->addSeparator();
    Output1->addAction(WAPPlotAction);
    Output1->addSeparator();
    Output1->addAction(MultipleRegrAction);

    Options1 = menuBar()->addMenu("O&ptions");
    Options1->addActions({OptionsAction, OptionsCurrentWindow});

    Window1 = menuBar()->addMenu("&Window");
    Window1->addActions({WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1,
                         WindowArrangeAll1, WindowCloseAll});
    Window1->addSeparator();
    // The open windows, to bring one to the front.
    connect(Window1, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : Window1->actions())
            if (a->property("childWindow").isValid()) delete a;
        int n = 0;
        for (QMdiSubWindow* sub : MdiArea->subWindowList()) {
            QAction* a = Window1->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
            a->setProperty("childWindow", true);
            a->setCheckable(true);
            a->setChecked(sub == MdiArea->activeSubWindow());
            // The connection has MdiArea as its context, so it ends when the area goes.
            connect(a, &QAction::triggered, MdiArea, [this, sub] { MdiArea->setActiveSubWindow(sub); });
        }
    });

    Help1 = menuBar()->addMenu("&Help");
    Help1->setStatusTip("Help topics");
    Help1->addActions({HelpContentsAction, HelpIndexAction});
    Help1->addSeparator();
    Help1->addAction(HelpAbout1);

    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar1");
    bar->addActions({FileNew1, FileOpen1, FileSave1});
    bar->addSeparator();
    bar->addActions({EditViewTables, EditPasteAction, EditEdit});
    bar->addSeparator();
    bar->addActions({ZoomAction, RotateAction, RescaleAction, PropAction});
    bar->addSeparator();
    bar->addAction(RunPredictAction);
}

void TKernoForm::FormCreate() {
    // Runs after the constructor, once the window exists. The busy cursor lasts until the
    // configuration and the start data have been read.
    TBusyCursor busy;
    // An import asks about unknown columns in dialogs of this window's kind.
    InstallDelimDialogs(std::make_unique<TWindowDelimDialogs>());
    FDatabase = CreateDatabase();
    if (FDatabase) {
        // Every change to the recent-file list rebuilds its menu items.
        FDatabase->FileList().OnChange = [this] { RebuildRecentFiles(); };
        try {
            // A configuration that fails to read is reported, and the start goes on without it.
            Config(true);
        } catch (const std::exception& e) {
            ShowError(QStr(ConfigFileName(true)), e, "The configuration was not read.");
        }
        // A database may define its fields before any data are read: no
        // records is what tells that nothing was loaded.
        if (FDatabase->Records()->Records().Count() == 0) {
            try {
                ReadDefaultData();
            } catch (const std::exception& e) {
                ShowError(QStr(FDatabase->StrucFileName()), e);
            }
            // Data loaded at start count as unchanged, so closing right away asks nothing.
            FDatabase->SetDataChanged(false);
        }
    }
    RebuildRecentFiles();
    UpdateMenu();
}

void TKernoForm::ReadDefaultData() {
    // With no data file name set, nothing is read and the database stays empty.
    if (!FDatabase->StrucFileName().empty())
        FDatabase->ReadData(FDatabase->StrucFileName(), FDatabase->StrucFileType());
}

void TKernoForm::AddSelDialogs(TWhizard& Whizard, bool MustBeFilled) {
    // Without a database the wizard gets no dialog, and callers test for an empty dialog list.
    if (FDatabase) Whizard.Add(std::make_unique<TSelVarDialog>(*FDatabase, MustBeFilled, this));
}

std::string TKernoForm::ConfigFileName(bool forReading) const {
    // The file name is the program's base name plus ".cfg": a program "kerno" gives "kerno.cfg".
    const std::string name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString() + ".cfg";
    const std::string user = UserConfigFolder() + name;
    // For reading, a copy beside the program is used only when the user's folder has none. Writing
    // always goes to the user's folder.
    if (forReading && !std::filesystem::exists(user)) {
        const std::string beside =
            StdStr(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()) + "/" + name;
        if (std::filesystem::exists(beside)) return beside;
    }
    return user;
}

void TKernoForm::Config(bool DoRead) {
    if (!FDatabase) return;
    if (DoRead) {
        const std::string name = ConfigFileName(true);
        // A missing file is no error: the defaults stay. The thread count is applied either way.
        if (std::filesystem::exists(name)) FDatabase->ReadModelFile(name, true);
        SetThreadCount(FDatabase->AdvancedOptions().Threads);
        return;
    }
    // The configuration is the own database's: the data of another kind
    // open now are not what the window starts with.
    TKernoModelBase& own = FParked ? *FParked : *FDatabase;
    const std::string name = ConfigFileName(false);
    // The folder is created first so that the first write does not fail for want of it.
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    SaveModelFile(*own.Model(), name, false);
}

void TKernoForm::RebuildRecentFiles() {
    // FRecentItems also holds the separator, so the whole previous block is removed before the new
    // one is added.
    for (QAction* a : FRecentItems) {
        File1->removeAction(a);
        delete a;
    }
    FRecentItems.clear();
    if (!FDatabase) return;
    const auto items = FDatabase->FileList().MenuItems(StdStr(QDir::currentPath()));
    if (items.empty()) return;
    FRecentItems << File1->addSeparator();
    for (const TFileMenuItem& item : items) {
        QAction* a = File1->addAction(QStr(item.Caption));
        // The entry is copied into the handler, so later changes to the file list do not alter
        // what an item opens.
        const TFileEntry entry = item.Entry;
        connect(a, &QAction::triggered, this, [this, entry] {
            OpenFile(QStr(entry.Name), entry.Type, false);
            UpdateChildren();
            UpdateMenu();
        });
        FRecentItems << a;
    }
}

QMdiSubWindow* TKernoForm::ShowMDIChild(const std::function<TMDIChild*()>& create) {
    // While the main window is hidden, create is never called and null is returned.
    if (!isVisible()) return nullptr;
    TMDIChild* child = nullptr;
    try {
        child = create();
        QMdiSubWindow* sub = MdiArea->addSubWindow(child);
        // Closing a child window frees it.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return sub;
    } catch (const std::exception&) {
        // If create or adding the window throws, the child is freed and null is returned; the
        // exception does not propagate.
        delete child;
        return nullptr;
    }
}

bool TKernoForm::CheckDataChanged() {
    // Returns true when the caller may go on. With no database or no changes there is nothing to
    // ask.
    if (!FDatabase || !FDatabase->DataChanged()) return true;
    switch (Platform().AskYesNoCancel("Save changed data to a file", "Do you want to save changes to a file?")) {
        case TDialogAnswer::Yes:
            // A save the user cancelled or that failed keeps the data here.
            return FileSaveAs1Execute();
        case TDialogAnswer::No:
            return true;
        default:
            return false;
    }
}

void TKernoForm::FontChanged() {
    for (QWidget* w : Children())
        if (auto* child = qobject_cast<TMyChild*>(w)) child->FontChanged();
}

void TKernoForm::UpdateChildren() {
    for (QWidget* w : Children())
        if (auto* child = qobject_cast<TMDIChild*>(w)) child->UpdateData();
}

// Takes ownership: the dialog is deleted when exec returns, so callers must not keep the pointer.
int TKernoForm::ShowDialog(QDialog* ADialog) {
    std::unique_ptr<QDialog> owner(ADialog);
    return ADialog->exec();
}

QWidget* TKernoForm::ActiveChild() const {
    QMdiSubWindow* sub = MdiArea->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

QList<QWidget*> TKernoForm::Children() const {
    QList<QWidget*> list;
    // Sub-windows without a widget are skipped, so every entry in the list is non-null.
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        if (sub->widget()) list << sub->widget();
    return list;
}

bool TKernoForm::HasModelPlot() const {
    for (QWidget* w : Children())
        if (IsModelPlot(w)) return true;
    return false;
}

void TKernoForm::UpdateMenu() {
    // Paste depends only on the clipboard holding text; the command itself decides where that text
    // goes.
    const bool paste = !QGuiApplication::clipboard()->text().isEmpty();
    EditPasteAction->setEnabled(paste);
    const bool plots = HasModelPlot();
    for (QAction* a : {OptionsCurrentWindow, ZoomAction, RescaleAction, RotateAction, PropAction})
        a->setEnabled(plots);
    // "Records" means a database with at least one record. Open, Import and View Tables need only
    // a database.
    const bool records = FDatabase && FDatabase->Records() && FDatabase->Records()->Records().Count() > 0;
    for (QAction* a : {FileSaveAs1, FileNew1, RunPredictAction, OptionsAction}) a->setEnabled(records);
    for (QAction* a : {FileImport, FileOpen1, EditViewTables}) a->setEnabled(FDatabase != nullptr);
    // Commands on the data need data to act on.
    for (QAction* a :
         {EditEdit, EditChangeVar, EditGlobalEdit, EditSetFilterAction, EditStatistics, MultipleRegrAction})
        a->setEnabled(records);
    EditUndo->setEnabled(FDatabase && FUndo.CanUndo());
    // The Undo text always comes from FUndo, even while the action is disabled.
    EditUndo->setText(QStr(FUndo.NextText()));
    WAPPlotAction->setEnabled(records);
    WindowCloseAll->setEnabled(!MdiArea->subWindowList().isEmpty());
    QString caption = ApplicationTitle();
    // The title becomes "title - name.dat" when the data have a file name.
    if (FDatabase && !FDatabase->StrucFileName().empty())
        caption += " - " + QFileInfo(QStr(FDatabase->StrucFileName())).fileName();
    setWindowTitle(caption);
    // Save needs data that exist and have changed.
    FileSave1->setEnabled(records && FDatabase->DataChanged());
    UpdateOwnMenus();
}

void TKernoForm::ShowError(const QString& fileName, const std::exception& e, const QString& after) {
    QString text = QString::fromUtf8(e.what());
    if (!fileName.isEmpty() && !text.contains(fileName)) text = fileName + ": " + text;
    if (!after.isEmpty()) text += "\n" + after;
    Platform().ShowMessage(StdStr(text));
}

void TKernoForm::OpenDialogTypeChange(QFileDialog* dialog, const QString& filter) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) return;
    // The stored typed name is preferred over the edit's text, which the dialog may already have
    // altered.
    const QString typed = FTypedNames.value(dialog);
    const QString name = FollowExtension(typed.isEmpty() ? edit->text() : typed, filter);
    // The result is stored, so the next filter change starts from it. Typed "results", then the
    // comma filter, gives "results.txt"; switching to the data filter then gives "results.dat".
    FTypedNames[dialog] = name;
    if (name != edit->text()) edit->setText(name);
}

void TKernoForm::FileNew1Execute() {
    if (FDatabase) {
        // Cancelling the question leaves the data as they are.
        if (!CheckDataChanged()) return;
        FDatabase->ClearAll();
        FUndo.Clear();
        // FUnnamed makes Save go through Save As; the placeholder name only labels the data until
        // then.
        FUnnamed = true;
        FDatabase->SetStrucFileName("[New data].dat");
        FDatabase->SetStrucFileType(1);
        UpdateChildren();
    }
    UpdateMenu();
}

void TKernoForm::FileOpen1Execute() {
    if (FDatabase && !FDatabase->StrucFileName().empty())
        OpenDialog1->setDirectory(QFileInfo(QStr(FDatabase->StrucFileName())).absolutePath());
    OpenDialog1->setWindowTitle("Open");
    if (OpenDialog1->exec() != QDialog::Accepted || !FDatabase || OpenDialog1->selectedFiles().isEmpty()) return;
    const QString file = OpenDialog1->selectedFiles().first();
    int type = OpenFilters().indexOf(OpenDialog1->selectedNameFilter()) + 1;
    // "All files" leaves the type to the name's suffix. Settings are opened with append set, so
    // they never replace the data by themselves.
    if (type == otAny) type = OpenTypeOfName(file);
    OpenFile(file, type, type == otSettings);
    UpdateChildren();
    UpdateMenu();
}

void TKernoForm::FileImportExecute() {
    if (FDatabase && !FDatabase->StrucFileName().empty())
        OpenDialog1->setDirectory(QFileInfo(QStr(FDatabase->StrucFileName())).absolutePath());
    OpenDialog1->setWindowTitle("Append new data");
    if (OpenDialog1->exec() != QDialog::Accepted || !FDatabase || OpenDialog1->selectedFiles().isEmpty()) return;
    const int type = OpenFilters().indexOf(OpenDialog1->selectedNameFilter()) + 1;
    // Always appends. An "All files" choice passes otAny on, and OpenFile resolves it from the
    // name.
    OpenFile(OpenDialog1->selectedFiles().first(), type, true);
    UpdateChildren();
    UpdateMenu();
}

bool TKernoForm::OpenFile(const QString& fileName, int fileType, bool append) {
    if (!FDatabase) return false;
    const std::string name = StdStr(fileName);
    // Checked before anything is changed, so a missing file leaves the data untouched.
    if (!QFileInfo(fileName).isFile() || !QFileInfo(fileName).isReadable()) {
        Platform().ShowMessage(StdStr(fileName) + ": the file does not exist or cannot be read.");
        return false;
    }
    // A type out of range, such as 0 or 7, is read as a data file.
    if (fileType < otData || fileType > otAny) fileType = otData;
    if (fileType == otAny) fileType = OpenTypeOfName(fileName);
    // Only a replacing read of data clears the open database; appends and settings keep it.
    const bool replaces = !append && fileType != otSettings;
    // Data the database open cannot hold go into one of the other kind.
    bool swap = false;
    if (replaces) {
        // FParked being set means the open database is of the other kind. A file of the own kind
        // then swaps back, and a file of the other kind swaps only when nothing is parked yet.
        swap = OwnDatabaseReads(name, fileType) ? FParked != nullptr : FParked == nullptr;
        // The children close with the database they show; a command of one
        // of them must first return.
        if (swap && FInChildCommand) return OpenLater(fileName, fileType, append);
    }
    // Asked only after any deferral, so that the deferred call is the one that asks.
    if (replaces && !CheckDataChanged()) return false;
    if (swap) {
        std::unique_ptr<TKernoModelBase> other;
        if (!FParked) {
            other = CreateOtherDatabase();
            MakeCurrentDatabase(*FDatabase);
        }
        // If no other database could be made and none is parked, the file is read into the open
        // one below.
        if (other || FParked) return OpenSwapping(std::move(other), fileName, fileType);
    }
    if (fileType == otSettings) {
        // Something else than settings is told before the model changes.
        std::string data;
        int dataType = otData;
        try {
            data = SettingsDataFile(name, dataType);
        } catch (const std::exception& e) {
            ShowError(fileName, e);
            return false;
        }
        // Settings of data of the other kind open those data first.
        if (!data.empty() && QFileInfo(QStr(data)).isFile() &&
            OwnDatabaseReads(data, dataType) == (FParked != nullptr)) {
            if (FInChildCommand) return OpenLater(fileName, fileType, append);
            if (!OpenFile(QStr(data), dataType, false)) return false;
        }
    }
    // A copy of the data as they were, so that a file that fails half-way
    // through loses nothing of them.
    QTemporaryDir keep;
    const std::string kept = StdStr(keep.filePath("kept.dat"));
    const std::string keptName = FDatabase->StrucFileName();
    const int keptType = FDatabase->StrucFileType();
    const bool keptChanged = FDatabase->DataChanged();
    // Settings may name a data file to read in place of the data.
    const bool hadData = FDatabase->AllVariables().Count() > 0;
    TImportResult result;
    try {
        TBusyCursor busy;
        if (hadData) {
            FDatabase->SaveData(kept, true);
            // The copy is no file of the user's: the data keep their own.
            FDatabase->SetStrucFileName(keptName);
            FDatabase->SetStrucFileType(keptType);
            // Restored after saving the copy, so the data still count as changed if they were.
            if (keptChanged) FDatabase->SetDataChanged(true);
        }
        // Cleared only when replacing data; appends and settings keep what is open.
        if (!append && fileType != otSettings) FDatabase->ClearAll();
        result = FDatabase->ReadData(name, fileType);
    } catch (const std::exception& e) {
        QString after = "The data were left as they were.";
        // Rolls back: the copy is read again and the old name, type and changed flag are restored.
        // If that rollback also throws, the message says the data were cleared instead.
        try {
            FDatabase->ClearAll();
            if (hadData) FDatabase->ReadData(kept, otData);
            FDatabase->SetStrucFileName(keptName);
            FDatabase->SetStrucFileType(keptType);
            FDatabase->SetDataChanged(keptChanged);
        } catch (const std::exception&) {
            after = "The data held before were cleared.";
        }
        ShowError(fileName, e, after);
        UpdateChildren();
        UpdateMenu();
        return false;
    }
    return FinishOpen(fileName, fileType, append, result);
}

bool TKernoForm::OpenSwapping(std::unique_ptr<TKernoModelBase> other, const QString& fileName, int fileType) {
    const std::string name = StdStr(fileName);
    // The target is either a newly made database of the other kind or the parked one. Its name and
    // type are kept for rolling back.
    TKernoModelBase& target = other ? *other : *FParked;
    const std::string targetName = target.StrucFileName();
    const int targetType = target.StrucFileType();
    TImportResult read;
    try {
        TBusyCursor busy;
        MakeCurrentDatabase(target);
        target.ClearAll();
        read = target.ReadData(name, fileType);
    } catch (const std::exception& e) {
        // What is open stays: the data read half-way are dropped.
        try {
            target.ClearAll();
        } catch (const std::exception&) {
        }
        target.SetStrucFileName(targetName);
        target.SetStrucFileType(targetType);
        target.SetDataChanged(false);
        MakeCurrentDatabase(*FDatabase);
        ShowError(fileName, e, "The data were left as they were.");
        UpdateChildren();
        UpdateMenu();
        return false;
    }
    // Children close only after a successful read, because they show the database that is about to
    // go.
    CloseChildren();
    // The recent-file list moves with the open data.
    target.FileList() = FDatabase->FileList();
    if (other) {
        // Going to the other kind parks the own database. Going back moves the parked one in,
        // which frees the other-kind database and leaves FParked null. So FParked is set exactly
        // while the other kind is open.
        FParked = std::move(FDatabase);
        FDatabase = std::move(other);
    } else {
        FDatabase = std::move(FParked);
    }
    MakeCurrentDatabase(*FDatabase);
    DatabaseSwapped();
    // The result of FinishOpen is not used: once the swap is done, the open succeeded.
    FinishOpen(fileName, fileType, false, read);
    UpdateMenu();
    return true;
}

// As defined here, every file counts as the own kind's, so OpenFile swaps only to return to a
// parked database.
bool TKernoForm::OwnDatabaseReads(const std::string&, int) const { return true; }

bool TKernoForm::OpenLater(const QString& fileName, int fileType, bool append) {
    // The zero timer runs once the child's command has returned. It is dropped if the form is
    // destroyed first. The true returned means only that the open was scheduled; errors are
    // reported by the later call.
    QTimer::singleShot(0, this, [this, fileName, fileType, append] {
        OpenFile(fileName, fileType, append);
        UpdateChildren();
        UpdateMenu();
    });
    return true;
}

void TKernoForm::CloseChildren() {
    // Freed at once, not later: they show the database that goes.
    const QList<QMdiSubWindow*> subs = MdiArea->subWindowList();
    // Deleting without closing sends no close event, so a child cannot refuse.
    for (QMdiSubWindow* sub : subs) delete sub;
}

bool TKernoForm::FinishOpen(const QString& fileName, int fileType, bool append, const TImportResult& result) {
    const std::string name = StdStr(fileName);
    // FSourceFile gives SaveProposal a folder and name after imported text or New.
    if (!append && fileType != otSettings) FSourceFile = QFileInfo(fileName).absoluteFilePath();
    // Every file read, appended or settings, enters the recent list.
    FDatabase->FileList().AddFile(name, fileType);
    if (!append && fileType != otSettings) {
        FUnnamed = false;
        FUndo.Clear();  // the copies are of other data
    }
    // Delimited text and settings never become the data file's name here, so Save cannot write
    // data over the text.
    if (!append && fileType != otTab && fileType != otComma && fileType != otSettings) {
        FDatabase->SetStrucFileName(name);
        FDatabase->SetStrucFileType(fileType);
        FDatabase->SetDataChanged(false);
    }
    if (!result.Warnings.empty()) {
        std::string text;
        // All warnings are shown together, one per line, in one message.
        for (const std::string& w : result.Warnings) text += w + "\n";
        Platform().ShowMessage(text);
    }
    if (fileType == otSettings) ShowModelWindow();
    return true;
}

void TKernoForm::FileSave1Execute() {
    if (!FDatabase || !FDatabase->DataChanged()) return;
    // Imported text and new data have no data file yet: Save then asks for one.
    if (FDatabase->StrucFileName().empty() || FUnnamed) {
        FileSaveAs1Execute();
        return;
    }
    // Taken before saving, for the error message.
    const QString name = QStr(FDatabase->StrucFileName());
    try {
        TBusyCursor busy;
        SaveToDataFile();
    } catch (const std::exception& e) {
        ShowError(name, e, "The data were not saved.");
    }
    UpdateMenu();
}

void TKernoForm::SaveToDataFile() { FDatabase->SaveData(FDatabase->StrucFileName(), false); }

QString TKernoForm::SaveProposal() const {
    // The name of the data open, in the folder of their file (or of the file
    // the data came from: a delimited text, or the file open before New).
    const QString data = QStr(FDatabase->StrucFileName());
    // Example: data "/p/a.dat" give "/p/a.dat". After New, "[New data].dat" lands in the folder of
    // FSourceFile, or in the home folder if there is none. With no data name, imported "/d/x.csv"
    // gives "/d/x.csv", and Save As's filter then changes its extension.
    const QString name = QFileInfo(data.isEmpty() ? FSourceFile : data).fileName();
    const QString source = !data.isEmpty() && !FUnnamed ? data : FSourceFile;
    QString folder = source.isEmpty() ? QDir::homePath() : QFileInfo(source).absolutePath();
    // The folder of the program's own files is never proposed.
    const QString program = QFileInfo(QStr(DataFolder())).canonicalFilePath();
    // Symbolic links are resolved before comparing. If the program folder cannot be resolved, the
    // path is empty and the check is skipped.
    if (!program.isEmpty() && QFileInfo(folder).canonicalFilePath() == program) folder = QStr(UserDataFolder());
    return QDir(folder).absolutePath() + "/" + name;
}

bool TKernoForm::FileSaveAs1Execute() {
    if (!FDatabase) return false;
    const QString proposal = SaveProposal();
    SaveDialog1->setDirectory(QFileInfo(proposal).absolutePath());
    // The proposal takes the extension of whichever filter is selected now, but it is preselected
    // only under the first filter.
    const QString proposedName = FollowExtension(QFileInfo(proposal).fileName(), SaveDialog1->selectedNameFilter());
    if (SaveFilters().indexOf(SaveDialog1->selectedNameFilter()) == 0) SaveDialog1->selectFile(proposedName);
    // Seeded so that a filter change rewrites the proposal rather than a name typed in an earlier
    // use of the dialog.
    FTypedNames[SaveDialog1] = proposedName;
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return false;
    // Returns false on cancel or failure; CheckDataChanged depends on that to keep unsaved data.
    const bool saved =
        SaveFile(SaveDialog1->selectedFiles().first(), SaveFilters().indexOf(SaveDialog1->selectedNameFilter()) + 1);
    UpdateMenu();
    return saved;
}

bool TKernoForm::SaveFile(const QString& fileName, int saveType) {
    if (!FDatabase) return false;
    const std::string name = StdStr(fileName);
    if (saveType == stAny) saveType = SaveTypeOfName(fileName);
    try {
        TBusyCursor busy;
        switch (saveType) {
            case stSettings:
                // The dialog's own overwrite question is turned off, so MayOverwrite asks here for
                // settings and delimited text.
                if (!MayOverwrite(name)) return false;
                SaveModelFile(*FDatabase->Model(), name, true);
                break;
            case stTab:
            case stSpss:
            case stComma:
                if (!MayOverwrite(name)) return false;
                // The comma kind uses ',' and every other kind a tab; only the SPSS kind changes
                // the names.
                FDatabase->SaveDelimited(name, saveType == stComma ? ',' : '\t', saveType == stSpss);
                break;
            default:
                // A false result counts as not saved, and FUnnamed stays set.
                if (!FDatabase->SaveData(name, false)) return false;
                FUnnamed = false;
                break;
        }
    } catch (const std::exception& e) {
        ShowError(fileName, e, "The file was not written.");
        return false;
    }
    return true;
}

void TKernoForm::EditPasteActionExecute() {
    // In the model window Paste fills the value being edited.
    if (auto* model = qobject_cast<TModelChild*>(ActiveChild())) {
        model->PasteClick();
        return;
    }
    if (FDatabase) {
        try {
            const TImportResult result = FDatabase->Paste();
            // Each warning is shown in a message of its own.
            for (const std::string& w : result.Warnings) Platform().ShowMessage(w);
        } catch (const std::exception& e) {
            Platform().ShowMessage(std::string("The clipboard was not pasted: ") + e.what());
        }
        // Children are refreshed even after a failed paste, since part of it may have been
        // applied.
        UpdateChildren();
    }
    UpdateMenu();
}

void TKernoForm::RunPredictActionExecute() {
    TWhizard whizard;
    AddSelDialogs(whizard, true);
    // Without a database there is no dialog to show, and the command ends before updating the
    // menu.
    if (whizard.Dialogs.empty()) return;
    whizard.Execute();
    if (whizard.WhizResult == wrNext) ShowModelWindow();
    UpdateMenu();
}

void TKernoForm::MultipleRegrActionExecute() {
    if (!FDatabase) return;
    {
        // The selection may be left empty here, and the regression dialog follows whatever the
        // wizard's result.
        TWhizard whizard;
        AddSelDialogs(whizard, false);
        if (!whizard.Dialogs.empty()) whizard.Execute();
    }
    ShowDialog(new TRegressionDialog(*FDatabase, this));
}

void TKernoForm::ManagerActionExecute() {
    if (!FDatabase) return;
    std::optional<std::string> input;
    // Without a possible login, or on Cancel, ManagerLogin is still called, with no input.
    if (FDatabase->CanTryManagerLogin()) {
        TPasswordDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted) input = StdStr(dialog.Password->text());
    }
    FDatabase->ManagerLogin(input);
    UpdateChildren();
}

void TKernoForm::OptionsCurrentWindowExecute() {
    auto* child = qobject_cast<TMyChild*>(ActiveChild());
    if (!child || !child->ChildPopupMenu) return;
    // Opens at the top right of the Options menu title when the menu bar can place it, otherwise
    // at the child's top left corner.
    QPoint at = child->mapToGlobal(QPoint(0, 0));
    if (QAction* item = Options1->menuAction()) {
        const QRect r = menuBar()->actionGeometry(item);
        if (r.isValid()) at = menuBar()->mapToGlobal(r.topRight());
    }
    child->ChildPopupMenu->popup(at);
}

void TKernoForm::OptionsActionExecute() {
    if (FDatabase) ShowDialog(new TOptionsDialog(*FDatabase, this));
    UpdateMenu();
}

void TKernoForm::HelpAbout1Execute() { Platform().ShowMessage("Not implemented"); }

void TKernoForm::closeEvent(QCloseEvent* event) {
    // Closing goes on only when there is nothing to save, the user declines, or the save succeeds;
    // Cancel or a failed save keeps the window open.
    if (CheckDataChanged())
        event->accept();
    else
        event->ignore();
}

}  // namespace kerno
