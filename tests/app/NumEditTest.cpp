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
            TScopedHeadless ui;
            QLineEdit field;
            InstallNumberKeyFilter(&field, c.flags);
            QVERIFY2(ui->Log.empty(), c.name);  // asking the filter is silent
            QTest::keyClicks(&field, c.typed);
            QCOMPARE(field.text(), QString(c.shown));
            if (*c.message)
                QCOMPARE(ui->Log, std::deque<std::string>{std::string("message: ") + c.message});
            else
                QVERIFY2(ui->Log.empty(), c.name);
        }
    }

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
            field.selectAll();
            field.paste();
            QCOMPARE(field.text(), QString(c.shown));
        }
        field.setText("0,5");
        QCOMPARE(field.text(), QString("0.5"));
    }

    void unreadableTextIsAskedAbout() {
        TScopedHeadless ui;
        QLineEdit field;
        field.setText("");
        QVERIFY(AskValidNumberIn(&field, false));  // nothing typed yet
        field.setText("1.2.3");
        ui->ScriptedInputs = {std::string("1.23")};
        QVERIFY(AskValidNumberIn(&field, false));
        QCOMPARE(ui->Log.back(), std::string("input: Error: 1.2.3 is not a correct number, please change it"));
        QCOMPARE(field.text(), QString("1.23"));

        field.setText("nan");
        ui->CancelInputs = true;
        QVERIFY(!AskValidNumberIn(&field, false));
        QCOMPARE(field.text(), QString("nan"));  // kept as typed
        QVERIFY(AskValidNumberIn(&field, true));
    }
};

QTEST_MAIN(NumEditTest)
#include "NumEditTest.moc"
