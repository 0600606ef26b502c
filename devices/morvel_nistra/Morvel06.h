// The Morvel06 device: an LED-driver and touch part with internal RC, sub crystal or low-speed RC
// clock, four ports, A/D converter, basic interval timer, brown-out detector, buzzer, thirteen
// external interrupts, LED driver, USI0 (I2C, SPI or UART0), UART1, six timers, watchdog and
// watch timer. Its touch block is only carried through the working data file.
#pragma once

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/bod/BodLevelsBlock.h"
#include "devices/kit/HookedSettingsDevice.h"
#include "devices/blocks/serial/SerialChannelItems.h"
#include "devices/blocks/timer/SixTimerBlock.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "framework/Device.h"

// The settings, as a new project has them.
struct Morvel06Settings {
  int clockSource = 0;  // 0 internal RC, 1 SubXin, 2 LSIRC
  int intRcFreqIndex = 5;
  bool touchIrc = false;

  common::AdccrlAdcBlock adc;

  bool bitUse = false;
  bool bitInterrupt = false;
  int bitClockSource = 1;  // 0 fx, 1 LSIRC, 2 temperature sensor
  int bitOverflow = 0;
  double bitPeriodMs = 0.0;
  int bitDividerExp = 1;
  int bitPrescalerIndex = 0;

  common::BodLevelsBlock bod;
  common::BuzzerBlock buzzer;
  common::ExtIntBlock ext;  // EINT0..EINT12
  common::SixTimerBlock timers;
  // The watch-dog's second clock choice is the BIT overflow divided by 8.
  common::WdtBlock wdt{.clockChoice = "BIT OV / 8"};
  common::WtBlock wt;
  common::SerialI2cSettings i2c;
  common::SerialSpiSettings spi;
  common::SerialUartSettings uarts[2];
  settingStruct ledSettings{.values = {0, 0, 0, 256}};  // image byte 13
  // The touch block's register image as a new part holds it.
  settingStruct touchSettings{.values = {65536, 1948254208, 18874887, 41943552, 16}};
};

class CDev_Morvel06 : public common::HookedSettingsDevice<Morvel06Settings> {
 public:
  using uartSetting = common::SerialUartSettings;

  CDev_Morvel06();
  ~CDev_Morvel06() override;

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Searches; every one runs at every refresh and writes the achieved value back.
  void BestFitBit(double fclk);
  void BestFitBitLsirc();
  void BestFitLedClock(double fclk);
  void BestFitComWidth();
  void BestFitStopWidth(double fclk);

  // The LED register image: byte k of the 40 bytes the ten values of `ledSettings` hold.
  int LedByte(int k) const;
  void SetLedByte(int k, int value);

 protected:
  DECLARE_HOOKED_STEPS;
  // Only a project whose every record was read is made safe and settled.
  void AfterLoad(bool ok) override;
  void MakeSettingsSafe() override;
  void ShowGroup(CPropertyGrid* grid, CGridProperty* group) override;

 private:
  void EmitPortInit();
  void EmitPortFunctionSelect();
  void EmitClockInit();
  void EmitBITInit();
  void EmitI2CInit();
  void EmitLEDInit();
  void EmitLEDPinSelect();
  void EmitSPIInit();
  void EmitUART1Init();
  void BuildBITProperties(CPropertyGrid* grid);
  void BuildLEDProperties(CPropertyGrid* grid);
  void SettleLedOnStoredCounts();
  void StoreSerialEdit(const std::string& group, const CGridProperty* prop);
  void StoreLedEdit(const CGridProperty* prop);
};
