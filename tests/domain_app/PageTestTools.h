// What the tests of the substance and mixture pages share: finding a
// substance, the messages a user was shown, a model in words, the program's
// own command line, and Alt+G pressed on a page's tabs.
#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTabWidget>
#include <QtTest>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CaseBaseCopy.h"
#include "GuiTestTools.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "platform/Platform.h"

namespace page_test {

inline std::int32_t SubstanceID(aquarix::TAquarix& db, const std::string& cas) {
    std::vector<std::string> key{cas};
    std::int32_t id = 0;
    db.CaseVars1()->FindFullID(key, id);
    return id;
}

// The messages the user was shown, in order.
inline std::vector<std::string> Messages(kerno::TScopedHeadless& ui) {
    std::vector<std::string> shown;
    for (const auto& l : ui->Log)
        if (l.rfind("message: ", 0) == 0) shown.push_back(l.substr(9));
    return shown;
}

// What a model consists of, in words, so that two models compare at a glance.
inline QStringList Parts(const kerno::TKernoModel& m) {
    QStringList parts{"title " + QString::fromStdString(m.Title())};
    for (const auto* c : m.FOriginalCondVars)
        parts << QString("condition %1 = %2, weight %3, transformation %4")
                     .arg(QString::fromStdString(c->Variable()->Name()),
                          QString::fromStdString(c->Value()->AsStringNoProt()))
                     .arg(c->FWeight)
                     .arg(int(c->FTransformation));
    for (const auto* s : m.FOriginalSelVars)
        parts << QString("selection %1 range %2").arg(QString::fromStdString(s->Variable()->Name())).arg(s->FRelRange);
    for (const auto* r : m.ResponseVars)
        parts << QString("response %1 = %2").arg(QString::fromStdString(r->Variable()->DisplayName())).arg(r->FPrediction, 0, 'g', 12);
    return parts;
}

#ifdef AQUARIX_EXE
// The command line's answer, as JSON; empty when the program failed.
inline QJsonObject Aquarix(const TCaseBaseCopy& base, QStringList args) {
    args << "--casebase" << base.file << "--format" << "json";
    QProcess p;
    p.start(AQUARIX_EXE, args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        qWarning() << args << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
#endif

// Alt+G on each tab of a page whose model is out of range: the gradient
// window opens only on the tabs that say so, and the messages shown are
// `shown` each time (the range warning, once).
struct TAltGCase {
    int Tab;
    bool Opens;
};
inline void CheckAltG(QWidget& page, QTabWidget& tabs, kerno::TScopedHeadless& ui, std::span<const TAltGCase> cases,
                      const std::vector<std::string>& shown) {
    for (const auto& c : cases) {
        ui->Log.clear();
        tabs.setCurrentIndex(c.Tab);
        bool opened = false;
        testing_gui::TModalScript script(60000);
        script.Then("Gradient Plots", [&](QDialog* d) {
            opened = true;
            d->reject();
        });
        QTest::keyClick(&page, Qt::Key_G, Qt::AltModifier);
        if (c.Opens) QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 60000);
        QCOMPARE(opened, c.Opens);
        QCOMPARE(Messages(ui), shown);
    }
}

}  // namespace page_test
