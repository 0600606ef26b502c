// Three blocks of the parts with a FADPCM decoder: the LCD driver, the two-channel PWMout with its
// emergency and shot stops, and the FADPCM decoder's interrupt setup. The device owns the settings
// and passes them to the emitters.
#pragma once

#include <cstdint>

class CDev_Parent;

namespace common {

struct LcdDriverSettings {
  bool display = false;
  bool extBias = false;
  int intBias = 0;
  int dutyBias = 0;
  int clock = 0;
  bool contrast = false;
  int vlcd0 = 0;
  bool autoBias = false;
  int biasTime = 0;
  int biasA = 0;
  int biasB = 0;
  double frameHz = 0.0;  // computed
};

struct PwmOutSettings {
  bool use = false;
  bool overflowInt = false;
  bool emergencyStopInt = false;
  bool shotStopInt = false;
  bool trigInt = false;
  int data[2] = {0, 0};
  int delay = 0;
  int filter = 0;
  int extsp[3] = {0, 0, 0};
  int clock = 0;
  bool lowFirst = false;
  int mode = 0;
  int trig = 0;
};

struct FadpcmSettings {
  bool use = false;
  uint8_t control = 0;       // bit 7 FIFO empty INT, bit 6 match INT, bits 1..0 decoder clock
  uint8_t voiceControl = 0;  // bit 7 prompt end INT, bit 6 receive end INT
};

// "void LCD_init()": LCDCRH/LCDCRL, the contrast and the automatic bias control.
void EmitLcdDriverInit(const LcdDriverSettings& lcd);
// "void PWMout_init()" when used; the stop and PWM interrupts enable IE2 (vector 14) and IE3
// (vector 20).
void EmitPwmOutInit(CDev_Parent& dev, const PwmOutSettings& pwm);
// "void FADPCM_init()" when used; an enabled decoder or voice interrupt enables vector 15.
void EmitFadpcmInit(CDev_Parent& dev, const FadpcmSettings& fadpcm);

}  // namespace common
