// The Jorval02 device: internal RC, crystal, sub crystal or low-speed RC clock, four ports, A/D
// converter, basic interval timer, brown-out detector, buzzer on fx or the sub clock, fourteen
// external interrupts, I2C, an 8-bit and two 16-bit timers, two USART channels (SPI or UART each),
// watchdog, watch timer and CRC unit.
#pragma once

#include "devices/common/I2cBlock.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/WatchBlocks.h"
#include "devices/common/BodLevelsBlock.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "devices/hastel_jorval/JorvalTimers.h"
#include "framework/Device.h"

class CDev_Jorval02 : public jorval::ClockPartDevice {
 public:
  CDev_Jorval02();
  ~CDev_Jorval02() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);
  virtual bool ReadUSART(const CDataReader* in);
  virtual bool WriteUSART(CDataWriter* out);

  // Property groups.
  virtual bool BuildCRCProperties(CPropertyGrid* grid);
  virtual bool BuildExtInterruptProperties(CPropertyGrid* grid);
  virtual bool BuildUSARTProperties(CPropertyGrid* grid);
  virtual bool BuildWDTProperties(CPropertyGrid* grid);

  // Searches (every refresh).
  void BestFitSpi(double fx, int n);

  // ---- Settings ----
  common::BodLevelsBlock bod;

  common::BuzzerBlock buzzer;

  jorval::extIntStruct extInt[14];  // EINT0..EINT12, EINTA

  common::I2cSettings i2c;

  jorval::spiStruct spi[2];
  jorval::tmrStruct timer[3];

  bool wdtUse = false;
  bool wdtInterrupt = false;
  bool wdtRcInStop = false;
  int wdtWindowOpen = 0;
  int wdtOverflow = 0;
  common::WtBlock wt;

  jorval::uartStruct uart[2];
  int usartTarget[2] = {};  // 0 not used, 1 SPI, 2 UART
  settingStruct crcSetting;

 protected:

  void EmitPortInit();
  void EmitPortFunctionInit();
  void EmitExINTInit();
  void EmitUSARTInit();
  void EmitSPIInit(int n);
  void EmitUARTInit(int n);
  void EmitWDTInit();
  void EmitCRCInit();

 private:
  void MakeSettingsSafe();
  void ComputeSettings();
  void StoreSerialEdit(const std::string& group, const CGridProperty* prop);
  void ShowUsartGroup(CGridProperty* group, int n);
  // Interrupt enable lines of USART channel n.
  void EmitUsartInterrupts(const std::string& header, int n, bool rx, bool tx);
};
