/*
 * Runs the program under test as a user would. The constructor copies the program into a fresh
 * temporary folder and builds an environment with its own runtime folder, the offscreen platform
 * and the chosen language. start() launches the copy with that environment, and finish() waits and
 * collects both output channels. The destructor kills a run that is still going. The environment
 * is read only by start(), so shareRuntimeWith() must come before it.
 */
#pragma once
// Running a program (a test host) as a user would, in tests.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// One run of a program: its own folder with a copy of the host, its own runtime folder.
class ProgramRun final {
public:
    static constexpr int kTimeoutMs = 60000;

    ProgramRun(const QString& program, const QString& language, const QProcessEnvironment& base) {
        // When QVERIFY fails it returns from the constructor, so the test is marked failed and the
        // later steps are skipped.
        QVERIFY(m_folder.isValid());
        QVERIFY(m_runtime.isValid());
        // XDG rules call for a runtime folder that only its owner can use, and Qt warns about one
        // with wider permissions.
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
        m_program = m_folder.filePath(QFileInfo(program).fileName());
        QVERIFY(QFile::copy(program, m_program));
        m_environment = base;
        m_environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
        // LC_ALL and LC_MESSAGES outrank LANG for the message language, so they are dropped and
        // LANG and LANGUAGE decide.
        m_environment.remove("LC_ALL");
        m_environment.remove("LC_MESSAGES");
        m_environment.insert("LANG", language);
        m_environment.insert("LANGUAGE", language);
    }
    ~ProgramRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void start(const QStringList& arguments) {
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(m_program, arguments);
    }
    // Shares another run's runtime folder (and so its instance key).
    void shareRuntimeWith(const ProgramRun& other) {
        m_environment.insert("XDG_RUNTIME_DIR", other.m_runtime.path());
    }
    bool finish(int timeoutMs = kTimeoutMs) {
        // Output is read even after a timeout, so out and err keep what arrived before it.
        const bool done = process.waitForFinished(timeoutMs);
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return done;
    }
    QString file(const QString& name) const { return m_folder.filePath(name); }
    QStringList lines() const { return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts); }

    QProcess process;
    QByteArray out;
    QByteArray err;

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_runtime;
    QString m_program;
    QProcessEnvironment m_environment;
};
