/*
 * Loads, shows, edits and generates code for the I2C, SPI and UART channels. Channels 0 and 1 of
 * the three kinds belong to the same two USI blocks, so switching one on goes through a step that
 * sees the use flags of all three, while the higher SPI and UART channels stand alone. Readers
 * bring stored choices into range before the grid and the init writers use them. The form of SPI2
 * depends on the variant, which must be the same for reading, building, showing, storing and
 * emitting.
 */
#include "devices/families/FadpcmPartSerial.h"

#include <string>
#include <utility>

#include "devices/families/FadpcmPartOptions.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/spi/SpiControl.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common::fadpcm_part {

namespace {

// Switching on passes the use flags of all three functions of USI n, with code 0 for I2C (SPI
// passes 1, UART 2); switching off clears only this channel's own flag.
void StoreI2cItem(const CGridProperty* prop, int n, I2cChannels& i2c, SpiChannels& spi, UartChannels& uart) {
  if (!IsNamed(prop, "Use or not")) StoreI2cChannelItem(i2c[n], prop, TypedNumber::Leading);
  else if (IsSecondChoice(prop)) UseUsiFunction(i2c[n].use, spi[n].use, uart[n].use, 0, n);
  else i2c[n].use = false;
}

void StoreSpiItem(const CGridProperty* prop, int n, I2cChannels& i2c, SpiChannels& spi, UartChannels& uart,
                  const SpiVariant& var) {
  SpiChannel& s = spi[n];
  const bool second = IsSecondChoice(prop);
  const bool fifo = var.fifoSpi2 && n == 2;
  // Sets or clears one bit and leaves the others: with interrupt at 5, choosing on for bit 2 gives
  // 7, and choosing off for bit 4 gives 1.
  auto setBit = [&](int bit) { s.interrupt = second ? (s.interrupt | bit) : (s.interrupt & ~bit); };
  if (IsNamed(prop, "Use or not")) {
    if (n < 2 && second) UseUsiFunction(i2c[n].use, spi[n].use, uart[n].use, 1, n);
    else s.use = second;
  } else if (fifo && IsNamed(prop, "Interrupt")) {
    setBit(1);
  } else if (fifo && IsNamed(prop, "Tx FiFo empty INT")) {
    setBit(2);
  } else if (fifo && IsNamed(prop, "Rx FiFo full INT")) {
    setBit(4);
  } else {
    // The pin and direction items exist only where the part's variant shows them.
    StoreSpiChannelItem(s, prop, TypedNumber::Leading);
  }
}

// Channels 2 to 4 have no partner on a USI, so their flag is simply set. The test on n also keeps
// i2c[n] within its two entries.
void StoreUartItem(const CGridProperty* prop, int n, I2cChannels& i2c, SpiChannels& spi, UartChannels& uart) {
  const bool second = IsSecondChoice(prop);
  if (!IsNamed(prop, "Use or not")) StoreUartChannelItem(uart[n], prop, TypedNumber::Leading, BitCountEdit::Clamp);
  else if (n < 2 && second) UseUsiFunction(i2c[n].use, spi[n].use, uart[n].use, 2, n);
  else uart[n].use = second;
}

}  // namespace

// ---- I2C --------------------------------------------------------------------------------

void ReadI2c(const CDataReader* in, I2cChannels& i2c) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    I2cChannel& c = i2c[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %lf", {n, c.use, c.interrupt, c.master, c.address, c.highDuty, c.sclHz});
    // Even and eight bits, as the edit stores it.
    c.address &= 0xFE;
    c.highDuty = ClampReal(c.highDuty, 0.0, 100.0);
  });
}

void WriteI2c(CDataWriter* out, const I2cChannels& i2c) { WriteI2cChannels(out, i2c); }

void BuildI2c(CDev_Parent& dev, CPropertyGrid* grid, const I2cChannels& i2c) {
  if (grid) BuildI2cChannelGroup(dev, grid, i2c);
}

void ShowI2c(CGridProperty* g, const I2cChannels& i2c) { ShowI2cChannels(g, i2c); }

void FitScl(I2cChannel& c, double fx) { FitI2cChannel(c, fx); }

// ---- SPI --------------------------------------------------------------------------------

void ReadSpi(const CDataReader* in, SpiChannels& spi, const SpiVariant& v) {
  if (!in) return;
  in->ForEach("SPI", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    SpiChannel& s = spi[n];
    ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %lf",
               {n, s.use, s.interrupt, s.master, s.msbFirst, s.edge, s.speedIndex, s.twoPin, s.ssPin,
                s.txEnable, s.rxEnable, s.speedHz});
    // The same field means three things: one of four choices on a USI channel, three enable bits
    // on SPI2 with FIFO, and a plain flag elsewhere. A stored 5 thus becomes 0 on SPI0, stays 5 on
    // a FIFO SPI2 and becomes 1 on SPI3.
    if (n < 2) s.interrupt = ClampIndex(s.interrupt, 4, 0);
    else if (n == 2 && v.fifoSpi2) s.interrupt &= 7;
    else s.interrupt = s.interrupt != 0 ? 1 : 0;
    s.edge = ClampIndex(s.edge, 4, 0);
    s.speedIndex = ClampIndex(s.speedIndex, 7, 0);
  });
}

void WriteSpi(CDataWriter* out, const SpiChannels& spi) { WriteSpiChannels(out, spi, true); }

void BuildSpi(CDev_Parent& dev, CPropertyGrid* grid, const SpiChannels& spi, const SpiVariant& v) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  for (int n = 0; n < 4; ++n) {
    if (dev.FindPinByName(Fmt("MiSo%d", n)) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("SPI%d", n));
    const SpiChannel& c = spi[n];
    dev.AddUseProperty(s, c.use);
    if (n < 2) {
      dev.AddComboProperty(s, ClampIndex(c.interrupt, 4, 0), kUsiSpiInterrupt, "Interrupt",
                           "Select interrupt source");
    } else if (n == 2 && v.fifoSpi2) {
      // These three items replace the single Interrupt item and push the later items down by two
      // places, which ShowSpi has to allow for.
      dev.AddEnableProperty("Interrupt", s, (c.interrupt & 1) != 0);
      dev.AddEnableProperty("Tx FiFo empty INT", s, (c.interrupt & 2) != 0);
      dev.AddEnableProperty("Rx FiFo full INT", s, (c.interrupt & 4) != 0);
    } else {
      dev.AddEnableProperty("Interrupt", s, c.interrupt != 0);
    }
    dev.AddComboProperty(s, c.master ? 1 : 0, kMode, "Mode", "One of: Slave or Master");
    dev.AddComboProperty(s, c.msbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
    dev.AddComboProperty(s, ClampIndex(c.edge, 4, 0), kSpiEdge, "Leading/Trailing edge",
                         "Select (R)ising or (F)alling");
    if (n < 2)
      AddTextProperty(s, "Speed (Hz)", Fmt("%.6lf", c.speedHz), "Specifies the I/F frequency");
    else
      dev.AddComboProperty(s, ClampIndex(c.speedIndex, 7, 0), kSpiSpeed, "Speed",
                           "Select interface speed, fx is system clock");
    if (v.pinItems) {
      dev.AddEnableProperty("2pin in master mode", s, c.twoPin);
      dev.AddEnableProperty("SS pin", s, c.ssPin);
      dev.AddEnableProperty("Tx) transmission", s, c.txEnable);
      dev.AddEnableProperty("Rx) reception", s, c.rxEnable);
    }
  }
}

void ShowSpi(CGridProperty* g, const SpiChannels& spi, const SpiVariant& v) {
  for (int k = 0; k < g->GetSubItemsCount(); ++k) {
    CGridProperty* s = g->GetSubItem(k);
    // The channel comes from the digit after the three letters of the sub-group's name, because
    // sub-groups may be missing and position k need not equal n.
    const int n = ChannelDigit(s->GetName(), 3, 4);
    if (n < 0) continue;
    if (CGridProperty* use = SubItem(s, 0)) ShowOption(use, spi[n].use ? 1 : 0);
    // Items are found by position: Speed has index 5, after use, interrupt, mode, bit order and
    // edge, and index 7 on a FIFO SPI2 with its two extra interrupt items. Adding or moving an
    // item in BuildSpi means changing these numbers.
    const int speed = n == 2 && v.fifoSpi2 ? 7 : 5;
    ShowItem(s, speed, spi[n].master);
    // Writes the stored speed back, so that a value changed by the speed search reaches the grid.
    if (n < 2) SetItemText(s, speed, Fmt("%.6lf", spi[n].speedHz));
    if (v.pinItems) {
      // With one interrupt item, positions 6, 8 and 9 are the 2pin, Tx and Rx items; the SS pin
      // item at 7 is left alone.
      ShowItem(s, 6, false);
      ShowItem(s, 8, false);
      ShowItem(s, 9, false);
    }
  }
}

void FitUsiSpiSpeed(SpiChannel& c, double fx) { FitSpiChannel(c, fx); }

void EmitSpiInit(CDev_Parent& dev, const SpiChannels& spi, const SpiVariant& var, const SpiIrqs& irqs) {
  bool any = false;
  for (const auto& s : spi) any = any || s.use;
  if (!any) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  bool first = true;
  for (int n = 0; n < 4; ++n) {
    const SpiChannel& s = spi[n];
    if (!s.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const std::string owner = Fmt("SPI%d", n);
    if (s.ssPin) dev.RequirePinFunction(Fmt("SS%d", n), owner);
    for (const char* pin : {"MiSo", "MoSi", "SCK"}) dev.RequirePinFunction(Fmt("%s%d", pin, n), owner);
    if (n < 2) {
      // The records and the grid keep a USI channel's interrupt choice within its four options.
      EmitUsiSpiChannelOf(dev, n, s, irqs.usiRx[n], irqs.usiTx[n]);
      // A USI channel is complete here; the control and status values below serve SPI2 and SPI3
      // only, whose speed is a divider index.
      continue;
    }
    const int control = SpiControlValue(s.msbFirst, s.edge, s.master, s.speedIndex);
    const int status = s.ssPin ? 0x04 : 0x00;
    if (n == 2 && var.fifoSpi2) {
      AddCodeLine("setting", h, Fmt("SPI2CRH = 0x%02X;", control));
      AddCodeLine("pin enable", h, Fmt("SPI2SRH = 0x%02X;", status));
      // Written as a commented-out statement, so the swap of the two data pins has no effect in
      // the generated source until the user enables it.
      AddCodeLine("exchange : MiSo2 <-> MoSi2", h, "//SPI2SRH |= 0x08;");
      // Each bit has an enable of its own: interrupt at 5 writes the SPI2 and the Rx FiFo full
      // enables and skips the Tx one.
      if (s.interrupt & 1) EmitIrqEnable(dev, h, irqs.spi[0], "enable SPI2 interrupt");
      if (s.interrupt & 2) EmitIrqEnable(dev, h, {"IE2", 0x20, 17}, "enable SPI2 Tx FiFo empty interrupt");
      if (s.interrupt & 4) EmitIrqEnable(dev, h, {"IE1", 0x20, 11}, "enable SPI2 Rx FiFo full interrupt");
    } else {
      AddCodeLine("setting", h, Fmt("SPI%dCR = 0x%02X;", n, control));
      AddCodeLine("pin enable", h, Fmt("SPI%dSR = 0x%02X;", n, status));
      AddCodeLine(Fmt("exchange : MiSo%d <-> MoSi%d", n, n), h, Fmt("//SPI%dSR |= 0x08;", n));
      // The table irqs.spi starts at SPI2, hence n - 2.
      if (s.interrupt != 0) EmitIrqEnable(dev, h, irqs.spi[n - 2], Fmt("enable SPI%d interrupt", n));
    }
  }
}

// ---- UART -------------------------------------------------------------------------------

void ReadUart(const CDataReader* in, UartChannels& uart) {
  if (!in) return;
  ReadUartChannels(in, uart, 2);
  // Runs over every channel, with or without a record, so that the grid and the init function find
  // 5 to 9 data bits and 1 or 2 stop bits.
  for (UartChannel& u : uart) {
    u.parity = ClampIndex(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  }
}

void WriteUart(CDataWriter* out, const UartChannels& uart) { WriteUartChannels(out, uart); }

void BuildUart(CDev_Parent& dev, CPropertyGrid* grid, const UartChannels& uart) {
  if (grid) BuildUartChannelGroup(dev, grid, uart, true);
}

// UART2..4 have no "Operation".
void ShowUart(CGridProperty* g, const UartChannels& uart) { ShowUartChannels(g, uart, 2); }

// UART2..UART4 are asynchronous only. The synchronous divider has no double speed, so the bit is
// cleared with it.
void FitBaud(UartChannel& u, int n, double fx) { FitUartChannel(u, fx, n < 2); }

void EmitUartInit(CDev_Parent& dev, const UartChannels& uart, const UartIrqs& irqs) {
  bool any = false;
  for (const auto& u : uart) any = any || u.use;
  if (!any) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // Enable bits are gathered per register slot over all used channels, so each register is written
  // once: bits 0x08 and 0x10 in one slot come out as a single |= 0x18.
  int masks[UartIrqs::kSlots] = {};
  bool first = true;
  for (int n = 0; n < 5; ++n) {
    const UartChannel& u = uart[n];
    if (!u.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    EmitUsiUartChannelLines(dev, h, n, u);
    for (const auto& [on, e] : {std::pair{u.rxInterrupt, irqs.rx[n]}, std::pair{u.txInterrupt, irqs.tx[n]}}) {
      if (!on) continue;
      masks[e.slot] |= e.bit;
      // The routine is requested at once for each enabled source, while the register write waits
      // until all channels are done.
      dev.EmitInterruptRoutine(e.vector);
    }
  }
  bool anyMask = false;
  for (int m : masks) anyMask = anyMask || m != 0;
  if (anyMask) {
    AddCodeLine(nullptr, h, nullptr);
    for (int k = 0; k < UartIrqs::kSlots; ++k)
      if (masks[k] && irqs.registers[k].reg)
        AddCodeLine(irqs.registers[k].comment, h, Fmt("%s |= 0x%02X;", irqs.registers[k].reg, masks[k]));
  }
  EmitUartAccessFunctions(uart);
}

// ---- Edits ------------------------------------------------------------------------------

bool StoreSerialEdit(const CGridProperty* prop, I2cChannels& i2c, SpiChannels& spi, UartChannels& uart,
                     const SpiVariant& v) {
  // The prefix alone is not enough: a group without a valid channel digit falls through to false,
  // so the caller can offer the edit elsewhere. The offsets 3 and 4 skip the letters of I2C, SPI
  // and UART.
  const std::string& group = prop->GetParent()->GetName();
  if (StartsWithNoCase(group, "I2C") && ChannelDigit(group, 3, 2) >= 0) {
    StoreI2cItem(prop, ChannelDigit(group, 3, 2), i2c, spi, uart);
  } else if (StartsWithNoCase(group, "SPI") && ChannelDigit(group, 3, 4) >= 0) {
    StoreSpiItem(prop, ChannelDigit(group, 3, 4), i2c, spi, uart, v);
  } else if (StartsWithNoCase(group, "UART") && ChannelDigit(group, 4, 5) >= 0) {
    StoreUartItem(prop, ChannelDigit(group, 4, 5), i2c, spi, uart);
  } else {
    return false;
  }
  return true;
}

}  // namespace common::fadpcm_part
