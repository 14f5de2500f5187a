// A check that fails while the download tests capture the process's output still names itself,
// its row and its place in the test's own output.

#include <QProcess>
#include <QTest>

namespace {

const QString kProbe = QStringLiteral(TORVAKE_BINARY_DIR "/tests/outputcapture_probe");

}  // namespace

class TestOutputCapture : public QObject {
    Q_OBJECT
private slots:
    void failureInsideACaptureReachesTheOutput();
};

void TestOutputCapture::failureInsideACaptureReachesTheOutput() {
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(kProbe, QStringList());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 1);
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(out.contains("FAIL!  : OutputCaptureProbe::failsWhileCaptured(a named row) Compared "
                          "values are not the same"),
             qPrintable(out));
    QVERIFY2(out.contains("outputcapture_probe.cpp("), qPrintable(out));
    QVERIFY2(out.contains("written while captured"), qPrintable(out));
    // A capture that ended without a failure keeps its output to itself.
    QVERIFY2(out.contains("PASS   : OutputCaptureProbe::passesWhileCaptured()"), qPrintable(out));
    QVERIFY2(!out.contains("kept in the capture"), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestOutputCapture)
#include "tst_outputcapture.moc"
