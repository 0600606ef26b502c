// Blocks of the family's parts with a port-selection register and two UARTs (Cumbar02, Cumbar03,
// Cumbar05): the 24-entry vector table with its free numbers, the BOD status lines of the BOD
// routine, PSR0, the clock record "CLK <divider> <Hz>" with its clock_init, the four external
// interrupts and the two UART channels with their access functions; and the composition of all
// the blocks these parts share, which each of them owns with its own description.
#pragma once

#include "devices/remote/CumbarBlocks.h"
#include "devices/remote/CumbarCommon.h"
#include "devices/remote/CumbarGroups.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

class CDev_Parent;

namespace cumbar {

// Vector numbers of these parts.
inline constexpr int kPsVectorPci = 5;
inline constexpr int kPsVectorIr = 7;
inline constexpr int kPsVectorBod = 8;
inline constexpr int kPsVectorUart0Rx = 9;
inline constexpr int kPsVectorTimer0 = 13;
inline constexpr int kPsVectorI2c = 17;
inline constexpr int kPsVectorRemocon = 18;
inline constexpr int kPsVectorKeyScan = 19;
inline constexpr int kPsVectorWt = 20;
inline constexpr int kPsVectorWdt = 21;
inline constexpr int kPsVectorBit = 22;

// Fills the table: free numbers 0 and 6 (and 17 when `seventeenFree`), the rest in order.
void AddPortSelectVectors(CDev_Parent& dev, bool seventeenFree);
// The commented BODSR lines a new BOD routine gets.
void AddBodStatusLines(const CDev_Parent& dev);

// PSR0: bit k when function k sits on its alternative pin only; a function selected on both of
// its pins sets no bit and warns. `pairs` is how many of the eight functions the part has.
int PortSelection(const CDev_Parent& dev, int pairs);

// ---- Clock: the external clock divided by 1, 2, 4 or 8 -------------------------------------------
struct DividedClock {
  int divider = 0;
  double extHz = 8000000.0;
};
void ReadDividedClock(const CDataReader* in, DividedClock& c, double maxHz);
void WriteDividedClock(CDataWriter* out, const DividedClock& c);
double DividedClockHz(const DividedClock& c);
void BuildDividedClockGroup(CDev_Parent& dev, CPropertyGrid* grid, const DividedClock& c, const char* extHelp);
bool StoreDividedClockEdit(DividedClock& c, const CGridProperty* prop, double maxMHz);
void ShowDividedClockGroup(CPropertyGrid* grid, const DividedClock& c);
void EmitDividedClock(const DividedClock& c);

// ---- External interrupts INT0..INT3 ------------------------------------------------------------
struct ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 level HIGH, 1 level LOW, 2 edge RISING, 3 edge FALLING
};
void ReadExtIntRecords(const CDataReader* in, ExtIntSettings* ext);
void WriteExtIntRecords(CDataWriter* out, const ExtIntSettings* ext);
void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, const ExtIntSettings* ext);
bool StoreExtIntEdit(ExtIntSettings* ext, const CGridProperty* prop);
void EmitEdgePolarityExtInts(CDev_Parent& dev, const ExtIntSettings* ext);
// The timers on this table's vectors; INT0..INT3 used with their interrupts trigger the captures.
TimerContext PortSelectTimerContext(const ExtIntSettings* ext, bool irCaptureUsed);

// ---- The two UART channels -----------------------------------------------------------------------
void ReadUartChannels(const CDataReader* in, UartSettings* uart);
void WriteUartChannels(CDataWriter* out, const UartSettings* uart);
// A sub-group "UART<n>" for every channel with a "MiSo<n>" pin.
void BuildUartChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, const UartSettings* uart);
bool StoreUartChannelEdit(UartSettings* uart, const CGridProperty* prop);
void ShowUartChannelGroup(CPropertyGrid* grid, const UartSettings* uart);
void EmitUartChannels(CDev_Parent& dev, const UartSettings* uart);

// ---- The peripherals these parts share, as one composition ---------------------------------------
// What differs between the parts: the I2C block, the IR capture and BIT variants, how many ports
// port_init writes, how many PSR0 pairs there are and whether vector 17 is free.
struct PortSelectPart {
  bool i2c = true;
  int ports = 4;
  int psrPairs = 8;
  bool seventeenFree = false;
  BitVariant bit;
  IrCaptureVariant irc;
};

struct PortSelectBlocks {
  static constexpr int kBpcPorts = 4;

  BitSettings bit;
  BodSettings bod;
  ExtIntSettings extInt[4];
  IrCaptureSettings irc;
  I2cSettings i2c;
  KeySettings key;
  RemSettings rem;
  TimerSettings timer[4] = {{}, {}, {.sixteenBit = true}, {.sixteenBit = true}};
  UartSettings uart[2];
  WdtSettings wdt;
  WtSettings wt;
  int pinChangeMask = 0;
  int bpc[kBpcPorts] = {0, 0, 0, 0};

  void Read(const CDataReader* in, const PortSelectPart& p);
  void Write(CDataWriter* out, const PortSelectPart& p) const;
  // The "BPC" and "Pin change INT." items of a pin group.
  void AddPinItems(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const PortSelectPart& p) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const PortSelectPart& p);
  // True when the edit was a block's (a pin group's own items included); the caller has let the
  // framework and its own clock try first.
  bool StoreEdit(const CDev_Parent& dev, const CGridProperty* prop, const PortSelectPart& p);
  void Compute(double fx, const PortSelectPart& p);
  void Show(const CDev_Parent& dev, CPropertyGrid* grid, const PortSelectPart& p) const;
  // port_init with PSR0 and the pin-change lines.
  void EmitPortInit(CDev_Parent& dev, const PortSelectPart& p) const;
  // Everything after clock_init: BIT_init .. the watch timer.
  void EmitPeripherals(CDev_Parent& dev, const PortSelectPart& p) const;
};

}  // namespace cumbar
