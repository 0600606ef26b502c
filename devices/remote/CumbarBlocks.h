// Blocks every part of the remote-control family carries in one of a few variants: the IR
// capture unit, the basic interval timer, the six external interrupts that can each sit on one
// of sixteen pins, the single UART's init and access functions, the per-pin BPC and pin-change
// items of the I/O ports, the register lines of port_init, the REMout stage and the 22-entry
// vector table; and the composition of all blocks of the parts with six pin-selectable external
// interrupts (Cumbar01, Cumbar04). Each block is its settings, a constexpr description of the
// part's variant and the operations the device runs in order (record, group, edit, search,
// show, emit).
#pragma once

#include <span>

#include "devices/remote/CumbarCommon.h"
#include "devices/remote/CumbarGroups.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

class CDev_Parent;

namespace cumbar {

// ---- IR capture ------------------------------------------------------------------------------
struct IrCaptureSettings {
  bool use = false;
  int interruptEdge = 0;  // 0 disabled, 1 falling, 2 rising, 3 both
  bool sensorPolarity = false;  // true: not inverted
  bool captureMode = false;     // true: single
  bool phase = false;           // true: rise first
  bool timer2IrInput = false;
  bool timer3IrInput = false;
  int timer2Edge = 0;
  int timer3Edge = 0;
  bool irAmp = false;
  bool irAmpOut = false;
  bool vrefSource = false;  // false internal, true external
  int intVref = 0;          // index into the part's eight reference texts
  int filterCount = 0;      // 5 bits
  int pullupLatency = 0;    // 5 bits
};

struct IrCaptureVariant {
  bool amp = false;     // IR AMP with its internal reference (IRCC0)
  bool ampOut = false;  // with amp: the amplifier's output and the reference's source
  bool filter = false;  // noise filter count and dynamic pull-up latency (IRCC3, IRCC4)
  std::span<const char* const> vrefs = {};  // the eight reference texts, with amp
  int vector = 0;
};

void ReadIrCaptureRecord(const CDataReader* in, IrCaptureSettings& irc, const IrCaptureVariant& v);
void WriteIrCaptureRecord(CDataWriter* out, const IrCaptureSettings& irc, const IrCaptureVariant& v);
// Cuts the filter counts to their five bits, as building the group always has.
void BuildIrCaptureGroup(CDev_Parent& dev, CPropertyGrid* grid, IrCaptureSettings& irc, const IrCaptureVariant& v);
bool StoreIrCaptureEdit(IrCaptureSettings& irc, const CGridProperty* prop);
void ShowIrCaptureGroup(CPropertyGrid* grid, const IrCaptureSettings& irc, const IrCaptureVariant& v);
void EmitIrCapture(CDev_Parent& dev, const IrCaptureSettings& irc, const IrCaptureVariant& v);

// ---- Basic interval timer on BCCR ------------------------------------------------------------
struct BitSettings {
  bool use = false;
  bool interrupt = false;
  double period = 0.0;  // ms
  int prescaler = 7;
  int interval = 7;
  bool ringOsc = false;  // input: the 1 MHz ring oscillator instead of fSystem
};

struct BitVariant {
  bool ringOscChoice = false;  // an "input source" item, stored in the record before the period
  bool selectFsys = false;     // BIT_init first selects fSys, the part's other source being its ring
  int vector = 0;
};

void ReadBitRecord(const CDataReader* in, BitSettings& bit, const BitVariant& v);
void WriteBitRecord(CDataWriter* out, const BitSettings& bit, const BitVariant& v);
void BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, const BitSettings& bit, const BitVariant& v);
bool StoreBitEdit(BitSettings& bit, const CGridProperty* prop);
void FitBitInto(double fx, BitSettings& bit);
void ShowBitGroup(CPropertyGrid* grid, const BitSettings& bit, const BitVariant& v);
void EmitBitOnBccr(CDev_Parent& dev, const BitSettings& bit, const BitVariant& v);

// ---- UART_init and the access functions of the parts with one UART ---------------------------
struct SingleUartVariant {
  const char* rxPin = "";
  const char* txPin = "";
  int rxVector = 0;  // the Tx vector follows it
  // Rx and Tx enabled in one line after an empty one; otherwise a line each.
  bool combinedEnable = false;
  // UART_write and UART_read take a channel argument, as on the two-UART parts, and UART_write's
  // body comes first; otherwise UART_read's body comes first.
  bool channelArgument = false;
};
void EmitSingleUart(CDev_Parent& dev, const UartSettings& u, const SingleUartVariant& v);

// ---- The REMout stage of the infrared output ----------------------------------------------------
struct RemoutSettings {
  bool pushPull = false;
  bool openDrain = false;
  int openDrainStrength = 0;  // x4, x3, x2, x1
  int pullUpStrength = 0;     // Disable, 30K .. 60K
};
void ReadRemoutRecord(const CDataReader* in, RemoutSettings& r);
void WriteRemoutRecord(CDataWriter* out, const RemoutSettings& r);
void BuildRemoutGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemoutSettings& r);
bool StoreRemoutEdit(RemoutSettings& r, const CGridProperty* prop);
void EmitRemoutPortInit(const RemoutSettings& r);

// ---- The blocks the parts with six pin-selectable external interrupts share -------------------
// What differs between the parts: the BPC ports, the REMout stage, the variants of the BIT, IR
// capture, external interrupts and UART, whether the UART needs a "MiSo" pin, and two comments.
struct PinExtIntPart {
  int bpcPorts = 0;  // ports with BPC items and records
  bool remout = false;
  bool uartOnMiSo = false;  // the UART group and UART_init only where the package has "MiSo"
  const char* bodSelection = "";
  const char* remoconSfrs = "";
  BitVariant bit;
  IrCaptureVariant irc;
  PinExtIntVariant ext;
  SingleUartVariant uart;
};

struct PinExtIntBlocks {
  BitSettings bit;
  BodSettings bod;
  PinExtIntSettings extInt[6] = {{.pin = 0}, {.pin = 1}, {.pin = 2}, {.pin = 3}, {.pin = 4}, {.pin = 5}};
  I2cSettings i2c;
  IrCaptureSettings irc;
  KeySettings key;
  RemSettings rem;
  TimerSettings timer[4] = {{}, {}, {.sixteenBit = true}, {.sixteenBit = true}};
  UartSettings uart;
  WdtSettings wdt;
  WtSettings wt;
  int pinChangeMask = 0;
  int bpc[2] = {0, 0};
  RemoutSettings remout;

  void Read(const CDataReader* in, const PinExtIntPart& p);
  void Write(CDataWriter* out, const PinExtIntPart& p) const;
  void AddPinItems(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const PinExtIntPart& p) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const PinExtIntPart& p);
  // True when the edit was a block's (a pin group's own items included); the caller has let the
  // framework and its own items try first.
  bool StoreEdit(const CDev_Parent& dev, const CGridProperty* prop, const PinExtIntPart& p);
  void Compute(double fx, const PinExtIntPart& p);
  void Show(const CDev_Parent& dev, CPropertyGrid* grid, const PinExtIntPart& p) const;
  // port_init's register lines; the part adds its own lines, then calls EmitPinChange.
  FuncHeader EmitPortInit(CDev_Parent& dev, int ports, const PinExtIntPart& p) const;
  void EmitPinChange(CDev_Parent& dev) const;
  // Everything after clock_init: BIT_init .. the watch timer.
  void EmitPeripherals(CDev_Parent& dev, const PinExtIntPart& p) const;
};

}  // namespace cumbar
