/*
 * Checks the cell formatting helpers and the table window. A data-driven test maps raw text and a
 * format code to the shown text, and ColumnLetters is checked for spreadsheet headers. The window
 * test fills a TMyTable, applies a date format through the Cell format dialog answered by a
 * TModalScript, and verifies that shown texts, original texts and per-cell formats stay apart. It
 * also checks how rewriting cells treats formats, and the copy and save outputs.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <sstream>

#include "GuiTestTools.h"
#include "app/CellFmtDlg.h"
#include "app/Table.h"
#include "platform/Platform.h"
#include "plot/Windate.h"

using namespace kerno;

class TableTest : public QObject {
    Q_OBJECT
private slots:
    void cellFormats_data() {
        QTest::addColumn<QString>("original");
        // Stored as int and cast back in cellFormats, so the enum needs no metatype registration.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("shown");
        // 40543 is 31 December 2010.
        QTest::newRow("unchanged") << "3.14159" << int(fmtUnchanged) << "3.14159";
        QTest::newRow("full date") << "40543" << int(fmtFullDate) << "31-12-2010";
        // The fraction rounds up to day 40543, giving the same date.
        QTest::newRow("full date, rounded day") << "40542.7" << int(fmtFullDate) << "31-12-2010";
        // The Excel date format drops the fraction: 40543.2 shows as 40543.
        QTest::newRow("excel date") << "40543.2" << int(fmtExcelDate) << "40543";
        QTest::newRow("decimal date") << "40543" << int(fmtASODate) << "110.997";
        // Number formats right-align in a field of 10 characters: 3.6 rounds to 4 behind nine
        // spaces.
        QTest::newRow("0 decimals") << "3.6" << int(fmtDecimals0) << "         4";
        QTest::newRow("2 decimals") << "3.14159" << int(fmtDecimals2) << "      3.14";
        QTest::newRow("4 decimals") << "2" << int(fmtDecimals4) << "    2.0000";
        QTest::newRow("5 significant") << "3.14159265" << int(fmtAuto5) << "3.14159";
        // Text that is not a number passes through any format unchanged.
        QTest::newRow("text stays") << "sand" << int(fmtDecimals2) << "sand";
    }
    void cellFormats() {
        QFETCH(QString, original);
        QFETCH(int, format);
        QFETCH(QString, shown);
        QCOMPARE(FormatCell(original, static_cast<TCellFormat>(format)), shown);
    }

    void columnLetters() {
        // Single letters are padded to two characters with a leading space; two letters come from
        // n / 26 - 1 and n % 26, so 53 gives 2 - 1 = B and 1 = B.
        QCOMPARE(ColumnLetters(0), QString(" A"));
        QCOMPARE(ColumnLetters(25), QString(" Z"));
        QCOMPARE(ColumnLetters(26), QString("AA"));  // the 27th column
        QCOMPARE(ColumnLetters(53), QString("BB"));
    }

    void tableWindowKeepsTheOriginalTexts() {
        TScopedHeadless ui;
        TMyTable table;
        // Arguments are column then row: Cells(0, 1) below is the first field of row 1.
        table.SetCells(0, 0, "40543");
        table.SetCells(1, 0, "1.23456");
        // The three fields of row 1 make the table three columns wide.
        table.WriteRow(1, "40544;2.5;x", ';');
        QCOMPARE(table.ColCount(), 3);
        QCOMPARE(table.RowCount(), 2);
        // Selects column 0 in rows 0 and 1, so only those two cells get the format.
        table.StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 0), true);
        testing_gui::TModalScript script;
        script.Then("Cell format", [](QDialog* d) {
            auto* dlg = static_cast<TCellFormatDlg*>(d);
            // Ten formats are offered, starting at Unchanged for unformatted cells.
            QCOMPARE(dlg->FormatCombo->count(), 10);
            QCOMPARE(dlg->FormatCombo->currentText(), QString("Unchanged"));
            dlg->FormatCombo->setCurrentText("Full Date");
            testing_gui::SaveScreenshot(d, "cell_format");
            dlg->OKBtn->click();
        });
        // "Properties" in the pop-up is the cells' format.
        table.Properties1->trigger();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(table.Cells(0, 0), QString("31-12-2010"));
        QCOMPARE(table.Cells(0, 1), QString("01-01-2011"));
        QCOMPARE(table.OriginalCells(0, 0), QString("40543"));
        QCOMPARE(table.Formats(0, 0), fmtFullDate);
        QCOMPARE(table.Formats(1, 0), fmtUnchanged);
        // A date column stays one when its row is written again.
        table.WriteRow(1, "40545;3", ';');
        QCOMPARE(table.Cells(0, 1), QString("02-01-2011"));
        // Writing a cell starts it afresh.
        table.SetCells(0, 0, "7");
        QCOMPARE(table.Formats(0, 0), fmtUnchanged);

        table.GraphCopy();
        // Copy gives the original texts, tab-separated, with an empty field for the unwritten cell
        // and a newline after each row.
        QCOMPARE(QApplication::clipboard()->text(), QString("7\t1.23456\t\n40545\t3\tx\n"));
        std::ostringstream out;
        table.SaveAscii(out);
        // Saving writes the shown texts, so the date appears formatted, with ", " between fields.
        QCOMPARE(QString::fromStdString(out.str()), QString("7, 1.23456, \n02-01-2011, 3, x\n"));

        table.SetExcelLook(true);
        // Twenty-eight columns make column index 26 exist for its "AA" header; row headers count
        // from 1.
        table.SetColCount(28);
        QCOMPARE(table.StringGrid1->horizontalHeaderItem(26)->text(), QString("AA"));
        QCOMPARE(table.StringGrid1->verticalHeaderItem(1)->text(), QString("2"));
        table.resize(520, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        testing_gui::SaveScreenshot(&table, "table_window");
    }
};

QTEST_MAIN(TableTest)
#include "TableTest.moc"
