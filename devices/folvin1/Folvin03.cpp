/*
 * Holds the settings of an RC-clocked microcontroller with I2C and two zero-cross inputs, keeps
 * them in records and a property grid, and prints C initialisation code from them. Edits go into
 * the inherited I2C, timer and core settings and into `zeroCross`; FitOwn() searches the I2C and
 * timer values for a given clock, and GenerateCode() prints the result. I2C and UART share pins,
 * so storing an edit of one can affect the other. The zero-cross inputs share their interrupt
 * registers with the external interrupts, so the zero-cross code is printed after theirs and
 * repeats their bits.
 */
#include "devices/folvin1/Folvin03.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

const char* const kBodLevels[] = {"2.1V", "2.3V", "2.5V", "3.0V", "3.5V", "4.0V"};
const common::BodPart kBod{true, kBodLevels, "One of: BOD level list", 0};
// The position in this list is the value kept in `noiseFilter` and later shifted into ZDCR0 or
// ZDCR1, so the order must not change. From index 1 on the time is 2^(index + 1) us: index 1 gives
// 4us and index 7 gives 256us.
const char* const kNoiseFilter[] = {"No Filtering", "4us@XPoint",  "8us@XPoint",   "16us@XPoint",
                                    "32us@XPoint",  "64us@XPoint", "128us@XPoint", "256us@XPoint"};

// Interrupt enables by vector: bit k of IE, IE1, IE2 for vector k, 6 + k, 12 + k.
const common::RcCorePartDescription kPart{.bod = kBod, .wdtrcHz = 8000.0, .defaultClockMode = 3,
                                      .clockNotes = folvin::kClockNotes,
                                      .adcTriggers = folvin::kAdcTriggers, .adcTriggerBits = folvin::kAdcTriggerBits,
                                      .adcIrq = {"IE2", 0x02, 13}, .bitIrq = {"IE2", 0x08, 15},
                                      .bodIrq = {"IE2", 0x10, 16}, .wdtIrq = {"IE2", 0x04, 14},
                                      .pinChangePort = 0};
const IrqEnable kI2cIrq{"IE1", 0x01, 6};
const IrqEnable kUartRxIrq{"IE1", 0x02, 7};
const IrqEnable kUartTxIrq{"IE1", 0x04, 8};
// The four timers straddle two registers: vectors 9 to 11 are bits 3 to 5 of IE1, and vector 12
// starts IE2 again at bit 0, hence 0x01 for Timer3.
const IrqEnable kTimerIrqs[] = {{"IE1", 0x08, 9}, {"IE1", 0x10, 10}, {"IE1", 0x20, 11}, {"IE2", 0x01, 12}};

}  // namespace

CDev_Folvin03::CDev_Folvin03() : RcCorePart(kPart) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Folvin03::InitDefaults() {
  ResetRcPart();
  // Each assignment replaces one base part of the object with default values, so a setting added
  // to either struct is reset here without further code.
  static_cast<common::I2cSettings&>(*this) = {};
  static_cast<folvin::TimerSettings&>(*this) = {};
  zeroCross[0] = zeroCross[1] = zeroCrossSetting{};
}

void CDev_Folvin03::ReadOwnRecords(const CDataReader* in, bool last) {
  if (last) {
    // The number is scanned alone first, because it picks the slot the second scan writes into; a
    // missing number or one outside 0..1 drops the record. The text "1 1 0 2 3 1" fills
    // zeroCross[1] with use 1, interrupt 0, detection 2, filter 3 and hysteresis 1.
    in->ForEach("ZERO", [&](std::string_view rest, std::string_view) {
      int n = -1;
      if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
      zeroCrossSetting& z = zeroCross[n];
      ScanRecord(rest, "%d %d %d %d %d %d", {n, z.use, z.interrupt, z.detection, z.noiseFilter, z.hysteresis});
      // Both values select from lists, of 6 and 8 choices, so what the record held is brought into
      // range before anything uses it.
      z.detection = ClampIndex(z.detection, 6, 0);
      z.noiseFilter = ClampIndex(z.noiseFilter, 8, 0);
    });
    common::ReadPinChangeRecord(pciMask, in);
    return;
  }
  common::ReadI2cRecord(*this, in);
  common::ReadTriggerSourceTimers(timers, in, folvin::kTimerPart);
}

void CDev_Folvin03::WriteOwnRecords(CDataWriter* out, bool last) {
  if (last) {
    // Both detectors are written whether used or not, numbered from 0: the record ZERO0 belongs to
    // the pin ZERO1. The field order must match the scan in ReadOwnRecords().
    for (int n = 0; n < 2; ++n) {
      const zeroCrossSetting& z = zeroCross[n];
      out->Printf("ZERO%d %d %d %d %d %d\n", n, z.use, z.interrupt, z.detection, z.noiseFilter, z.hysteresis);
    }
    common::WritePinChangeRecord(pciMask, out);
    return;
  }
  common::WriteI2cRecord(*this, out);
  common::WriteTriggerSourceTimers(timers, out);
}

bool CDev_Folvin03::PinHasFeature(int pin, int feature) {
  switch (feature) {
    case PIN_PULLUP: {
      // Port 1 has no pull-ups; the test keeps the letter case of the pin name.
      std::string name = GetPinFunctionName(NameIndex(0), pin);
      // Compares the first two characters, so "P10" to "P17" are refused. A name shorter than
      // that, even an empty one, differs from "P1" and is granted a pull-up. EmitPortInit() states
      // the same port 1 exception as a port mask.
      return name.compare(0, 2, "P1") != 0;
    }
    case PIN_OPEN_DRAIN:
    case PIN_DEBOUNCE:
      return true;
    default:
      return false;
  }
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Folvin03::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  adc.Build(*this, grid, AdcTriggers());
  bit.Build(*this, grid);
  common::BuildBodGroup(*this, grid, *this, kBod);
  common::BuildExtIntGroup(*this, grid, extInts, "INT");
  common::BuildI2cGroup(*this, grid, *this);
  common::BuildTriggerSourceTimerGroup(*this, grid, timers, folvin::kTimerPart);
  BuildUartGroup(grid, "RXD");
  wdt.Build(*this, grid);
  BuildZeroCrossProperties(grid);
  return true;
}

bool CDev_Folvin03::BuildZeroCrossProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Zero cross");
  for (int n = 1; n <= 2; ++n) {
    // Pins and groups are numbered 1 and 2, the array 0 and 1. A detector whose pin is not found
    // gets no group, though its settings stay in `zeroCross`.
    std::string name = Fmt("ZERO%d", n);
    if (FindPinByName(name) < 1) continue;
    CGridProperty* sub = AddCollapsedSubGroup(g, name);
    const zeroCrossSetting& z = zeroCross[n - 1];
    common::AddDetectionItems(*this, sub, z);
    AddComboProperty(sub, z.noiseFilter & 7, kNoiseFilter, "Noise cancellor", "One of list");
    AddEnableProperty("Hysteresis", sub, z.hysteresis);
  }
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Folvin03::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // True when the item's second choice is selected; the Hysteresis item below takes it as "on".
  const bool second = GetComboIndex(prop) == 1;
  if (StartsWithNoCase(group, "INT") && group.size() > 3 && group[3] >= '0' && group[3] <= '2') {
    common::StoreExtIntEdit(extInts, prop, "INT");
  } else if (EqualsNoCase(group, "I2C interface")) {
    // The edit is stored first so that `i2cUse` already has its new value when it is passed to
    // TakeUartPins().
    common::StoreI2cEdit(*this, prop);
    // The I2C and the UART share their pins.
    if (IsNamed(prop, "Use or not")) TakeUartPins(i2cUse);
  } else if (StartsWithNoCase(group, "Timer")) {
    common::StoreTriggerSourceTimerEdit(timers, prop);
  } else if (StartsWithNoCase(group, "UART")) {
    StoreUartEdit(prop, i2cUse, "I2C is disabled !");
  } else if (StartsWithNoCase(group, "ZERO") && group.size() > 4 && (group[4] == '1' || group[4] == '2')) {
    // The condition above admits just '1' and '2', so the index is 0 or 1; "ZERO2" gives 1.
    zeroCrossSetting& z = zeroCross[group[4] - '1'];
    // The items common to detection inputs are tried first. The filter and hysteresis are looked
    // at when that call did not take the edit.
    if (common::StoreDetectionEdit(z, prop)) return;
    if (IsNamed(prop, "Hysteresis")) z.hysteresis = second;
    else if (IsNamed(prop, "Noise cancellor")) z.noiseFilter = GetComboIndex(prop);
  }
}

void CDev_Folvin03::BestFitTimer(int n, double fx) {
  if (n >= 0 && n < 4) common::FitTriggerSourceTimer(timers[n], fx, folvin::kTimerPart);
}

void CDev_Folvin03::FitOwn(double fx) {
  common::BestFitScl(*this, fx);
  for (int n = 0; n < 4; ++n) BestFitTimer(n, fx);
}

void CDev_Folvin03::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "I2C interface")) common::ShowI2cGroup(g, *this);
  else if (StartsWithNoCase(name, "Timer")) common::ShowTriggerSourceTimerGroup(g, timers, folvin::kTimerPart);
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Folvin03::InitVectorTable() {
  // The order fixes which vector number each routine belongs to. EmitZeroCrossInit() counts on the
  // zero-cross entries being 4 and 5, and the constants above on I2C being 6.
  common::AddRcCoreVectorsHead(*this, 3);
  AddVector("INT_Zero1()", "Zero cross interrupt 1");
  AddVector("INT_Zero2()", "Zero cross interrupt 2");
  AddVector("INT_I2C()", "I2C interrupt");
  common::AddRcCoreUartTimerVectors(*this, 4);
}

bool CDev_Folvin03::GenerateCode() {
  EmitPortInit();
  EmitRcCore();
  common::EmitExtIntInit(*this, extInts, "INT", "INT. 2,1,0");
  common::EmitI2cInit(*this, *this, kI2cIrq, &common::RequireI2cMisoMosi);
  common::EmitTriggerSourceTimers(*this, timers, folvin::kTimerPart, kTimerIrqs, true);
  uart.Emit(*this, {"RXD", "TXD", nullptr, nullptr, "activate UART", true}, kUartRxIrq, kUartTxIrq);
  EmitWatchdog();
  // Has to stay behind EmitExtIntInit(): both blocks assign the same EI registers, and the later
  // assignment is the one that holds when the generated functions run in this order.
  EmitZeroCrossInit();
  return true;
}

void CDev_Folvin03::EmitPortInit() {
  // Port 1 has no pull-ups.
  const FuncHeader h = common::OpenPortInit(*this, {0, 1, 2}, 1 << 1);
  AddCodeLine("Set port function", h, nullptr);
  AddCodeLine("Debounce selection", h, "//PSR0 = 0x??;");
  static const char* const kPsr2Names[] = {"AIN7", "AIN6", "AIN5", "AIN4", "TS2", "TS1"};
  // Values pair with the names above by position: AIN7 together with TS1 gives 0x80 | 0x01 = 0x81.
  static const int kPsr2Values[] = {0x80, 0x40, 0x20, 0x10, 0x04, 0x01};
  AddCodeLine("Port selection", h, Fmt("PSR2 = 0x%02X;", PinFunctionMask(kPsr2Names, kPsr2Values)));
  common::EmitPinChange(*this, pciMask, {"IE", 0x08, 3});
}

void CDev_Folvin03::EmitZeroCrossInit() {
  if (!zeroCross[0].use && !zeroCross[1].use) return;
  const FuncHeader h("void ZeroCross_init()");
  OpenInitFunction(h, "initialize Zero Cross");
  // "void ZeroCross_init()" runs after "void ExINT_init()" and writes the same registers: the
  // bits of the used external inputs are kept in them, so both blocks stay enabled.
  common::DetectionMasks m = common::DetectionMasksOf(extInts);
  int interrupts = 0;
  // ZDCR0 starts with bit 7 set even when ZERO1 is unused, and ZDCR1 starts at zero. Both
  // registers are printed as soon as either detector is used.
  int zdcr[2] = {0x80, 0x00};
  for (int k = 0; k < 2; ++k) {
    const zeroCrossSetting& z = zeroCross[k];
    if (!z.use) continue;
    // ZERO1 is bit 4 and ZERO2 bit 5. The same bit serves the detection masks and IE, and it
    // matches vector 4 + k used for the routine.
    const int b = 0x10 << k;
    RequirePinFunction(Fmt("ZERO%d", k + 1), "Zero Cross");
    common::AddDetection(z, b, m);
    if (z.interrupt) {
      interrupts |= b;
      EmitInterruptRoutine(4 + k);
    }
    // The filter index goes into bits 6..4, and bit 3 is set when hysteresis is off, so the flag
    // is inverted. For ZERO1 with "16us@XPoint" (index 3), ZDCR0 is 0x80 | 0x30 = 0xB0 with
    // hysteresis and 0xB8 without.
    zdcr[k] |= (z.noiseFilter & 7) << 4;
    if (!z.hysteresis) zdcr[k] |= 0x08;
  }
  // These registers are assigned and not OR-ed, so `m` must already hold the external inputs' bits
  // or this block would switch them off.
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", m.edge));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", m.polarity));
  AddCodeLine("both polarity", h, Fmt("EIBOTH = 0x%02X;", m.both));
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  AddCodeLine("enable ZERO pin", h, Fmt("EIENAB = 0x%02X;", m.enable));
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("set ZDCR0", h, Fmt("ZDCR0 = 0x%02X;", zdcr[0]));
  AddCodeLine("Disable Comp. Ref. input", h, "//ZDCR0 = 0x04;");
  AddCodeLine("set ZDCR1", h, Fmt("ZDCR1 = 0x%02X;", zdcr[1]));
  // OR-ed in, unlike the EI registers above, because IE also carries the enables of other blocks.
  if (interrupts) AddCodeLine("ZERO INT. 2~1", h, Fmt("IE |= 0x%02X;", interrupts));
}
