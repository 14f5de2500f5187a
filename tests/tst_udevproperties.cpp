/*
 * Tests the hid helpers that read udev data. They parse the HID_ID triple into vendor and product,
 * look up keys in uevent text, and build the device interface name. They turn a uevent into an
 * arrival or removal message and choose between kernel and udev as the uevent source. Every helper
 * is checked as a function of its inputs. For ueventSource, the test builds a temporary folder
 * holding a real Unix socket file or symbolic links and passes in its path.
 */
#include "hid/udevproperties.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using hid::Attributes;
using hid::DeviceChange;
using hid::Uevent;

// Lets hid::Uevent be used as a QTest data column.
Q_DECLARE_METATYPE(hid::Uevent)

namespace {

// Makes a Unix socket file at path, as udevd's control socket is (the file outlives the
// descriptor). False when it cannot be made.
bool bindSocket(const QString& path) {
    // encodeName gives the bytes the file system uses for this path.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // sun_path must hold the name plus its terminating zero, so a name as long as the field is
    // refused rather than cut short.
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    // qstrncpy always zero-terminates; the length check above ensures the name is copied whole.
    qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    // bind creates the socket file, and closing the descriptor leaves that file in place for the
    // test to point ueventSource at.
    return bound;
}

}  // namespace

class TestUdevProperties final : public QObject {
    Q_OBJECT
private slots:
    void hidId_data();
    void hidId();
    void ueventValue();
    void interfaceName();
    void deviceChange_data();
    void deviceChange();
    void ueventSource_data();
    void ueventSource();
};

void TestUdevProperties::hidId_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");

    // Accepted rows have three colon-separated hexadecimal fields of 4, 8 and 8 digits in either
    // case, with an optional trailing newline; the last two are vendor and product, e.g. 00000483
    // gives 0x0483.
    QTest::newRow("usb wheel base")
        << QByteArray("0003:00000483:00000522") << true << 0x0483 << 0x0522;
    QTest::newRow("upper-case hex digits")
        << QByteArray("0003:0000046D:0000C52B") << true << 0x046D << 0xC52B;
    QTest::newRow("lower-case hex digits")
        << QByteArray("0005:0000054c:000009cc") << true << 0x054C << 0x09CC;
    QTest::newRow("trailing newline")
        << QByteArray("0003:00000483:00000524\n") << true << 0x0483 << 0x0524;
    QTest::newRow("empty") << QByteArray() << false << 0 << 0;
    QTest::newRow("two fields") << QByteArray("0003:00000483") << false << 0 << 0;
    QTest::newRow("four fields") << QByteArray("0003:00000483:00000522:0") << false << 0 << 0;
    QTest::newRow("not hexadecimal") << QByteArray("0003:0000048G:00000522") << false << 0 << 0;
    QTest::newRow("signed field") << QByteArray("0003:-0000483:00000522") << false << 0 << 0;
    // 00010483 has eight digits, but its value 0x10483 does not fit 16 bits, so the whole id is
    // refused; the twelve-digit row is refused even though its value 0x483 would fit.
    QTest::newRow("vendor beyond 16 bits")
        << QByteArray("0003:00010483:00000522") << false << 0 << 0;
    QTest::newRow("field too long") << QByteArray("0003:000000000483:00000522") << false << 0 << 0;
}

void TestUdevProperties::hidId() {
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(int, vendor);
    QFETCH(int, product);

    Attributes ids;
    QCOMPARE(hid::parseHidId(value, &ids), ok);
    // Failing rows expect both ids to read 0 afterwards, so a refused value must leave no partial
    // result behind.
    QCOMPARE(int(ids.vendorId), vendor);
    QCOMPARE(int(ids.productId), product);
}

void TestUdevProperties::ueventValue() {
    const QByteArray uevent =
        "DRIVER=hid-generic\nHID_ID=0003:00000483:00000522\nHID_NAME=STM Wheel\n"
        "HID_PHYS=usb-0000:00:14.0-1/input0\nMODALIAS=hid:b0003g0001v00000483p00000522\n";
    // Lines are KEY=value pairs separated by newlines; the value comes back without its newline,
    // and a missing key gives an empty array.
    QCOMPARE(hid::ueventValue(uevent, "HID_ID"), QByteArray("0003:00000483:00000522"));
    QCOMPARE(hid::ueventValue(uevent, "HID_NAME"), QByteArray("STM Wheel"));
    QVERIFY(hid::ueventValue(uevent, "HID_UNIQ").isEmpty());
    // A key is matched whole, not as the end of a longer key.
    QVERIFY(hid::ueventValue("XHID_ID=1:2:3\n", "HID_ID").isEmpty());
}

void TestUdevProperties::interfaceName() {
    Attributes ids;
    ids.vendorId = 0x0483;
    ids.productId = 0x0522;
    // The name puts vendor and product after VID_ and PID_, then the sysname exactly as given,
    // then a fixed suffix.
    QCOMPARE(
        hid::interfaceName(ids, QStringLiteral("0003:0483:0522.0001")),
        QStringLiteral(
            R"(\\?\HID#VID_0483&PID_0522#0003:0483:0522.0001#{4d1e55b2-f16f-11cf-88cb-001111000030})"));
    ids.vendorId = 0xabcd;
    ids.productId = 0x00ef;
    // 0xabcd comes out as ABCD and 0xef as 00EF: four upper-case, zero-padded hexadecimal digits
    // each.
    QVERIFY(
        hid::interfaceName(ids, QStringLiteral("x")).contains(QLatin1String("VID_ABCD&PID_00EF#")));
}

void TestUdevProperties::deviceChange_data() {
    QTest::addColumn<Uevent>("event");
    QTest::addColumn<bool>("message");
    QTest::addColumn<quint32>("type");

    // The sysname carries the ids in 4-digit form, while HID_ID uses 8-digit fields.
    const QString sysname = QStringLiteral("0003:0483:0522.0001");
    const QByteArray id = "0003:00000483:00000522";
    // Only an add on hidraw and a remove on hid become messages, so one plug gives one arrival and
    // one removal; any other action or subsystem, or a missing or malformed id or sysname, gives
    // none.
    QTest::newRow("hidraw node added is an arrival")
        << Uevent{"add", "hidraw", sysname, id} << true << quint32(DeviceChange::Arrival);
    QTest::newRow("hid device removed is a removal")
        << Uevent{"remove", "hid", sysname, id} << true << quint32(DeviceChange::RemoveComplete);
    QTest::newRow("hid device added is not a second arrival")
        << Uevent{"add", "hid", sysname, id} << false << quint32(0);
    QTest::newRow("hidraw node removed is not a second removal")
        << Uevent{"remove", "hidraw", sysname, id} << false << quint32(0);
    QTest::newRow("driver bind is no message")
        << Uevent{"bind", "hid", sysname, id} << false << quint32(0);
    QTest::newRow("driver unbind is no message")
        << Uevent{"unbind", "hid", sysname, id} << false << quint32(0);
    QTest::newRow("change is no message")
        << Uevent{"change", "hidraw", sysname, id} << false << quint32(0);
    QTest::newRow("other subsystem is no message")
        << Uevent{"add", "usb", sysname, id} << false << quint32(0);
    QTest::newRow("arrival without HID_ID is no message")
        << Uevent{"add", "hidraw", sysname, QByteArray()} << false << quint32(0);
    QTest::newRow("removal with malformed HID_ID is no message")
        << Uevent{"remove", "hid", sysname, "junk"} << false << quint32(0);
    QTest::newRow("arrival without HID device is no message")
        << Uevent{"add", "hidraw", QString(), id} << false << quint32(0);
}

void TestUdevProperties::deviceChange() {
    QFETCH(Uevent, event);
    QFETCH(bool, message);
    QFETCH(quint32, type);

    DeviceChange change;
    // The sentinel name shows that a refused uevent writes nothing into change.
    change.name = QStringLiteral("untouched");
    QCOMPARE(hid::deviceChangeFromUevent(event, &change), message);
    if (!message) {
        QCOMPARE(change.name, QStringLiteral("untouched"));
        return;
    }
    QCOMPARE(change.event, type);
    QCOMPARE(change.deviceType, DeviceChange::DeviceInterfaceType);
    // Both messages of one plug carry the same name, which the windows match by its text.
    QCOMPARE(
        change.name,
        QStringLiteral(
            R"(\\?\HID#VID_0483&PID_0522#0003:0483:0522.0001#{4d1e55b2-f16f-11cf-88cb-001111000030})"));
}

void TestUdevProperties::ueventSource_data() {
    QTest::addColumn<QString>("control");  // what `control` is in the folder
    QTest::addColumn<QByteArray>("source");
    // Only a control entry that leads to a live socket file selects udev; a missing folder, a
    // folder without control, or a link whose target is gone all fall back to kernel.
    QTest::newRow("no udev folder at all: kernel") << "no folder" << QByteArray("kernel");
    QTest::newRow("udev folder with a database but no control socket: kernel")
        << "nothing" << QByteArray("kernel");
    QTest::newRow("control socket of a running udevd: udev") << "socket" << QByteArray("udev");
    QTest::newRow("link to the control socket: udev") << "link" << QByteArray("udev");
    QTest::newRow("link to a socket that is gone: kernel")
        << "dangling link" << QByteArray("kernel");
}

void TestUdevProperties::ueventSource() {
    QFETCH(QString, control);
    QFETCH(QByteArray, source);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString run = temporary.filePath(QStringLiteral("udev"));
    if (control != QLatin1String("no folder")) {
        // The data subfolder exists in every row but the first, so the row without a control
        // socket shows that a database alone does not count.
        QVERIFY(QDir().mkpath(run + QStringLiteral("/data")));
        if (control == QLatin1String("socket")) {
            QVERIFY(bindSocket(run + QStringLiteral("/control")));
        } else if (control == QLatin1String("link")) {
            // The socket is bound outside the udev folder and reached only through the link, so
            // the link has to be followed to its target.
            QVERIFY(bindSocket(temporary.filePath(QStringLiteral("s"))));
            QVERIFY(QFile::link(temporary.filePath(QStringLiteral("s")),
                                run + QStringLiteral("/control")));
        } else if (control == QLatin1String("dangling link")) {
            // The target named gone is never created, which leaves the link dangling.
            QVERIFY(QFile::link(temporary.filePath(QStringLiteral("gone")),
                                run + QStringLiteral("/control")));
        }
    }
    // ueventSource receives the temporary folder, so the test never reads a system folder.
    QCOMPARE(hid::ueventSource(run), source);
}

// QTEST_APPLESS_MAIN runs the tests without an application object; nothing here needs an event
// loop.
QTEST_APPLESS_MAIN(TestUdevProperties)
#include "tst_udevproperties.moc"
