// The hidraw backend on a machine without hidraw devices, and the backend selection point.

#include "hid/hid.h"
#include "hid/hidrawhandle.h"

#include <QtTest>

using hid::Access;
using hid::Attributes;

// Registering Access as a metatype lets the QTest data columns hold it.
Q_DECLARE_METATYPE(hid::Access)

namespace {

// Answers with one fixed interface name and fails every other call; its own Notifier lets
// selectionPoint tell it apart from the default backend.
class FakeBackend final : public hid::Backend {
public:
    QStringList presentInterfaces() override { return {QStringLiteral("fake")}; }
    bool attributes(const QString&, Attributes*) override { return false; }
    hid::HandlePtr open(const QString&, Access) override { return nullptr; }
    bool startNotifications() override { return false; }
    hid::Notifier* notifier() override { return &m_notifier; }

private:
    hid::Notifier m_notifier;
};

}  // namespace

class TestHidrawBackend final : public QObject {
    Q_OBJECT
private slots:
    void enumerationListsOnlyHidrawNodes();
    void openingAMissingPathGivesNull_data();
    void openingAMissingPathGivesNull();
    void attributesOfOtherThanHidrawFail_data();
    void attributesOfOtherThanHidrawFail();
    void handleOnANonHidrawNodeFailsCleanly();
    void notificationsStart();
    void selectionPoint();
};

void TestHidrawBackend::enumerationListsOnlyHidrawNodes() {
    auto backend = hid::createHidrawBackend();
    const QStringList paths = backend->presentInterfaces();
    // This machine has no hidraw device: the list is empty. Elsewhere every entry is a node.
    for (const QString& path : paths)
        QVERIFY2(path.startsWith(QLatin1String("/dev/hidraw")), qPrintable(path));
    // Enumerating a second time must give the same list, so listing changes nothing between calls.
    QCOMPARE(backend->presentInterfaces(), paths);
}

void TestHidrawBackend::openingAMissingPathGivesNull_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Access>("access");
    QTest::newRow("missing node for reading")
        << QStringLiteral("/dev/hidraw-missing") << Access::Read;
    QTest::newRow("missing node for writing")
        << QStringLiteral("/dev/hidraw-missing") << Access::Write;
    // A null path must fail like a missing node.
    QTest::newRow("empty path") << QString() << Access::Read;
}

void TestHidrawBackend::openingAMissingPathGivesNull() {
    QFETCH(QString, path);
    QFETCH(Access, access);
    auto backend = hid::createHidrawBackend();
    QVERIFY(!backend->open(path, access));
}

void TestHidrawBackend::attributesOfOtherThanHidrawFail_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing node") << QStringLiteral("/dev/hidraw-missing");
    QTest::newRow("character device of another subsystem") << QStringLiteral("/dev/null");
    QTest::newRow("directory") << QStringLiteral("/dev");
    QTest::newRow("empty path") << QString();
}

void TestHidrawBackend::attributesOfOtherThanHidrawFail() {
    QFETCH(QString, path);
    auto backend = hid::createHidrawBackend();
    Attributes ids;
    // vendorId is preset so the test can show that a failed call leaves the output untouched.
    ids.vendorId = 0x1234;
    QVERIFY(!backend->attributes(path, &ids));
    QCOMPARE(ids.vendorId, quint16(0x1234));
}

void TestHidrawBackend::handleOnANonHidrawNodeFailsCleanly() {
    // /dev/null opens like a node but answers no hidraw request.
    auto handle = hid::HidrawHandle::open(QStringLiteral("/dev/null"), Access::Write);
    QVERIFY(handle);
    // length starts at 42 so the check shows that a failed query does not write it.
    int length = 42;
    QVERIFY(!handle->featureReportLength(&length));
    QCOMPARE(length, 42);
    QVERIFY(!handle->setFeature(QByteArray(64, '\0')));
    // A plain write succeeds because /dev/null accepts any bytes; only the hidraw requests fail.
    QVERIFY(handle->write(QByteArray(20, 'w')));
    handle->close();
    // After close, write fails and read reports Gone rather than Error.
    QVERIFY(!handle->write(QByteArray(20, 'w')));
    QByteArray got;
    QCOMPARE(handle->read(&got, 20, -1), hid::ReadStatus::Gone);
}

void TestHidrawBackend::notificationsStart() {
    auto backend = hid::createHidrawBackend();
    QVERIFY(backend->notifier());
    // Either uevent source (the kernel's without udevd, udevd's with it) opens for every user.
    QVERIFY(backend->startNotifications());
    // A second start must succeed as well.
    QVERIFY(backend->startNotifications());
}

void TestHidrawBackend::selectionPoint() {
    auto fake = std::make_unique<FakeBackend>();
    hid::Backend* const installed = fake.get();
    // setBackend hands back the backend it replaces, so the caller owns it and can install it
    // again.
    std::unique_ptr<hid::Backend> previous = hid::setBackend(std::move(fake));
    QCOMPARE(&hid::backend(), installed);
    QCOMPARE(hid::backend().presentInterfaces(), QStringList{QStringLiteral("fake")});

    // Putting the previous one back hands the installed one out again.
    std::unique_ptr<hid::Backend> back = hid::setBackend(std::move(previous));
    QCOMPARE(back.get(), installed);

    // With none installed the default is made on first use and then kept.
    hid::setBackend(nullptr);
    hid::Backend& first = hid::backend();
    QCOMPARE(&hid::backend(), &first);
    // installed is still alive because back owns it; different notifiers show that the kept
    // default is not the fake.
    QVERIFY(first.notifier() != installed->notifier());
}

// QTEST_APPLESS_MAIN runs without a QApplication, as none of these tests uses widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestHidrawBackend)
#include "tst_hidrawbackend.moc"
