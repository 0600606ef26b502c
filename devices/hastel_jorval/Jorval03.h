// The Jorval03 device: HSIRC or LSIRC clock, three ports, A/D converter, basic interval timer,
// brown-out detector, three external interrupts with the pin change interrupt of port 1, I2C,
// an 8-bit and two 16-bit timers, one USART working as SPI or UART, and the watchdog.
#pragma once

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "devices/hastel_jorval/JorvalRcBlocks.h"
#include "framework/Device.h"

class CDev_Jorval03 : public jorval::RcPartDevice {
 public:
  CDev_Jorval03();
  ~CDev_Jorval03() override;

  bool PinHasFeature(int pin, int feature) override;
  void InitDefaults() override;

  // The UART search (the family searches run with the other blocks).
  void BestFitBaud(double fx);

  // ---- Settings (with the family's of the base) ----
  common::I2cSettings i2c;
  jorval::spiStruct spi;
  jorval::uartStruct uart;
  int usartTarget = 0;  // 0 not used, 1 SPI, 2 UART
  // The records the USART's SPI and UART code is written from.
  jorval::spiStruct* usartSpi = &spi;
  jorval::uartStruct* usartUart = &uart;

 protected:
  bool ReadOwnRecords(const CDataReader* in, jorval::RcSlot slot) override;
  bool WriteOwnRecords(CDataWriter* out, jorval::RcSlot slot) override;
  void MakeOwnSettingsSafe() override;
  void BuildOwnGroups(CPropertyGrid* grid, jorval::RcSlot slot) override;
  void StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void FitOwn(double fx) override;
  void ShowOwnGroup(CGridProperty* group) override;
  void EmitOwn(jorval::RcSlot slot) override;
};
