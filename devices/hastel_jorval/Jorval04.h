// The Jorval04 device: HSIRC or LSIRC clock, three ports, A/D converter, basic interval timer,
// brown-out detector, three external interrupts with the pin change interrupt of port 1, an
// 8-bit and two 16-bit timers, and the watchdog.
#pragma once

#include "devices/hastel_jorval/JorvalRcBlocks.h"
#include "framework/Device.h"

class CDev_Jorval04 : public CDev_Parent {
 public:
  CDev_Jorval04();
  ~CDev_Jorval04() override;

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool ReadPorts(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // Records.
  virtual bool ReadADC(const CDataReader* in);
  virtual bool WriteADC(CDataWriter* out);
  virtual bool ReadBIT(const CDataReader* in);
  virtual bool WriteBIT(CDataWriter* out);
  virtual bool ReadBod(const CDataReader* in);
  virtual bool WriteBod(CDataWriter* out);
  virtual bool ReadEXTINT(const CDataReader* in);
  virtual bool WriteEXTINT(CDataWriter* out);
  virtual bool ReadTMR(const CDataReader* in);
  virtual bool WriteTMR(CDataWriter* out);
  virtual bool ReadWDT(const CDataReader* in);
  virtual bool WriteWDT(CDataWriter* out);
  virtual bool ReadPCI(const CDataReader* in);
  virtual bool WritePCI(CDataWriter* out);

  // ---- Settings ----
  jorval::RcPartSettings rc;  // clock, A/D, BIT, BOD, EINT0..2, timers, WDT, pin change

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;
};
