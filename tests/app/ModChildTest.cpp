// The model window: empty values, the out-of-range warning, the refusal to
// optimise global regression, stepwise prediction with one variable, and
// edits that reach the model a prediction uses.
#include <QAction>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "../cbr/ModelFixture.h"
#include "GuiTestTools.h"
#include "app/ModChild.h"
#include "cbr/KerModel.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// x runs over 0..100.
std::unique_ptr<TTestBase> Base(bool twoConditions = true) {
    // The base has 11 rows, with x = 0, 10, …, 100, colour blue on even rows and red on odd ones,
    // and y = 3i + 1. Every conditional variable starts with an empty case value. Without
    // twoConditions, only x is conditional.
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"x", "Float"}, {"colour", "String"}, {"y", "Float"}});
    db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    for (int i = 0; i <= 10; ++i)
        db->AddRows({{std::to_string(10 * i), i % 2 ? "red" : "blue", std::to_string(3 * i + 1)}});
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), ""));
    if (twoConditions) m.AddConditionalVar(Cond(db->Var("colour"), ""));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    return db;
}

// This counts the logged lines that begin with "message: " followed by start. rfind at position 0
// is a prefix test.
int Messages(THeadlessPlatform& p, const std::string& start) {
    int n = 0;
    for (const auto& line : p.Log)
        if (line.rfind("message: " + start, 0) == 0) ++n;
    return n;
}

// This replaces the item directly, without the grid's editor. Column 1 holds the case value and
// column 3 the weight.
void SetValue(TModelChild& w, int row, int col, const QString& text) {
    w.ConditionalGrid->setItem(row, col, new QTableWidgetItem(text));
}

}  // namespace

class ModChildTest : public QObject {
    Q_OBJECT
private slots:
    // An empty value stops the prediction before the Predict command runs. It gives one message
    // and moves the cursor to the first empty value cell, row 0 column 1.
    void emptyValueAsksBeforePredicting() {
        TScopedHeadless platform;
        auto db = Base();
        int predicted = 0;
        TModelCommands wCommands;
        wCommands.Predict = [&] { ++predicted; };
        TModelChild w(*db, wCommands);
        w.PredictClick();
        QCOMPARE(predicted, 0);
        QCOMPARE(Messages(*platform, "Please enter a values for this parameter"), 1);
        QCOMPARE(w.ConditionalGrid->currentRow(), 0);
        QCOMPARE(w.ConditionalGrid->currentColumn(), 1);
    }

    // Cross-validation fills the empty cells itself: x gets the data minimum 0 and colour its
    // first category. The value also reaches the model before the plot command runs once.
    void crossValidationFillsTheMinimumAndFirstCategory() {
        TScopedHeadless platform;
        auto db = Base();
        int plots = 0;
        TModelCommands wCommands;
        wCommands.CrossValidationPlots = [&] { ++plots; };
        TModelChild w(*db, wCommands);
        w.CrossValidationClick();
        QCOMPARE(w.ConditionalGrid->item(0, 1)->text(), QString("0"));
        QCOMPARE(w.ConditionalGrid->item(1, 1)->text(), QString::fromStdString(db->Var("colour")->Categories()->Text(0)));
        QCOMPARE(plots, 1);
        QCOMPARE(db->Model()->ConditionalVars[0]->Value()->AsString(), std::string("0"));
    }

    void valuesFarOutsideTheDataWarn() {
        const struct {
            const char* Value;
            bool Warns;
        } cases[] = {{"120", true}, {"105", false}, {"110", false}, {"50", false}, {"-1", true}};
        for (const auto& c : cases) {
            TScopedHeadless platform;
            auto db = Base();
            TModelChild w(*db);
            SetValue(w, 0, 1, c.Value);
            SetValue(w, 1, 1, "red");
            w.PredictClick();
            QVERIFY2(Messages(*platform, "Warning: x=") == (c.Warns ? 1 : 0), c.Value);
            if (c.Warns)
                QVERIFY(platform->Log.front().find("is outside the range in the dataset: [0, 100]\n\rThe prediction will "
                                                   "be inaccurate") != std::string::npos);
            QVERIFY(db->Model()->HasPrediction());
        }
    }

    // Under global regression, Optimize is refused with one message and the command never runs. A
    // new window under inverse distance runs it once.
    void optimizeRefusedForGlobalRegression() {
        TScopedHeadless platform;
        auto db = Base();
        int optimized = 0;
        db->Model()->PredictionMethod = GlobalRegression;
        TModelCommands wCommands;
        wCommands.Optimize = [&] { ++optimized; };
        TModelChild w(*db, wCommands);
        SetValue(w, 0, 1, "50");
        SetValue(w, 1, 1, "red");
        w.OptimizeClick();
        QCOMPARE(optimized, 0);
        QCOMPARE(Messages(*platform, "Cannot optimize prediction with global regression\n\rPlease choose another"), 1);
        db->Model()->PredictionMethod = InverseDistance;
        TModelCommands otherCommands;
        otherCommands.Optimize = [&] { ++optimized; };
        TModelChild other(*db, otherCommands);
        SetValue(other, 0, 1, "50");
        SetValue(other, 1, 1, "red");
        other.OptimizeClick();
        QCOMPARE(optimized, 1);
    }

    // With only x conditional, stepwise prediction is disabled. Adding colour enables it.
    void stepwiseNeedsTwoConditionalVariables() {
        auto one = Base(false);
        TModelChild a(*one);
        QVERIFY(!a.StepPredictItem->isEnabled());
        auto two = Base(true);
        TModelChild b(*two);
        QVERIFY(b.StepPredictItem->isEnabled());
    }

    void gridChangesReachThePredictingModel() {
        TScopedHeadless platform;
        auto db = Base();
        int predicted = 0;
        TModelCommands wCommands;
        wCommands.Predict = [&] { ++predicted; };
        TModelChild w(*db, wCommands);
        w.show();
        w.resize(700, 460);
        SetValue(w, 0, 1, "35");
        SetValue(w, 1, 1, "blue");
        // The weight is typed through the grid's editor. The transformation "Log(x+1)" must reach
        // the model as TrLogPlus, and the problem text becomes the model's title.
        QVERIFY(testing_gui::EditCell(w.ConditionalGrid, w.ConditionalGrid->model()->index(0, 3), "2.5", false));
        SetValue(w, 0, 2, "Log(x+1)");
        w.ProblemEdit->setText("my case");
        w.PredictClick();
        QCOMPARE(predicted, 1);
        const TKernoModel& m = *db->Model();
        QCOMPARE(m.ConditionalVars[0]->FWeight, 2.5);
        QCOMPARE(m.ConditionalVars[0]->FTransformation, TrLogPlus);
        QCOMPARE(m.ConditionalVars[0]->Value()->AsFloat(), 35.0);
        QCOMPARE(m.Title(), std::string("my case"));
        QVERIFY(m.HasPrediction());
        QCOMPARE(w.windowTitle(), QString("CBR Model"));
        QCOMPARE(w.ConditionalGrid->horizontalHeaderItem(1)->text(), QString("Value in Case"));
        testing_gui::SaveScreenshot(&w, "model_window");
    }

    // A text the model cannot take is refused before anything runs: the
    // message names it, the cursor goes to its cell, the model keeps its values.
    void textThatIsNoNumberIsRefusedOnItsCell() {
        const struct {
            const char* Name;
            int Row, Column;
            const char* Text;
            const char* Message;
        } cases[] = {
            {"value", 0, 1, "abc", "\"abc\" is not a correct value for x"},
            {"value with letters after the number", 0, 1, "12abc", "\"12abc\" is not a correct value for x"},
            {"weight", 1, 3, "heavy", "The weight of colour, \"heavy\", is not a correct number"},
            {"empty weight", 0, 3, "", "The weight of x, \"\", is not a correct number"},
        };
        for (const auto& c : cases) {
            TScopedHeadless platform;
            auto db = Base();
            int predicted = 0, crossValidated = 0;
            TModelCommands commands;
            commands.Predict = [&] { ++predicted; };
            commands.CrossValidationPlots = [&] { ++crossValidated; };
            TModelChild w(*db, commands);
            w.show();
            SetValue(w, 0, 1, "50");
            SetValue(w, 1, 1, "red");
            // Non-empty texts are typed through the editor. The empty text is set straight on the
            // item.
            if (*c.Text)
                QVERIFY(testing_gui::EditCell(w.ConditionalGrid, w.ConditionalGrid->model()->index(c.Row, c.Column),
                                              c.Text, false));
            else
                SetValue(w, c.Row, c.Column, c.Text);
            // The cursor starts away from the bad cell, so the check that it moves there means
            // something.
            w.ConditionalGrid->setCurrentCell(1, 0);
            w.PredictClick();
            QVERIFY2(predicted == 0, c.Name);
            QVERIFY2(Messages(*platform, c.Message) == 1, c.Name);
            QVERIFY2(w.ConditionalGrid->currentRow() == c.Row && w.ConditionalGrid->currentColumn() == c.Column,
                     c.Name);
            QVERIFY2(!db->Model()->HasPrediction(), c.Name);
            // Nothing is written to the model: x's value stays missing and no prediction exists.
            QVERIFY2(db->Model()->ConditionalVars[0]->Value()->Missing(), c.Name);
            // The commands that fill empty cells refuse it too.
            w.CrossValidationClick();
            QVERIFY2(crossValidated == 0, c.Name);
            if (std::string(c.Name) == "value") testing_gui::SaveScreenshot(&w, "model_window_refuses_text");
        }
    }
};

QTEST_MAIN(ModChildTest)
#include "ModChildTest.moc"
