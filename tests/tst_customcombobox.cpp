/*
 * Checks that CustomComboBox emits mouseClicked once per left-button release. Three releases on a
 * shown, exposed combo holding two items must record exactly three signals, never more or fewer.
 */
#include <QSignalSpy>
#include <QtTest>

#include "customcombobox.h"

class TestCustomComboBox : public QObject {
    Q_OBJECT
private slots:
    void everyReleaseAnnouncedOnce();
};

void TestCustomComboBox::everyReleaseAnnouncedOnce() {
    CustomComboBox combo;
    combo.addItems({"a", "b"});
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QSignalSpy spy(&combo, &CustomComboBox::mouseClicked);

    for (int i = 0; i < 3; ++i) {
        QTest::mouseRelease(&combo, Qt::LeftButton);
    }

    QCOMPARE(spy.count(), 3);
}

QTEST_MAIN(TestCustomComboBox)
#include "tst_customcombobox.moc"
