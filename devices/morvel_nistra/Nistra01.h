// The Nistra01 device: internal RC of five frequencies, Xin or SXin crystal or the 256 kHz ring
// oscillator; six ports, A/D converter, basic interval timer, buzzer, eight external
// interrupts, two I2C and two SPI interfaces, two 8-bit and five 16-bit timers (timer, capture
// or PWM), two UARTs, watch-dog and watch timer, and the register-image blocks: IR, CEC,
// stack-pointer monitor, two comparators, LVI/LVR, RTC and CRC.
#pragma once

#include "devices/kit/HookedSettingsDevice.h"
#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/blocks/i2c/SdaHoldI2c.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/morvel_nistra/MorvelBlocks.h"
#include "framework/Device.h"

namespace nistra {

// Timer0..Timer6: an 8-bit (Timer0, Timer1) or 16-bit timer working as timer, capture or PWM.
struct Timer {
  bool use = false;
  bool interrupt = false;
  bool bitCount = false;  // 16-bit timer (Timer2..Timer6)
  bool externalInput = false;
  int function = 0;  // 0 timer, 1 capture, 2 PWM
  double periodMs = 1.0;  // requested, then achieved
  int tdr = 0;
  bool pwmHighFirst = false;
  // Set once the polarity came from the working data file or a grid build: later builds keep it.
  bool polarityChosen = false;
  double pwmDutyPercent = 50.0;  // per cent; requested, then achieved
  // Found by the search at every refresh.
  int prescalerIndex = 0;  // 7 for the external input
  int periodCount = 0;
  int dutyCount = 0;
};

}  // namespace nistra

// The settings, as a new project has them.
struct Nistra01Settings {
  using I2cChannel = common::SdaHoldI2cSettings;
  using timerSetting = nistra::Timer;

  static constexpr timerSetting kWide{.bitCount = true, .pwmHighFirst = true};
  int clockSource = 0;     // 0 internal RC, 1 Xin, 2 SXin, 3 ring 256 kHz
  int intRcFreqIndex = 3;  // 1, 2, 4, 8, 16 MHz
  double extClockFreq = 8000000.0;

  morvel::AdcSettings adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitIntervalSelect = 3;
  int bitPrescalerSelect = 0;

  common::BuzzerBlock buzzer;  // a typed frequency reads from its leading number

  common::DetectionInput extInts[8];
  I2cChannel i2cs[2];
  common::PinEnableSpi spis[2];
  // Timer0 and Timer1 count 8 bits; the 16-bit ones start "High first".
  timerSetting timers[7] = {{}, {}, kWide, kWide, kWide, kWide, kWide};
  morvel::UartSetting uarts[2];

  common::WdtBlock wdt{.clockChoice = "WDTRC / 16384"};
  common::WtBlock wt;

  settingStruct irSettings;
  settingStruct cecSettings;
  settingStruct spSettings;    // values 0 SPMUCR, 2 PC overflow, 3 SP overflow, 4 SP underflow
  settingStruct compSettings;  // values 0 COMPCON, 1 COMPVREFSEL, 3 COMPDBCNT
  settingStruct lviSettings;   // value 0 LVIR
  settingStruct rtcSettings;   // values 0 RTCC0 bits, 1 RTCC1 bits
  settingStruct crcSettings;   // value 0 CRC_CON
};

class CDev_Nistra01 : public common::HookedSettingsDevice<Nistra01Settings> {
 public:
  CDev_Nistra01();
  ~CDev_Nistra01() override;

  double GetSystemClock() override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Searches (every one runs at every refresh) ----
  void BestFitBit();
  void BestFitScl(double fx, int n);
  void BestFitTimer01(int n, double fx);
  void BestFitTimer23456(int n, double fx);
  void BestFitBaud(double fx, int n);


 private:
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;
  void CutImages();
  void StoreBlockEdit(const std::string& group, const CGridProperty* prop);
  void ShowTimerChannel(CGridProperty* sub, int n);
};
