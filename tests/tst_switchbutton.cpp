/*
 * Drives a SwitchButton through QtTest. The helpers show it at a size, find its slide timer and
 * record the knob offset after each tick, so the data-driven slots can compare the whole slide
 * path with an expected list. Each slot builds its own widget, so rows share no state. Slots that
 * change the state after showing the switch first wait for the slide timer to stop, so later
 * checks start from a settled knob. The deferred-toggle slots depend on the switch never having
 * been resized, so they skip showAt.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "switchbutton.h"

namespace {

// Shows the switch at the given size so it receives its first resize, as in a real form.
void showAt(SwitchButton& button, int width, int height) {
    // The size is set before show, so the first resize the switch handles already carries it.
    button.resize(width, height);
    button.show();
    // A failing QVERIFY returns only from this helper, not from the calling slot; the failure is
    // still recorded, but the caller goes on.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
}

QTimer* slideTimer(SwitchButton& button) {
    // findChild returns the first QTimer among the switch's children, or null if there is none;
    // the tests treat that timer as the slide timer.
    return button.findChild<QTimer*>();
}

// Lets the slide timer run to its end and returns the knob offset after every tick.
QList<int> runSlide(SwitchButton& button) {
    QTimer* timer = slideTimer(button);
    QList<int> ticks;
    // Connected after the switch's own slot, so it sees the knob after the tick has moved it.
    auto connection =
        QObject::connect(timer, &QTimer::timeout, [&] { ticks << button.getKnobX(); });
    // qWaitFor spins the event loop, so timer ticks are delivered and recorded, until the timer
    // stops or the default five-second timeout passes.
    if (!QTest::qWaitFor([&] { return !timer->isActive(); })) {
        ticks << -1;  // still sliding: makes the comparison fail visibly
    }
    // The lambda captures ticks and button by reference, and ticks dies when this function
    // returns, so the connection must be dropped first.
    QObject::disconnect(connection);
    return ticks;
}

// Example: range(2, 50) is 2, 4, ..., 50, which is 25 values; it starts at step, not 0, matching
// the offset after the first tick.
QList<int> range(int step, int end) {
    QList<int> list;
    for (int x = step; x <= end; x += step) {
        list << x;
    }
    return list;
}

// Example: rangeDown(25, 1) is 24, 23, ..., 0; the start itself is left out, and if start is not a
// multiple of step the last value stays above 0.
QList<int> rangeDown(int start, int step) {
    QList<int> list;
    for (int x = start - step; x >= 0; x -= step) {
        list << x;
    }
    return list;
}

}  // namespace

// Lets Qt::MouseButton be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestSwitchButton final : public QObject {
    Q_OBJECT

private slots:
    void slidesOneStepPerTick_data();
    void slidesOneStepPerTick();
    void setCheckedBeforeFirstResizeIsDeferred();
    void deferredRequestsLastOneWins_data();
    void deferredRequestsLastOneWins();
    void setCheckedAfterResize_data();
    void setCheckedAfterResize();
    void anyMouseButtonToggles_data();
    void anyMouseButtonToggles();
    void toggleDuringSlideTurnsBack();
    void resizeJumpsKnobToEnd_data();
    void resizeJumpsKnobToEnd();
    void narrowSwitchStillArrives();
    void paintsStateColours_data();
    void paintsStateColours();
};

void TestSwitchButton::slidesOneStepPerTick_data() {
    QTest::addColumn<SwitchButton::ButtonStyle>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("end");

    // The rectangle rows end at half the width (25 of 50, 50 of 100), the circle rows at width
    // minus height (60 - 30 = 30, 100 - 40 = 60); the step is 1 at widths 50 and 60 and 2 at width
    // 100.
    QTest::newRow("axis switch 50 x 20: one pixel per tick to 25")
        << SwitchButton::ButtonStyle_Rect << 50 << 20 << 1 << 25;
    QTest::newRow("100 x 20: two pixels per tick to 50")
        << SwitchButton::ButtonStyle_Rect << 100 << 20 << 2 << 50;
    QTest::newRow("circle inside 60 x 30 ends at width minus height")
        << SwitchButton::ButtonStyle_CircleIn << 60 << 30 << 1 << 30;
    QTest::newRow("circle outside 100 x 40 ends at width minus height")
        << SwitchButton::ButtonStyle_CircleOut << 100 << 40 << 2 << 60;
}

void TestSwitchButton::slidesOneStepPerTick() {
    QFETCH(SwitchButton::ButtonStyle, style);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, step);
    QFETCH(int, end);

    SwitchButton button;
    button.setButtonStyle(style);
    showAt(button, width, height);
    QCOMPARE(button.getKnobX(), 0);

    button.change();
    QVERIFY(button.getChecked());
    // change sets the end offset itself, before any tick has run, so it can be checked at once.
    QCOMPARE(button.getKnobEndX(), end);
    // Every tick moves by one step; the tick that finds the knob at its end stops the timer.
    QCOMPARE(runSlide(button), range(step, end) << end);
    QCOMPARE(button.getKnobX(), end);

    button.change();
    QVERIFY(!button.getChecked());
    // Going back, the tick that finds the knob at 0 repeats it: for end 25 and step 1 the list is
    // 24 down to 0, then 0 again.
    QCOMPARE(runSlide(button), rangeDown(end, step) << 0);
    QCOMPARE(button.getKnobX(), 0);
}

void TestSwitchButton::setCheckedBeforeFirstResizeIsDeferred() {
    SwitchButton button;
    QSignalSpy spy(&button, &SwitchButton::checkedChanged);

    button.setChecked(true);

    // No width yet, hence no slide step: the toggle comes from a 10 ms single shot.
    QVERIFY(!button.getChecked());
    // Nothing is emitted yet; spy.wait then runs the event loop for up to its default five
    // seconds, long enough for the 10 ms single shot.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(button.getChecked());
    // The checked property must report the same state as getChecked when read through the
    // meta-object.
    QCOMPARE(button.property("checked").toBool(), true);
}

void TestSwitchButton::deferredRequestsLastOneWins_data() {
    QTest::addColumn<QList<bool>>("requests");
    QTest::addColumn<bool>("finalState");
    QTest::addColumn<int>("signalCount");

    // The outcome depends on the last request, not on how many there were: two trues give one
    // signal, true then false gives none, and three alternating requests end on with one signal.
    QTest::newRow("one request turns it on") << QList<bool>{true} << true << 1;
    QTest::newRow("a repeated request turns it on only once")
        << QList<bool>{true, true} << true << 1;
    QTest::newRow("a request and its undo leave it off") << QList<bool>{true, false} << false << 0;
    QTest::newRow("undo then redo turns it on") << QList<bool>{true, false, true} << true << 1;
}

void TestSwitchButton::deferredRequestsLastOneWins() {
    QFETCH(QList<bool>, requests);
    QFETCH(bool, finalState);
    QFETCH(int, signalCount);

    SwitchButton button;
    QSignalSpy spy(&button, &SwitchButton::checkedChanged);
    for (bool request : requests) {
        button.setChecked(request);
    }
    // No request emits anything synchronously; all of them are still pending here.
    QCOMPARE(spy.count(), 0);

    // The deferral is 10 ms; waiting well past it lets every deferred toggle fire.
    QTest::qWait(100);
    QCOMPARE(button.getChecked(), finalState);
    QCOMPARE(spy.count(), signalCount);
}

void TestSwitchButton::setCheckedAfterResize_data() {
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("signalCount");

    // Only a real change of state emits checkedChanged and starts the slide timer; setting the
    // current state changes nothing.
    QTest::newRow("off to on toggles at once") << false << true << 1;
    QTest::newRow("on to off toggles at once") << true << false << 1;
    QTest::newRow("off to off does nothing") << false << false << 0;
    QTest::newRow("on to on does nothing") << true << true << 0;
}

void TestSwitchButton::setCheckedAfterResize() {
    QFETCH(bool, initial);
    QFETCH(bool, next);
    QFETCH(int, signalCount);

    SwitchButton button;
    showAt(button, 50, 20);
    button.setChecked(initial);
    QCOMPARE(button.getChecked(), initial);
    // Waits out any slide started by the initial state, so the final timer check sees only what
    // setProperty started.
    QTRY_VERIFY(!slideTimer(button)->isActive());
    QSignalSpy spy(&button, &SwitchButton::checkedChanged);

    // Goes through the property system rather than setChecked, covering the meta-object write
    // path.
    button.setProperty("checked", next);

    QCOMPARE(button.getChecked(), next);
    QCOMPARE(spy.count(), signalCount);
    // The timer must be running exactly when a toggle happened.
    QCOMPARE(slideTimer(button)->isActive(), signalCount == 1);
}

void TestSwitchButton::anyMouseButtonToggles_data() {
    QTest::addColumn<Qt::MouseButton>("button");

    // Right and middle clicks must toggle the switch just as the left one does.
    QTest::newRow("left click") << Qt::LeftButton;
    QTest::newRow("right click") << Qt::RightButton;
    QTest::newRow("middle click") << Qt::MiddleButton;
}

void TestSwitchButton::anyMouseButtonToggles() {
    QFETCH(Qt::MouseButton, button);

    SwitchButton widget;
    showAt(widget, 50, 20);
    QSignalSpy spy(&widget, &SwitchButton::checkedChanged);

    // The state flips on the press itself, before any release is sent.
    QTest::mousePress(&widget, button, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(widget.getChecked());
    // The release separates the two presses; the state after the second press shows the release
    // did not toggle.
    QTest::mouseRelease(&widget, button, Qt::NoModifier, QPoint(10, 10));
    QTest::mousePress(&widget, button, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!widget.getChecked());

    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestSwitchButton::toggleDuringSlideTurnsBack() {
    SwitchButton button;
    showAt(button, 50, 20);
    button.change();
    slideTimer(button)->stop();  // drive the ticks by hand from here
    for (int i = 0; i < 10; ++i) {
        // Each call is one tick done by hand; at 50 wide the step is 1, so ten calls put the knob
        // at 10.
        button.updateValue();
    }
    QCOMPARE(button.getKnobX(), 10);

    button.change();
    // Toggling in mid-slide sets the end to 0 at once and keeps the timer running.
    QCOMPARE(button.getKnobEndX(), 0);
    QVERIFY(slideTimer(button)->isActive());
    // The knob turns back from where it is.
    QCOMPARE(runSlide(button), rangeDown(10, 1) << 0);
}

void TestSwitchButton::resizeJumpsKnobToEnd_data() {
    QTest::addColumn<SwitchButton::ButtonStyle>("style");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QSize>("newSize");
    QTest::addColumn<int>("knobX");

    // After the resize the knob sits at the end for the new size: half of 100 for the rectangle,
    // 100 - 20 = 80 for the inner circle, and 0 when off.
    QTest::newRow("on, 50 to 100 wide: knob at 50")
        << SwitchButton::ButtonStyle_Rect << true << QSize(100, 20) << 50;
    QTest::newRow("on, circle inside: knob at width minus height")
        << SwitchButton::ButtonStyle_CircleIn << true << QSize(100, 20) << 80;
    QTest::newRow("off: knob at 0")
        << SwitchButton::ButtonStyle_Rect << false << QSize(100, 20) << 0;
}

void TestSwitchButton::resizeJumpsKnobToEnd() {
    QFETCH(SwitchButton::ButtonStyle, style);
    QFETCH(bool, checked);
    QFETCH(QSize, newSize);
    QFETCH(int, knobX);

    SwitchButton button;
    button.setButtonStyle(style);
    showAt(button, 50, 20);
    button.setChecked(checked);
    QTRY_VERIFY(!slideTimer(button)->isActive());
    // Taken at the old size: 25 for the rectangle, 50 - 20 = 30 for the inner circle, 0 when off.
    const int endBefore = button.getKnobEndX();

    button.resize(newSize);

    QCOMPARE(button.getKnobX(), knobX);
    // The resize moves the knob but leaves the end offset as it was, so the two differ after a
    // resize while checked.
    QCOMPARE(button.getKnobEndX(), endBefore);
}

void TestSwitchButton::narrowSwitchStillArrives() {
    // Below 50 pixels the step is 0; the knob is placed at its end instead of never arriving.
    SwitchButton button;
    showAt(button, 40, 20);
    button.change();
    // At 40 wide the end is 20, half the width; the single recorded tick already finds the knob
    // there, with no offsets in between.
    QCOMPARE(runSlide(button), QList<int>{20});
    QCOMPARE(button.getKnobX(), 20);
}

void TestSwitchButton::paintsStateColours_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QPoint>("knobPoint");
    QTest::addColumn<QPoint>("trackPoint");
    QTest::addColumn<QColor>("knobColour");
    QTest::addColumn<QColor>("trackColour");

    // 100 x 40, space 2: the knob is 46 x 36, at x 2 when off and x 52 when on.
    QTest::newRow("off: knob left in the off colour")
        << false << QPoint(25, 20) << QPoint(75, 20) << QColor(199, 202, 199) << QColor(10, 20, 30);
    QTest::newRow("on: knob right in the on colour")
        << true << QPoint(75, 20) << QPoint(25, 20) << QColor(18, 225, 53) << QColor(40, 50, 60);
}

void TestSwitchButton::paintsStateColours() {
    QFETCH(bool, checked);
    QFETCH(QPoint, knobPoint);
    QFETCH(QPoint, trackPoint);
    QFETCH(QColor, knobColour);
    QFETCH(QColor, trackColour);

    SwitchButton button;
    // The track colours are set through the property names and differ from the expected knob
    // colours, so each sampled pixel tells which part it hit.
    button.setProperty("bgColorOff", QColor(10, 20, 30));
    button.setProperty("bgColorOn", QColor(40, 50, 60));
    showAt(button, 100, 40);
    button.setChecked(checked);
    QTRY_VERIFY(!slideTimer(button)->isActive());

    // grab renders the widget into a pixmap, so the pixels are read without depending on what the
    // screen shows.
    const QImage image = button.grab().toImage();

    // Sampling at x 25 and x 75 lands inside the knob on one side and on bare track on the other,
    // given the knob layout noted in the data.
    QCOMPARE(image.pixelColor(knobPoint), knobColour);
    QCOMPARE(image.pixelColor(trackPoint), trackColour);
}

// QTEST_MAIN creates the application object that a QWidget needs before any test runs.
QTEST_MAIN(TestSwitchButton)
#include "tst_switchbutton.moc"
