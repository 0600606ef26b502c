#include "devices/folvin1/FolvinBlocks.h"

#include <cmath>

#include "devices/common/DividerSearches.h"
#include "devices/common/Searches.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace folvin {

namespace {

const char* const kTriggers[] = {"Clock", "EC0", "EC1", "INT0", "INT1", "INT2"};
const int kInputCodes[] = {0, 1, 2, 3, 4};
const char* const kDataAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
const char* const kBitTrigger[] = {"fSys", "fWDTRC"};
const char* const kBitPeriod[] = {"1/4",    "1/8",    "1/16",    "1/32",    "1/64",    "1/128",
                                  "1/256",  "1/512",  "1/1024",  "1/2048",  "1/4096",  "1/8192",
                                  "1/16384", "1/32768", "1/65536", "1/131072", "1/262144", "1/524288"};

int Index(const CGridProperty* prop) { return CDev_Parent::GetComboIndex(prop); }

// The number of the pin whose group holds `prop` ("#5   : P04/AN4"), 0 when none.
int PinOfGroup(const CGridProperty* group) {
  if (!group) return 0;
  const std::string& name = group->GetName();
  int pin = 0;
  if (name.size() < 2 || name[0] != '#' || ScanRecord(std::string_view(name).substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}

void Line(FuncHeader h, const std::string& statement, const char* comment) { AddCodeLine(comment, h, statement); }

void EnableInterrupt(CDev_Parent& dev, FuncHeader h, IrqEnable irq, const char* comment) {
  AddCodeLine(comment, h, Fmt("%s |= 0x%02X;", irq.reg, irq.bit));
  dev.EmitInterruptRoutine(irq.vector);
}

}  // namespace

const common::TriggerSourceTimerPart kTimerPart{kTriggers, 3, kInputCodes};

// ---- Records ------------------------------------------------------------------------------

void ReadAdcRecord(AdcSettings& s, const CDataReader* in, int triggerCount) {
  if (!in) return;
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d", {s.adcUse, s.adcInterrupt, s.adcRightAligned, s.adcTrigger, s.adcSampling});
    s.adcTrigger &= 7;
    s.adcTrigger = ClampIndex(s.adcTrigger, triggerCount, 0);
    s.adcSampling = ClampIndex(s.adcSampling, 4, 0);
  }
}

void WriteAdcRecord(const AdcSettings& s, CDataWriter* out) {
  if (!out) return;
  out->Printf("ADC %d %d %d %d %d\n", s.adcUse, s.adcInterrupt, s.adcRightAligned, s.adcTrigger, s.adcSampling);
}

void ReadBitRecord(BitSettings& s, const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d %d", {s.bitUse, s.bitInterrupt, s.bitTriggerWdtrc, s.bitPeriod});
    s.bitPeriod = ClampIndex(s.bitPeriod, 18, 15);
  }
}

void WriteBitRecord(const BitSettings& s, CDataWriter* out) {
  if (!out) return;
  out->Printf("BIT %d %d %d %d\n", s.bitUse, s.bitInterrupt, s.bitTriggerWdtrc, s.bitPeriod);
}

void ReadPciRecord(int& pciMask, const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pciMask});
    pciMask &= 0xFF;
  }
}

void WritePciRecord(int pciMask, CDataWriter* out) {
  if (out) out->Printf("PCI %d\n", pciMask);
}

// ---- Property groups and edits --------------------------------------------------------------

void BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, const AdcSettings& s, std::span<const char* const> triggers) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  dev.AddUseProperty(g, s.adcUse);
  dev.AddEnableProperty("Interrupt", g, s.adcInterrupt);
  dev.AddComboProperty(g, ClampIndex(s.adcTrigger, static_cast<int>(triggers.size()), 0), triggers,
                       "External trigger", "One of: Not use or trigger source");
  dev.AddComboProperty(g, s.adcRightAligned ? 1 : 0, kDataAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(s.adcSampling, 4, 0), kSampling, "Sampling Freq.",
                       "One of: fx/2, fx/4, fx/8, fx/32");
}

void StoreAdcEdit(AdcSettings& s, const CGridProperty* prop) {
  if (IsNamed(prop, "Use or not")) s.adcUse = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) s.adcInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Data align (12bit)")) s.adcRightAligned = IsSecondChoice(prop);
  else if (IsNamed(prop, "External trigger")) s.adcTrigger = Index(prop);
  else if (IsNamed(prop, "Sampling Freq.")) s.adcSampling = Index(prop);
}

void BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, const BitSettings& s) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, s.bitUse);
  dev.AddEnableProperty("Interrupt", g, s.bitInterrupt);
  dev.AddComboProperty(g, s.bitTriggerWdtrc ? 1 : 0, kBitTrigger, "Trigger", "One of: fSys or fWDTRC");
  dev.AddComboProperty(g, ClampIndex(s.bitPeriod, 18, 0), kBitPeriod, "Period", "One of periods");
}

void StoreBitEdit(BitSettings& s, const CGridProperty* prop) {
  if (IsNamed(prop, "Use or not")) s.bitUse = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) s.bitInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Trigger")) s.bitTriggerWdtrc = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period")) s.bitPeriod = Index(prop);
}

void ShowBitGroup(CGridProperty* g, const BitSettings& s, double baseMs) {
  std::vector<std::string> periods;
  for (int k = 0; k < 18; ++k) periods.push_back(Fmt("%.5fms", baseMs * (1 << k)));
  if (CGridProperty* item = g->GetSubItem(3)) ReplaceOptions(item, periods, s.bitPeriod);
}

namespace {
// The bit of `port` a pin stands for, -1 when its first name is no bit of that port.
int PortBitOf(const CDev_Parent& dev, int pin, int port) {
  int bit = dev.GetPortBit(pin);
  if (bit < 0 || (bit >> 4) != port || (bit & 0x0F) > 7) return -1;
  return bit & 0x07;
}
}  // namespace

void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int pciMask) {
  int bit = PortBitOf(dev, pin, port);
  if (bit >= 0) dev.AddEnableProperty("Pin change INT.", pinGroup, (pciMask >> bit) & 1);
}

bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& pciMask) {
  if (!IsNamed(prop, "Pin change INT.")) return false;
  int bit = dev.GetPortBit(PinOfGroup(prop->GetParent()));
  if (bit < 0) return true;
  bit &= 7;
  if (IsSecondChoice(prop)) pciMask |= 1 << bit;
  else pciMask &= ~(1 << bit);
  return true;
}

void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int pciMask) {
  CGridProperty* io = grid ? grid->FindProperty("I/O ports") : nullptr;
  if (!io) return;
  for (int p = 0; p < io->GetSubItemsCount(); ++p) {
    CGridProperty* portGroup = io->GetSubItem(p);
    for (int i = 0; i < portGroup->GetSubItemsCount(); ++i) {
      CGridProperty* pinGroup = portGroup->GetSubItem(i);
      CGridProperty* item = pinGroup->FindSubItem("Pin change INT.");
      if (!item) continue;
      int bit = dev.GetPortBit(PinOfGroup(pinGroup));
      if (bit >= 0) ShowOption(item, (pciMask >> (bit & 7)) & 1);
    }
  }
}

// ---- Searches -------------------------------------------------------------------------------

void SplitBitDividerInto(BitSettings& s) {
  common::BitDividerSplit r = common::SplitBitDivider(s.bitPeriod);
  s.bitPeriod = r.period;
  s.bitPrescalerSelect = r.prescalerSelect;
  s.bitCounterSelect = r.counterSelect;
}

// ---- Emitters -------------------------------------------------------------------------------

void EmitAdcInit(CDev_Parent& dev, const AdcSettings& s, int triggerBits, IrqEnable irq) {
  if (!s.adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  const int adcm = dev.FindPinBySelectedFunction("AVref") > 0 ? 0x20 : 0x00;
  const int adcm1 = triggerBits | (s.adcRightAligned ? 0x04 : 0) | (s.adcSampling & 3);
  Line(h, Fmt("ADCM = 0x%02X;", adcm), "setting");
  Line(h, Fmt("ADCM1 = 0x%02X;", adcm1), "trigger source, alignment, frequency");
  if (s.adcInterrupt) EnableInterrupt(dev, h, irq, "enable ADC interrupt");

  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  Line(start, "ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel");
  Line(start, "ADCM |= 0x40;", "start ADC");

  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  AddCodeLine(nullptr, read, "");
  Line(read, "while(!(ADCM & 0x10));", "wait ADC busy");
  Line(read, "adcVal = (ADCRH << 8) | ADCRL;", "read ADC");
  if (!s.adcRightAligned) Line(read, "adcVal >>= 4;", "data alignment");
  Line(read, "ADCM &= ~0x40;", "stop ADC");
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

void EmitBitInit(CDev_Parent& dev, const BitSettings& s, double wdtrcBaseMs, IrqEnable irq) {
  if (!s.bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  const double baseMs = s.bitTriggerWdtrc ? wdtrcBaseMs : 4000 / dev.GetSystemClock();
  AddCodeLine(s.bitTriggerWdtrc ? "Trigger source : fWDTRC" : "Trigger source : fSys", h, nullptr);
  AddCodeLine(Fmt("Period : %.5fms", baseMs * (1 << ClampInt(s.bitPeriod, 0, 17))), h, nullptr);
  int bccr = ((s.bitPrescalerSelect & 3) << 5) | (s.bitCounterSelect & 7);
  if (s.bitTriggerWdtrc) {
    bccr |= 0x10;
    Line(h, "SCCR |= 0x80;", "WDTRC ON");
  }
  Line(h, Fmt("BCCR = 0x%02X;", bccr), "setting");
  if (s.bitInterrupt) EnableInterrupt(dev, h, irq, "Enable BIT interrupt");
}

}  // namespace folvin
