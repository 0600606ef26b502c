// The Jorval01 device: internal RC, crystal, sub crystal or low-speed RC clock, six ports, A/D
// converter, basic interval timer, brown-out detector, buzzer, thirteen external interrupts, six
// timers, watchdog and watch timer, two USI channels (I2C, SPI or UART each) and a USART2 (SPI or
// UART).
#pragma once

#include "devices/blocks/timer/SixTimerBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/serial/SerialChannelItems.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "framework/Device.h"

using Jorval01I2c = common::SerialI2cSettings;

class CDev_Jorval01 : public jorval::ClockPartDevice {
 public:
  CDev_Jorval01();
  ~CDev_Jorval01() override;

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  void InitDefaults() override;

  // Searches (every refresh).
  void BestFitSpi(double fx, int n);

  // ---- Settings (with the clock, converter, BIT, BOD, buzzer and watch timer of the base) ----
  common::ExtIntBlock ext;  // EINT0..EINT12
  common::SixTimerBlock timers;

  common::WdtBlock wdt;  // clock choice "BIT OV / 8", set with the defaults

  Jorval01I2c i2c[2];
  jorval::spiStruct spi[3];
  jorval::uartStruct uart[3];
  int usart2Target = 0;  // 0 not used, 1 SPI, 2 UART
  int usiTarget[2] = {};  // 0 not used, 1 I2C, 2 SPI, 3 UART

 protected:
  bool ReadOwnRecords(const CDataReader* in, bool last) override;
  bool WriteOwnRecords(CDataWriter* out, bool last) override;
  void MakeOwnSettingsSafe() override;
  void BuildOwnGroups(CPropertyGrid* grid) override;
  void StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void FitOwn(double fx) override;
  void ShowOwnGroup(CGridProperty* group) override;
  void EmitPortInit() override;
  void EmitOwn(bool last) override;

 private:
  void EmitI2CInit(int n);
  void EmitSPIInit(int n);
  void ShowChannelGroup(CGridProperty* group, int target);
};
