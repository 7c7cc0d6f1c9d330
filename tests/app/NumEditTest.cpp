// The number fields every window uses: a comma as decimal point, keys that
// no number holds, and the question about a text that is no number.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

#include "app/NumEdit.h"
#include "core/KerStr.h"
#include "platform/Platform.h"

using namespace kerno;

class NumEditTest : public QObject {
    Q_OBJECT
private slots:
    // Each case gets its own headless UI and field, so its log holds only what that case's typing
    // produced. Without fkReal the comma is refused outright and reported, which is why "1,5"
    // shows as "15" in the integer case.
    void commaIsTheDecimalPointWhereOneIsTaken() {
        const struct {
            const char* name;
            int flags;
            const char* typed;
            const char* shown;
            const char* message;  // empty: none
        } cases[] = {
            {"real", fkDigits | fkReal, "1,5", "1.5", ""},
            {"real or nan", fkDigits | fkReal | fkNan, "-0,25e1", "-0.25e1", ""},
            {"integer", fkDigits, "1,5", "15", "Error: \",\" pressed, only integer numbers allowed"},
        };
        for (const auto& c : cases) {
            // The scoped UI is built inside the loop so the log checked below starts empty for
            // every case.
            TScopedHeadless ui;
            QLineEdit field;
            InstallNumberKeyFilter(&field, c.flags);
            QVERIFY2(ui->Log.empty(), c.name);  // asking the filter is silent
            QTest::keyClicks(&field, c.typed);
            QCOMPARE(field.text(), QString(c.shown));
            // The whole log is compared, so exactly one message, with the "message: " prefix, must
            // have been logged.
            if (*c.message)
                QCOMPARE(ui->Log, std::deque<std::string>{std::string("message: ") + c.message});
            else
                QVERIFY2(ui->Log.empty(), c.name);
        }
    }

    // Each paste replaces the whole text, so the conversion is judged on the pasted text alone:
    // "2,25" and ",5" are numbers once the comma is a point, while "1,234.5" already has a point
    // and keeps its comma.
    void pastedCommasReadAsPointsWhenTheTextIsANumber() {
        const struct {
            const char* pasted;
            const char* shown;
        } cases[] = {
            {"2,25", "2.25"},
            {",5", ".5"},
            {"1,234.5", "1,234.5"},  // left for the field's check to name
        };
        TScopedHeadless ui;
        QLineEdit field;
        InstallNumberKeyFilter(&field, fkDigits | fkReal);
        for (const auto& c : cases) {
            QApplication::clipboard()->setText(c.pasted);
            // Selecting all first makes the paste replace the previous case's text instead of
            // adding to it.
            field.selectAll();
            field.paste();
            QCOMPARE(field.text(), QString(c.shown));
        }
        // Text set by the program goes through the same conversion as typed or pasted text.
        field.setText("0,5");
        QCOMPARE(field.text(), QString("0.5"));
    }

    // A comma that may separate thousands is never read one way silently:
    // the field keeps what was typed and asks which was meant.
    void thousandsCommaIsAskedAbout() {
        // "1,000" answered Yes reads the comma as a thousands separator and gives "1000"; "12,500"
        // answered No reads it as a decimal point. "1,5", "0,500" and "1000" are expected to pass
        // with no question at all.
        const struct {
            const char* typed;
            TDialogAnswer answer;
            const char* meant;  // empty: not asked
        } cases[] = {
            {"1,000", TDialogAnswer::Yes, "1000"},
            {"12,500", TDialogAnswer::No, "12.500"},
            {"1,5", TDialogAnswer::Yes, ""},
            {"0,500", TDialogAnswer::Yes, ""},
            {"1000", TDialogAnswer::Yes, ""},
        };
        for (const auto& c : cases) {
            TScopedHeadless ui;
            QLineEdit field;
            InstallNumberKeyFilter(&field, fkDigits | fkReal);
            QTest::keyClicks(&field, c.typed);
            // Captured before asking, so an unasked case can be checked as left exactly as it was.
            // The field shows the typed comma as a point, while the question quotes the text as
            // typed.
            const QString shown = field.text();
            ui->ScriptedAnswers = {c.answer};
            // The call returns true here for every case, whether the answer was Yes or No.
            QVERIFY(AskAmbiguousCommaIn(&field));
            if (!*c.meant) {
                QVERIFY2(ui->Log.empty(), c.typed);
                QCOMPARE(field.text(), shown);
                continue;
            }
            QCOMPARE(ui->Log.size(), size_t(1));
            QVERIFY2(ui->Log.front().find(std::string("You typed ") + c.typed) != std::string::npos, c.typed);
            QCOMPARE(field.text(), QString(c.meant));
            QVERIFY(AskAmbiguousCommaIn(&field));  // answered once
            QCOMPARE(ui->Log.size(), size_t(1));
        }
        // Pasted, the same; set by the program, it is the program's number.
        TScopedHeadless ui;
        QLineEdit field;
        InstallNumberKeyFilter(&field, fkDigits | fkReal);
        QApplication::clipboard()->setText("2,250");
        field.paste();
        QCOMPARE(field.text(), QString("2.250"));
        // The field shows "2.250", yet the ambiguous original "2,250" is still remembered for the
        // question.
        QCOMPARE(AmbiguousCommaIn(&field).value_or(""), std::string("2,250"));
        field.setText("3.000");
        QVERIFY(!AmbiguousCommaIn(&field));
        QCOMPARE(AskAmbiguousComma("1,000").value_or(""), std::string("1000"));
    }

    // The second argument true lets "nan" through where false asked for a correction.
    void unreadableTextIsAskedAbout() {
        TScopedHeadless ui;
        QLineEdit field;
        // No key filter is installed on this field, so the texts set below reach it unchanged.
        field.setText("");
        QVERIFY(AskValidNumberIn(&field, false));  // nothing typed yet
        field.setText("1.2.3");
        ui->ScriptedInputs = {std::string("1.23")};
        // The invalid text is raised through an input prompt, logged with an "input: " prefix, and
        // the scripted reply replaces the field's text.
        QVERIFY(AskValidNumberIn(&field, false));
        QCOMPARE(ui->Log.back(), std::string("input: Error: 1.2.3 is not a correct number, please change it"));
        QCOMPARE(field.text(), QString("1.23"));

        field.setText("nan");
        // With the input prompt cancelled the call returns false and the field keeps its text.
        ui->CancelInputs = true;
        QVERIFY(!AskValidNumberIn(&field, false));
        QCOMPARE(field.text(), QString("nan"));  // kept as typed
        QVERIFY(AskValidNumberIn(&field, true));
    }
};

QTEST_MAIN(NumEditTest)
#include "NumEditTest.moc"
