// The first page's parameter model against the simulated base: which command reports go out,
// with which bytes, and when.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <memory>

#include "gaugearc.h"
#include "helptext.h"
#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "scopedbus.h"
#include "ui_widget.h"
#include "wheelbase.h"
#include "widget.h"

namespace {

using Records = QVector<hid::SimulatedDevice::FeatureRecord>;

// Returns steady-clock nanoseconds; the timing checks subtract this from a record's timeNs, so
// both values must come from the same monotonic clock.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Keeps, in their recorded order, the feature reports whose byte 1 (the command byte) equals
// command; reports shorter than two bytes are skipped, so an empty or one-byte record never
// matches.
Records withCommand(const hid::SimulatedDevice& device, quint8 command) {
    Records out;
    for (const auto& record : device.featureReports())
        if (record.bytes.size() > 1 && quint8(record.bytes[1]) == command)
            out.append(record);
    return out;
}

// Builds a byte array from ints, each cut to a char, so values above 127 such as 0x9C or 181 come
// out as that single byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

}  // namespace

// Drives the first page through its slots, buttons and key events while the simulated base records
// every feature report; init gives each test a fresh bus, base and window.
class TestConfiguratorParameters : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reportBytes_data();
    void reportBytes();
    void everyReportHasTheFeatureLength_data();
    void everyReportHasTheFeatureLength();
    void centreButtonSendsCommandByteOnce();
    void twoReadPressesSendTwoReadRequests();
    void modeComboSendsOnlyWhenEnabled();
    void factoryResetSendsConfirmationAndShowsDisc();
    void sliderBurstSendsOneReportAfterTheLast();
    void typedValueWaitsForReturn();
    void returnAtStartSendsBothReports();
    void returnOnOtherPagesSendsNothing_data();
    void returnOnOtherPagesSendsNothing();
    void decodedValueIsNotSentBack();
    void clearingAngleShowsOne();
    void angleSetsGaugeRange_data();
    void angleSetsGaugeRange();
    void nonNumberCountsAsZero_data();
    void nonNumberCountsAsZero();
    void incompleteInputGetsNoFlash();
    void flashEndsInTheSend();
    void returnDuringFlashStartsNoSecondOne();
    void helpButtonsShareOneDialog();

private:
    void pressReturn(QWidget* target) { QTest::keyClick(target, Qt::Key_Return); }
    void showWindow();

    // Owns the simulated bus for one test; it is released last in cleanup, after the base is
    // unplugged.
    std::unique_ptr<sim::ScopedBus> m_bus;
    // Shared with the bus, which holds it while plugged; the tests read its recorded feature
    // reports.
    std::shared_ptr<hid::SimulatedDevice> m_base;
    std::unique_ptr<Widget> m_window;
};

// Order matters: the bus must exist before the base is plugged, and the 20 ms wait lets the plug
// be seen before the window is built, so the window finds the base.
void TestConfiguratorParameters::init() {
    m_bus = std::make_unique<sim::ScopedBus>();
    // A base that listens and never answers, so the page keeps the form's values.
    m_base = std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
    m_bus->bus().plug(m_base);
    QTest::qWait(20);
    m_window = std::make_unique<Widget>();
    // The new window sends a read request at start; clearing the records here keeps every test's
    // counts free of it.
    m_base->clearFeatureReports();
}

// Tears down in reverse of init: window, then the base unplugged with a 20 ms wait for the bus,
// then the bus itself.
void TestConfiguratorParameters::cleanup() {
    m_window.reset();
    m_bus->bus().unplug(m_base);
    m_base.reset();
    QTest::qWait(20);
    m_bus.reset();
}

// Needed by the tests that send real key events, since QTest key clicks go to the focused widget
// of the active window.
void TestConfiguratorParameters::showWindow() {
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Each row names a line edit, the text typed into it, the command whose report should carry it,
// and the byte offset. For example, -100 lands as the two's-complement byte 0x9C, and 1600 =
// 0x0640 goes low byte first as 0x40 0x06 at bytes 2 and 3.
void TestConfiguratorParameters::reportBytes_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("total force -100 as 0x9C") << "lineGramFreeBack"
                                              << "-100" << 1 << 5 << bytes({0x9C});
    QTest::newRow("total force 100 as 0x64") << "lineGramFreeBack"
                                             << "100" << 1 << 5 << bytes({0x64});
    QTest::newRow("angle 1600 as 0x40 0x06") << "lineStreeingAngle"
                                             << "1600" << 1 << 2 << bytes({0x40, 0x06});
    QTest::newRow("filter in byte 6") << "lineGramFreeBack_Flider"
                                      << "33" << 1 << 6 << bytes({33});
    QTest::newRow("spring in byte 7") << "lineJump"
                                      << "75" << 1 << 7 << bytes({75});
    QTest::newRow("friction in byte 10") << "lineFriction"
                                         << "9" << 1 << 10 << bytes({9});
    QTest::newRow("game spring in byte 2") << "lineGamesJump"
                                           << "181" << 2 << 2 << bytes({181});
    QTest::newRow("game inertia in byte 4") << "lineGamesInertia"
                                            << "76" << 2 << 4 << bytes({76});
    QTest::newRow("periodic force in byte 7") << "lineGamesSinOne"
                                              << "200" << 2 << 7 << bytes({200});
}

void TestConfiguratorParameters::reportBytes() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(int, command);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    // The edit is found by object name, so a row with a misspelt name yields null here.
    m_window->findChild<QLineEdit*>(edit)->setText(text);
    // Calls the Return handler directly, without key events, so no window has to be shown.
    m_window->Slot_SengDataFromkeyPressEvent();
    const Records sent = withCommand(*m_base, quint8(command));
    // Exactly one report of the row's command is expected, so one call must not send that group
    // twice.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().bytes.mid(offset, expected.size()), expected);
}

void TestConfiguratorParameters::everyReportHasTheFeatureLength_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("64 bytes") << 64;
    QTest::newRow("33 bytes") << 33;
    QTest::newRow("11 bytes") << 11;
}

void TestConfiguratorParameters::everyReportHasTheFeatureLength() {
    QFETCH(int, length);
    // The window is rebuilt after the length change so that its start-up read request also goes
    // out at the new length and is counted among the six.
    m_window.reset();
    m_base->setFeatureReportLength(length);
    m_window = std::make_unique<Widget>();
    m_window->form()->lineGramFreeBack->setText("-100");
    m_window->form()->lineStreeingAngle->setText("1600");
    m_window->form()->lineGamesSinOne->setText("200");
    m_window->Slot_SengDataFromkeyPressEvent();
    m_window->on_toolButton_3_clicked();
    m_window->on_tbt_readdata_clicked();
    m_window->on_tbt_original_state_clicked();
    const Records sent = m_base->featureReports();
    // Read request at start, 0x01, 0x02, centre 0x01, read, factory reset.
    QCOMPARE(sent.size(), 6);
    for (const auto& record : sent) {
        QCOMPARE(record.bytes.size(), length);
        QCOMPARE(quint8(record.bytes[0]), quint8(0x80));
        // Only the first 11 bytes may carry data; for an 11-byte report mid(11) is empty and
        // matches a zero-length array.
        QCOMPARE(record.bytes.mid(11), QByteArray(length - 11, '\0'));
    }
}

void TestConfiguratorParameters::centreButtonSendsCommandByteOnce() {
    // The centre button sends a 0x01 report with kCentreCommand in byte 4; the direct slot call
    // after it adds nothing.
    m_window->form()->toolButton_3->click();
    m_window->Slot_SengDataFromkeyPressEvent();  // armed by the centre button: nothing more
    // A later slider change sends a second 0x01 report once its delay has run, which QTRY waits
    // for; byte 4 is back to 0 and byte 7 carries the new value 40.
    m_window->form()->SliderJump->setValue(40);
    QTRY_COMPARE(withCommand(*m_base, 0x01).size(), 2);
    const Records sent = withCommand(*m_base, 0x01);
    QCOMPARE(quint8(sent[0].bytes[4]), proto::kCentreCommand);
    QCOMPARE(quint8(sent[1].bytes[4]), quint8(0));
    QCOMPARE(quint8(sent[1].bytes[7]), quint8(40));
    QCOMPARE(m_window->currentCommandByte(), quint8(0));
}

// Read presses are not merged: two clicks give two 0x03 requests with the same first four bytes.
void TestConfiguratorParameters::twoReadPressesSendTwoReadRequests() {
    m_window->form()->tbt_readdata->click();
    m_window->form()->tbt_readdata->click();
    const Records sent = withCommand(*m_base, 0x03);
    QCOMPARE(sent.size(), 2);
    for (const auto& record : sent)
        QCOMPARE(record.bytes.left(4), bytes({0x80, 0x03, 0x01, 0x00}));
}

void TestConfiguratorParameters::modeComboSendsOnlyWhenEnabled() {
    Ui::Widget* ui = m_window->form();
    // Until the base has reported its modes, combo changes send no 0x04 report.
    QVERIFY(!m_window->isFilterSendEnabled());
    ui->colorComboBox->setCurrentIndex(1);
    ui->colorComboBox_2->setCurrentIndex(1);
    QCOMPARE(withCommand(*m_base, 0x04).size(), 0);

    // The base's mode reply enables sending without echoing the decoded modes.
    m_base->sendInput(bytes({0x80, 0x04, 0x02, 0x00, 0x01, 0x00}).leftJustified(20, '\0'));
    QTRY_VERIFY(m_window->isFilterSendEnabled());
    QCOMPARE(ui->colorComboBox->currentIndex(), 2);
    QCOMPARE(withCommand(*m_base, 0x04).size(), 0);

    // The first change made after enabling sends one 0x04 report; bytes 2 and 4 read 0x02 and
    // 0x00, and bytes 5 to 10 are zero.
    ui->colorComboBox_2->setCurrentIndex(0);
    const Records sent = withCommand(*m_base, 0x04);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().bytes.left(11), bytes({0x80, 0x04, 0x02, 0x00, 0x00, 0, 0, 0, 0, 0, 0}));
}

void TestConfiguratorParameters::factoryResetSendsConfirmationAndShowsDisc() {
    Ui::Widget* ui = m_window->form();
    QVERIFY(ui->Factory_wait->isHidden());
    // While the base refuses reports, the click must leave the wait disc hidden; the refused
    // attempt is still recorded, which is why two 0x05 reports are counted.
    m_base->setRefuseFeatureReports(true);
    ui->tbt_original_state->click();
    QVERIFY(ui->Factory_wait->isHidden());
    m_base->setRefuseFeatureReports(false);
    ui->tbt_original_state->click();
    QVERIFY(!ui->Factory_wait->isHidden());
    const Records sent = withCommand(*m_base, 0x05);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.last().bytes.left(4),
             bytes({0x80, 0x05, proto::kFactoryResetConfirm[0], proto::kFactoryResetConfirm[1]}));
}

void TestConfiguratorParameters::sliderBurstSendsOneReportAfterTheLast() {
    QSlider* slider = m_window->form()->SliderDamping;
    qint64 lastChange = 0;
    // Ten slider steps 80 ms apart; each step updates the paired edit at once, but the send waits
    // for the burst to go quiet.
    for (int value = 11; value <= 20; ++value) {
        slider->setValue(value);
        lastChange = nowNs();
        QCOMPARE(m_window->form()->lineDamping->text(), QString::number(value));
        QTest::qWait(80);
    }
    // Waits up to 2 s for the first report, then 700 ms more, so a second report sent late would
    // still be counted.
    QTRY_COMPARE_WITH_TIMEOUT(withCommand(*m_base, 0x01).size(), 1, 2000);
    QTest::qWait(700);
    const Records sent = withCommand(*m_base, 0x01);
    QCOMPARE(sent.size(), 1);
    // Byte 8 holds 20, the last value of the burst, and not any earlier step.
    QCOMPARE(quint8(sent.first().bytes[8]), quint8(20));
    const double afterMs = double(sent.first().timeNs - lastChange) / 1e6;
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(afterMs >= 470 && afterMs < 1000, qPrintable(QString::number(afterMs)));
    // A first-page settings slider arms only the 0x01 group; no 0x02 report follows.
    QCOMPARE(withCommand(*m_base, 0x02).size(), 0);
}

void TestConfiguratorParameters::typedValueWaitsForReturn() {
    showWindow();
    Ui::Widget* ui = m_window->form();
    ui->lineGamesJump->setText("120");  // game group typed too: unarmed
    ui->lineJump->setFocus();
    ui->lineJump->selectAll();
    // Typing updates the slider straight away, but typed text alone sends nothing, even after 700
    // ms.
    QTest::keyClicks(ui->lineJump, "75");
    QCOMPARE(ui->SliderJump->value(), 75);
    QTest::qWait(700);
    QCOMPARE(m_base->featureReportCount(), 0);

    // Return sends the 0x01 report first and then the 0x02 report, the latter carrying the game
    // spring 120 from byte 2.
    pressReturn(ui->lineJump);
    Records settings = withCommand(*m_base, 0x01);
    QCOMPARE(settings.size(), 1);
    QCOMPARE(quint8(settings.first().bytes[7]), quint8(75));
    const Records games = withCommand(*m_base, 0x02);
    QCOMPARE(games.size(), 1);
    QVERIFY(games.first().timeNs > settings.first().timeNs);
    QCOMPARE(quint8(games.first().bytes[2]), quint8(120));

    // A second Return sends nothing, because both groups have already been sent.
    pressReturn(ui->lineJump);
    QTest::qWait(600);
    QCOMPARE(m_base->featureReportCount(), 2);
}

void TestConfiguratorParameters::returnAtStartSendsBothReports() {
    showWindow();
    // At start neither group has been sent, so Return sends both, 0x01 before 0x02; a repeat sends
    // no more.
    pressReturn(m_window.get());
    const Records sent = m_base->featureReports();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(quint8(sent[0].bytes[1]), quint8(0x01));
    QCOMPARE(quint8(sent[1].bytes[1]), quint8(0x02));
    pressReturn(m_window.get());
    QCOMPARE(m_base->featureReportCount(), 2);
}

void TestConfiguratorParameters::returnOnOtherPagesSendsNothing_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("calibration page") << 1;
    QTest::newRow("information page") << 2;
}

void TestConfiguratorParameters::returnOnOtherPagesSendsNothing() {
    QFETCH(int, page);
    showWindow();
    // Page indexes 1 and 2 are the pages besides the parameter page; Return there must send no
    // report.
    m_window->form()->stackedWidget->setCurrentIndex(page);
    pressReturn(m_window.get());
    QTest::qWait(50);
    QCOMPARE(m_base->featureReportCount(), 0);
}

void TestConfiguratorParameters::decodedValueIsNotSentBack() {
    Ui::Widget* ui = m_window->form();
    // The way a decoded reply sets a pair: text first, then the slider.
    ui->lineGramFreeBack->setText("-40");
    ui->SliderGramFreeBack->setValue(-40);
    ui->lineGamesDamping->setText("150");
    ui->SliderGamesDamping->setValue(150);
    QVERIFY(ui->SliderGramFreeBack->value() == -40);
    QTest::qWait(1200);
    QCOMPARE(m_base->featureReportCount(), 0);
    QVERIFY(!m_window->isMachineryArmed());
    QVERIFY(!m_window->isGamesArmed());
}

void TestConfiguratorParameters::clearingAngleShowsOne() {
    Ui::Widget* ui = m_window->form();
    ui->lineStreeingAngle->setText("900");
    // Clearing the edit moves the slider to its minimum and writes "1" back into the edit.
    ui->lineStreeingAngle->clear();
    QCOMPARE(ui->SliderStreeingAngle->value(), ui->SliderStreeingAngle->minimum());
    QCOMPARE(ui->lineStreeingAngle->text(), QString("1"));
}

void TestConfiguratorParameters::angleSetsGaugeRange_data() {
    QTest::addColumn<int>("angle");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("1080 gives -540..540") << 1080 << -540.0 << 540.0;
    QTest::newRow("odd 901 gives -450..450") << 901 << -450.0 << 450.0;
    QTest::newRow("900 gives -450..450") << 900 << -450.0 << 450.0;
}

void TestConfiguratorParameters::angleSetsGaugeRange() {
    QFETCH(int, angle);
    QFETCH(double, low);
    QFETCH(double, high);
    // The slider is first set to 2, so that a row's angle always changes the value and emits
    // valueChanged.
    m_window->form()->SliderStreeingAngle->setValue(2);
    m_window->form()->SliderStreeingAngle->setValue(angle);
    QCOMPARE(m_window->currentSteeringAngle(), quint16(angle));
    QCOMPARE(m_window->form()->gaugeArc->getMinValue(), low);
    // The gauge spans plus and minus half the angle with integer halving, e.g. 901 / 2 = 450 gives
    // -450..450.
    QCOMPARE(m_window->form()->gaugeArc->getMaxValue(), high);
}

void TestConfiguratorParameters::nonNumberCountsAsZero_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("slider");
    const char* pairs[][2] = {{"lineStreeingAngle", "SliderStreeingAngle"},
                              {"lineGramFreeBack", "SliderGramFreeBack"},
                              {"lineJump", "SliderJump"},
                              {"lineDamping", "SliderDamping"},
                              {"lineInertia", "SliderInertia"},
                              {"lineFriction", "SliderFriction"},
                              {"lineGramFreeBack_Flider", "SliderGramFreeBack_Flider"},
                              {"lineGamesJump", "SliderGamesJump"},
                              {"lineGamesDamping", "SliderGamesDamping"},
                              {"lineGamesInertia", "SliderGamesInertia"},
                              {"lineGamesFriction", "SliderGamesFriction"},
                              {"lineGamesconstant", "SliderGamesconstant"},
                              {"lineGamesSinOne", "SliderGamesSinOne"}};
    for (const auto& pair : pairs)
        QTest::newRow(pair[0]) << QString(pair[0]) << QString(pair[1]);
}

void TestConfiguratorParameters::nonNumberCountsAsZero() {
    QFETCH(QString, edit);
    QFETCH(QString, slider);
    auto* line = m_window->findChild<QLineEdit*>(edit);
    auto* bar = m_window->findChild<QSlider*>(slider);
    // The slider starts at its maximum, so that the zero the text stands for is a real change.
    bar->setValue(bar->maximum());
    line->setText("x7");
    // Zero is clamped into the slider's range; a slider whose minimum is above 0 ends at that
    // minimum, and the edit shows the clamped number.
    const int expected = qBound(bar->minimum(), 0, bar->maximum());
    QCOMPARE(bar->value(), expected);
    QCOMPARE(line->text(), QString::number(expected));
}

void TestConfiguratorParameters::incompleteInputGetsNoFlash() {
    showWindow();
    QLineEdit* edit = m_window->form()->lineGramFreeBack;
    const QString formSheet = edit->styleSheet();
    // With the slider at 0 a lone "-" (counting as 0) changes nothing and stays in the edit.
    m_window->form()->SliderGramFreeBack->setValue(0);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "-");
    QCOMPARE(edit->text(), QString("-"));
    pressReturn(edit);
    QCOMPARE(edit->styleSheet(), formSheet);
    // The key still reached the window: both unarmed groups went out at once.
    QCOMPARE(withCommand(*m_base, 0x01).size(), 1);
    QCOMPARE(withCommand(*m_base, 0x02).size(), 1);
}

void TestConfiguratorParameters::flashEndsInTheSend() {
    showWindow();
    Ui::Widget* ui = m_window->form();
    QLineEdit* edit = ui->lineJump;
    const QString formSheet = edit->styleSheet();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "75");
    QString sheetDuringFlash;
    // The timer fires while Return is still being handled, inside the 200 ms flash, and records
    // the red 3-pixel sheet.
    QTimer::singleShot(50, [&] { sheetDuringFlash = edit->styleSheet(); });

    const qint64 pressed = nowNs();
    pressReturn(edit);

    QVERIFY(sheetDuringFlash.startsWith("QLineEdit{border:3px rgb(255,0,0);"));
    QVERIFY(edit->styleSheet() != formSheet);
    // After the flash the edit keeps a grey 1-pixel sheet, which differs from its sheet in the
    // form.
    QVERIFY(edit->styleSheet().startsWith("QLineEdit{border:1px rgb(124,124,124);"));
    // The key went on to the window once the flash had run its 200 ms.
    const Records sent = withCommand(*m_base, 0x01);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(quint8(sent.first().bytes[7]), quint8(75));
    const double afterMs = double(sent.first().timeNs - pressed) / 1e6;
    // The report goes out only after the flash, so more than 199 ms after the press.
    QVERIFY2(afterMs > 199, qPrintable(QString::number(afterMs)));
}

// A second Return while the edit flashes (a held key repeats so) runs inside the flash: it
// starts no flash of its own, which would end with the normal sheet before returning, and
// its key still reaches the window at once.
void TestConfiguratorParameters::returnDuringFlashStartsNoSecondOne() {
    showWindow();
    Ui::Widget* ui = m_window->form();
    QLineEdit* edit = ui->lineJump;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "75");
    // Typing into the game group too means the eventual sends count two reports, 0x01 and 0x02.
    ui->lineGamesJump->setText("120");
    int reportsBeforeSecond = -1;
    int reportsAfterSecond = -1;
    QString sheetAfterSecond;
    // This runs inside the first flash: no report has gone out yet; the nested press sends both
    // groups at once, and the sheet is still red.
    QTimer::singleShot(50, [&] {
        reportsBeforeSecond = m_base->featureReportCount();
        pressReturn(edit);
        reportsAfterSecond = m_base->featureReportCount();
        sheetAfterSecond = edit->styleSheet();
    });

    pressReturn(edit);

    QCOMPARE(reportsBeforeSecond, 0);
    QVERIFY2(sheetAfterSecond.startsWith("QLineEdit{border:3px rgb(255,0,0);"),
             qPrintable(sheetAfterSecond));
    QCOMPARE(reportsAfterSecond, 2);
    // The first press's key then finds both groups sent.
    QVERIFY(edit->styleSheet().startsWith("QLineEdit{border:1px rgb(124,124,124);"));
    QCOMPARE(withCommand(*m_base, 0x01).size(), 1);
    QCOMPARE(withCommand(*m_base, 0x02).size(), 1);
}

void TestConfiguratorParameters::helpButtonsShareOneDialog() {
    showWindow();
    Ui::Widget* ui = m_window->form();
    // Each of the three buttons is clicked with the mouse, and all of them must reuse a single
    // HelpText child instead of creating new ones.
    for (QToolButton* button : {ui->TB_Help_1, ui->TB_Help_2, ui->TB_Help_3})
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_window->findChildren<HelpText*>().size(), 1);
    QVERIFY(m_window->helpDialog()->isVisible());
}

// QTEST_MAIN creates the QApplication that the widgets under test need.
QTEST_MAIN(TestConfiguratorParameters)
#include "tst_configurator_parameters.moc"
