// Fails on purpose while its output is captured; tst_outputcapture runs it and reads what
// reached its standard output. Not a test of its own.

#include <QTest>

#include <cstdio>

#include "updater_testsupport.h"

class OutputCaptureProbe : public QObject {
    Q_OBJECT
private slots:
    void failsWhileCaptured_data() {
        QTest::addColumn<int>("value");
        QTest::newRow("a named row") << 1;
    }
    void failsWhileCaptured() {
        QFETCH(int, value);
        updatertest::OutputCapture capture;
        std::puts("written while captured");
        QCOMPARE(value, 2);
    }
    void passesWhileCaptured() {
        updatertest::OutputCapture capture;
        std::puts("kept in the capture");
        QVERIFY(capture.finish().contains("kept in the capture"));
    }
};

QTEST_GUILESS_MAIN(OutputCaptureProbe)
#include "outputcapture_probe.moc"
