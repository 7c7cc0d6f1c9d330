/*
 * Shows the wizard page with the predicted effect classes as pies, one per organism group,
 * together with the model's title and its cross-validated goodness of fit. ShowPrediction predicts
 * if needed and fills the figure box's Data from EffectsOfModel, then starts Timer1, whose firing
 * runs ComputeGoodnessOfFit. TEffFigureBox keeps Data and FigureFont; Relayout must follow any
 * change that alters the figure's size (font or group count), while update only repaints. The
 * report, confidence-limits and optimisation actions can change the model, so each one rebuilds
 * Data from EffectsOfModel afterwards.
 */
#include "domain_app/EffDlg.h"

#include <QAction>
#include <QFontDialog>
#include <QGridLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/AfterShow.h"
#include "app/OptimDlg.h"
#include "app/PredDlg.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerStr.h"
#include "domain/AquCombine.h"
#include "domain_app/AquOptions.h"
#include "domain_app/GradDlg.h"
#include "domain_app/ReportDlg.h"
#include "domain_app/SubModelChoice.h"
#include "plot/QtCanvas.h"

namespace aquarix {

using kerno::QStr;

// The constructor sizes the box for empty Data: with EnoughCases false the figure gets one row's
// height.
TEffFigureBox::TEffFigureBox(QWidget* parent) : QWidget(parent) {
    FigureFont = font();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    Relayout();
}

void TEffFigureBox::Relayout() {
    // With too few cases nothing but a message is drawn, so the size is that of a single row. The
    // fixed size lets the enclosing scroll area scroll.
    const int groups = Data.EnoughCases ? static_cast<int>(Data.Groups.size()) : 0;
    setFixedSize(EffectsFigureSize(FigureFont, groups));
    update();
}

void TEffFigureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintEffectsFigure(p, FigureFont, Data);
}

bool TEffFigureBox::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    int group = -1;
    // SliceAt gives the 0-based class and sets group through its reference argument.
    const int cls = SliceAt(FigureFont, Data, help->pos(), group);
    if (cls < 0) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), SliceToolTip(Data, group, cls), this);
    }
    // The tooltip event is treated as handled either way, so QWidget::event never processes it.
    return true;
}

TEffectsFigureData EffectsOfModel(TAquarix& db) {
    TEffectsFigureData d;
    kerno::TKernoModel& m = *db.Model();
    // Any class count other than 3 is treated as 5.
    d.NClasses = db.NClasses() == 3 ? 3 : 5;
    // All five colours are filled even for three classes, since the arrays always hold five.
    for (int c = 0; c < 5; ++c) {
        const TClassColor col = ColorOfClass(c, d.NClasses);
        d.ClassColors[c] = QColor(col.Red, col.Green, col.Blue);
    }
    // Pies need a prediction and at least one case within the critical dissimilarity; otherwise
    // the figure shows only a message.
    d.EnoughCases = m.HasPrediction() && m.GetMaxCasesCount(m.GetCriticalDissimil()) > 0;
    // Each original response variable with a variable becomes one pie group.
    for (const auto* orig : m.FOriginalRespVars) {
        const kerno::TVariable* v = orig->Variable();
        if (!v) continue;
        TPieGroup g;
        g.Caption = QString::fromStdString(GroupDisplayName(v->Name(), v->FullName()));
        if (const auto* cats = v->Categories())
            for (int k = 0; k < cats->Count(); ++k) {
                // Category texts are class numbers from 1 to 5. Text "3" fills slot 2; any other
                // text is skipped.
                const auto cls = kerno::ParseNumber(cats->Text(k));
                if (!cls || *cls < 1 || *cls > 5) continue;
                for (const auto* r : m.ResponseVars)
                    if (r->Variable() == cats->View(k)) {
                        const int c = static_cast<int>(*cls) - 1;
                        g.Values[c] = r->FPrediction;
                        if (m.HasBootstrapped()) {
                            g.Low[c] = r->FMinCL;
                            g.High[c] = r->FMaxCL;
                        }
                        // NCases is the largest count over the group's classes. For example,
                        // categories "1", "2" and "4" fill Values[0], [1] and [3], leaving [2]
                        // missing, and the painter then draws an empty circle under the slices.
                        g.NCases = std::max(g.NCases, static_cast<int>(r->FNCases));
                    }
            }
        d.Groups.push_back(g);
    }
    return d;
}

TEffDialog::TEffDialog(TAquarix& aDb, QWidget* parent) : TMyWhizard(parent), db(aDb) {
    setWindowTitle("Predicted effects");
    setSizeGripEnabled(true);
    // Client is the area TMyWhizard provides for the page's content.
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(Client);
    ScrollBox1->setBackgroundRole(QPalette::Base);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(true);
    QPalette pal = inner->palette();
    pal.setColor(QPalette::Window, Qt::white);
    inner->setPalette(pal);
    auto* grid = new QGridLayout(inner);
    Label1 = new QLabel("Substance:", inner);
    SubLabel = new QLabel(inner);
    QFont bold = SubLabel->font();
    bold.setBold(true);
    SubLabel->setFont(bold);
    Label2 = new QLabel("Effects on:", inner);
    PaintBox1 = new TEffFigureBox(inner);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(SubLabel, 0, 1);
    grid->addWidget(Label2, 1, 0, 1, 2);
    grid->addWidget(PaintBox1, 2, 0, 1, 3);
    // The stretches in column 2 and row 3 take the spare space, so the labels and the figure stay
    // at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    ScrollBox1->setWidget(inner);
    // The figure has a fixed size, so the inner widget cannot shrink below it and the area scrolls
    // when the figure is larger.
    ScrollBox1->setWidgetResizable(true);
    layout->addWidget(ScrollBox1, 1);

    auto* bottom = new QHBoxLayout;
    GOFtypeLabel = new QLabel(Client);
    GofLabel = new QLabel(Client);
    bottom->addWidget(GOFtypeLabel);
    bottom->addWidget(GofLabel);
    bottom->addStretch(1);
    GradientButton = new QPushButton("Gradient", Client);
    GradientButton->setAutoDefault(false);
    bottom->addWidget(GradientButton);
    connect(GradientButton, &QPushButton::clicked, this, [this] { ShowGradientDialog(db, this); });
    OptimizeButton = new QPushButton("Optimize", Client);
    OptimizeButton->setAutoDefault(false);
    bottom->addWidget(OptimizeButton);
    ReportButton = new QPushButton("Report...", Client);
    ReportButton->setAutoDefault(false);
    bottom->addWidget(ReportButton);
    connect(ReportButton, &QPushButton::clicked, this, [this] {
        MakeReport(db, ReportExposure, this);
        // The report may have bootstrapped or swept the model: show it as it is now.
        PaintBox1->Data = EffectsOfModel(db);
        PaintBox1->update();
    });
    Button2 = new QPushButton("Confidence limits", Client);
    Button2->setAutoDefault(false);
    bottom->addWidget(Button2);
    layout->addLayout(bottom);
    SubmodelChoice = new TSubModelChoice(db, Client);
    // Index 0 puts the sub-model choice above the figure; choosing another model predicts and
    // redraws.
    layout->insertWidget(0, SubmodelChoice);
    connect(SubmodelChoice, &TSubModelChoice::ModelChanged, this, [this] { ShowPrediction(); });

    CopyAction = new QAction("Copy", this);
    CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    FontAction = new QAction("Change font", this);
    UpdateAction = new QAction("Update Figure", this);
    UpdateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // WindowShortcut makes Ctrl+C and Ctrl+U work anywhere in the window. Adding the actions to
    // the widget also puts them in its context menu.
    for (auto* a : {CopyAction, FontAction, UpdateAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CopyAction, &QAction::triggered, this, [this] { CopyFigure(); });
    connect(FontAction, &QAction::triggered, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, PaintBox1->FigureFont, this, "Figure font");
        // A cancelled font dialog leaves the figure as it is; a new font needs Relayout because
        // every position comes from its metrics.
        if (!ok) return;
        PaintBox1->FigureFont = f;
        PaintBox1->Relayout();
    });
    connect(UpdateAction, &QAction::triggered, this, [this] { PaintBox1->update(); });
    connect(Button2, &QPushButton::clicked, this, [this] { ShowConfidenceLimits(); });
    connect(OptimizeButton, &QPushButton::clicked, this, [this] { OptimizeClick(); });

    // Timer1 is only started by ShowPrediction; when it fires, it computes the goodness of fit.
    Timer1 = kerno::NewAfterShowTimer(this, [this] { ComputeGoodnessOfFit(); });
    resize(760, 560);
}

// A single model uses the window title itself as its help keyword.
QString TEffDialog::HelpKeyword() const { return db.isMultiple() ? "predicted_mult_effects" : windowTitle(); }

void TEffDialog::FormShow() {
    setWindowTitle(db.isMultiple() ? "Predicted multiple effects" : "Predicted effects");
    // The sub-model choice is filled before predicting, so ShowPrediction works on the model it
    // selects.
    SubmodelChoice->Fill(false);
    ShowPrediction();
}

void TEffDialog::ShowPrediction() {
    {
        // The busy cursor lasts only for the prediction and the data build, not for the label
        // updates.
        kerno::TBusyCursor busy;
        kerno::TKernoModel& m = *db.Model();
        // The pies need the prediction only; the bootstrap behind the
        // confidence limits takes far longer and runs when they are asked for.
        if (!m.HasPrediction()) m.Wap();
        PaintBox1->Data = EffectsOfModel(db);
    }
    EnoughCases = PaintBox1->Data.EnoughCases;
    GradientButton->setEnabled(db.CanHaveGradient());
    SubLabel->setText(QStr(db.Model()->Title()));
    // The combined model has nothing of its own to optimise.
    OptimizeButton->setEnabled(!db.isMultiple() || db.Model() != db.MultiModel());
    // The number of groups can differ between models, so the figure's size is recomputed.
    PaintBox1->Relayout();
    static const char* names[] = {"Mean adjusted R2", "Min. adjusted R2", "Log(likelihood)", "Fraction correct"};
    const int method = db.AdvancedOptions().GofMethod;
    // GofMethod 0 to 3 picks the name: 2, for example, gives "Log(likelihood) in cross
    // validation:". Any other value gives "!Error! ".
    GOFtypeLabel->setText(QString(method >= 0 && method < 4 ? names[method] : "!Error! ") + " in cross validation:");
    // The label is painted before the timer fires, so the user sees that the
    // cross-validation is under way.
    GofLabel->setText("Calculating..");
    Timer1->start();
}

void TEffDialog::ComputeGoodnessOfFit() {
    // FStarting is true only while the cross-validation runs.
    FStarting = true;
    const bool done = kerno::RunCalculation([this] {
        const double gof = db.Model()->CrossValidation();
        // Leave-one-out leaves the cases in its own order: sort them again for
        // the analogous cases.
        db.Model()->Wap();
        GofLabel->setText(QStr(kerno::FormatGeneral(4, gof)));
    });
    // The label gets the value only when the calculation succeeds, so a failed run replaces
    // "Calculating.." with "not available".
    if (!done) GofLabel->setText("not available");
    FStarting = false;
}

void TEffDialog::CopyFigure() {
    const QSize size = PaintBox1->size();
    // Data and font are copied, so the painting lambda, which captures by reference, uses this
    // snapshot of the figure.
    const TEffectsFigureData data = PaintBox1->Data;
    const QFont font = PaintBox1->FigureFont;
    kerno::CopyPictureToClipboard(size, windowTitle() + " - " + SubLabel->text(),
                                  [&](QPainter& p) { PaintEffectsFigure(p, font, data); });
}

void TEffDialog::ShowConfidenceLimits() {
    // A modal prediction dialog with the same geometry as this page; its back button is hidden
    // because it is shown on its own here.
    kerno::TPredDialog dlg(db, this);
    dlg.PrevBtn->hide();
    dlg.OKBtn->setText("&OK");
    dlg.setGeometry(geometry());
    dlg.exec();
    // The slices' tooltips show the limits now computed.
    PaintBox1->Data = EffectsOfModel(db);
}

void TEffDialog::OptimizeClick() {
    // Nothing happens without a prediction, or while a progress dialog from another run is
    // current.
    if (!db.Model()->HasPrediction() || kerno::TCRSDialog::Current()) return;
    kerno::TOptimDialog dlg(db, this);
    // The optimisation dialog's options button opens the domain's options on their optimisation
    // tab.
    dlg.SetOptionsHandler([this](QWidget* parent) {
        TAquOptionsDialog options(db, parent);
        options.ShowTab(kerno::TOptionsDialog::OptimizeTab);
        options.exec();
    });
    // The page must not change the model while the run goes on.
    dlg.ProgressModality = Qt::WindowModal;
    if (dlg.exec() != QDialog::Accepted || !dlg.ProgressDialog()) return;
    // The refresh is tied to the progress dialog's Closed signal, not to exec's return, because
    // the run goes on after the optimisation dialog is accepted.
    connect(dlg.ProgressDialog(), &kerno::TCRSDialog::Closed, this, [this] {
        // The run used the case table: select and predict afresh.
        db.Model()->SetChangedselection(true);
        ShowPrediction();
    });
}

}  // namespace aquarix
