#include "devices/tavel3/SerialAdcBlocks.h"

#include <string>

#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/SingleUartInit.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel3 {

// ---- I2C --------------------------------------------------------------------------------

namespace {

const char* const kI2cMode[] = {"Slave", "Master"};

bool ReadUnsignedHex(const CGridProperty* prop, unsigned& out) {
  return ScanRecord(prop->GetValue(), " %x", {out}) == 1;
}

}  // namespace

void ReadI2c(const CDataReader* in, I2cSettings& s, int* conditions) {
  if (!in) return;
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    if (conditions)
      ScanRecord(rest, "%d %d %d %d %d %lf %lf %d",
                 {s.use, s.interrupt, s.master, s.address0, s.address1, s.highDuty, s.sclFrequency, *conditions});
    else
      ScanRecord(rest, "%d %d %d %d %d %lf %lf",
                 {s.use, s.interrupt, s.master, s.address0, s.address1, s.highDuty, s.sclFrequency});
    // Addresses are even eight-bit values, as the grid's edit makes them.
    s.address0 &= 0xFE;
    s.address1 &= 0xFE;
    s.highDuty = ClampReal(s.highDuty, 0.0, 100.0);
    if (conditions) *conditions &= 0x03;
  });
}

void WriteI2c(CDataWriter* out, const I2cSettings& s, const int* conditions) {
  if (!out) return;
  const std::string line = Fmt("I2C %d %d %d %d %d %lf %lf", s.use, s.interrupt, s.master, s.address0, s.address1,
                               s.highDuty, s.sclFrequency);
  if (conditions) out->Printf("%s %d\n", line.c_str(), *conditions);
  else out->Printf("%s\n", line.c_str());
}

CGridProperty* BuildI2c(CDev_Parent& dev, CPropertyGrid* grid, const I2cSettings& s, const char* modeHelp) {
  CGridProperty* g = AddCollapsedGroup(grid, "I2C interface");
  if (!g) return nullptr;
  dev.AddUseProperty(g, s.use);
  dev.AddEnableProperty("Interrupt", g, s.interrupt);
  dev.AddComboProperty(g, s.master ? 1 : 0, kI2cMode, "Mode", modeHelp);
  AddTextProperty(g, "Address 0 (even only)", Fmt("0x%02X", s.address0), "Specifies the I2C slave address 0");
  AddTextProperty(g, "Address 1 (even only)", Fmt("0x%02X", s.address1), "Specifies the I2C slave address 1");
  AddTextProperty(g, "SCLK Freq. (Hz)", Fmt("%.6lf", s.sclFrequency), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "SCLK High duty (%)", Fmt("%.6lf", s.highDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
  return g;
}

bool StoreI2cEdit(I2cSettings& s, const std::string& group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "I2C interface")) return false;
  const bool second = IsSecondChoice(prop);
  unsigned v = 0;
  double real = 0;
  if (IsNamed(prop, "Use or not")) s.use = second;
  else if (IsNamed(prop, "Interrupt")) s.interrupt = second;
  else if (IsNamed(prop, "Mode")) s.master = second;
  else if (IsNamed(prop, "Address 0 (even only)") && ReadUnsignedHex(prop, v)) s.address0 = static_cast<int>(v & 0xFE);
  else if (IsNamed(prop, "Address 1 (even only)") && ReadUnsignedHex(prop, v)) s.address1 = static_cast<int>(v & 0xFE);
  else if (IsNamed(prop, "SCLK Freq. (Hz)") && ParseLeadingDouble(prop->GetValue(), real)) s.sclFrequency = real;
  else if (IsNamed(prop, "SCLK High duty (%)") && ParseLeadingDouble(prop->GetValue(), real))
    s.highDuty = ClampReal(real, 0.0, 100.0);
  return true;
}

void ShowI2c(CPropertyGrid* grid, const I2cSettings& s, int lastMasterItem) {
  CGridProperty* g = grid->FindProperty("I2C interface");
  if (!g) return;
  SetItemText(g, 3, Fmt("0x%02X", s.address0));
  SetItemText(g, 4, Fmt("0x%02X", s.address1));
  SetItemText(g, 5, Fmt("%.6lf", s.sclFrequency));
  SetItemText(g, 6, Fmt("%.6lf", s.highDuty));
  ShowItem(g, 3, !s.master);
  ShowItem(g, 4, !s.master);
  for (int i = 5; i <= lastMasterItem; ++i) ShowItem(g, i, s.master);
}

void FitSclInto(I2cSettings& s, double fx) {
  common::SclFit r = common::FitScl(fx, s.sclFrequency, s.highDuty);
  s.sclFrequency = r.sclHz;
  s.sclLow = r.lowCount;
  s.sclHigh = r.highCount;
  s.highDuty = r.highDuty;
}

void EmitI2cInitOnI2ccr(CDev_Parent& dev, const I2cSettings& s, int masterBits, IrqEnable irq) {
  if (!s.use) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  if (s.master) {
    AddCodeLine(Fmt("Master : Frequency(Hz) = %lf", s.sclFrequency), h, nullptr);
    AddCodeLine(Fmt("High duty = %lf(%%)", s.highDuty), h, nullptr);
    AddCodeLine("low count", h, Fmt("I2CSCLR = 0x%02X;", s.sclLow & 0xFF));
    AddCodeLine("high count", h, Fmt("I2CSCHR = 0x%02X;", s.sclHigh & 0xFF));
  } else {
    AddCodeLine("Slave", h, nullptr);
    AddCodeLine("I2C address 0", h, Fmt("I2CSAR0 = 0x%02X;", s.address0 & 0xFF));
    AddCodeLine("I2C address 1", h, Fmt("I2CSAR1 = 0x%02X;", s.address1 & 0xFF));
  }
  AddCodeLine("setting", h, Fmt("I2CCR = 0x%02X;", (s.interrupt ? 0x58 : 0x48) | (s.master ? masterBits : 0)));
  int pins = 0;
  if (dev.FindPinBySelectedFunction("SDA") >= 1) pins |= 0x01;
  if (dev.FindPinBySelectedFunction("SCL") >= 1) pins |= 0x02;
  if (dev.FindPinBySelectedFunction("(SDA)") >= 1) pins |= 0x10;
  if (dev.FindPinBySelectedFunction("(SCL)") >= 1) pins |= 0x20;
  if (pins != 0x03 && pins != 0x30) AddWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)", false);
  if (s.interrupt) {
    AddCodeLine("Enable I2C interrupt", h, Fmt("%s |= 0x%02X;", irq.reg, irq.bit));
    dev.EmitInterruptRoutine(irq.vector);
  }
}

// ---- UART -------------------------------------------------------------------------------

void EmitUart(CDev_Parent& dev, const common::UartChannel& u, const common::SingleUartPart& part) {
  if (!u.use) return;
  common::EmitSingleUartInit(dev, {u.rxInterrupt, u.txInterrupt, u.doubleSpeed, u.stopBits, u.dataBits, u.baudValue},
                             u.sync, u.baud, u.parity, part);
}

// ---- A/D converter ------------------------------------------------------------------------

void EmitAdcSettings(CDev_Parent& dev, int trigger, bool alignRight, int sampling) {
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", dev.FindPinBySelectedFunction("AVref") >= 1 ? 0xA0 : 0x80));
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", ((trigger & 0x0F) * 8) | (alignRight ? 0x04 : 0x00) | (sampling & 0x03)));
}

}  // namespace tavel3
