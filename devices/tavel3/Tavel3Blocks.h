// Blocks that the devices of this folder (Tavel15, Tavel17, Wiskel01, Zelbo01, Zelbo02) write
// alike: the external interrupt table, the prescaled basic interval timer, the buzzer's group,
// the UART group on the UART settings of SerialAdcBlocks, and the watch timer. Each takes its
// settings and what differs between the parts as arguments; none reaches into a device.
#pragma once

#include <span>
#include <string>

#include "devices/tavel3/SerialAdcBlocks.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace tavel3 {

// ---- External interrupts ------------------------------------------------------------------
struct ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 rising, 1 falling, 2 both edges
};

// One "EXTINT<n> use interrupt detection" line per channel.
void ReadExtInts(const CDataReader* in, std::span<ExtIntSettings> e);
void WriteExtInts(CDataWriter* out, std::span<const ExtIntSettings> e);
// "EINT<n>"; channel 13 is "EINTA" on the parts that name it so.
std::string ExtIntName(int n, bool thirteenIsA = false);
// The "Ext. interrupt" group: a sub-group per channel of `order` whose pin the package has.
void BuildExtInts(CDev_Parent& dev, CPropertyGrid* grid, std::span<const ExtIntSettings> e, std::span<const int> order,
                  bool thirteenIsA = false);
// An edit in an "EINT<n>" sub-group; false when `group` is none of them.
bool StoreExtIntEdit(std::span<ExtIntSettings> e, const std::string& group, const CGridProperty* prop);

// ---- Basic interval timer ("BIT %d %d %lf") ---------------------------------------------------
struct BitTimer {
  bool use = false;
  bool interrupt = false;
  double periodMs = 0.0;
  int interval = 1;   // computed: the multiplier's index
  int prescaler = 0;  // computed

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  bool StoreEdit(const std::string& group, const CGridProperty* prop);
  // The prescaled search (common::FitBitPrescaled), or the multiplier alone on parts whose
  // BITCR has no prescaler field (common::FitBit, prescaler 0).
  void Fit(double fx);
  void FitMultiplierOnly(double fx);
  void Show(CPropertyGrid* grid) const;
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
};

// ---- Buzzer ("BUZ %d %lf") ---------------------------------------------------------------------
struct BuzzerGroup {
  bool use = false;
  double frequency = 0.0;
  int count = 0;      // computed
  int prescaler = 0;  // computed
  int divider = 0;    // computed by the parts whose BUZDR also holds a divider

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  bool StoreEdit(const std::string& group, const CGridProperty* prop);
  // The single-prescaler search (common::FitBuzzer) and its "void BUZ_init()".
  void Fit(double fx);
  void Show(CPropertyGrid* grid) const;
  void Emit() const;
};

// ---- UART group on UartSettings ----------------------------------------------------------------
// "UART %d %d %d %d %lf %d %d %d"; `firstOnly` takes the first such line, otherwise the last.
void ReadUart(const CDataReader* in, UartSettings& u, bool firstOnly);
void WriteUart(CDataWriter* out, const UartSettings& u);
// The group "UART interface" (items: use, Rx, Tx, Operation, Baudrate, Parity, data and stop bits).
void BuildUart(CDev_Parent& dev, CPropertyGrid* grid, const UartSettings& u);
// Every item but "Use or not", which the parts with a shared USI switch on their own way.
void StoreUartItem(UartSettings& u, const CGridProperty* prop);

// ---- Watch timer ("WT %d %d %d %d %d") -----------------------------------------------------------
struct WatchTimer {
  bool use = false;
  bool interrupt = false;
  int period = 0;
  int clock = 0;
  int count = 0;

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  // `clocks` are the part's four clock-source names.
  void Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> clocks, const char* clockHelp);
  // `unsignedHex`: a negative WTR leaves the count as it was (otherwise its bits are taken).
  bool StoreEdit(const std::string& group, const CGridProperty* prop, bool unsignedHex);
  void Show(CPropertyGrid* grid) const;
  void Emit(CDev_Parent& dev) const;
};

}  // namespace tavel3
