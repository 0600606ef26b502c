// The Jorval03 device: HSIRC or LSIRC clock, three ports, A/D converter, basic interval timer,
// brown-out detector, three external interrupts with the pin change interrupt of port 1, I2C,
// an 8-bit and two 16-bit timers, one USART working as SPI or UART, and the watchdog.
#pragma once

#include "devices/common/I2cBlock.h"
#include "devices/hastel_jorval/JorvalBlocks.h"
#include "devices/hastel_jorval/JorvalRcBlocks.h"
#include "framework/Device.h"

class CDev_Jorval03 : public jorval::RcPartDevice {
 public:
  CDev_Jorval03();
  ~CDev_Jorval03() override;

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
  virtual bool ReadSPI(const CDataReader* in);
  virtual bool WriteSPI(CDataWriter* out);
  virtual bool ReadUART(const CDataReader* in);
  virtual bool WriteUART(CDataWriter* out);
  virtual bool ReadUSART(const CDataReader* in);
  virtual bool WriteUSART(CDataWriter* out);

  // Property groups.
  virtual bool BuildUSARTProperties(CPropertyGrid* grid);

  // Searches of the serial channel (the family searches run with the other blocks).
  void BestFitSpi(double fx);
  void BestFitBaud(double fx);

  // ---- Settings ----
  common::I2cSettings i2c;
  jorval::spiStruct spi;
  jorval::uartStruct uart;
  int usartTarget = 0;  // 0 not used, 1 SPI, 2 UART
  // The records the USART's SPI and UART code is written from.
  jorval::spiStruct* usartSpi = &spi;
  jorval::uartStruct* usartUart = &uart;

 protected:
  void EmitSPIInit(const jorval::spiStruct& r);
  void EmitUARTInit(const jorval::uartStruct& r);

 private:
  void MakeSettingsSafe();
  void ComputeSettings();
  void StoreSerialEdit(const std::string& group, const CGridProperty* prop);
};
