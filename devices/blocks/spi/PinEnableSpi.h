// Form: SPICR/SPISR where SPISR enables each pin, 2-pin master mode; whole block.
// One SPI whose status register enables its pins one by one: master or slave, bit order, clock
// edge, a speed of fx/2 .. fx/128, 2-pin master mode, SS pin, transmit and receive. Record "SPI",
// the "SPI interface" group, its edits and the SPI_init() emitter.
#pragma once

#include "framework/Device.h"
#include "framework/DeviceKit.h"

namespace common {

struct PinEnableSpi {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  bool msbFirst = false;
  int edge = 0;
  int speed = 0;  // fx/2 .. fx/128
  bool twoPin = false;
  bool ssPin = false;
  bool tx = false;
  bool rx = false;
};

// What differs between the parts that carry it.
struct PinEnableSpiPart {
  const char* control;  // "SPICR", "SPICR0"
  const char* status;   // "SPISR", "SPISR0"
  const char* ssPin;
  const char* misoPin;
  const char* mosiPin;
  const char* clockPin;
  IrqEnable irq;
  // A slave has no speed: the item is hidden (true) or only disabled (false).
  bool hideSlaveSpeed;
};

// "SPI use interrupt master msbFirst edge speed twoPin ssPin tx rx"; the last record counts.
// With no file (null) nothing is read or written.
void ReadPinEnableSpi(PinEnableSpi& s, const CDataReader* in);
void WritePinEnableSpi(const PinEnableSpi& s, CDataWriter* out);
void BuildPinEnableSpiGroup(CDev_Parent& dev, CPropertyGrid* grid, const PinEnableSpi& s);
// Takes an edit of the "SPI interface" group; false for an item of any other group.
bool StorePinEnableSpiEdit(PinEnableSpi& s, const CGridProperty* prop);
// The group's items in `group`, and an edit of one of them wherever it sits, for a part that gives
// each of its SPI channels a sub-group.
void AddPinEnableSpiItems(CDev_Parent& dev, CGridProperty* group, const PinEnableSpi& s);
// The same for a part whose SPI has no 2-pin master mode (without `twoPinItem` the item is left out).
void AddPinEnableSpiItems(CDev_Parent& dev, CGridProperty* group, const PinEnableSpi& s, bool twoPinItem);
void StorePinEnableSpiItem(PinEnableSpi& s, const CGridProperty* prop);
void ShowPinEnableSpiGroup(CGridProperty* group, const PinEnableSpi& s, const PinEnableSpiPart& part);
void EmitPinEnableSpiInit(CDev_Parent& dev, const PinEnableSpi& s, const PinEnableSpiPart& part);
// The control and pin-enable lines of that function in `h` (with the checks of the enabled pins),
// for a part that writes several channels into one function.
void EmitPinEnableSpiLines(CDev_Parent& dev, const FuncHeader& h, const PinEnableSpi& s, const PinEnableSpiPart& part);

}  // namespace common
