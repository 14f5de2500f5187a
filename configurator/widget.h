#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

#include "hid/hid.h"

class QIntValidator;
class QLabel;
class QLineEdit;
class QMessageBox;
class QSlider;
class QTimer;
class QTranslator;
class HelpText;
class IniFile;
class TxtFile;
class USBThread;
namespace Ui {
class Widget;
}
namespace hid {
class ArrivalOpener;
struct OpenedDevice;
}  // namespace hid

using UCHAR = unsigned char;

// The device's capabilities; only the feature-report length is used.
struct HidCaps {
    int FeatureReportByteLength = 0;
};

// The configurator's main window: a frameless, fixed-size window holding the form, the device
// link to the wheel base, the reply stores and the timers. Everything runs on the GUI thread
// except the reader thread it owns.
class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

signals:
    // Declared for the form's connections; never emitted.
    void DeviceRemove();
    void StartTimer(bool blset);
    void ReadExternHidReport();
    void ReadGamesHidReport();
    void ReadSixthByteDataReport();
    // Emitted with the firmware version of every decoded version reply.
    void ServoVersion(ushort number);

public slots:
    // Device link.
    // 0 when the base was found (deviceFound), -1 when not. A found base that cannot be used (a
    // handle that cannot be opened, no usable feature-report length) gets one line on the debug
    // output and a box that names the node and the reason.
    int OpenUSBHandle();
    // Registers for HID arrival and removal messages; always 1.
    int USBRegistration();
    // Writes one command report of FeatureReportByteLength bytes: 1 accepted, 0 refused by the
    // device, -1 no device, no write handle, a write in progress, or a device whose feature
    // report cannot hold a command.
    int SendDataToUsb(UCHAR WriteToDeiverBuffer[]);
    // Writes the first 12 bytes as an output report; always 0. Not used by the program.
    int SendDataToUsbByFrame(UCHAR WriteToDeiverBuffer[]);
    void TimerStatius(bool blset);
    void usbStatuLedShow();
    void slot_CloseUSBthread();

    // Command reports (framed by SendDataToUsb; the device's answer is not passed on).
    // Report 0x01 from the line edits: -1 when not armed (the timer keeps running), else 0.
    int SetSendMachineryData();
    // Report 0x02 from the game-effect edits: -1 when not armed, else 0.
    int SetSendGamesData();
    // Sends the read/save request (report 0x03) and clears both requests; 0.
    int ReadOrSaveValue();
    // Report 0x04 from the two mode combos: -1 while filterSendEnabled is false, else 0.
    int EightZeroZeroFour();
    // Declared for the form; they do nothing and return 0.
    int EightZeroOneZero();
    int SendRSAxisData();
    int SendYAxisData();
    int SendZAxisData();
    int SendRXAxisData();
    int SendRYAxisData();
    int SendRZAxisData();
    void on_tbt_readdata_clicked();
    void on_toolButton_3_clicked();
    void on_ForceFeedback_clicked();
    void on_tbt_original_state_clicked();

    // Reply and state decoding.
    // One pass over the pending replies 0x01, 0x02, 0x04, 0x05, 0x0A under replyMutex; 0.
    int ReadReportBufferToSetGames();
    // Shows the latest state report (lamps, wheel gauge, axes); 0.
    int ReadBufferToZreoOneReport();
    // 1 when the firmware is below 5000 (the link is closed), else 0.
    int slot_VersionCheck(ushort data);

    // Parameter model and send scheduling.
    void ProgressToLinedata();
    // A 200 ms red border on the line edit that sent returnPressed, processing events
    // meanwhile; a Return in that edit while its flash runs starts no second one.
    void Slot_SetLabelStyle();
    void ListOfSliderAndLine();
    void SetSomeWidgetPower(bool blPower, int nnumber);
    void SetGaugeArcRange(int nnumber);
    void SetGaugeArcRanges(int Range);
    void Slot_SengDataFromkeyPressEvent();
    void onEditLineEdit(int index, int value);
    void SetImagePilot(int ncolor);

    // Profiles.
    int TxtAndIniFile(QString stDirPath, QString stFileName);
    // 0 loaded, -1 not loaded (empty choice, missing file, old or foreign profile).
    int InitSliderValue();
    // Writes the seventeen profile keys in one write into the current profile (Type false) or
    // into a file chosen in the save dialog (Type true), which then becomes the current profile:
    // 0 written; -1 when the dialog gave no name (nothing shown) or the profile could not be
    // written (a box says so; the file and the current profile stay as they were).
    int SaveAsPower(bool Type);
    int SaveAsPower();
    void on_tbt_savedata_clicked();
    void on_toolButton_5_clicked();
    void Slot_CB_ReadFile(int index);
    void Slit_InitcbReadFile();
    void Slot_ReadFileCombined();
    int slot_GameModelServoOrSteper(QString Dir, QString fileName);

    // Language texts.
    void Get_LacaelLanuage(int language);
    void on_comboBox_activated(int index);
    void SetWidgetLanguage(int index);

    // Run-time look and edition; always 0.
    int Slot_FilterVersionColtrol(int Language);

    // Window.
    void Slot_CloseApplication();
    void on_ValueSet_clicked();
    void on_toolButton_4_clicked();
    void on_toolButton_6_clicked();
    void on_ValueSet_2_clicked();
    void on_toolButton_7_clicked();
    void on_toolButton_8_clicked();
    void on_ValueSet_3_clicked();
    void on_toolButton_9_clicked();
    void on_toolButton_10_clicked();
    void Init_installEventFilter();
    void scaleChildWidget(QWidget* widget, float scale);
    void Slot_Help(bool status);

public:
    // Read-only views for tests and diagnostics.
    bool isDeviceFound() const { return deviceFound; }
    int featureReportLength() const { return hidCaps.FeatureReportByteLength; }
    USBThread* currentReader() const { return reader; }
    QByteArray replyFor(quint8 command) const { return replyStore[command]; }
    bool isReplyPending(quint8 command) const { return replyPending[command]; }
    QByteArray latestStateReport() const { return lastStateReport; }
    QTimer* replyDecodeTimer() const { return replyTimer; }
    QTimer* stateDecodeTimer() const { return stateTimer; }
    QTimer* linkLampHeartbeat() const { return linkLampTimer; }
    int heartbeatPhase() const { return linkLampPhase; }
    Ui::Widget* form() const { return ui; }
    QTimer* machineryTimer() const { return machinerySendTimer; }
    QTimer* gamesTimer() const { return gamesSendTimer; }
    bool isMachineryArmed() const { return machinerySendArmed; }
    bool isGamesArmed() const { return gamesSendArmed; }
    bool isFilterSendEnabled() const { return filterSendEnabled; }
    quint16 currentSteeringAngle() const { return steeringAngle; }
    quint8 currentCommandByte() const { return commandByte; }
    HelpText* helpDialog() const { return helpText; }
    const QList<QLabel*>& buttonLamps() const { return buttonLampList; }
    const QList<QLabel*>& statusLamps() const { return statusLampList; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void startReader();
    void stopReader();
    // Takes the outcome of opening the base as OpenUSBHandle does: 0 found, -1 not.
    int useDevice(const hid::OpenedDevice& device);
    // The rest of a handled arrival, once the base was opened or the time for it is over.
    void linkArrivedDevice(const hid::OpenedDevice& device);
    // A command report can reach the base: found, a write handle, a feature report long enough.
    bool linkCarriesReports() const;
    // The heartbeat runs only for a link that carries reports; otherwise the link lamps are grey.
    void startHeartbeat();
    // Tells the user, once the window's event loop runs, why the found base cannot be used. A
    // later box replaces one still open; a usable base closes it.
    void tellUnusableBase(const hid::OpenedDevice& device);
    void setLinkLamps(const QString& sheet);
    bool deviceMatches(const QString& interfaceName) const;
    QString programFolder() const;
    // Command report framing: identifier 0x80, the command, zeros to the feature length.
    QByteArray commandReport(quint8 command) const;
    int sendCommandReport(QByteArray& report);
    void onMachinerySlider(int index, int value);
    void onMachineryEdit(int index, const QString& text);
    void onGameSlider(int index, int value);
    void onGameEdit(int index, const QString& text);
    void decodeSettingsReply(const QByteArray& reply);
    void decodeGameEffectsReply(const QByteArray& reply);
    void decodeModesReply(const QByteArray& reply);
    void decodeFactoryResetReply(const QByteArray& reply);
    void decodeVersionReply(const QByteArray& reply);
    // The profile folder: "ini" beside the program.
    QString profileFolder() const;
    // The value of group/key in the profile at path; "" when the key or the file is missing.
    QString readProfileValue(const QString& path, const QString& group, const QString& key) const;

    Ui::Widget* ui = nullptr;
    TxtFile* txtFile = nullptr;
    IniFile* iniFile = nullptr;
    QTimer* replyTimer = nullptr;
    QTimer* linkLampTimer = nullptr;
    QTimer* stateTimer = nullptr;
    QTimer* machinerySendTimer = nullptr;
    QTimer* gamesSendTimer = nullptr;
    QTranslator* translator = nullptr;
    QIntValidator* angleValidator = nullptr;
    QIntValidator* axisLimitValidator = nullptr;
    QIntValidator* totalForceValidator = nullptr;
    QIntValidator* percentValidator = nullptr;
    QIntValidator* gameValidator = nullptr;
    HelpText* helpText = nullptr;

    bool dragEnabled = false;
    QPoint dragOrigin;

    // Device link.
    bool deviceFound = false;
    int vendorId = 0;
    int productId = 0;
    QString productIdText;
    hid::HandlePtr readHandle;
    hid::HandlePtr writeHandle;
    HidCaps hidCaps;
    bool sendBusy = false;
    bool arrivalHandled = false;
    bool removalHandled = false;
    quint8 linkLampPhase = 0;
    USBThread* reader = nullptr;
    std::unique_ptr<hid::ArrivalOpener> arrivalOpener;
    QPointer<QMessageBox> unusableBaseBox;

    // Command report fields.
    quint8 commandByte = 0;
    quint8 readRequest = 0;
    quint8 saveRequest = 0;
    quint16 steeringAngle = 0;

    // Reply stores, indexed by command; touched on the GUI thread only.
    std::array<QByteArray, 256> replyStore;
    std::array<bool, 256> replyPending{};
    QByteArray lastStateReport;
    QMutex replyMutex;

    bool machinerySendArmed = false;
    bool gamesSendArmed = false;
    bool filterSendEnabled = false;
    // The mode indices of the base's last reply 0x04; report 0x04 sends them back for a combo
    // that reply left without an item.
    quint16 m_reportedHardness = 0;
    quint16 m_reportedResponseMode = 0;
    // Line edits whose Return flash is running.
    QList<QLineEdit*> flashingEdits;

    QString profilePath;
    // Profiles.
    int lastProfileIndex = 0;  // an int: a list of more than 256 profiles must still revert right
    bool profileListRefilling = false;

    // Ordered control lists.
    QList<QSlider*> machinerySliderList;
    QList<QLineEdit*> machineryEditList;
    QList<QLineEdit*> gameEditList;
    QList<QSlider*> gameSliderList;
    QList<QLineEdit*> gameEditMaskList;
    QList<QSlider*> gameSliderMaskList;
    QList<QLabel*> buttonLampList;
    QList<QLabel*> statusLampList;
};
