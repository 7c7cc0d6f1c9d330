// Times what a user waits for: from the program's start to the entry window
// on the screen, and from Next on the substance page to the pies painted
// (the goodness of fit, computed afterwards, excluded). Run with
// QT_QPA_PLATFORM=offscreen on a machine without a display.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "domain/AquBase.h"
#include "domain_app/AquForm.h"
#include "domain_app/EffDlg.h"
#include "domain_app/EntreeDlg.h"
#include "domain_app/SubstDlg.h"

using namespace aquarix;

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    kerno::TKernoApplication app(argc, argv);
    TAquarixForm form;
    form.FormCreate();
    TEntreeDialog entree(false, &form);
    entree.show();
    if (!QTest::qWaitForWindowExposed(&entree)) return 1;
    QApplication::processEvents();
    const double startMs = clock.nsecsElapsed() / 1e6;
    entree.hide();

    auto* db = dynamic_cast<TAquarix*>(form.Database());
    if (!db || !db->Records() || db->Records()->Records().Count() == 0) {
        std::fprintf(stderr, "no case base beside the program\n");
        return 1;
    }
    const int runs = 5;
    double bestNext = 1e300, total = 0;
    for (int run = 0; run < runs; ++run) {
        TSubstDialog subst(*db);
        TEffDialog eff(*db);
        subst.ConcEdit->setText("0.5");
        subst.PageControl->setCurrentIndex(1);
        clock.restart();
        subst.WhizResult = kerno::wrNext;
        subst.done(QDialog::Accepted);  // Finish: the model is built
        eff.show();                     // shows the prediction, starts the timer
        eff.Timer1->stop();             // goodness of fit excluded
        if (!QTest::qWaitForWindowExposed(&eff)) return 1;
        eff.PaintBox1->repaint();
        const double ms = clock.nsecsElapsed() / 1e6;
        bestNext = std::min(bestNext, ms);
        std::printf("  run %d: %.1f ms\n", run + 1, ms);
        total += ms;
        eff.hide();
    }
    clock.restart();
    db->Model()->CrossValidation();
    const double gofMs = clock.nsecsElapsed() / 1e6;
    std::printf("start to entry window shown: %.1f ms\n", startMs);
    std::printf("Next on the substance page to pies painted: best %.1f ms, mean %.1f ms over %d runs\n", bestNext,
                total / runs, runs);
    std::printf("goodness of fit (cross-validation, after the pies): %.1f ms\n", gofMs);
    return 0;
}
