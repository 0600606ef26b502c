// The Jorval02 device: internal RC, crystal, sub crystal or low-speed RC clock, four ports, A/D
// converter, basic interval timer, brown-out detector, buzzer on fx or the sub clock, fourteen
// external interrupts, I2C, an 8-bit and two 16-bit timers, two USART channels (SPI or UART each),
// watchdog, watch timer and CRC unit.
#pragma once

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/wdt/WindowWdt.h"
#include "devices/blocks/bod/BodLevelsBlock.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "devices/hastel_jorval/JorvalTimers.h"
#include "framework/Device.h"

class CDev_Jorval02 : public jorval::ClockPartDevice {
 public:
  CDev_Jorval02();
  ~CDev_Jorval02() override;

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  void InitDefaults() override;

  // ---- Settings (with the clock, converter, BIT, BOD, buzzer and watch timer of the base) ----
  jorval::extIntStruct extInt[14];  // EINT0..EINT12, EINTA

  common::I2cSettings i2c;

  jorval::spiStruct spi[2];
  jorval::tmrStruct timer[3];

  common::WindowWdt wdt;

  jorval::uartStruct uart[2];
  int usartTarget[2] = {};  // 0 not used, 1 SPI, 2 UART
  settingStruct crcSetting;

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
  void EmitPortFunctionInit();
  void EmitExINTInit();
};
