/*
 * Writes the C init functions for the LCD driver, the PWMout block and the FADPCM decoder by
 * packing settings into register values. Nothing is stored here: a device passes in its settings
 * and the lines go to the generated source. The LCD function is written on any call, while the
 * other two write nothing when their block is not in use.
 */
#include "devices/families/LcdPwmFadpcmBlocks.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitLcdDriverInit(const LcdDriverSettings& lcd) {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", lcd.frameHz), h, nullptr);
  // An intBias of 2 with the display on and no external bias gives 2 * 8 + 1 = 0x11.
  const int high = ((lcd.intBias & 3) * 8) | (lcd.extBias ? 0x02 : 0) | (lcd.display ? 0x01 : 0);
  AddCodeLine("LCD control High", h, Fmt("LCDCRH = 0x%02X;", high));
  const int low = (ClampIndex(lcd.dutyBias, 7, 0) * 4) | (lcd.clock & 3);
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", low));
  AddCodeLine("LCD Contrast control", h, Fmt("LCDCCR = 0x%02X;", (lcd.vlcd0 & 0x0F) | (lcd.contrast ? 0x80 : 0)));
  const int bias = ((lcd.biasTime & 7) * 16) | ((lcd.biasB & 3) * 4) | (lcd.biasA & 3) | (lcd.autoBias ? 0x80 : 0);
  AddCodeLine("LCD Automatic bias control", h, Fmt("LCDBCR = 0x%02X;", bias));
}

void EmitPwmOutInit(CDev_Parent& dev, const PwmOutSettings& pwm) {
  if (!pwm.use) return;
  const FuncHeader h("void PWMout_init()");
  OpenInitFunction(h, "initialize PWMout");
  // Both values are cut to ten bits before the split, so 0x2A5 goes out as high 0x02 and low 0xA5.
  const int a = pwm.data[0] & 0x3FF, b = pwm.data[1] & 0x3FF;
  AddCodeLine("set PWM A high", h, Fmt("PWMADRH = 0x%02X;", a >> 8));
  AddCodeLine("set PWM A low", h, Fmt("PWMADRL = 0x%02X;", a & 0xFF));
  AddCodeLine("set PWM B high", h, Fmt("PWMBDRH = 0x%02X;", b >> 8));
  AddCodeLine("set PWM B low", h, Fmt("PWMBDRL = 0x%02X;", b & 0xFF));
  AddCodeLine("set PWM delay", h, Fmt("PWMDLYDR = 0x%02X;", pwm.delay & 0xFF));
  AddCodeLine("set PWM filter", h, Fmt("NFILDR = 0x%02X;", pwm.filter & 0xFF));
  AddCodeLine("set EXPSP2,1,0", h,
              Fmt("PWMCRH = 0x%02X;", (pwm.extsp[2] & 3) * 64 + (pwm.extsp[1] & 3) * 16 + (pwm.extsp[0] & 3) * 4));
  const int low = ((pwm.clock & 7) * 32) | (pwm.lowFirst ? 0x10 : 0) | ((pwm.mode & 3) * 4) | (pwm.trig & 3);
  AddCodeLine("PWM control Low", h, Fmt("PWMCRL = 0x%02X;", low));
  const int mask = (pwm.overflowInt ? 0x08 : 0) | (pwm.emergencyStopInt ? 0x04 : 0) | (pwm.shotStopInt ? 0x02 : 0) |
                   (pwm.trigInt ? 0x01 : 0);
  if (mask) {
    AddCodeLine("enable each interrupts", h, Fmt("PGINTCR = 0x%02X;", mask));
    if (mask & 0x04) EmitIrqEnable(dev, h, {"IE2", 0x04, 14}, "Enable emergency stop interrupt");
    // Overflow, shot stop and trigger share vector 20, so one enable serves the three; the
    // emergency stop has vector 14 to itself.
    if (mask & 0x0B) EmitIrqEnable(dev, h, {"IE3", 0x04, 20}, "Enable interrupts");
  }
  AddCodeLine("clear and start", h, "//PWMCRH |= 0x01;");
}

void EmitFadpcmInit(CDev_Parent& dev, const FadpcmSettings& fadpcm) {
  if (!fadpcm.use) return;
  const FuncHeader h("void FADPCM_init()");
  OpenInitFunction(h, "initialize FADPCM");
  AddCodeLine("TODO: add your code here", h, nullptr);
  AddCodeLine(nullptr, h, nullptr);
  // The generated line reads DECCR back so that bits already set in 5 to 2 survive.
  AddCodeLine("set FADPCM INT. & decoder clock", h, Fmt("DECCR = (DECCR & 0x3C) | 0x%02X;", fadpcm.control));
  AddCodeLine("set FADPCM INT.", h, Fmt("VPCR = (VPCR & 0x3F) | 0x%02X;", fadpcm.voiceControl & 0xC0));
  // Bits 7 and 6 of both bytes are interrupt enables for the one vector 15, so a single set bit is
  // enough to enable it.
  if ((fadpcm.control | fadpcm.voiceControl) & 0xC0) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Enable interrupt", h, "IE2 |= 0x08;");
    dev.EmitInterruptRoutine(15);
  }
}

}  // namespace common
