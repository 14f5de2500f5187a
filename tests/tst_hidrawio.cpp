// The descriptor-level reader on stand-ins for a hidraw node: a SOCK_SEQPACKET socket pair
// keeps report boundaries as hidraw does; a pipe shows the writer's hang-up.

#include "hid/hidrawio.h"

#include <QtTest>

#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using hid::HidrawIo;
using hid::ReadStatus;
using hid::UniqueFd;

Q_DECLARE_METATYPE(hid::ReadStatus)

namespace {

// The device end (read by HidrawIo) and the peer end (the test writes reports into it).
struct Pair {
    UniqueFd device;
    UniqueFd peer;
};

// On failure both ends are default UniqueFd values, so the HidrawIo built from the device end
// holds no descriptor.
Pair socketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) < 0)
        return {};
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// fds[0] is the read end, given to HidrawIo as the device; fds[1] is the write end the test holds
// as peer.
Pair pipePair() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) < 0)
        return {};
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// True only when the whole report went out in one write, which on a seqpacket socket is one
// message.
bool send(const UniqueFd& peer, const QByteArray& report) {
    return ::write(peer.get(), report.constData(), size_t(report.size())) == report.size();
}

// F_GETFD fails on a descriptor number that is not open, so the result tells whether fd is still
// open.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0;
}

}  // namespace

class TestHidrawIo final : public QObject {
    Q_OBJECT
private slots:
    void dataIsOneReport();
    void shortReadReturnsTheBytesRead();
    void reportLongerThanMaxLengthIsCut();
    void nothingArrivesIsTimeout_data();
    void nothingArrivesIsTimeout();
    void interruptBeforeReadIsConsumed();
    void interruptWinsOverPendingData();
    void interruptFromAnotherThreadWakesRead();
    void closeFromAnotherThreadWakesReadAsGone();
    void closeReleasesTheDescriptor();
    void hangUpIsGone_data();
    void hangUpIsGone();
    void queuedDataComesBeforeGone();
    void useKeepsTheDescriptorUntilReleased();
    void invalidInputIsError();
};

void TestHidrawIo::dataIsOneReport() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));
    QVERIFY(io.isValid());

    QByteArray report(20, '\0');
    report[0] = char(0x80);
    report[1] = char(0x0A);
    QVERIFY(send(pair.peer, report));
    QVERIFY(send(pair.peer, QByteArray(20, char(0x01))));

    QByteArray got;
    // Two reports queued back to back come back one per read, in order, each whole at 20 bytes.
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
    QCOMPARE(got, report);
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
    QCOMPARE(got, QByteArray(20, char(0x01)));
}

void TestHidrawIo::shortReadReturnsTheBytesRead() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));
    QVERIFY(send(pair.peer, QByteArray("\x01\x02\x03", 3)));

    QByteArray got;
    // A 3-byte message read with a maximum of 20 gives Data with just those 3 bytes, without
    // padding.
    QCOMPARE(io.read(&got, 20, 1000), ReadStatus::Data);
    QCOMPARE(got, QByteArray("\x01\x02\x03", 3));
}

void TestHidrawIo::reportLongerThanMaxLengthIsCut() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));
    QByteArray longReport(64, 'x');
    longReport[0] = char(0x80);
    QVERIFY(send(pair.peer, longReport));
    QVERIFY(send(pair.peer, QByteArray(4, 'y')));

    QByteArray got;
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
    // Of the 64-byte report only the first 20 bytes, the maximum length, are returned.
    QCOMPARE(got, longReport.left(20));
    // The rest of the long report is dropped, as hidraw does; the next read is the next report.
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
    QCOMPARE(got, QByteArray(4, 'y'));
}

void TestHidrawIo::nothingArrivesIsTimeout_data() {
    QTest::addColumn<int>("timeoutMs");
    // A timeout of 0 polls once; in both rows nothing is queued, so read gives Timeout and leaves
    // got unchanged.
    QTest::newRow("zero wait only looks") << 0;
    QTest::newRow("short wait runs out") << 20;
}

void TestHidrawIo::nothingArrivesIsTimeout() {
    QFETCH(int, timeoutMs);
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));

    QByteArray got("unchanged");
    QCOMPARE(io.read(&got, 20, timeoutMs), ReadStatus::Timeout);
    QCOMPARE(got, QByteArray("unchanged"));
}

void TestHidrawIo::interruptBeforeReadIsConsumed() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));

    // Two interrupts before any read count as one: the first read returns Interrupted, and the
    // following zero-wait read finds nothing pending and times out.
    io.interrupt();
    io.interrupt();
    QByteArray got;
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Interrupted);
    QCOMPARE(io.read(&got, 20, 0), ReadStatus::Timeout);
}

void TestHidrawIo::interruptWinsOverPendingData() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));
    QVERIFY(send(pair.peer, QByteArray(20, 'a')));

    // An interrupt pending while data is queued is reported first; the data stays queued for the
    // next read.
    io.interrupt();
    QByteArray got;
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Interrupted);
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
    QCOMPARE(got, QByteArray(20, 'a'));
}

void TestHidrawIo::interruptFromAnotherThreadWakesRead() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));

    // Waits without limit: only the interrupt can end it.
    auto reader = std::async(std::launch::async, [&io] {
        QByteArray got;
        return io.read(&got, 20, -1);
    });
    // The interrupt may come before or after the reader starts waiting; since a pending interrupt
    // is kept until a read takes it, both orders end in Interrupted.
    io.interrupt();
    QCOMPARE(reader.get(), ReadStatus::Interrupted);

    // The handle stays usable.
    QVERIFY(send(pair.peer, QByteArray(20, 'b')));
    QByteArray got;
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
}

void TestHidrawIo::closeFromAnotherThreadWakesReadAsGone() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));

    auto reader = std::async(std::launch::async, [&io] {
        QByteArray got;
        return io.read(&got, 20, -1);
    });
    // A close from another thread ends the blocked read with Gone; afterwards reads stay Gone, a
    // later interrupt does not turn that into Interrupted, and a second close is accepted.
    io.close();
    QCOMPARE(reader.get(), ReadStatus::Gone);

    QByteArray got;
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Gone);
    io.interrupt();
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Gone);
    io.close();
}

void TestHidrawIo::closeReleasesTheDescriptor() {
    Pair pair = socketPair();
    // fd is taken before the move, since pair.device is empty afterwards.
    const int fd = pair.device.get();
    HidrawIo io(std::move(pair.device));
    QVERIFY(isOpen(fd));

    io.close();
    QVERIFY(!isOpen(fd));
    // The peer sees the hang-up at once, not when the object goes.
    char byte;
    // A read of 0 bytes on the peer is end of stream, meaning the device end is already closed.
    QCOMPARE(::read(pair.peer.get(), &byte, 1), ssize_t(0));
}

void TestHidrawIo::hangUpIsGone_data() {
    QTest::addColumn<bool>("usePipe");
    QTest::newRow("socket peer closed") << false;
    QTest::newRow("pipe writer closed") << true;
}

void TestHidrawIo::hangUpIsGone() {
    QFETCH(bool, usePipe);
    Pair pair = usePipe ? pipePair() : socketPair();
    HidrawIo io(std::move(pair.device));

    auto reader = std::async(std::launch::async, [&io] {
        QByteArray got;
        return io.read(&got, 20, -1);
    });
    // Closing the peer, whether socket end or pipe write end, must wake the blocked reader with
    // Gone.
    pair.peer.reset();
    QCOMPARE(reader.get(), ReadStatus::Gone);
}

void TestHidrawIo::queuedDataComesBeforeGone() {
    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));
    QVERIFY(send(pair.peer, QByteArray(20, 'c')));
    // The peer closes with a report still queued: that report is delivered first, and Gone comes
    // only on the next read.
    pair.peer.reset();

    QByteArray got;
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Data);
    QCOMPARE(got, QByteArray(20, 'c'));
    QCOMPARE(io.read(&got, 20, -1), ReadStatus::Gone);
}

void TestHidrawIo::useKeepsTheDescriptorUntilReleased() {
    Pair pair = socketPair();
    const int fd = pair.device.get();
    HidrawIo io(std::move(pair.device));
    {
        // While a Use lives it keeps the descriptor open; a close in that time makes new Use
        // objects see -1, and the descriptor is only released when the last Use ends with the
        // block.
        HidrawIo::Use use(io);
        QCOMPARE(use.fd(), fd);
        io.close();
        // Closed for everyone else, but not under the user's feet.
        QVERIFY(isOpen(fd));
        HidrawIo::Use late(io);
        QCOMPARE(late.fd(), -1);
    }
    QVERIFY(!isOpen(fd));
}

void TestHidrawIo::invalidInputIsError() {
    // A HidrawIo over an empty UniqueFd is invalid: read gives Error, interrupt and close are
    // accepted, and Use gives -1.
    HidrawIo none{UniqueFd()};
    QVERIFY(!none.isValid());
    QByteArray got;
    QCOMPARE(none.read(&got, 20, 0), ReadStatus::Error);
    none.interrupt();
    none.close();
    QCOMPARE(HidrawIo::Use(none).fd(), -1);

    Pair pair = socketPair();
    HidrawIo io(std::move(pair.device));
    // A zero maximum length or a null output buffer gives Error even on a valid descriptor.
    QCOMPARE(io.read(&got, 0, 0), ReadStatus::Error);
    QCOMPARE(io.read(nullptr, 20, 0), ReadStatus::Error);
}

QTEST_APPLESS_MAIN(TestHidrawIo)
#include "tst_hidrawio.moc"
