// What the parts with two USI channels (I2C, SPI or UART each), an LCD driver and a watch timer
// hold and do alike, beyond CDev_LcdWatchPart: the clock source, the basic interval timer's
// prescaler, the two USI I2C channels, the one-function-per-USI rule with the channel edits, and
// SPI_init(). Each part adds its clock choices, its further blocks and its own LCD items.
#pragma once

#include <span>
#include <string>

#include "devices/families/LcdWatchPart.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

class CDev_UsiLcdPart : public CDev_LcdWatchPart {
 public:
  // `sclSplit`: the order in which the part's SCL search splits the counts.
  explicit CDev_UsiLcdPart(common::SplitOrder sclSplit = common::SplitOrder::ProductFirst)
      : CDev_LcdWatchPart(true), sclSplit_(sclSplit) {}
  ~CDev_UsiLcdPart() override = default;

  // The searches of the shared blocks; `fx` is the system clock in Hz.
  void BestFitBit(double fx) { common::FitBitPrescaledFields(fx, bitPeriodMs, bitPrescalerIndex, bitMultiplierIndex); }
  void BestFitScl(double fx, int n) {
    if (n >= 0 && n <= 1) common::FitI2cChannel(i2cs[n], fx, sclSplit_);
  }

  // Clock, basic interval timer prescaler
  int clockSource = 0;
  double extClockHz = 8000000.0;
  int bitPrescalerIndex = 0;
  common::I2cChannel i2cs[2];

 protected:
  enum UsiKind { kUsiI2c, kUsiSpi, kUsiUart };

  // A USI channel's "Use or not": channel `n` is I2C, SPI or UART (`kind`), one at a time; using
  // one turns the others off with a notice.
  void ApplyUsiRule(int kind, int n, bool use, common::SpiChannel* spis, common::UartChannel* uarts);
  // An edit in an "I2C<n>", "SPI<n>" or "UART<n>" group; false when `group` is none of them.
  // Channels 0 and 1 sit on the USIs, further SPI and UART channels stand alone.
  bool StoreUsiChannelEdit(const std::string& group, const CGridProperty* prop, std::span<common::SpiChannel> spis,
                           std::span<common::UartChannel> uarts, common::TypedNumber typed,
                           common::BitCountEdit bitCounts);

  // "void SPI_init()" for the used channels: each one's pins, then channels 0 and 1 on their
  // USIs and any further channel through EmitPlainSpiChannel.
  void EmitSpiInit(std::span<const common::SpiChannel> spis);
  // The refresh of the groups these parts show alike: "I2C interface", "LCD driver" and the SPI
  // and UART channels (0 and 1 on the USIs); false for any other group.
  bool ShowUsiLcdGroup(CGridProperty* g, std::span<const common::SpiChannel> spis,
                       std::span<const common::UartChannel> uarts) const;
  virtual void EmitPlainSpiChannel(const FuncHeader& h, int n, const common::SpiChannel& s) {}

  // A typed whole number: its leading digits (as the contrast item reads them).
  static bool ReadLeadingInt(const CGridProperty* item, int& out) {
    int v = 0;
    if (ScanRecord(item->GetValue(), "%d", {v}) != 1) return false;
    out = v;
    return true;
  }
  // The shared items made safe: the I2C channels' address and duty, the LCD driver's lists (with
  // `lcdDutyCount` duty choices) and contrast, the watch timer's lists.
  void NormaliseSharedItems(int lcdDutyCount) {
    for (auto& c : i2cs) {
      c.address &= 0xFE;
      c.highDuty = ClampReal(c.highDuty, 0.0, 100.0);
    }
    lcdDutyBias = ClampIndex(lcdDutyBias, lcdDutyCount, 0);
    lcdClockIndex = ClampIndex(lcdClockIndex, 4, 0);
    lcdBias = ClampIndex(lcdBias, 3, 0);
    lcdContrast &= 0x0F;
    wtPeriodIndex = ClampIndex(wtPeriodIndex, 4, 0);
    wtClockIndex = ClampIndex(wtClockIndex, 4, 0);
  }
  // The settings above back to their defaults (the part resets its own).
  void ResetSharedSettings() {
    ResetLcdWatchSettings();
    clockSource = 0;
    extClockHz = 8000000.0;
    bitPrescalerIndex = 0;
    for (auto& c : i2cs) c = common::I2cChannel{};
  }

 private:
  common::SplitOrder sclSplit_;
};
