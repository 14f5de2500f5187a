/*
 * Checks the lookup that maps a firmware version to a model folder, and the list of model codes.
 * modelForVersion_data supplies versions on each side of the range edges, each paired with the
 * expected code, or an empty code for a miss. modelForVersion runs the lookup on each row and
 * checks the code, the listing path and the range bounds. modelCodesInTableOrder compares the
 * whole code list, so order counts.
 */
#include <QtTest>

#include "modeltable.h"

class TestModelTable : public QObject {
    Q_OBJECT
private slots:
    void modelForVersion_data();
    void modelForVersion();
    void modelCodesInTableOrder();
};

void TestModelTable::modelForVersion_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("code");  // empty: no model
    // Both neighbours of each outer edge are covered: 999 and 1000 at the bottom, 6999 and 7000 at
    // the top.
    QTest::newRow("999 lies below every range") << 999 << QString();
    QTest::newRow("1000 opens XTB0110") << 1000 << "XTB0110";
    QTest::newRow("wheel 1500 is XTB0110") << 1500 << "XTB0110";
    QTest::newRow("1999 closes XTB0110") << 1999 << "XTB0110";
    QTest::newRow("2000 opens XTB0220") << 2000 << "XTB0220";
    QTest::newRow("3199 closes XTB0330") << 3199 << "XTB0330";
    QTest::newRow("3200 opens XTB0332") << 3200 << "XTB0332";
    QTest::newRow("3400 opens XTB0334") << 3400 << "XTB0334";
    QTest::newRow("3799 closes XTB0336") << 3799 << "XTB0336";
    QTest::newRow("3800 opens XTB0338") << 3800 << "XTB0338";
    QTest::newRow("4999 closes XTB0440") << 4999 << "XTB0440";
    QTest::newRow("5000 opens XTB0550") << 5000 << "XTB0550";
    QTest::newRow("5999 closes XTB0550") << 5999 << "XTB0550";
    QTest::newRow("6999 closes XTB0660") << 6999 << "XTB0660";
    QTest::newRow("7000 lies above every range") << 7000 << QString();
    QTest::newRow("0 lies in no range") << 0 << QString();
    QTest::newRow("65535 lies in no range") << 65535 << QString();
}

void TestModelTable::modelForVersion() {
    QFETCH(int, version);
    QFETCH(QString, code);
    ModelFolder model;
    model.code = QStringLiteral("untouched");
    const bool found = modeltable::modelForVersion(version, &model);
    // An empty expected code means the lookup must return false.
    QCOMPARE(found, !code.isEmpty());
    if (found) {
        QCOMPARE(model.code, code);
        // For example, code XTB0550 must give the path "XTB0550/XTB0550.txt".
        QCOMPARE(model.listingPath, code + QLatin1Char('/') + code + QStringLiteral(".txt"));
        QVERIFY(model.firstVersion <= version && version <= model.lastVersion);
        // The image download takes the first seven characters of the listing path.
        QCOMPARE(model.listingPath.left(7), code);
    } else {
        QCOMPARE(model.code, QStringLiteral("untouched"));
    }
}

void TestModelTable::modelCodesInTableOrder() {
    // QStringList equality checks both the count and the order.
    QCOMPARE(modeltable::modelCodes(),
             QStringList({"XTB0110", "XTB0220", "XTB0330", "XTB0332", "XTB0334", "XTB0336",
                          "XTB0338", "XTB0440", "XTB0550", "XTB0660"}));
}

QTEST_APPLESS_MAIN(TestModelTable)
#include "tst_updater_modeltable.moc"
