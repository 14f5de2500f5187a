#pragma once
// Wheel-base and steering-wheel HID protocol values shared by the programs and the simulated
// devices, so that both sides speak the same bytes.

#include <QtGlobal>

namespace proto {

constexpr quint16 kVendorId = 0x0483;
constexpr quint16 kWheelBaseProductId = 0x0522;
constexpr quint16 kSteeringWheelProductId = 0x0524;

// Input reports (device to host) are 20 bytes; byte 0 is the report identifier.
constexpr int kInputReportLength = 20;
constexpr quint8 kStateReportId = 0x01;
constexpr quint8 kReplyReportId = 0x80;

// Command reports (host to device): identifier 0x80, command in byte 1, parameters in bytes
// 2..10, zero up to the device's feature-report length.
constexpr quint8 kCommandReportId = 0x80;
constexpr int kCommandBytes = 11;

enum Command : quint8 {
    CmdSettings = 0x01,
    CmdGameEffects = 0x02,
    CmdReadOrSave = 0x03,
    CmdModes = 0x04,
    CmdFactoryReset = 0x05,
    CmdVersion = 0x0A,
};

// Report 0x03: byte 2 = 1 asks for the settings, state and version.
constexpr quint8 kReadRequest = 0x01;

// Report 0x03, byte 3: asks the base to store its current settings (the save button).
constexpr quint8 kSaveRequest = 0x01;

// Report 0x05, bytes 2..3: the base resets to its factory settings only with these bytes.
constexpr quint8 kFactoryResetConfirm[2] = {0x52, 0x53};  // "RS"
// Reply 0x05, bytes 2..3: the base has carried out the factory reset.
constexpr quint8 kFactoryResetAck[2] = {0x4F, 0x4B};  // "OK"

// Report 0x01, byte 4: centre the wheel (the centre button).
constexpr quint8 kCentreCommand = 0x2D;

// Version reply (0x80 0x0A): u16 little-endian values at these byte offsets.
constexpr int kVersionMaskOffset = 2;
constexpr int kVersionStatusOffset = 4;
constexpr int kVersionFirmwareOffset = 6;
constexpr int kVersionVoltageOffset = 8;

// State report (identifier 0x01, 20 bytes): wheel position u16 little-endian at bytes 1..2
// (centre 32767); six 12-bit axes X, Y, Z, RX, RY, RZ packed two in three bytes from byte 3
// (X bits 0..7, then X bits 8..11 in the low nibble and Y bits 0..3 in the high nibble, then
// Y bits 4..11, and so on); 64 buttons in bytes 12..19, byte 12 bit 7 = button 0, byte 12
// bit 0 = button 7, byte 13 bit 7 = button 8.
constexpr int kStateWheelOffset = 1;
constexpr quint16 kWheelCentre = 32767;
constexpr int kStateAxesOffset = 3;
constexpr int kStateAxisCount = 6;
constexpr int kStateAxisMax = 4095;
constexpr int kStateButtonsOffset = 12;
constexpr int kStateButtonCount = 64;

// Bootloader upload (steering wheel and wheel base). Command reports: 0x0C enter upgrade, DSP
// handshake and DSP end marker; 0x0D one 8-byte DSP chunk; 0x0F ARM handshake and ARM end
// marker; 0x0E one 8-byte ARM chunk. Parameter bytes go to bytes 2 and 3, chunk data to bytes
// 2..9. The device answers with reply reports 0x0C or 0x0F carrying one answer letter in
// byte 2, and expects 25 chunks per answer.
constexpr quint8 kCmdBootloader = 0x0C;
constexpr quint8 kCmdDspChunk = 0x0D;
constexpr quint8 kCmdArmChunk = 0x0E;
constexpr quint8 kCmdArmBootloader = 0x0F;
constexpr quint8 kCmdTestReport = 0x09;
constexpr int kBootChunkBytes = 8;
constexpr int kBootChunksPerAnswer = 25;
constexpr int kBootImageHeaderBytes = 16;

constexpr quint8 kBootEnterUpgrade[2] = {0x55, 0xAA};
constexpr quint8 kBootDspHandshake[2] = {0x44, 0x53};  // "DS"
constexpr quint8 kBootDspEnd[2] = {0x44, 0x45};        // "DE"
constexpr quint8 kBootArmHandshake[2] = {0x41, 0x53};  // "AS"
constexpr quint8 kBootArmEnd[2] = {0x41, 0x45};        // "AE"

constexpr quint8 kBootAcceptedLetter = 'Y';  // the upgrade is accepted (0x0C only)
constexpr quint8 kBootDspReadyLetter = 'D';  // ready for the next DSP window; after the DSP
                                             // end marker: the DSP part is done (0x0C only)
constexpr quint8 kBootArmReadyLetter = 'A';  // ready for the next ARM window (0x0C or 0x0F)
constexpr quint8 kBootEndAckLetter = 'E';    // an end marker was acknowledged (0x0C only)

// Test report (0x09), bytes 2..10; sent only by the updater's hidden test button.
constexpr quint8 kTestReportBytes[9] = {0x80, 0x6D, 0x50, 0x1D, 0x1D, 0x34, 0x31, 0x0D, 0x0D};

}  // namespace proto
