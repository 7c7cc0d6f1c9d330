// Times the Tables window: opening the bundled case base and painting the
// Combined tab, then the same with 100 000 generated records, and scrolling
// through each (a page paint at the top, the middle and the end). Run with
// QT_QPA_PLATFORM=offscreen on a machine without a display.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/CasBasFr.h"
#include "app/FrTable.h"
#include "app/KerForm.h"
#include "app/QtPlatform.h"
#include "app/TabChild.h"
#include "domain/AquBase.h"
#include "domain_app/AquForm.h"
#include "optim/KerOptimBase.h"

namespace {

// Cases keyed by a number, with ten numbers and a text each.
class TGeneratedBase : public kerno::TKernoOptimBase {
public:
    void CreateTables() override {
        Records()->AddUniqueField("Case", "Case", "Integer");
        for (int f = 0; f < 10; ++f) Records()->AddAdditionalField("x" + std::to_string(f), "", "Float");
        Records()->AddAdditionalField("site", "", "String");
    }
};

class TGeneratedForm : public kerno::TKernoForm {
protected:
    std::unique_ptr<kerno::TKernoModelBase> CreateDatabase() override {
        return kerno::MakeDatabase<TGeneratedBase>();
    }
};

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

kerno::TTablesChild* ShowTables(kerno::TKernoForm& form) {
    form.EditViewTables->trigger();
    for (QWidget* w : form.Children())
        if (auto* t = qobject_cast<kerno::TTablesChild*>(w)) return t;
    return nullptr;
}

void PaintNow(kerno::TTablesChild* t) {
    t->Frame->IDGrid->viewport()->repaint();
    t->Frame->AllStringGrid->viewport()->repaint();
}

// Best of five page paints at the top, the middle and the end.
void Scroll(kerno::TTablesChild* t, const char* what) {
    QScrollBar* bar = t->Frame->AllStringGrid->verticalScrollBar();
    const int at[] = {0, bar->maximum() / 2, bar->maximum()};
    const char* where[] = {"top", "middle", "end"};
    for (int i = 0; i < 3; ++i) {
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            bar->setValue(at[i] - (run % 2));
            QElapsedTimer clock;
            clock.start();
            bar->setValue(at[i]);
            PaintNow(t);
            best = std::min(best, Ms(clock));
        }
        std::printf("%-22s scroll to the %-6s and paint: %7.2f ms\n", what, where[i], best);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The windows keep a configuration: the benchmark's goes with it.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    kerno::TKernoApplication app(argc, argv);
    QApplication::setApplicationName("aquarix-bench");
    {
        QElapsedTimer clock;
        clock.start();
        aquarix::TAquarixForm form;
        form.FormCreate();
        const double openMs = Ms(clock);
        form.resize(1280, 800);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        const int cases = form.Database()->Records()->UniqueRecIDs().Count();
        if (cases == 0) {
            std::fprintf(stderr, "no case base beside the program\n");
            return 1;
        }
        clock.restart();
        kerno::TTablesChild* t = ShowTables(form);
        QApplication::processEvents();
        PaintNow(t);
        std::printf("bundled case base: %d cases, %d variables\n", cases, form.Database()->AllVariables().Count());
        std::printf("%-22s open at start:          %7.1f ms\n", "bundled case base", openMs);
        std::printf("%-22s Tables, Combined painted: %7.1f ms\n", "bundled case base", Ms(clock));
        Scroll(t, "bundled case base");
    }
    {
        TGeneratedForm form;
        // Not the case base the first window left in the configuration.
        QFile::remove(QString::fromStdString(form.ConfigFileName(false)));
        form.FormCreate();
        kerno::TKernoModelBase* db = form.Database();
        QElapsedTimer clock;
        clock.start();
        const int n = 100000;
        for (int c = 1; c <= n; ++c) {
            const std::string id = std::to_string(c);
            for (int f = 0; f < 10; ++f) {
                const std::string v[] = {id, "x" + std::to_string(f), std::to_string((c * 37 + f * 11) % 1000 / 7.0)};
                db->Records()->AddFullRecord(v);
            }
            const std::string s[] = {id, "site", "site " + std::to_string(c % 50)};
            db->Records()->AddFullRecord(s);
        }
        db->SetDataChanged(true);
        std::printf("generated: %d records, %d variables, made in %.0f ms\n", n, db->AllVariables().Count(), Ms(clock));
        form.resize(1280, 800);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        clock.restart();
        kerno::TTablesChild* t = ShowTables(form);
        QApplication::processEvents();
        PaintNow(t);
        std::printf("%-22s Tables, Combined painted: %7.1f ms\n", "100 000 records", Ms(clock));
        Scroll(t, "100 000 records");
    }
    return 0;
}
