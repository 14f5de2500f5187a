/*
 * Tests IniFile and TxtFile against real files in a temporary folder. Each slot writes its input
 * file with writeFile, calls one read, write or JudgmentFile method, then checks the return code
 * and what is left on disk. Keys are often read back through QSettings, a separate INI reader. All
 * slots share m_dir, so each one uses its own file or subfolder name. One slot caps the process's
 * file size with FileSizeLimit to make a write fail partway.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "filesizelimit.h"
#include "inifile.h"
#include "txtfile.h"

namespace {

// QVERIFY in a void helper records the failure and returns from the helper only; the calling slot
// keeps running. The QFile closes as it goes out of scope, so the bytes are on disk before the
// caller reads them.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readMissingKeyGivesEmptyString();
    void readMissingFileLeavesDataUntouched();
    void writeMissingFileCreatesNothing();
    void writeAddsKeyThenReadsItBack();
    void writeKeysSetsEveryKey();
    void writeKeysToMissingFileCreatesNothing();
    void writeKeysToFolderFails();
    void failedWriteOfKeysKeepsPreviousFileWhole();
    void iniJudgmentCopiesDefaultProfile();
    void judgmentFile_data();
    void judgmentFile();
    void judgmentWithMissingParentCreatesNothing();
    void readFileMissingReturnsMinusOne();
    void readFileAppendsThreeLines();
    void writeFileReplacesContent();
    void writeFileMissingCreatesNothing();

private:
    // One folder for the whole test object, removed when the object is destroyed; files from
    // earlier slots are still present in later ones.
    QTemporaryDir m_dir;
};

void TestIniFile::readMissingKeyGivesEmptyString() {
    const QString path = m_dir.filePath("nover.ini");
    writeFile(path, "[Softward]\r\nspeed=0\r\n");
    IniFile ini;
    QString data = "untouched";
    // A file that exists but lacks the key still returns 0, and data is overwritten with an empty
    // string.
    QCOMPARE(ini.ReadIniFile(path, "Softward", "Ver", data), 0);
    QCOMPARE(data, QString(""));
}

void TestIniFile::readMissingFileLeavesDataUntouched() {
    IniFile ini;
    QString data = "untouched";
    // Unlike a missing key, a missing file leaves data as it was, and the return code is still 0.
    QCOMPARE(ini.ReadIniFile(m_dir.filePath("absent.ini"), "Softward", "Ver", data), 0);
    QCOMPARE(data, QString("untouched"));
}

void TestIniFile::writeMissingFileCreatesNothing() {
    IniFile ini;
    const QString path = m_dir.filePath("never.ini");
    // The return code is 0 here too, so it does not tell whether the file existed.
    QCOMPARE(ini.WriteIniFile(path, "Softward", "Ver", "0"), 0);
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::writeAddsKeyThenReadsItBack() {
    const QString path = m_dir.filePath("profile.ini");
    // CRLF line endings, with two sections, so the check below also covers a key added to a
    // section that is not last.
    writeFile(path, "[Softward]\r\nspeed=0\r\ntype=0\r\n\r\n[Language]\r\nLanguages=1\r\n");
    IniFile ini;
    QCOMPARE(ini.WriteIniFile(path, "Softward", "Ver", "0"), 0);
    QString data;
    ini.ReadIniFile(path, "Softward", "Ver", data);
    QCOMPARE(data, QString("0"));
    // The key lands in the existing section; the other keys survive.
    QSettings check(path, QSettings::IniFormat);
    // Exactly two sections, so the new key was not written under a second [Softward] header.
    QCOMPARE(check.childGroups(), QStringList({"Language", "Softward"}));
    QCOMPARE(check.value("Softward/speed").toString(), QString("0"));
    QCOMPARE(check.value("Language/Languages").toString(), QString("1"));
}

void TestIniFile::writeKeysSetsEveryKey() {
    const QString dir = m_dir.filePath("keys");
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + "/keys.ini";
    writeFile(path, "[Softward]\r\nspeed=0\r\n\r\n[Language]\r\nLanguages=1\r\n");
    IniFile ini;
    // Three section/key/value triples in one call: MachineSetUp is a new section, speed replaces
    // an existing value, and Ver is new in an existing section.
    QCOMPARE(ini.WriteIniKeys(path, {{"MachineSetUp", "ForceFeedback", "-35"},
                                     {"Softward", "speed", "2"},
                                     {"Softward", "Ver", "0"}}),
             0);
    QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value("MachineSetUp/ForceFeedback").toString(), QString("-35"));
    QCOMPARE(check.value("Softward/speed").toString(), QString("2"));
    QCOMPARE(check.value("Softward/Ver").toString(), QString("0"));
    QCOMPARE(check.value("Language/Languages").toString(), QString("1"));
    // Four keys (ForceFeedback, speed, Ver, Languages), so speed was replaced, not duplicated.
    QCOMPARE(check.allKeys().size(), 4);
    // Nothing of the write is left beside the file.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList("keys.ini"));
}

void TestIniFile::writeKeysToMissingFileCreatesNothing() {
    IniFile ini;
    const QString path = m_dir.filePath("absent_keys.ini");
    // Unlike WriteIniFile, WriteIniKeys reports a missing file as -1.
    QCOMPARE(ini.WriteIniKeys(path, {{"Softward", "Ver", "0"}}), -1);
    QVERIFY(!QFileInfo::exists(path));
}

void TestIniFile::writeKeysToFolderFails() {
    const QString path = m_dir.filePath("folder.ini");
    QVERIFY(QDir().mkdir(path));
    IniFile ini;
    // A folder with an INI name cannot be written as a file; it stays a folder, and it stays
    // empty, so nothing was created inside it.
    QCOMPARE(ini.WriteIniKeys(path, {{"Softward", "Ver", "0"}}), -1);
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QDir(path).isEmpty());
}

void TestIniFile::failedWriteOfKeysKeepsPreviousFileWhole() {
    const QString dir = m_dir.filePath("whole");
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + "/whole.ini";
    writeFile(path,
              "[GameEffect]\nGameElastic=100\n\n[MachineSetUp]\nExternalElastic=50\n"
              "ForceFeedback=100\n\n[StreeingAngle]\nSliderStreeingAngle=900\n");
    // Kept to compare byte for byte once the failed write is over.
    const QByteArray before = readAll(path);
    IniFile ini;
    int result = 0;
    {
        // Room for the file as it is, not for the keys added to it: the write is cut short.
        FileSizeLimit limit(before.size());
        // The result below only means something if the size cap is actually in force.
        QVERIFY(limit.isActive());
        result = ini.WriteIniKeys(path, {{"MachineSetUp", "ForceFeedback", "-100"},
                                         {"MachineSetUp", "ExternalElastic", "77"},
                                         {"Softward", "Ver", "0"}});
    }
    // The limit object ended with the block above, so the reads and the write that follow run
    // without the cap.
    QCOMPARE(result, -1);
    // The file is either fully replaced or left alone; a cut-short write leaves the old bytes.
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList("whole.ini"));

    // Nothing of the failed write is left for a later reader or writer of the file.
    QString data;
    ini.ReadIniFile(path, "MachineSetUp", "ExternalElastic", data);
    QCOMPARE(data, QString("50"));
    data = "untouched";
    ini.ReadIniFile(path, "Softward", "Ver", data);
    QCOMPARE(data, QString(""));
    QCOMPARE(ini.WriteIniFile(path, "Language", "LanguageS", "1"), 0);
    QSettings check(path, QSettings::IniFormat);
    // Five keys: the original four plus LanguageS. None of the three keys from the failed call
    // appear, and ForceFeedback still holds its old value.
    QCOMPARE(
        check.allKeys(),
        QStringList({"GameEffect/GameElastic", "Language/LanguageS", "MachineSetUp/ExternalElastic",
                     "MachineSetUp/ForceFeedback", "StreeingAngle/SliderStreeingAngle"}));
    QCOMPARE(check.value("MachineSetUp/ForceFeedback").toString(), QString("100"));
    QCOMPARE(check.value("MachineSetUp/ExternalElastic").toString(), QString("50"));
}

void TestIniFile::iniJudgmentCopiesDefaultProfile() {
    IniFile ini;
    const QString dir = m_dir.filePath("profiles");
    // The folder does not exist yet: JudgmentFile creates it and copies the resource in as
    // copy.ini, returning 0.
    QCOMPARE(ini.JudgmentFile(dir, "copy.ini"), 0);
    // The same resource the copy came from, compiled into the test program.
    QFile resource(":/data.ini");
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(readAll(dir + "/copy.ini"), resource.readAll());
    // An existing file is left alone.
    writeFile(dir + "/mine.ini", "mine");
    ini.JudgmentFile(dir, "mine.ini");
    QCOMPARE(readAll(dir + "/mine.ini"), QByteArray("mine"));
}

void TestIniFile::judgmentFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fileExpected");
    // Only the exact spelling Null skips the file; the other cases below are ordinary file names.
    QTest::newRow("Null makes only the folder") << "Null" << false;
    QTest::newRow("null is an ordinary name") << "null" << true;
    QTest::newRow("NULL is an ordinary name") << "NULL" << true;
}

void TestIniFile::judgmentFile() {
    QFETCH(QString, name);
    QFETCH(bool, fileExpected);
    const QString dir =
        m_dir.filePath(QString("judge_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    TxtFile txt;
    QCOMPARE(txt.JudgmentFile(dir, name), 0);
    QVERIFY(QFileInfo(dir).isDir());
    QCOMPARE(QFile::exists(dir + "/" + name), fileExpected);
    if (fileExpected)
        QCOMPARE(QFileInfo(dir + "/" + name).size(), 0);
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), fileExpected ? 1 : 0);
    IniFile ini;
    // A separate folder, so IniFile's result is not mixed up with the file TxtFile just made.
    const QString iniDir = dir + "_ini";
    QCOMPARE(ini.JudgmentFile(iniDir, name), 0);
    // IniFile follows the same Null rule as TxtFile.
    QCOMPARE(QFile::exists(iniDir + "/" + name), fileExpected);
}

void TestIniFile::judgmentWithMissingParentCreatesNothing() {
    const QString dir = m_dir.filePath("no/parent");
    TxtFile txt;
    IniFile ini;
    QCOMPARE(txt.JudgmentFile(dir, "a.txt"), 0);
    QCOMPARE(ini.JudgmentFile(dir, "b.ini"), 0);
    // Both calls return 0, yet neither creates the missing parent folder.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("no")));
}

void TestIniFile::readFileMissingReturnsMinusOne() {
    TxtFile txt;
    QStringList data{"kept"};
    // Unlike the write methods, ReadFile reports a missing file as -1, and leaves the list
    // untouched.
    QCOMPARE(txt.ReadFile(m_dir.filePath("absent.txt"), data), -1);
    QCOMPARE(data, QStringList{"kept"});
}

void TestIniFile::readFileAppendsThreeLines() {
    const QString path = m_dir.filePath("three.txt");
    writeFile(path, "5999\r\nsecond\nthird\n");
    TxtFile txt;
    QStringList data{"before"};
    QCOMPARE(txt.ReadFile(path, data), 0);
    // Lines are appended after what the list already held, with both CRLF and LF endings removed.
    QCOMPARE(data, QStringList({"before", "5999", "second", "third"}));
}

void TestIniFile::writeFileReplacesContent() {
    const QString path = m_dir.filePath("two.txt");
    writeFile(path, "old content that is longer\n");
    TxtFile txt;
    QCOMPARE(txt.WriteFile(path, {"a", "b"}), 0);
    // The longer old content is gone entirely, and each line, the last one included, ends with a
    // single LF.
    QCOMPARE(readAll(path), QByteArray("a\nb\n"));
    QStringList back;
    txt.ReadFile(path, back);
    QCOMPARE(back, QStringList({"a", "b"}));
}

void TestIniFile::writeFileMissingCreatesNothing() {
    TxtFile txt;
    const QString path = m_dir.filePath("nothing.txt");
    // WriteFile returns 0 for a missing path and does not create the file.
    QCOMPARE(txt.WriteFile(path, {"a"}), 0);
    QVERIFY(!QFile::exists(path));
}

// With QApplication included, QTEST_MAIN builds a QApplication before the slots run.
QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
