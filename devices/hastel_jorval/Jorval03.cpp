/*
 * Supplies the USART and I2C side of an RcPartDevice part, together with the tables that describe
 * the part to its base class. The record, build and emit hooks are called with an RcSlot, which
 * tells where among the family's own blocks the call falls and so which of the settings here is
 * due. Edits arrive in StoreOwnEdit, MakeOwnSettingsSafe clamps what was stored, and FitOwn turns
 * wished rates into dividers for the clock. The SPI and UART records share one USART, and
 * usartTarget chooses which of them becomes code.
 */
#include "devices/hastel_jorval/Jorval03.h"

#include <cmath>

#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The position is the value of usartTarget, and also the position of the matching sub-group in the
// USART group, where the target list itself is item 0.
const char* const kTarget[] = {"Not use", "SPI", "UART"};

// The port function select registers: each function selected on some pin ORs in its value.
const common::PortFunctionSelect kPortSelects[] = {
    {"P0FSRH = 0x%02X;", "P0 selection High",
     {"AN9", "T1o", "PWM1o", "(RXD)", "Miso", "AN8", "PWM1oB", "(TXD)", "MoSi", "AN7", "SCK", "AN6", "T2o", "PWM2o"},
     {0xC0, 0x80, 0x80, 0x40, 0x40, 0x30, 0x20, 0x10, 0x10, 0x0C, 0x04, 0x03, 0x02, 0x02}},
    {"P0FSRL = 0x%02X;", "P0 selection Low", {"AN5", "T0o", "PWM0o", "SCL", "AN4", "SDA", "AN3", "SS"},
     {0xC0, 0x80, 0x80, 0x10, 0x0C, 0x04, 0x03, 0x01}},
    {"P1FSRH = 0x%02X;", "P1 selection High",
     {"AN0", "(PWM1oB)", "AVREF", "AN14", "AN13", "RXD", "(MiSo)", "AN12", "TXD", "(MoSi)"},
     {0xC0, 0x80, 0x40, 0x30, 0x0C, 0x04, 0x04, 0x03, 0x01, 0x01}},
    {"P1FSRL = 0x%02X;", "P1 selection Low",
     {"AN11", "XCK", "(T1o)", "(PWM1o)", "(SS)", "(T2o)", "(PWM2o)", "(SDA)", "AN10"},
     {0xC0, 0x40, 0x20, 0x20, 0x10, 0x08, 0x08, 0x04, 0x03}},
    {"P2FSR = 0x%02X;", "P2 selection", {"AN2", "AN1", "T1o_", "PWM1o_"}, {0xC0, 0x03, 0x02, 0x02}},
};

// This part's tables state a timer candidate as prescaler / fx x n.
const jorval::RcPartDescription kPart{.timerOrder = {common::CandidateOrder::QuotientFirst},
                                      .portSelects = kPortSelects,
                                      .port0DebounceComment = "bit7~6(debounce clock), bit5~0=P07~02 debounce",
                                      .port1DebounceComment = "debounce : P17~10",
                                      .clockAfterSafeValues = true,
                                      .serialVectors = {"USART_Rx", "USART_Tx", "I2C"}};


// Compared with their letter case: a lower-case name is no debounce pin.
const char* const kDebouncePins[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P17", "P16", "P15", "P14",
                                     "P13", "P12", "P11", "P10"};

}  // namespace

CDev_Jorval03::CDev_Jorval03() : RcPartDevice(kPart) {
  // Both calls are virtual and, from inside a constructor, cannot reach an override in a further
  // derived class.
  InitDefaults();
  InitVectorTable();
}

CDev_Jorval03::~CDev_Jorval03() = default;

// ---- Settings, records, clock and pin features -------------------------------------------------

void CDev_Jorval03::InitDefaults() {
  rc = jorval::RcPartSettings{};
  i2c = common::I2cSettings{};
  // The SPI record has no defaults of its own: it starts at zero.
  spi = jorval::spiStruct{};
  uart = jorval::uartStruct{};
  usartTarget = 0;
  // EmitOwn reads the records through these two pointers, so both must be set before code is
  // generated. The grid, the file and the fits use spi and uart directly.
  usartSpi = &spi;
  usartUart = &uart;
}

void CDev_Jorval03::MakeOwnSettingsSafe() {
  common::MakeI2cSafe(i2c);
  jorval::MakeSpiSafe(spi);
  jorval::MakeUartSafe(uart);
  // The limit of 3 matches the entries of kTarget; a file may bring in another number, since the
  // read stores what it finds.
  usartTarget = ClampIndex(usartTarget, 3, 0);
}

bool CDev_Jorval03::ReadOwnRecords(const CDataReader* in, jorval::RcSlot slot) {
  // The slot used for a record here is the one WriteOwnRecords uses for it, so a record moved in
  // one method has to move in the other.
  if (slot == jorval::RcSlot::AfterExtInt) {
    common::ReadI2cRecord(i2c, in);
    common::ReadSpiRecord(spi, in);
  } else if (slot == jorval::RcSlot::AfterTimers) {
    common::ReadUartRecord(uart, in);
  } else {
    // With a single USART the record has no channel number: "USART 2" selects the UART. Should the
    // record occur more than once, the last one counts.
    in->ForEach("USART", [&](std::string_view rest, std::string_view) { ScanRecord(rest, "%d", {usartTarget}); });
  }
  return true;
}

bool CDev_Jorval03::WriteOwnRecords(CDataWriter* out, jorval::RcSlot slot) {
  if (slot == jorval::RcSlot::AfterExtInt) {
    common::WriteI2cRecord(i2c, out);
    common::WriteSpiRecord(spi, out);
  } else if (slot == jorval::RcSlot::AfterTimers) {
    common::WriteUartRecord(uart, out);
  } else {
    out->Printf("USART %d\n", usartTarget);
  }
  return true;
}

bool CDev_Jorval03::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}

// ---- Property groups ------------------------------------------------------------------------

void CDev_Jorval03::BuildOwnGroups(CPropertyGrid* grid, jorval::RcSlot slot) {
  // I2C has a slot of its own; a call with another slot builds the USART group.
  if (slot == jorval::RcSlot::AfterExtInt) {
    common::BuildI2cGroup(*this, grid, i2c);
    return;
  }
  CGridProperty* g = AddCollapsedGroup(grid, "USART");
  // Clamped here as well, so a target just read from a file cannot point past the three choices.
  AddComboProperty(g, ClampIndex(usartTarget, 3, 0), kTarget, "Target", "Select one of list");
  // Channel -1 stands for a USART without a number. ShowTargetChannels relies on SPI following the
  // target list and UART following SPI.
  jorval::BuildSpiChannel(*this, g, -1, spi);
  jorval::BuildUartChannel(*this, g, -1, uart);
}

// ---- Edits and refresh ------------------------------------------------------------------------

void CDev_Jorval03::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  if (EqualsNoCase(group, "I2C interface")) common::StoreI2cEdit(i2c, prop);
  if (StartsWithNoCase(group, "USART")) {
    if (IsNamed(prop, "Target")) usartTarget = GetComboIndex(prop);
  } else {
    // The single records are passed as spans of one element. With that size, ChannelOf accepts the
    // plain names "SPI" and "UART" as channel 0.
    jorval::StoreSerialChannelEdit({&spi, 1}, {&uart, 1}, group, prop);
  }
}

void CDev_Jorval03::FitOwn(double fx) {
  common::BestFitScl(i2c, fx);
  jorval::FitUsartSpi(spi, fx);
  BestFitBaud(fx);
}

void CDev_Jorval03::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "I2C interface")) common::ShowI2cGroup(g, i2c);
  else if (StartsWithNoCase(name, "USART")) jorval::ShowTargetChannels(g, usartTarget, {&spi, 1}, {&uart, 1});
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Jorval03::BestFitBaud(double fx) {
  jorval::uartStruct& u = uart;
  // The synchronous mode goes to the common fit; the search below covers the asynchronous rates
  // alone.
  if (u.sync) {
    common::FitUartBaud(u, fx);
    return;
  }
  // Asynchronous: (s + 1) fx / (16(k + 1)) with k from 1 and the rate at most fx/16, double
  // speed first, so a normal-speed equal wins.
  const double b = ClampReal(u.baudRate, fx / 4096, fx / 16);
  NearestFit fit;
  // A clamped rate misses the first candidate, fx / 16, by less than this, so the search takes at
  // least one candidate.
  fit.bestError = fx / 16;
  int bestS = 0, bestK = 1;
  // At fx = 8 MHz and a wish of 9600, double speed comes nearest with k = 103 and normal speed
  // with k = 51. Both give 9615.38, and the later offer, normal speed, is kept. Turning the loop
  // round would change the generated register values.
  for (int s = 1; s >= 0; --s)
    for (int k = 1; k <= 255; ++k)
      if (fit.Offer(std::fabs(b - (s + 1) * fx / (16 * (k + 1))))) {
        bestS = s;
        bestK = k;
      }
  u.doubleSpeed = bestS;
  u.baudCount = bestK;
  // The wish is replaced by the rate really reached, so the grid and the file show 9615.38 in that
  // example and not 9600.
  u.baudRate = fx * (bestS + 1) / ((bestK + 1) * 16);
}

// ---- Code generation ----------------------------------------------------------------------

void CDev_Jorval03::EmitOwn(jorval::RcSlot slot) {
  if (slot == jorval::RcSlot::AfterExtInt) {
    // Vector 6 fits the order of serialVectors in kPart, where I2C follows the USART's Rx and Tx
    // at 4 and 5.
    common::EmitI2cInit(*this, i2c, IrqEnable{"IE1", 0x01, 6}, &common::RequireI2cSdaSclPair);
  } else if (slot == jorval::RcSlot::AfterTimers) {
    // The third member is the operator printed in the commented-out line for control register 4;
    // this part uses "|=".
    const jorval::UsartRegisters registers{"UCTRL", "UBAUD", "|=", "FPCR"};
    const jorval::UsartIrqs irqs{"IE |= 0x10;", 4, "IE |= 0x20;", 5};
    // The null name means there is no second spelling to look for, so the SPI code asks for a pin
    // with SCK. Target 0 writes nothing.
    if (usartTarget == 1) jorval::EmitUsartSpiInit(*this, -1, registers, *usartSpi, irqs, nullptr);
    else if (usartTarget == 2) jorval::EmitUsartUartInit(*this, -1, registers, *usartUart, irqs);
  }
}
