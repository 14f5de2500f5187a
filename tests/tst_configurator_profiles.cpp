// Profiles against the simulated base: the profile list, loading with its "Ver" rule, saving,
// save-as, and the reports that reach the base.
//
// The window keeps its profiles in "ini" beside the program, and other test programs in the
// build folder use that folder at the same time. So this test copies itself into a temporary
// folder and runs there: the "ini" folder it sees is its own, and each test starts with it empty.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <memory>

#include "filesizelimit.h"
#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "scopedbus.h"
#include "switchbutton.h"
#include "ui_widget.h"
#include "wheelbase.h"
#include "widget.h"

namespace {

// Only the variable's presence is checked in main, not its value; runPrivateCopy sets it for the
// child so the copy runs the tests instead of copying itself again.
constexpr char kPrivateCopyVariable[] = "TORVAKE_PROFILES_PRIVATE_COPY";

using Records = QVector<hid::SimulatedDevice::FeatureRecord>;

// Start mark for loadSendsWhatChanged, which subtracts it from a record's timeNs and divides by
// 1e6 to get milliseconds.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Keeps, in the order featureReports() gives, the reports whose byte 1 is the command, so first()
// and last() are the earliest and latest of that kind.
Records withCommand(const hid::SimulatedDevice& device, quint8 command) {
    Records out;
    // Records of one byte or fewer are skipped, so bytes[1] is never read past the end.
    for (const auto& record : device.featureReports())
        if (record.bytes.size() > 1 && quint8(record.bytes[1]) == command)
            out.append(record);
    return out;
}

// Resolved from the running executable, which main makes the temporary copy, so each run gets a
// folder of its own.
QString iniFolder() {
    return QCoreApplication::applicationDirPath() + "/ini";
}

// The name is appended as it stands, so it may carry a subfolder, as "missing/c.ini" or
// "b.ini/inside.ini" do below.
QString profile(const QString& name) {
    return iniFolder() + "/" + name;
}

// A file that cannot be opened gives an empty array, so a missing file and an empty one compare
// equal.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The resource the window's data.ini is compared against to show that a test left it untouched.
QByteArray defaultProfileBytes() {
    return fileBytes(":/data.ini");
}

// The settings and game effects the simulated base starts with, as profile values; loading it
// changes nothing on the page.
QVariantMap baseProfile() {
    // Sixteen keys; Softward/Ver "0" is the value that verDecidesWhoseFileItIs shows loads without
    // a question.
    return {
        {"MachineSetUp/ForceFeedback", "100"},
        {"MachineSetUp/ExternalElastic", "50"},
        {"MachineSetUp/OuterDamping", "30"},
        {"MachineSetUp/ExternalMoment", "50"},
        {"MachineSetUp/ExternalFriction", "10"},
        {"GameEffect/GameFlider", "20"},
        {"GameEffect/GameElastic", "100"},
        {"GameEffect/GameDamping", "100"},
        {"GameEffect/GameMoment", "100"},
        {"GameEffect/GameFriction", "100"},
        {"GameIsForce/GameConstant", "100"},
        {"GameIsForce/GameSinOne", "100"},
        {"StreeingAngle/SliderStreeingAngle", "900"},
        {"Softward/speed", "0"},
        {"Softward/type", "0"},
        {"Softward/Ver", "0"},
    };
}

// Takes the values by copy and returns the merge; a null QVariant in changes removes the key,
// while QVariant("") is not null and is stored as an empty string. For example,
// with(baseProfile(), {{"Softward/Ver", QVariant()}}) gives fifteen keys, the "Ver missing" case.
QVariantMap with(QVariantMap values, const QVariantMap& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            values.remove(it.key());
        else
            values[it.key()] = it.value();
    }
    return values;
}

// Written through QSettings like the window's own writes, so both see the same file state.
void writeProfile(const QString& name, const QVariantMap& values) {
    // On an existing file QSettings keeps the keys it already holds and only sets these, so
    // writing onto data.ini changes its form but keeps its other keys.
    QSettings settings(profile(name), QSettings::IniFormat);
    // Every value goes through toString(), so a number and the same digits as text are stored
    // alike; a null QVariant is stored as an empty string.
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value().toString());
    settings.sync();
    // A failed QCOMPARE returns only from this helper; the calling test goes on, marked failed.
    QCOMPARE(settings.status(), QSettings::NoError);
}

// A missing key reads as an empty string.
QString readKey(const QString& path, const QString& key) {
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}

// The parameter bytes 2..10 of reports 0x01 and 0x02 that a profile's values give.
QByteArray settingsBytes(const QVariantMap& values) {
    // Nine bytes: the angle as low byte then high byte, a zero, then six values. For 1080 (0x438)
    // the first two are 0x38 and 0x04. A missing key reads as 0, and char() keeps only the low
    // byte, so -40 becomes 0xD8.
    const int angle = values["StreeingAngle/SliderStreeingAngle"].toInt();
    QByteArray out;
    for (int byte :
         {angle & 0xFF, angle >> 8, 0, values["MachineSetUp/ForceFeedback"].toInt(),
          values["GameEffect/GameFlider"].toInt(), values["MachineSetUp/ExternalElastic"].toInt(),
          values["MachineSetUp/OuterDamping"].toInt(),
          values["MachineSetUp/ExternalMoment"].toInt(),
          values["MachineSetUp/ExternalFriction"].toInt()})
        out.append(char(byte));
    return out;
}

// Nine bytes, like settingsBytes: six values, each cut to one byte by char() (181 stays 0xB5),
// then three zero bytes.
QByteArray gameEffectBytes(const QVariantMap& values) {
    QByteArray out;
    for (const char* key :
         {"GameEffect/GameElastic", "GameEffect/GameDamping", "GameEffect/GameMoment",
          "GameEffect/GameFriction", "GameIsForce/GameConstant", "GameIsForce/GameSinOne"})
        out.append(char(values[key].toInt()));
    out.append(3, '\0');
    return out;
}

// Answers the modal boxes and the save dialog the window opens, and records what it saw.
class ModalAnswerer final : public QObject {
public:
    // One entry per poll that found a message box showing, taken before it is clicked.
    struct Box {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // What a file dialog showed when it was first seen; each dialog is recorded once.
    struct FileDialog {
        QString title;
        QString directory;
        QStringList nameFilters;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    };

    // The timer fires only while an event loop runs: in the nested loop of a modal exec(), in
    // QTest::qWait or in QTRY_*. So a box the window opens is answered while the window's call
    // still waits on it.
    ModalAnswerer() {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start(20);
    }

    // The button clicked in message boxes; a box without it gets its default button.
    void answerBoxes(QMessageBox::StandardButton button) { m_answer = button; }
    // The name typed into the save dialog; an empty name cancels it.
    void answerFileDialog(const QString& fileName) { m_fileName = fileName; }

    // Filled in the order the boxes appeared; tests count entries to tell how many questions were
    // asked.
    QVector<Box> boxes;
    QVector<FileDialog> fileDialogs;

private:
    // Looks only at the top modal widget each tick, so two boxes on top of each other are answered
    // one per tick.
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A message box is recorded before it is answered, with its standard button for the
        // default, or NoButton when it has none.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* defaultButton = box->defaultButton();
            boxes.append(
                {box->windowTitle(), box->text(), box->standardButtons(),
                 defaultButton ? box->standardButton(defaultButton) : QMessageBox::NoButton,
                 box->icon()});
            // Falls back from the wanted button to the default button, then to the first button. A
            // box with no buttons at all stays open and is recorded again on every tick.
            QAbstractButton* button = box->button(m_answer);
            if (!button)
                button = defaultButton ? defaultButton : box->buttons().value(0);
            if (button)
                button->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Already answered: its answer is on its way, or it asks a question of its own.
            if (dialog == m_answeredDialog)
                return;
            // The directory is made absolute so that it compares with
            // QFileInfo(...).absoluteFilePath() in saveAsCopiesDefaultAndBecomesCurrent.
            fileDialogs.append({dialog->windowTitle(), dialog->directory().absolutePath(),
                                dialog->nameFilters(), dialog->acceptMode()});
            // Rejecting is the dialog's cancel; it is still recorded, and
            // cancelledSaveAsKeepsCurrentProfile counts it.
            if (m_fileName.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the name field: selectFile() leaves the field alone once it has the
            // focus, and the dialog would then take the folder for the answer.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(m_fileName);
            else
                dialog->selectFile(m_fileName);
            // What the dialog's Save button does, from the event loop, so that a question the
            // dialog asks (replace an existing file?) is answered too.
            m_answeredDialog = dialog;
            // The dialog is the context object, so the call is dropped if the dialog is destroyed
            // first. Because m_answeredDialog is set, later ticks skip the dialog itself and
            // answer only a box it raises.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        }
    }

    QTimer m_timer;
    // A QPointer becomes null once its dialog is destroyed, so a later dialog is never taken for
    // the one already answered.
    QPointer<QFileDialog> m_answeredDialog;
    // Ok by default, so tests that expect a single Ok box need not set an answer.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    // Empty by default, so a save dialog that a test did not expect is cancelled.
    QString m_fileName;
};

}  // namespace

// QTest runs init and cleanup around each test slot, and runs each _data slot's rows through its
// test once per row.
class TestConfiguratorProfiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartCreatesDefaultProfile();
    void listIsSortedWithoutRegardToCase();
    void firstChoiceOfDefaultAsksToConvert_data();
    void firstChoiceOfDefaultAsksToConvert();
    void convertedDefaultLoadsItsValues();
    void loadSendsWhatChanged_data();
    void loadSendsWhatChanged();
    void verDecidesWhoseFileItIs_data();
    void verDecidesWhoseFileItIs();
    void refusedProfileLeavesPreviousOneCurrent();
    void messageTexts_data();
    void messageTexts();
    void modeIndexOutsideItemsIsNotApplied_data();
    void modeIndexOutsideItemsIsNotApplied();
    void profileNotFound_data();
    void profileNotFound();
    void choosingCurrentEntryLoadsAgain();
    void valuesThatAreNoNumbers_data();
    void valuesThatAreNoNumbers();
    void saveWritesSeventeenKeysAndAsksBaseToStore_data();
    void saveWritesSeventeenKeysAndAsksBaseToStore();
    void saveAsCopiesDefaultAndBecomesCurrent_data();
    void saveAsCopiesDefaultAndBecomesCurrent();
    void cancelledSaveAsKeepsCurrentProfile();
    void unwritableProfileIsReported_data();
    void unwritableProfileIsReported();
    void notSavedMessageTexts_data();
    void notSavedMessageTexts();
    void failedSaveLeavesNothingPending();
    void failedSaveAsKeepsCurrentProfile_data();
    void failedSaveAsKeepsCurrentProfile();
    void servoOrStepperProfileLookup_data();
    void servoOrStepperProfileLookup();

private:
    // The window's generated form, through which the tests reach its controls by object name.
    Ui::Widget* ui() const { return m_window->form(); }
    // What the user's pick in the profile list does.
    void choose(int index);
    // A name missing from the list fails the check and returns from this helper only, without
    // picking anything.
    void choose(const QString& name);
    // Calls the window's own slot that rebuilds the list from the ini folder; it is needed after
    // each file the test writes.
    void refillList() { m_window->Slit_InitcbReadFile(); }
    // Loads a profile of this program and forgets the reports it caused.
    void load(const QString& name, const QVariantMap& values);

    // A default-constructed QLocale is the default locale when the test object is built; cleanup
    // puts it back after the tests that switch to Chinese.
    QLocale m_startLocale;
    // Destroyed last in cleanup, after the base has been unplugged from its bus.
    std::unique_ptr<sim::ScopedBus> m_bus;
    std::shared_ptr<sim::WheelBase> m_base;
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Reset first in cleanup, so no box it opens during teardown outlives the answerer.
    std::unique_ptr<Widget> m_window;
};

// A failed check inside load() ends the calling test too.
#define LOAD(name, values)              \
    do {                                \
        load(name, values);             \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

void TestConfiguratorProfiles::init() {
    // With the folder gone, each window start has to create data.ini again, which
    // firstStartCreatesDefaultProfile checks.
    QVERIFY(QDir(iniFolder()).removeRecursively());
    // The base is plugged in before the window exists, and qWait lets the bus settle, so the
    // window's start-up request reaches it.
    m_bus = std::make_unique<sim::ScopedBus>();
    m_base = std::make_shared<sim::WheelBase>();
    m_bus->bus().plug(m_base);
    QTest::qWait(20);
    // Made before the window, so any box shown while the window starts is answered too.
    m_answerer = std::make_unique<ModalAnswerer>();
    m_window = std::make_unique<Widget>();
    // The base's answer to the start-up read request is on the page.
    QTRY_VERIFY(m_window->isFilterSendEnabled());
    // 100 and 50 are the base's GameElastic and ExternalElastic in baseProfile, so the page now
    // holds the base's values.
    QTRY_COMPARE(ui()->SliderGamesJump->value(), 100);
    QCOMPARE(ui()->SliderJump->value(), 50);
    // The start-up traffic is dropped, so each test counts only the reports it causes.
    m_base->clearFeatureReports();
}

void TestConfiguratorProfiles::cleanup() {
    // The locale goes back first, so nothing later in cleanup runs under a test's Chinese locale.
    QLocale::setDefault(m_startLocale);
    m_window.reset();
    m_answerer.reset();
    m_bus->bus().unplug(m_base);
    m_base.reset();
    // Lets the unplug be handled before the bus is destroyed.
    QTest::qWait(20);
    m_bus.reset();
    // A read-only file must not stop the next test from emptying the folder.
    for (const QFileInfo& entry : QDir(iniFolder()).entryInfoList(QDir::Files))
        QFile::setPermissions(entry.filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

void TestConfiguratorProfiles::choose(int index) {
    QComboBox* list = ui()->CB_ReadFile;
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's pick, so the
    // signal is emitted by hand. The list is moved first, so any move back is the window's doing.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void TestConfiguratorProfiles::choose(const QString& name) {
    const int index = ui()->CB_ReadFile->findText(name);
    // The name is put into the failure message, so a missing entry says which one.
    QVERIFY2(index >= 0, qPrintable(name));
    choose(index);
}

// The steps of a user's load: file on disk, list rebuilt, entry picked.
void TestConfiguratorProfiles::load(const QString& name, const QVariantMap& values) {
    writeProfile(name, values);
    refillList();
    choose(name);
    QCOMPARE(ui()->CB_ReadFile->currentText(), name);
    // A profile that raises any box fails here, because load() is meant only for this program's
    // own files.
    QVERIFY(m_answerer->boxes.isEmpty());
    // Let the sends the load armed go out before the test looks at the base.
    QTest::qWait(700);
    // 700 ms covers the 500 ms group timers that loadSendsWhatChanged measures, so later counts
    // start from zero.
    m_base->clearFeatureReports();
}

void TestConfiguratorProfiles::firstStartCreatesDefaultProfile() {
    const QString path = profile("data.ini");
    QVERIFY(QFileInfo(path).isFile());
    // A file copied out of a Qt resource is read-only unless its permissions are changed; this
    // checks that the window's copy can be written.
    QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
    QCOMPARE(fileBytes(path).size(), 422);
    QCOMPARE(fileBytes(path), defaultProfileBytes());

    // The only entry, which the list shows without loading it.
    QCOMPARE(ui()->CB_ReadFile->count(), 1);
    QCOMPARE(ui()->CB_ReadFile->itemText(0), QString("data.ini"));
    // Nothing loaded: no question, the base's values stay, no mode report.
    QTest::qWait(700);
    QVERIFY(m_answerer->boxes.isEmpty());
    QCOMPARE(ui()->SliderJump->value(), 50);
    QCOMPARE(ui()->SliderStreeingAngle->value(), 900);
    QCOMPARE(m_base->featureReportCount(), 0);
}

void TestConfiguratorProfiles::listIsSortedWithoutRegardToCase() {
    for (const char* name : {"b.ini", "A.ini", "C.INI", ".hidden.ini", "notes.txt"})
        writeProfile(name, baseProfile());
    // A folder whose name ends in .ini; the expected list shows it is listed like a file, and
    // profileNotFound shows that choosing it is reported as missing.
    QVERIFY(QDir(iniFolder()).mkdir("folder.ini"));
    refillList();
    QStringList listed;
    for (int i = 0; i < ui()->CB_ReadFile->count(); ++i)
        listed << ui()->CB_ReadFile->itemText(i);
    // Sorted without case; the hidden file and notes.txt are left out, while C.INI is kept, so the
    // extension matches in any case.
    QCOMPARE(listed, QStringList({"A.ini", "b.ini", "C.INI", "data.ini", "folder.ini"}));
    // Refilling alone must raise no box and send nothing.
    QTest::qWait(50);
    QVERIFY(m_answerer->boxes.isEmpty());
    QCOMPARE(m_base->featureReportCount(), 0);
}

void TestConfiguratorProfiles::firstChoiceOfDefaultAsksToConvert_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes marks the file as this program's") << int(QMessageBox::Yes);
    QTest::newRow("No leaves the file untouched") << int(QMessageBox::No);
}

void TestConfiguratorProfiles::firstChoiceOfDefaultAsksToConvert() {
    QFETCH(int, answer);
    // z.ini sorts after data.ini, so the list has somewhere other than its top to go back to.
    const QVariantMap z = with(baseProfile(), {{"MachineSetUp/ExternalElastic", "44"}});
    LOAD("z.ini", z);
    // The list holds data.ini at 0 and z.ini at 1.
    QCOMPARE(ui()->CB_ReadFile->currentIndex(), 1);

    m_answerer->answerBoxes(QMessageBox::StandardButton(answer));
    choose("data.ini");
    // One question, and only Yes and No to answer it.
    QCOMPARE(m_answerer->boxes.size(), 1);
    QCOMPARE(m_answerer->boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // Even after Yes, the list goes back to the profile loaded before, z.ini.
    QCOMPARE(ui()->CB_ReadFile->currentText(), QString("z.ini"));

    const QString path = profile("data.ini");
    if (answer == QMessageBox::Yes) {
        // Yes writes Ver "0" into the file, the value that lets it load next time without a
        // question.
        QCOMPARE(readKey(path, "Softward/Ver"), QString("0"));
        // The mark is all that changed.
        QCOMPARE(readKey(path, "MachineSetUp/ExternalElastic"), QString("26"));
        QCOMPARE(readKey(path, "StreeingAngle/SliderStreeingAngle"), QString("900"));
    } else {
        // No leaves the file byte for byte as the resource is.
        QCOMPARE(fileBytes(path), defaultProfileBytes());
    }
    // Nothing loaded either way.
    QCOMPARE(ui()->SliderJump->value(), 44);
    QTest::qWait(700);
    QCOMPARE(m_base->featureReportCount(), 0);
}

void TestConfiguratorProfiles::convertedDefaultLoadsItsValues() {
    // The first pick only converts the file; the page is not loaded then.
    m_answerer->answerBoxes(QMessageBox::Yes);
    choose("data.ini");
    QCOMPARE(m_answerer->boxes.size(), 1);

    // Every control away from what the file holds, so each value seen below came from it.
    for (QSlider* slider : m_window->findChildren<QSlider*>())
        slider->setValue(slider->maximum());
    // Both combos are moved away from item 0, so finding them at 0 afterwards shows that the file
    // set them.
    ui()->colorComboBox->setCurrentIndex(2);
    ui()->colorComboBox_2->setCurrentIndex(1);

    choose("data.ini");
    // The converted file now has Ver "0", so the second pick loads it without a new box.
    QCOMPARE(m_answerer->boxes.size(), 1);
    const struct {
        QSlider* slider;
        int value;
    } expected[] = {
        {ui()->SliderJump, 26},
        {ui()->SliderDamping, 59},
        {ui()->SliderInertia, 91},
        {ui()->SliderFriction, 9},
        {ui()->SliderGamesJump, 181},
        {ui()->SliderGamesDamping, 72},
        {ui()->SliderGamesInertia, 76},
        {ui()->SliderGamesFriction, 53},
        {ui()->SliderStreeingAngle, 900},
        {ui()->SliderGramFreeBack, 0},
        {ui()->SliderGramFreeBack_Flider, 0},
        {ui()->SliderGamesconstant, 0},
        {ui()->SliderGamesSinOne, 0},
    };
    // The failure message names the slider and the value it held.
    for (const auto& pair : expected)
        QVERIFY2(
            pair.slider->value() == pair.value,
            qPrintable(pair.slider->objectName() + " " + QString::number(pair.slider->value())));
    QCOMPARE(ui()->colorComboBox->currentIndex(), 0);
    QCOMPARE(ui()->colorComboBox_2->currentIndex(), 0);
    // The line edit next to the spring slider shows the loaded value too.
    QCOMPARE(ui()->lineJump->text(), QString("26"));
}

void TestConfiguratorProfiles::loadSendsWhatChanged_data() {
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<int>("modeReports");
    QTest::addColumn<bool>("settingsSent");
    QTest::addColumn<bool>("gameEffectsSent");
    // init showed the page holding the base's values, so each row changes only the keys that
    // with() sets.
    const QVariantMap base = baseProfile();
    QTest::newRow("both groups changed")
        << with(base, {{"MachineSetUp/ExternalElastic", "26"}, {"GameEffect/GameElastic", "181"}})
        << 1 << true << true;
    QTest::newRow("only the settings changed")
        << with(base, {{"MachineSetUp/ForceFeedback", "-40"},
                       {"StreeingAngle/SliderStreeingAngle", "1080"}})
        << 1 << true << false;
    QTest::newRow("only the game effects changed")
        << with(base, {{"GameIsForce/GameSinOne", "7"}}) << 1 << false << true;
    // With no change, the load still sends exactly one mode report.
    QTest::newRow("nothing changed") << base << 1 << false << false;
    // Each changed combo sends at once, then the load sends once more.
    QTest::newRow("both modes changed")
        << with(base, {{"Softward/speed", "2"}, {"Softward/type", "1"}}) << 3 << false << false;
}

// Mode reports go out during choose() itself; the settings and game effects wait for their timers.
void TestConfiguratorProfiles::loadSendsWhatChanged() {
    QFETCH(QVariantMap, values);
    QFETCH(int, modeReports);
    QFETCH(bool, settingsSent);
    QFETCH(bool, gameEffectsSent);
    writeProfile("b.ini", values);
    refillList();

    const qint64 loadedAt = nowNs();
    choose("b.ini");
    QVERIFY(m_answerer->boxes.isEmpty());
    const Records modes = withCommand(*m_base, proto::CmdModes);
    QCOMPARE(modes.size(), modeReports);
    // The last mode report carries the profile's speed in byte 2 and its type in byte 4.
    QCOMPARE(quint8(modes.last().bytes[2]), quint8(values["Softward/speed"].toInt()));
    QCOMPARE(quint8(modes.last().bytes[4]), quint8(values["Softward/type"].toInt()));
    QCOMPARE(withCommand(*m_base, proto::CmdSettings).size(), 0);
    QCOMPARE(withCommand(*m_base, proto::CmdGameEffects).size(), 0);

    // 1200 ms is more than two rounds of the 500 ms timer, so an exact count of 1 shows that each
    // group is sent once.
    QTest::qWait(1200);
    const Records settings = withCommand(*m_base, proto::CmdSettings);
    const Records games = withCommand(*m_base, proto::CmdGameEffects);
    QCOMPARE(settings.size(), settingsSent ? 1 : 0);
    QCOMPARE(games.size(), gameEffectsSent ? 1 : 0);
    for (const Records* sent : {&settings, &games}) {
        if (sent->isEmpty())
            continue;
        // Sent by the group's 500 ms timer, not at once (a coarse timer may fire 5 % early).
        const double afterMs = double(sent->first().timeNs - loadedAt) / 1e6;
        // The bound is 470 ms against the 500 ms timer.
        QVERIFY2(afterMs >= 470, qPrintable(QString::number(afterMs)));
    }
    if (settingsSent)
        QCOMPARE(m_base->settings(), settingsBytes(values));
    if (gameEffectsSent)
        QCOMPARE(m_base->gameEffects(), gameEffectBytes(values));
}

void TestConfiguratorProfiles::verDecidesWhoseFileItIs_data() {
    QTest::addColumn<QVariant>("ver");
    QTest::addColumn<int>("boxButtons");
    QTest::addColumn<bool>("loaded");
    const int none = int(QMessageBox::NoButton);
    const int question = int(QMessageBox::Yes | QMessageBox::No);
    const int refusal = int(QMessageBox::Yes);
    // Going by these rows, 0 and text with letters load, 3 and -1 are refused with a single Yes
    // button, and an empty or missing Ver asks to convert.
    QTest::newRow("Ver 0 loads") << QVariant("0") << none << true;
    QTest::newRow("Ver with letters loads") << QVariant("abc") << none << true;
    QTest::newRow("Ver 3 is refused") << QVariant("3") << refusal << false;
    QTest::newRow("Ver -1 is refused") << QVariant("-1") << refusal << false;
    QTest::newRow("Ver empty asks to convert") << QVariant("") << question << false;
    QTest::newRow("Ver missing asks to convert") << QVariant() << question << false;
}

void TestConfiguratorProfiles::verDecidesWhoseFileItIs() {
    QFETCH(QVariant, ver);
    QFETCH(int, boxButtons);
    QFETCH(bool, loaded);
    const QVariantMap values = with(
        baseProfile(),
        {{"MachineSetUp/ExternalElastic", "77"}, {"Softward/speed", "1"}, {"Softward/Ver", ver}});
    writeProfile("v.ini", values);
    refillList();
    // No declines the conversion, so the rows that ask load nothing.
    m_answerer->answerBoxes(QMessageBox::No);
    choose("v.ini");

    if (boxButtons == QMessageBox::NoButton) {
        QVERIFY(m_answerer->boxes.isEmpty());
    } else {
        QCOMPARE(m_answerer->boxes.size(), 1);
        QCOMPARE(int(m_answerer->boxes[0].buttons), boxButtons);
    }
    // 77 comes from the file, 50 is the base's value still on the page.
    QCOMPARE(ui()->SliderJump->value(), loaded ? 77 : 50);
    QCOMPARE(ui()->colorComboBox->currentIndex(), loaded ? 1 : 0);
    // A load sends two mode reports: one at once from the speed combo, which the file moves from 0
    // to 1, and one from the load itself.
    QCOMPARE(withCommand(*m_base, proto::CmdModes).size(), loaded ? 2 : 0);
    // The list goes back to the top entry, the one at the last loaded position (none yet).
    QCOMPARE(ui()->CB_ReadFile->currentIndex(), loaded ? 1 : 0);
}

void TestConfiguratorProfiles::refusedProfileLeavesPreviousOneCurrent() {
    writeProfile("foreign.ini",
                 with(baseProfile(), {{"MachineSetUp/OuterDamping", "99"}, {"Softward/Ver", "3"}}));
    // Listed after data.ini and foreign.ini, so going back is not going to the top.
    LOAD("p.ini", with(baseProfile(), {{"MachineSetUp/OuterDamping", "33"}}));
    // The list holds data.ini at 0, foreign.ini at 1 and p.ini at 2.
    QCOMPARE(ui()->CB_ReadFile->currentIndex(), 2);

    choose("foreign.ini");
    QCOMPARE(m_answerer->boxes.size(), 1);
    // The refusal keeps p.ini's 33 on the page and sends nothing.
    QCOMPARE(ui()->SliderDamping->value(), 33);
    QCOMPARE(ui()->CB_ReadFile->currentText(), QString("p.ini"));
    QCOMPARE(m_base->featureReportCount(), 0);

    ui()->SliderDamping->setValue(64);
    // Saving after a refusal writes into the previous profile; neither the refused file nor
    // data.ini changes.
    ui()->tbt_savedata->click();
    QCOMPARE(readKey(profile("p.ini"), "MachineSetUp/OuterDamping"), QString("64"));
    QCOMPARE(readKey(profile("foreign.ini"), "MachineSetUp/OuterDamping"), QString("99"));
    QCOMPARE(readKey(profile("foreign.ini"), "Softward/Ver"), QString("3"));
    QCOMPARE(fileBytes(profile("data.ini")), defaultProfileBytes());
}

void TestConfiguratorProfiles::messageTexts_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    const int ok = int(QMessageBox::Ok);
    const int yes = int(QMessageBox::Yes);
    const int yesNo = int(QMessageBox::Yes | QMessageBox::No);
    const int no = int(QMessageBox::No);
    // -1 marks rows whose default button is not checked.
    const int any = -1;
    const QString info = "information";
    const QString chineseInfo = QString("信息");
    QTest::newRow("missing file, English")
        << false << " blank.ini" << info << "File Not Exists" << ok << any;
    QTest::newRow("missing file, Chinese")
        << true << " blank.ini" << chineseInfo << QString("文件不存在") << ok << any;
    QTest::newRow("file of an earlier version, English")
        << false << "old.ini" << info
        << "This version of the software cannot set the file!\nWhether to convert to Zarvo "
           "Manager proprietary file."
        << yesNo << no;
    QTest::newRow("file of an earlier version, Chinese")
        << true << "old.ini" << chineseInfo
        << QString("此版本软件无法设别该文件,是否转换为Zarvo Manager专属文件") << yesNo << no;
    QTest::newRow("file of the other program, English")
        << false << "foreign.ini" << info << "Pelmora File!\n"
        << yes << any;
    QTest::newRow("file of the other program, Chinese")
        << true << "foreign.ini" << chineseInfo << QString("Pelmora文件") << yes << any;
}

void TestConfiguratorProfiles::messageTexts() {
    QFETCH(bool, chinese);
    QFETCH(QString, chosen);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    // A copy of the default profile, which raises the same convert question data.ini does.
    QVERIFY(QFile::copy(":/data.ini", profile("old.ini")));
    writeProfile("foreign.ini", with(baseProfile(), {{"Softward/Ver", "12"}}));
    writeProfile("blank.ini", baseProfile());
    // The leading blank is made by renaming, after QSettings has written the file; profileNotFound
    // shows that such a name is reported as missing.
    QVERIFY(QFile::rename(profile("blank.ini"), profile(" blank.ini")));
    refillList();
    // Set after the list is filled and before the pick, so only the box's texts are made under the
    // Chinese locale; cleanup restores the locale.
    if (chinese)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // No declines the question in the convert rows; the other boxes lack No and get their default
    // or first button.
    m_answerer->answerBoxes(QMessageBox::No);
    choose(chosen);

    QCOMPARE(m_answerer->boxes.size(), 1);
    const ModalAnswerer::Box& box = m_answerer->boxes[0];
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.buttons), buttons);
    if (defaultButton != -1)
        QCOMPARE(int(box.defaultButton), defaultButton);
}

void TestConfiguratorProfiles::modeIndexOutsideItemsIsNotApplied_data() {
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("expectedSpeed");
    QTest::addColumn<int>("expectedType");
    // Before the load the hardness combo shows item 2 and the response combo item 1.
    QTest::newRow("type 5 with two response modes") << "0"
                                                    << "5" << 0 << 1;
    QTest::newRow("type 2 just past the last response mode") << "1"
                                                             << "2" << 1 << 1;
    QTest::newRow("speed 3 with three hardness levels") << "3"
                                                        << "0" << 2 << 0;
    QTest::newRow("negative type") << "1"
                                   << "-2" << 1 << 1;
    QTest::newRow("negative speed") << "-1"
                                    << "0" << 2 << 0;
    QTest::newRow("both outside") << "7"
                                  << "-1" << 2 << 1;
}

void TestConfiguratorProfiles::modeIndexOutsideItemsIsNotApplied() {
    QFETCH(QString, speed);
    QFETCH(QString, type);
    QFETCH(int, expectedSpeed);
    QFETCH(int, expectedType);
    ui()->colorComboBox->setCurrentIndex(2);
    ui()->colorComboBox_2->setCurrentIndex(1);
    // Drops the reports the two combo changes above sent.
    m_base->clearFeatureReports();
    writeProfile("m.ini", with(baseProfile(), {{"Softward/speed", speed},
                                               {"Softward/type", type},
                                               {"MachineSetUp/ExternalElastic", "66"},
                                               {"GameEffect/GameDamping", "144"}}));
    refillList();
    choose("m.ini");

    QVERIFY(m_answerer->boxes.isEmpty());
    QCOMPARE(ui()->CB_ReadFile->currentText(), QString("m.ini"));
    QCOMPARE(ui()->colorComboBox->currentIndex(), expectedSpeed);
    QCOMPARE(ui()->colorComboBox_2->currentIndex(), expectedType);
    // The rest of the profile is loaded.
    QCOMPARE(ui()->SliderJump->value(), 66);
    QCOMPARE(ui()->SliderGamesDamping->value(), 144);
    // Every mode report of the load carries item indices, the last one the combos' own.
    const Records modes = withCommand(*m_base, proto::CmdModes);
    QVERIFY(!modes.isEmpty());
    // The expected report: featureReportLength() zero bytes, with byte 0, the command, the speed
    // in byte 2 and the type in byte 4.
    QByteArray expected(m_window->featureReportLength(), '\0');
    expected[0] = char(0x80);
    expected[1] = char(proto::CmdModes);
    expected[2] = char(expectedSpeed);
    expected[4] = char(expectedType);
    QCOMPARE(modes.last().bytes, expected);
    for (const auto& record : modes) {
        // No mode report of the load carries an index outside the combos' items, not even the
        // first one.
        QVERIFY2(quint8(record.bytes[2]) < 3, record.bytes.toHex().constData());
        QVERIFY2(quint8(record.bytes[4]) < 2, record.bytes.toHex().constData());
    }
    // The base stores bytes 2 to 4 of the last mode report.
    QCOMPARE(m_base->modes().left(3), expected.mid(2, 3));
}

void TestConfiguratorProfiles::profileNotFound_data() {
    QTest::addColumn<QString>("listed");
    QTest::newRow("name beginning with a blank") << " e.ini";
    QTest::newRow("file removed after the list was filled") << "gone.ini";
    QTest::newRow("folder named like a profile") << "folder.ini";
}

void TestConfiguratorProfiles::profileNotFound() {
    QFETCH(QString, listed);
    const QVariantMap b = with(baseProfile(), {{"MachineSetUp/ExternalFriction", "3"}});
    writeProfile("b.ini", b);
    const QVariantMap other = with(baseProfile(), {{"MachineSetUp/ExternalFriction", "88"}});
    // A folder at the listed name, or a file holding 88, so loading it by mistake would show on
    // the friction slider.
    if (listed == "folder.ini") {
        QVERIFY(QDir(iniFolder()).mkdir(listed));
    } else {
        writeProfile("placeholder.ini", other);
        QVERIFY(QFile::rename(profile("placeholder.ini"), profile(listed)));
    }
    refillList();
    // b.ini becomes current; its friction of 3 is what must remain after the failed pick.
    choose("b.ini");
    if (listed == "gone.ini")
        QVERIFY(QFile::remove(profile(listed)));
    // Drops the reports of b.ini's load, so the count below covers only the failed pick.
    m_base->clearFeatureReports();

    choose(listed);
    // Each of the three cases gives the same missing-file box.
    QCOMPARE(m_answerer->boxes.size(), 1);
    QCOMPARE(m_answerer->boxes[0].text, QString("File Not Exists"));
    QCOMPARE(ui()->CB_ReadFile->currentText(), QString("b.ini"));
    QCOMPARE(ui()->SliderFriction->value(), 3);
    QCOMPARE(m_base->featureReportCount(), 0);
}

void TestConfiguratorProfiles::choosingCurrentEntryLoadsAgain() {
    const QVariantMap b = with(
        baseProfile(), {{"MachineSetUp/ExternalElastic", "40"}, {"GameEffect/GameDamping", "150"}});
    LOAD("b.ini", b);
    // Page edits made after the load; 700 ms lets them go out before the counts are cleared.
    ui()->SliderJump->setValue(90);
    ui()->lineGamesDamping->setText("10");
    QTest::qWait(700);
    m_base->clearFeatureReports();

    // Picking the entry already shown reloads it: the edits are undone and the reload sends one
    // report of each kind.
    choose(ui()->CB_ReadFile->currentIndex());
    QCOMPARE(ui()->SliderJump->value(), 40);
    QCOMPARE(ui()->SliderGamesDamping->value(), 150);
    QCOMPARE(withCommand(*m_base, proto::CmdModes).size(), 1);
    QTRY_COMPARE(withCommand(*m_base, proto::CmdSettings).size(), 1);
    QTRY_COMPARE(withCommand(*m_base, proto::CmdGameEffects).size(), 1);
}

void TestConfiguratorProfiles::valuesThatAreNoNumbers_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("expected");
    // Each row gives one key a value that is not a whole number and checks the control that key
    // drives.
    QTest::newRow("letters") << "MachineSetUp/ExternalElastic" << QVariant("abc") << "SliderJump"
                             << 0;
    // "12abc" and "12.5" both give 0, not 12, so the whole string has to be a number.
    QTest::newRow("number followed by letters")
        << "MachineSetUp/ExternalElastic" << QVariant("12abc") << "SliderJump" << 0;
    QTest::newRow("decimal fraction")
        << "MachineSetUp/OuterDamping" << QVariant("12.5") << "SliderDamping" << 0;
    QTest::newRow("empty total force")
        << "MachineSetUp/ForceFeedback" << QVariant("") << "SliderGramFreeBack" << 0;
    QTest::newRow("missing filter")
        << "GameEffect/GameFlider" << QVariant() << "SliderGramFreeBack_Flider" << 0;
    // 1 is the angle slider's minimum; the slider clamps the 0 to it.
    QTest::newRow("letters in the angle give its minimum 1")
        << "StreeingAngle/SliderStreeingAngle" << QVariant("wide") << "SliderStreeingAngle" << 1;
    // 500 ends up as 100, the spring slider's maximum.
    QTest::newRow("spring above its range is clamped")
        << "MachineSetUp/ExternalElastic" << QVariant("500") << "SliderJump" << 100;
    QTest::newRow("letters in the response mode")
        << "Softward/type" << QVariant("two") << "colorComboBox_2" << 0;
}

void TestConfiguratorProfiles::valuesThatAreNoNumbers() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, control);
    QFETCH(int, expected);
    // Moved to 60 or item 1 first, so an expected 0 is a change the load made.
    ui()->SliderJump->setValue(60);
    ui()->SliderDamping->setValue(60);
    ui()->SliderGramFreeBack->setValue(60);
    ui()->colorComboBox_2->setCurrentIndex(1);
    writeProfile("n.ini", with(baseProfile(), {{key, value}}));
    refillList();
    choose("n.ini");
    QVERIFY(m_answerer->boxes.isEmpty());
    QObject* target = m_window->findChild<QObject*>(control);
    QVERIFY(target);
    if (auto* slider = qobject_cast<QSlider*>(target))
        QCOMPARE(slider->value(), expected);
    else
        QCOMPARE(qobject_cast<QComboBox*>(target)->currentIndex(), expected);
}

void TestConfiguratorProfiles::saveWritesSeventeenKeysAndAsksBaseToStore_data() {
    QTest::addColumn<bool>("help");
    QTest::newRow("help switch off") << false;
    QTest::newRow("help switch on") << true;
}

void TestConfiguratorProfiles::saveWritesSeventeenKeysAndAsksBaseToStore() {
    QFETCH(bool, help);
    // Letters in Ver still load, and the save below writes "0" in their place.
    QVariantMap b = with(baseProfile(), {{"Softward/Ver", "abc"}});
    // A key the window does not know; the save must leave it in the file.
    b["Extra/Keep"] = "yes";
    LOAD("b.ini", b);

    ui()->SliderJump->setValue(77);
    // -35 is saved under MachineSetUp/ForceFeedback.
    ui()->SliderGramFreeBack->setValue(-35);
    ui()->lineGamesSinOne->setText("123");
    ui()->SliderStreeingAngle->setValue(1440);
    ui()->colorComboBox->setCurrentIndex(2);
    ui()->colorComboBox_2->setCurrentIndex(1);
    ui()->SwitchHelp->setChecked(help);
    // Waits until the switch reports the new state, which may not happen at once.
    QTRY_COMPARE(ui()->SwitchHelp->getChecked(), help);
    // Drops the reports of the page edits, so only the save's own report is counted.
    m_base->clearFeatureReports();

    ui()->tbt_savedata->click();

    const QString path = profile("b.ini");
    const QList<QPair<QString, QString>> expected = {
        {"MachineSetUp/ForceFeedback", "-35"},
        {"MachineSetUp/ExternalElastic", "77"},
        {"MachineSetUp/OuterDamping", "30"},
        {"MachineSetUp/ExternalMoment", "50"},
        {"MachineSetUp/ExternalFriction", "10"},
        {"GameEffect/GameFlider", "20"},
        {"GameEffect/GameElastic", "100"},
        {"GameEffect/GameDamping", "100"},
        {"GameEffect/GameMoment", "100"},
        {"GameEffect/GameFriction", "100"},
        {"GameIsForce/GameConstant", "100"},
        {"GameIsForce/GameSinOne", "123"},
        {"StreeingAngle/SliderStreeingAngle", "1440"},
        {"Softward/speed", "2"},
        {"Softward/type", "1"},
        {"Softward/Ver", "0"},
        {"Softward/Help", help ? "1" : "0"},
    };
    QSettings saved(path, QSettings::IniFormat);
    for (const auto& key : expected)
        QVERIFY2(saved.value(key.first).toString() == key.second,
                 qPrintable(key.first + "=" + saved.value(key.first).toString()));
    QCOMPARE(saved.value("Extra/Keep").toString(), QString("yes"));
    // Eighteen keys: the seventeen the save writes, Softward/Help among them though the loaded
    // file lacked it, and Extra/Keep.
    QCOMPARE(saved.allKeys().size(), 18);

    const Records requests = withCommand(*m_base, proto::CmdReadOrSave);
    QCOMPARE(requests.size(), 1);
    // The save request: byte 2 is 0 and byte 3 is kSaveRequest; the base counts one save.
    QCOMPARE(quint8(requests[0].bytes[2]), quint8(0));
    QCOMPARE(quint8(requests[0].bytes[3]), proto::kSaveRequest);
    QCOMPARE(m_base->saveRequests(), 1);
}

void TestConfiguratorProfiles::saveAsCopiesDefaultAndBecomesCurrent_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("name with extension") << "c.ini";
    QTest::newRow("name without extension gets .ini") << "c";
}

void TestConfiguratorProfiles::saveAsCopiesDefaultAndBecomesCurrent() {
    QFETCH(QString, typed);
    // Sorts before c.ini, so the refilled list's first entry is not the new file.
    writeProfile("a.ini", baseProfile());
    refillList();
    ui()->SliderDamping->setValue(12);
    ui()->lineGamesconstant->setText("55");
    m_answerer->answerFileDialog(typed);
    ui()->toolButton_5->click();

    QCOMPARE(m_answerer->fileDialogs.size(), 1);
    const ModalAnswerer::FileDialog& dialog = m_answerer->fileDialogs[0];
    QCOMPARE(dialog.title, QString("Save File"));
    QCOMPARE(dialog.directory, QFileInfo(iniFolder()).absoluteFilePath());
    QCOMPARE(dialog.nameFilters, QStringList("*.ini"));
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptSave);

    const QString path = profile("c.ini");
    QVERIFY(QFileInfo(path).isFile());
    // A name typed without an extension is saved with .ini added, and no file named "c" is made.
    QVERIFY(!QFileInfo::exists(profile("c")));
    // The copy of data.ini keeps that file's other keys...
    QSettings saved(path, QSettings::IniFormat);
    QVERIFY(saved.contains("GameIsForce/GameSinFour"));
    QCOMPARE(saved.value("RSaxis/RSSwitch").toString(), QString("0"));
    QCOMPARE(saved.value("Language/Languages").toString(), QString("1"));
    // ...and carries the page's values.
    QCOMPARE(saved.value("MachineSetUp/OuterDamping").toString(), QString("12"));
    QCOMPARE(saved.value("GameIsForce/GameConstant").toString(), QString("55"));
    QCOMPARE(saved.value("Softward/Ver").toString(), QString("0"));
    QCOMPARE(saved.value("Softward/Help").toString(), QString("0"));
    // 24 keys: the seventeen the save writes and seven more that only the copy of data.ini brings,
    // such as the three checked above.
    QCOMPARE(saved.allKeys().size(), 17 + 7);

    QStringList listed;
    for (int i = 0; i < ui()->CB_ReadFile->count(); ++i)
        listed << ui()->CB_ReadFile->itemText(i);
    QCOMPARE(listed, QStringList({"a.ini", "c.ini", "data.ini"}));
    // The refilled list shows its first entry, a.ini, yet the save below shows c.ini is the
    // current profile.
    QCOMPARE(ui()->CB_ReadFile->currentIndex(), 0);
    // Save-as stores nothing on the base.
    QCOMPARE(withCommand(*m_base, proto::CmdReadOrSave).size(), 0);

    // c.ini is the current profile: the save button writes there, not into data.ini.
    ui()->SliderDamping->setValue(13);
    ui()->tbt_savedata->click();
    QCOMPARE(readKey(path, "MachineSetUp/OuterDamping"), QString("13"));
    QCOMPARE(fileBytes(profile("data.ini")), defaultProfileBytes());
    QCOMPARE(readKey(profile("a.ini"), "MachineSetUp/OuterDamping"), QString("30"));
}

void TestConfiguratorProfiles::cancelledSaveAsKeepsCurrentProfile() {
    LOAD("b.ini", with(baseProfile(), {{"MachineSetUp/ExternalMoment", "21"}}));
    const QStringList before = QDir(iniFolder()).entryList(QDir::Files);

    m_answerer->answerFileDialog(QString());
    // SaveAsPower(true) opens the dialog; it returns -1 when the dialog is cancelled.
    QCOMPARE(m_window->SaveAsPower(true), -1);
    QCOMPARE(m_answerer->fileDialogs.size(), 1);
    // A cancelled dialog is no failure to report.
    QVERIFY(m_answerer->boxes.isEmpty());
    // The cancel leaves the folder's files as they were.
    QCOMPARE(QDir(iniFolder()).entryList(QDir::Files), before);

    ui()->SliderInertia->setValue(66);
    ui()->tbt_savedata->click();
    QCOMPARE(readKey(profile("b.ini"), "MachineSetUp/ExternalMoment"), QString("66"));
    // Only the save button's request reached the base; the cancelled save-as sent none.
    QCOMPARE(m_base->saveRequests(), 1);
}

void TestConfiguratorProfiles::unwritableProfileIsReported_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("folder at the profile's path") << "folder";
    QTest::newRow("file removed after loading") << "removed";
    QTest::newRow("read-only file") << "read-only";
    // The first keys of a write one key at a time would fit, the last not.
    QTest::newRow("file that cannot grow, as on a full disk") << "full";
}

void TestConfiguratorProfiles::unwritableProfileIsReported() {
    QFETCH(QString, obstacle);
    LOAD("b.ini", baseProfile());
    const QString path = profile("b.ini");
    const QByteArray before = fileBytes(path);
    // The folder gets a file inside it, so it is not empty; the check at the end shows the save
    // left that file alone.
    if (obstacle == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        writeProfile("b.ini/inside.ini", baseProfile());
    } else if (obstacle == "removed") {
        QVERIFY(QFile::remove(path));
    } else if (obstacle == "read-only") {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        // An account that can write read-only files, such as an administrator's, would save
        // anyway, so the row is skipped.
        if (QFileInfo(path).isWritable())
            QSKIP("running with rights that write read-only files");
    }

    // A change for the save to write, so the file's unchanged bytes show the write failed.
    ui()->SliderJump->setValue(88);
    m_base->clearFeatureReports();
    {
        // The limit lives only in this block, so it ends before the file is checked and the next
        // test runs.
        std::unique_ptr<FileSizeLimit> limit;
        if (obstacle == "full") {
            // Built with the file's present size in bytes; the saved file would be longer because
            // 88 replaces 50.
            limit = std::make_unique<FileSizeLimit>(before.size());
            QVERIFY(limit->isActive());
        }
        ui()->tbt_savedata->click();
    }

    QCOMPARE(m_answerer->boxes.size(), 1);
    QCOMPARE(m_answerer->boxes[0].text, QString("The profile b.ini was not saved."));
    // The base still stores its own settings.
    QCOMPARE(m_base->saveRequests(), 1);
    const Records requests = withCommand(*m_base, proto::CmdReadOrSave);
    QCOMPARE(requests.size(), 1);
    // The exact request: featureReportLength() zero bytes apart from byte 0, the command and
    // kSaveRequest in byte 3.
    QByteArray request(m_window->featureReportLength(), '\0');
    request[0] = char(0x80);
    request[1] = char(proto::CmdReadOrSave);
    request[3] = char(proto::kSaveRequest);
    QCOMPARE(requests[0].bytes, request);
    // Whatever blocked the write is still in place afterwards: the folder with its one file, no
    // file, or the old bytes.
    if (obstacle == "folder") {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList("inside.ini"));
    } else if (obstacle == "removed") {
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(fileBytes(path), before);
    }
}

void TestConfiguratorProfiles::notSavedMessageTexts_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The titles differ between the two languages ("Warning" and a Chinese one).
    QTest::newRow("English") << false << "Warning"
                             << "The profile gone.ini was not saved.";
    QTest::newRow("Chinese") << true << QString("信息") << QString("配置文件gone.ini未保存");
}

void TestConfiguratorProfiles::notSavedMessageTexts() {
    QFETCH(bool, chinese);
    QFETCH(QString, title);
    QFETCH(QString, text);
    LOAD("gone.ini", baseProfile());
    QVERIFY(QFile::remove(profile("gone.ini")));
    if (chinese)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // SaveAsPower(false) writes into the current profile without a dialog and returns -1 when that
    // fails.
    QCOMPARE(m_window->SaveAsPower(false), -1);
    QCOMPARE(m_answerer->boxes.size(), 1);
    const ModalAnswerer::Box& box = m_answerer->boxes[0];
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    // Ok is the only button, and the icon is Warning.
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.icon, QMessageBox::Warning);
}

void TestConfiguratorProfiles::failedSaveLeavesNothingPending() {
    LOAD("b.ini", baseProfile());
    const QString path = profile("b.ini");
    const QByteArray before = fileBytes(path);
    ui()->SliderJump->setValue(88);
    {
        FileSizeLimit limit(before.size());
        QVERIFY(limit.isActive());
        // The limit ends with the block, before the reload, so later writes would have room.
        ui()->tbt_savedata->click();
    }
    QCOMPARE(m_answerer->boxes.size(), 1);

    // Loaded again once the disk has room, the profile gives what the file holds, and the file
    // still holds what it held.
    choose("b.ini");
    // The reload raises no new box.
    QCOMPARE(m_answerer->boxes.size(), 1);
    // 50 is the file's value, so the 88 of the failed save was not written afterwards either.
    QCOMPARE(ui()->SliderJump->value(), 50);
    QCOMPARE(fileBytes(path), before);
}

void TestConfiguratorProfiles::failedSaveAsKeepsCurrentProfile_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("folder that does not exist") << "missing/c.ini"
                                                << "";
    QTest::newRow("read-only file") << "c.ini"
                                    << "read-only";
    QTest::newRow("copy of the default profile that cannot grow, as on a full disk") << "c.ini"
                                                                                     << "full";
}

void TestConfiguratorProfiles::failedSaveAsKeepsCurrentProfile() {
    QFETCH(QString, typed);
    QFETCH(QString, obstacle);
    LOAD("b.ini", with(baseProfile(), {{"MachineSetUp/ExternalMoment", "21"}}));
    const QString target = profile(typed);
    // The dialog itself first asks whether to replace an existing file.
    const int questions = obstacle == "read-only" ? 1 : 0;
    if (obstacle == "read-only") {
        writeProfile(typed, baseProfile());
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
        if (QFileInfo(target).isWritable())
            QSKIP("running with rights that write read-only files");
        m_answerer->answerBoxes(QMessageBox::Yes);
    } else if (obstacle == "full") {
        // Rewritten in the form the window writes, so the saved copy can only be longer.
        writeProfile("data.ini", {{"Softward/speed", "0"}});
    }
    const QByteArray defaultBefore = fileBytes(profile("data.ini"));
    const QByteArray targetBefore = fileBytes(target);

    ui()->SliderDamping->setValue(12);
    m_answerer->answerFileDialog(typed);
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (obstacle == "full") {
            // Room for the copy of data.ini, not for the keys written into it.
            limit = std::make_unique<FileSizeLimit>(defaultBefore.size() + 10);
            QVERIFY(limit->isActive());
        }
        ui()->toolButton_5->click();
    }

    QCOMPARE(m_answerer->fileDialogs.size(), 1);
    QCOMPARE(m_answerer->boxes.size(), questions + 1);
    // The report names the typed file even when the typed path has a folder in front of it.
    QCOMPARE(m_answerer->boxes.last().text, QString("The profile c.ini was not saved."));
    if (obstacle == "read-only")
        QCOMPARE(fileBytes(target), targetBefore);
    else
        QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(fileBytes(profile("data.ini")), defaultBefore);
    // A failed save-as sends no store request to the base.
    QCOMPARE(withCommand(*m_base, proto::CmdReadOrSave).size(), 0);

    // b.ini is still the current profile: the save button writes there.
    ui()->SliderInertia->setValue(66);
    ui()->tbt_savedata->click();
    // The save into b.ini works, so no new box appears.
    QCOMPARE(m_answerer->boxes.size(), questions + 1);
    QCOMPARE(readKey(profile("b.ini"), "MachineSetUp/ExternalMoment"), QString("66"));
    // The damping of 12, set before the failed save-as, is now written into b.ini.
    QCOMPARE(readKey(profile("b.ini"), "MachineSetUp/OuterDamping"), QString("12"));
}

void TestConfiguratorProfiles::servoOrStepperProfileLookup_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("existing file") << true << false;
    QTest::newRow("missing file, English") << false << false;
    QTest::newRow("missing file, still English under a Chinese locale") << false << true;
}

void TestConfiguratorProfiles::servoOrStepperProfileLookup() {
    QFETCH(bool, exists);
    QFETCH(bool, chinese);
    // A folder beside the program that init does not empty, so the test removes it before and
    // after.
    const QString folder = QCoreApplication::applicationDirPath() + "/servo";
    QVERIFY(QDir(folder).removeRecursively());
    if (exists) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::copy(":/data.ini", folder + "/game.ini"));
    }
    if (chinese)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // Returns 0 when the file is there and -1 when it is not.
    QCOMPARE(m_window->slot_GameModelServoOrSteper("servo", "game.ini"), exists ? 0 : -1);
    // The folder exists after the call even in the rows where the test did not create it.
    QVERIFY(QFileInfo(folder).isDir());
    if (exists) {
        QVERIFY(m_answerer->boxes.isEmpty());
    } else {
        QCOMPARE(m_answerer->boxes.size(), 1);
        // The box stays in English under a Chinese locale.
        QCOMPARE(m_answerer->boxes[0].title, QString("information"));
        QCOMPARE(m_answerer->boxes[0].text, QString("File Not Exists"));
        QCOMPARE(m_answerer->boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QVERIFY(QDir(folder).removeRecursively());
}

namespace {

// Runs this test program again from a copy in a temporary folder; returns its exit code.
int runPrivateCopy(const QStringList& arguments) {
    // The temporary folder and the copy are removed when this object is destroyed, after the child
    // has finished.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        qCritical("cannot create a temporary folder");
        return 1;
    }
    // The copy keeps the program's file name.
    const QString copy =
        folder.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy)) {
        qCritical("cannot copy the test program");
        return 1;
    }
    QProcess child;
    // The child's output and errors appear in this process's own.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPrivateCopyVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(copy, arguments);
    // No timeout; a crash or a failed start counts as a failure, with exit code 1.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        qCritical("the test program's copy did not finish normally");
        return 1;
    }
    // The child's exit code is what QTest::qExec returned, the number of failed tests.
    return child.exitCode();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Fixed 96 DPI, so fonts and layout do not change from screen to screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The save dialog must be a QFileDialog the test can fill in.
    app.setAttribute(Qt::AA_DontUseNativeDialogs, true);
    if (!qEnvironmentVariableIsSet(kPrivateCopyVariable))
        return runPrivateCopy(app.arguments().mid(1));
    TestConfiguratorProfiles test;
    // QTest::qExec handles the command line, so test names and options passed through
    // runPrivateCopy take effect.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_configurator_profiles.moc"
