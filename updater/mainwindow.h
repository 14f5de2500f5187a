#pragma once

#include <QByteArray>
#include <QColor>
#include <QMainWindow>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "bootloaderupload.h"
#include "hid/hid.h"

class QTimer;
class FirmwareUpdate;
class HelpText;
class HttpWindow;
class KPLUpdate;
class ProgressBarWait;
class USBThread;
namespace Ui {
class MainWindow;
}
namespace hid {
class ArrivalOpener;
struct OpenedDevice;
}  // namespace hid

using UCHAR = unsigned char;
using ULONG = unsigned long;

// The device's capabilities; only the feature-report length is used.
struct HidCaps {
    int FeatureReportByteLength = 0;
};

// The updater's main window, the same source for base_updater (product 0x0522) and
// wheel_updater (0x0524): a frameless window holding the form, the HID link to the device with
// its reader thread, the worker thread FirmwareUpdate that runs the update check and the
// downloads, and the bootloader upload driven by the window's 2 ms timers.
//
// Threads: everything runs on the GUI thread except USBThread (reads reports, posts USBEvents)
// and FirmwareUpdate, which calls Slot_GetRobotVersion and the download slots on its own
// thread; those deliver every widget change and message to the GUI thread as queued calls.
//
// The process ends through onExitApp (close button, upload errors) or after the completion box,
// with exit code 0 at once; other threads are not waited for.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // After a matching arrival the window waits this long for the HID interface before it
    // opens the device.
    static constexpr int kArrivalSettleMs = 500;

    explicit MainWindow(QWidget* parent = nullptr);
    // Stops the reader and the worker before their objects go with the window.
    ~MainWindow() override;

    // --- Program set-up (call before building the window) ---

    // The build's product identifier (0x0522 base, 0x0524 wheel); updaterMain sets it.
    static void setBuildProductId(int productId);
    // Test seams. The program's folder (default: the application's folder) and the way the
    // process ends (default: flush the standard streams and end at once with the code).
    static void setProgramFolder(const QString& folder);
    static void setProcessEnd(std::function<void(int)> end);

    // The Chinese message box of the updater: icon Information, title "信息", no parent, one
    // Ok button "确 定", run modally. Returns the box's result.
    static int chineseMessageBox(const QString& text);
    // The English warning box of the updater: icon Warning, title "Warning", the given parent
    // (may be none), a single Yes button, run modally. Returns the box's result.
    static int englishWarningBox(QWidget* parent, const QString& text);

    // --- Read-only views (GUI thread) ---
    int buildProductId() const { return productId; }
    bool isDeviceFound() const { return deviceFound; }
    USBThread* currentReader() const { return reader; }
    quint16 recordedFirmwareVersion() const;
    QString downloadedImagePath() const;
    FirmwareUpdate* workerThread() const { return worker; }
    int featureReportLength() const { return hidCaps.FeatureReportByteLength; }
    HttpWindow* httpDownloadWindow() const { return httpWindow; }
    KPLUpdate* kplUpdater() const { return kplUpdate; }

    // --- Removable-drive update seams (nothing in the program calls them) ---
    // Gives the window a removable-drive updater: Slot_InitKPLUpdate feeds it, onExitApp and the
    // destructor stop it (the destructor also waits for it). Not owned.
    void setKplUpdate(KPLUpdate* updater);
    // Records the root folder of a removable drive that arrived, as the volume arrival does.
    void recordDrivePath(const QString& root);

signals:
    void KPL_DiskNumber(QString Disk);
    void KPL_Update_Complete(bool value);
    // A version reply was handed over to the check (stops ackTimer, wakes the worker).
    void Firmware_File_Update(bool value);
    // Connected to waitDialog's close(); never emitted.
    void Firmware_Update_Complete(bool value);
    // Never emitted.
    void Ack_Time_Stop();

public slots:
    // --- HID link ---
    // 0 found, -1 not found. Boxes for a missing device or a missing write handle; a found
    // device whose node cannot be opened gets one line on the debug output.
    int OpenUSBHandle();
    // Follows arrivals and removals of USB devices and HID interfaces; always 1.
    int USBRegistration();
    // Writes one command report of FeatureReportByteLength bytes: 1 accepted, 0 refused by the
    // driver, -1 no device, no write handle (both with a box) or a send in progress.
    int SendDataToUsb(UCHAR WriteToDeiverBuffer[]);
    // Treats the device as gone. Nothing connects or calls it.
    void slot_CloseUSBthread();
    // The drive letter of the lowest set bit of bits 0..25; '[' when none is set.
    char FirstDriveFromMask(ULONG unitmask);

    // --- Update check and download ---
    // The check; runs on the worker thread. 0 done, -1 refused or failed.
    int Slot_GetRobotVersion(bool power);
    // Fetches the listing ServerPath into file/SavePath and reads it: 0 with FileData set, -1.
    int Slot_LoadingMessageFile(QString ServerPath, QString SavePath, QStringList& FileData);
    // Fetches the listing again and downloads the newest image of its model folder: message 5
    // and Start enabled, or message 4 (listing) or 6 (image) and Start disabled.
    void Slot_LoadSourceFile(QString FtpPathName, QString SavePCname, QString suffix);
    void Slot_LoadSourceFile(QString FtpPathName, QString SavePCname);
    // Downloads one server file under LoadingLocalPath; libcurl's result code, 0 = success.
    int Slot_CurlTest(QString FtpFilePath, QString LoadingLocalPath);
    // One INI value; always 0. Nothing calls it.
    int ReadIniFile(QString FilePath, QString stGroupName, QString stName, QString& data);
    // A text file by lines: 0, or -1 when it cannot be opened.
    int ReadTxtFile(QString FilePath, QStringList& data);
    // The read request (command 0x03, read); SendDataToUsb's result.
    int Slot_SengReadCommand();
    void onShowVersion(QString OldVersion, QString NewVersion);
    void on_TBFlush_clicked();
    // 0 "Update is Successful", 1 "Update failed", other "TimeOut" (or the Chinese texts).
    void FlushFileTip(int NUm);
    // Creates file/ and one subfolder per model beside the program.
    void Slot_CheckFile();
    // A check without the "latest firmware" message. Nothing calls it.
    void Slot_AutoFlushFile();
    // 10 s after a query without a handed-over reply.
    void Slot_ACK_TimeOut();
    // Starts a version query.
    void on_AutoFlush();
    // 1 for a product other than 0x0522; for 0x0522: 0 when the firmware is above 4999, else
    // the disc turns red and -1. Nothing calls it.
    int slot_VersionCheck();

    // --- Bootloader upload ---
    // Loads the downloaded image (checked first; a malformed image is refused with "Update
    // failed") and deletes its file: 0 loaded, -1 no usable image.
    int OpenTheFile();
    int DSPShakeHand();
    int ARMShakeHand();
    // One chunk report (command 0x0D / 0x0E) with `number` image bytes from offset `nnum`.
    int DSPbinFileSend(int nnum, int number);
    int ARMbinFileSend(int nnum, int number);
    // One 2 ms tick of each stage: -1 before the acceptance, else 0.
    int SendDSPData();
    int SendARMData();
    void toolButton_clicked();
    void on_toolButton_2_clicked();
    void toolButton_3_clicked();
    void UpgradeDelayTimer();
    void Slot_SecondCommand();
    void on_Btn_test_clicked();
    void Slot_HightfrequencyData();

    // --- Raw FTP client (nothing connects or calls these) ---
    // The server path of the last libcurl download. Call it on the thread that downloads, or
    // while no download runs.
    QString SetFileFlushName();
    // Fetches FileName from the update server into the folder FileNameLocalPath with the raw
    // FTP client, blocking the calling thread (each wait is bounded by the server settings'
    // time-out). Size 0 or less, or an incomplete transfer: message 6. A complete file whose
    // name contains "bin": message 5 and Start enabled, provided it is a well-formed image
    // (otherwise it is deleted and message 6 follows). Other files: nothing shown.
    void LoadFile(QString FileName, QString FileNameLocalPath);
    // Does nothing.
    void Slot_SetFtpThreadLoadingStatus();

    // --- Serial screen uploader ---
    // Does nothing.
    void NextionOfData();

    // --- Removable-drive update (nothing connects or calls these) ---
    // Button Btn_KPL_Update: with a recorded drive, disables the button, shows waitDialog and
    // emits KPL_DiskNumber(drivePath); without one, nothing.
    void on_Btn_KPL_Update_clicked();
    // When a removable-drive updater is set: gives it `path`, then raises its request.
    void Slot_InitKPLUpdate(QString path);
    // The update of the drive whose root folder is LocalPath; runs on the updater's thread.
    // When the server's "/KPL/KPL.txt" names a higher version than the drive's "KPL.txt", the
    // drive's ".ers" files are replaced by the server's "<version>.ers" and the drive's
    // version file is rewritten (only after the copy succeeded). Server unreachable: message 4.
    // Drive without "KPL.txt", nothing newer, or a failed download: the drive stays as it was.
    // Closes waitDialog at the end, and enables TBFlush once the update got past the download
    // (both through the GUI thread).
    void Slot_LoadKplFileOfNetWork(QString LocalPath);
    // Downloads the data file "/KPL/<first line of the version file>.<suffix>" into
    // <appDir>/file/KPL/: its local path, "-1" when the version file cannot be fetched
    // (message 4), or an empty text when the data file cannot. The form without suffix uses
    // "ers".
    QString Slot_LoadErsSourceFile(QString FtpPathName, QString SavePCname, QString suffix);
    QString Slot_LoadErsSourceFile(QString FtpPathName, QString SavePCname);
    // Writes `data` as the whole content of the text file (created or emptied first); 0.
    int WriteTxtFile(QString FilePath, QString& data);

    // --- Window ---
    void SetRoundCircleColor(bool blclockWise, QColor& color);
    void on_toolButton_4_clicked();
    void Slot_RebootApp();
    void Init_AppParameter();
    void Get_LacaelLanuage();
    void Init_WindowTitle();
    // Closes the read handle, stops the reader and the worker, ends the process with code 0.
    void onExitApp();
    // Enables or disables every QToolButton among the window's descendants.
    void onEditToolButton(bool status);
    void on_pushButton_clicked();

protected:
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    bool chinese() const;
    // Shows a box in the window's language: the Chinese box, or the English warning box.
    void languageBox(const QString& chineseText, const QString& englishText);
    bool deviceMatches(const QString& interfaceName) const;
    // Pads `report` to the feature-report length and sends it.
    int sendReport(const QByteArray& report);
    void releaseReader();
    void startReader();
    // Takes the outcome of opening the device as OpenUSBHandle does, boxes included.
    int useDevice(const hid::OpenedDevice& device);
    // The rest of a handled arrival, once the device was opened or the time for it is over.
    void linkArrivedDevice(const hid::OpenedDevice& device);
    // Worker thread -> GUI thread, in the order made.
    void onGuiThread(std::function<void()> change);
    // Sends the step's reports up to the first one the driver does not accept, then carries
    // out the rest of the step (or the refused report's error).
    void applyUploadStep(BootloaderUpload::Step step);
    void syncUploadTimers();
    void showUploadError(int error);
    void showCompletion();
    void endProcess(int code);
    QString helpPicturePath() const;

    Ui::MainWindow* ui;

    bool dragEnabled = false;
    QPoint dragOrigin;
    QString appDir;
    int language = 0;

    // Device link.
    int vendorId = 0;
    int productId = 0;
    QString vendorIdText;
    QString productIdText;
    bool deviceFound = false;
    hid::HandlePtr readHandle;
    hid::HandlePtr writeHandle;
    HidCaps hidCaps;
    bool sendBusy = false;
    bool arrivalHandled = false;
    bool removalHandled = false;
    USBThread* reader = nullptr;
    std::unique_ptr<hid::ArrivalOpener> arrivalOpener;
    // Plugs and unplugs handled so far, and the number of the last plug. An arrival runs the
    // event loop (its wait, a box), so it checks these afterwards to see whether a later plug
    // or unplug has been handled meanwhile.
    quint64 linkChanges = 0;
    quint64 lastArrival = 0;
    QString drivePath;

    // Update check. versionReply, firmwareVersion, versionText and imagePath cross threads
    // under handoverMutex, which is only ever held for a copy; versionMutex is held by the check
    // for its whole run and never taken by the GUI thread.
    mutable QMutex handoverMutex;
    QByteArray versionReply;
    bool replySeen = false;
    quint16 firmwareVersion = 0;
    QString versionText;
    std::atomic<bool> checkBusy{false};
    QMutex versionMutex;
    QString serverPath;  // worker thread only
    QString imagePath;
    QTimer* ackTimer = nullptr;
    FirmwareUpdate* worker = nullptr;
    ProgressBarWait* waitDialog = nullptr;

    // Bootloader upload: the protocol state lives in `upload`; the window owns its timers.
    std::unique_ptr<BootloaderUpload> upload;
    QByteArray image;
    int dspEnd = 0;
    quint16 chunkSize = 8;
    QTimer* dspSendTimer = nullptr;
    QTimer* armSendTimer = nullptr;
    QTimer* delayTimer = nullptr;
    int testCounter = 0;
    bool testCountingDown = false;

    HelpText* helpText = nullptr;
    // The never-started components: the HTTP download window (created with the window) and the
    // removable-drive updater (none unless setKplUpdate gives one).
    HttpWindow* httpWindow = nullptr;
    KPLUpdate* kplUpdate = nullptr;
};
