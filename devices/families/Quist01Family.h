// The Quist01 family: the settings, records, property groups, edits, searches and emitters of
// the Quist01 part, which the Vaskel01 part repeats with its own clock system, detection
// choices and a few texts and registers. Each of the two device classes passes in the traits of
// its part.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/adc/Adcm2Converter.h"
#include "devices/kit/HookedDevice.h"
#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/blocks/spi/PinEnableSpi.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WatchCountTimer.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/blocks/i2c/TwoAddressI2c.h"
#include "devices/blocks/uart/UsartChannels.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "framework/Device.h"

class CDataReader;
class CDataWriter;
class CGridProperty;
class CPropertyGrid;

namespace early {

// What the Vaskel01 part changes in the Quist01 block set.
struct Quist01Traits {
  // Internal RC choices (texts as shown, frequencies) and the one the part starts on.
  std::span<const char* const> rcTexts;
  std::span<const double> rcHz;
  int defaultIntFreqIndex;
  const char* intFreqHelp;
  // PLL choices: texts, frequencies and PLLCR codes, all of one length.
  std::span<const char* const> pllTexts;
  std::span<const double> pllHz;
  std::span<const int> pllCodes;
  // The external clock's highest frequency the grid and the file accept, in MHz.
  double extMaxMHz;
  // External interrupt detection choices; six choices add the "both" edges and EIBOTH.
  std::span<const char* const> detections;
  // Interrupt-enable register of external interrupts 0..3 and the pin change interrupts.
  const char* ie0;
  // Ports P0 .. P(portCount - 1) get port lines.
  int portCount;
  // Period count registers of Timer2..5 in timer and capture mode.
  const char* timerLowFormat;
  const char* timerHighFormat;
  // Timer0 group texts and whether its "TDR (CDR)" shows four digits in 16-bit mode at build.
  const char* timer0BitCountHelp;
  const char* timer0PeriodHelp;
  bool timer0WideTdr;
};

const Quist01Traits& Quist01PartTraits();

// A device of the family, set up with its part's traits: its settings, records, groups, edits,
// searches and emitters.
class Quist01FamilyDevice : public common::HookedDevice {
 public:
  using extIntSetting = ExtIntSetting;
  using uartSetting = UsartChannel;

  DECLARE_DEVICE_INTERFACE;
  void InitVectorTable() override;
  // The clock record; the others follow the common ones in the file's order.
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;

  // Searches (fx in Hz).
  void BestFitTimer0(double fx);
  void BestFitTimer1(double fx);
  void BestFitTimer(double fx, int n);
  void BestFitBaud(double fx, int n);
  void BestFitScl(double fx);
  void BestFitBuzzer(double fx);

  // ---- Settings ----
  int clockSource = 0;
  int intFreqIndex = 0;
  int pllIndex = 0;
  double extClockHz = 8000000.0;

  common::Adcm2Converter adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitPeriodSelect = 5;

  common::BuzzerBlock buzzer;

  extIntSetting extInt[8];

  common::TwoAddressI2c i2c;

  common::PinEnableSpi spi[2];  // no 2-pin mode
  common::JoinedTimer timer[6];
  uartSetting uart[4];

  common::WdtBlock wdt = common::kWdtrCount;

  common::WatchCountTimer wt;

  int pciEnableP0 = 0;
  int pciEnableP7 = 0;

 protected:
  explicit Quist01FamilyDevice(const Quist01Traits& traits);
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
  DECLARE_HOOKED_STEPS;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* g) override;

 private:
  void StoreTimerEdit(int n, const CGridProperty* prop);
  void BuildTimer0Properties(CGridProperty* g);

  // The lines of "void port_init()" after its port registers.
  void EmitPortInitBody();
  void EmitClockInit();
  void EmitExINTInit();
  void EmitI2CInit();
  void EmitSPIInit();
  void EmitTimerInit(int n);
  void EmitUARTInit();

  const Quist01Traits& t_;
};

}  // namespace early
