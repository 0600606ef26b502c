#include "devices/tavel3/SerialAdcBlocks.h"

#include <string>

#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace tavel3 {

// ---- I2C --------------------------------------------------------------------------------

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

void BestFitBaud(UartSettings& u, double fx) {
  if (u.sync) {
    // The double-speed bit belongs to the asynchronous divider; the synchronous rate clears it
    // so the generated line depends on the settings alone.
    common::UartFit r = common::FitUartSync(fx, u.baud);
    u.divider = r.value;
    u.doubleSpeed = 0;
    u.baud = r.baud;
    return;
  }
  common::UartFit r = common::FitUartAsync(fx, u.baud);
  u.divider = r.value;
  u.doubleSpeed = r.doubleSpeed;
  u.baud = r.baud;
}

void EmitUartInit(CDev_Parent& dev, const UartSettings& u, std::string_view prefix, BlankLine blank) {
  if (!u.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(Fmt("%s %dbps %c %d %d", u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud),
                  common::UartParityLetter(u.parity), u.dataBits, u.stopBits),
              h, nullptr);
  dev.RequirePinFunction("RXD", "UART");
  dev.RequirePinFunction("TXD", "UART");
  const std::string p(prefix);
  AddCodeLine("activate UART", h, Fmt("%sCR2 = 0x02;", p.c_str()));
  AddCodeLine("bit count, parity", h, Fmt("%sCR1 = 0x%02X;", p.c_str(), common::UartFrameBits(u.parity, u.dataBits)));
  common::UartTail tail;
  tail.rxInterrupt = u.rxInterrupt;
  tail.txInterrupt = u.txInterrupt;
  tail.doubleSpeed = u.doubleSpeed;
  tail.stopBits = u.stopBits;
  tail.dataBits = u.dataBits;
  tail.baudValue = u.divider;
  common::EmitUartTail(dev, tail, prefix, blank == BlankLine::EmptyStatement);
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
