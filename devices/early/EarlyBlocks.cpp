#include "devices/early/EarlyBlocks.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

void EmitBitInit(CDev_Parent& dev, int bccr, bool interrupt, IrqEnable irq) {
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", bccr & 0xFF));
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable BIT interrupt");
}

namespace {
const char* const kBitPeriod[] = {"0.512", "1.024", "2.048", "4.096", "8.192", "16.384", "32.768", "65.536"};
constexpr int kDefaultBitPeriod = 5;
}  // namespace

void ReadBitSelectRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodSelect) {
  if (!in) return;
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {use, interrupt, periodSelect});
    // BCCR takes the index as it stands.
    periodSelect = ClampIndex(periodSelect, 8, kDefaultBitPeriod);
  }
}

void WriteBitSelectRecord(CDataWriter* out, bool use, bool interrupt, int periodSelect) {
  if (out) out->Printf("BIT %d %d %d\n", use, interrupt, periodSelect);
}

void BuildBitSelectGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodSelect) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(periodSelect, 8, 0), kBitPeriod, "Period (ms)", "One of: 0.512ms ~ 65.536ms");
}

bool StoreBitSelectEdit(const CGridProperty* prop, bool& use, bool& interrupt, int& periodSelect) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "Basic interval timer")) return false;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period (ms)")) periodSelect = CDev_Parent::GetComboIndex(prop);
  return true;
}

void EmitBitSelectInit(CDev_Parent& dev, bool use, bool interrupt, int periodSelect, IrqEnable irq) {
  if (use) EmitBitInit(dev, ClampIndex(periodSelect, 8, kDefaultBitPeriod), interrupt, irq);
}

void EmitWdtInit(CDev_Parent& dev, int count, bool reset, IrqEnable irq) {
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTR = 0x%02X;", count & 0xFF));
  AddCodeLine("setting", h, Fmt("WDTMR = 0x%02X;", reset ? 0xC0 : 0x80));
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!reset) EmitIrqEnable(dev, h, irq, "Enable WDT interrupt");
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTMR |= 0x20;");
}

int UartModeByte(bool sync, int parity, int dataBits) {
  int v = sync ? 0x40 : 0x00;
  if (parity == 1) v |= 0x20;
  else if (parity == 2) v |= 0x30;
  switch (dataBits) {
    case 6: v |= 0x02; break;
    case 7: v |= 0x04; break;
    case 8: v |= 0x06; break;
    case 9: v |= 0x0E; break;
    default: break;
  }
  return v;
}

int UartControlByte(bool rxInterrupt, bool txInterrupt, int doubleSpeed) {
  int v = (rxInterrupt || txInterrupt) ? 0x8C : 0x0C;
  if (txInterrupt) v |= 0x40;
  if (rxInterrupt) v |= 0x20;
  if (doubleSpeed != 0) v |= 0x01;
  return v;
}

int UartStopByte(int stopBits) { return stopBits == 2 ? 0x04 : 0x00; }

void EmitI2cRegisters(const I2cLines& v) {
  const FuncHeader h("void I2C_init()");
  if (v.master) {
    AddCodeLine(Fmt("Master : Frequency(Hz) = %lf", v.sclHz), h, nullptr);
    AddCodeLine(Fmt("High duty = %lf(%%)", v.highDuty), h, nullptr);
    AddCodeLine("low count", h, Fmt("I2CSCLLR = 0x%02X;", v.lowCount & 0xFF));
    AddCodeLine("high count", h, Fmt("I2CSCLHR = 0x%02X;", v.highCount & 0xFF));
  } else {
    AddCodeLine("Slave", h, nullptr);
    AddCodeLine("I2C address 0", h, Fmt("I2CSAR = 0x%02X;", v.address0 & 0xFF));
    AddCodeLine("I2C address 1", h, Fmt("I2CSAR1 = 0x%02X;", v.address1 & 0xFF));
  }
  AddCodeLine("setting", h, Fmt("I2CMR = 0x%02X;", (v.interrupt ? 0x58 : 0x48) | (v.master ? 0x04 : 0)));
}

}  // namespace early
