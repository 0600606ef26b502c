// Form: P<n>IO/PU/OD/DB rows and the pin-change interrupt mask of one port (PCI).
// The port registers and the pin-change interrupt of one port on the Folvin-style parts: the
// five register rows of each port in "void port_init()", the "PCI" record, the
// "Pin change INT." item of each pin of the port, its edit and refresh, and the PCI lines.
// A device keeps the mask (bit n for pin n of the port) and passes in the port and enable.
#pragma once

#include <initializer_list>
#include <span>

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

// The five register rows of each listed port ("P%XIO" .. "P%X   "), each port followed by an
// empty line, into "void port_init()"; a port whose bit is set in `noPullUp` has no "P%XPU" row.
void EmitPortRegisters(const CDev_Parent& dev, std::span<const int> ports, int noPullUp = 0);
// "void port_init()" opened as every part opens it (the function, a comment line per port pin),
// then the register rows of `ports` as above.
FuncHeader OpenPortInit(CDev_Parent& dev, std::span<const int> ports = {}, int noPullUp = 0);
FuncHeader OpenPortInit(CDev_Parent& dev, std::initializer_list<int> ports, int noPullUp = 0);

// "PCI %d", cut to eight bits.
void ReadPinChangeRecord(int& mask, const CDataReader* in);
void WritePinChangeRecord(int mask, CDataWriter* out);
// The "Pin change INT." item of a pin of `port`, showing bit n of `mask` for pin P<port>n.
void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int mask);
// Stores an edit of "Pin change INT." into `mask`; true when the item was one.
bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask);
// The same for a part with pin change interrupts on two ports, one mask each: only an item of a
// pin of `port` is stored into (or shown from) `mask`.
bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask, int port);
// Every "Pin change INT." item of "I/O ports" shows its bit of `mask`.
void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int mask);
void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int mask, int port);
// The register and comments of a part's pin-change rows.
struct PinChangeTexts {
  const char* reg = "PCI";
  const char* heading = "Set pin change interrupt";
  const char* portComment = "enable PCI port";
  const char* enableComment = "enable PCI interrupt";
};
// The texts of the parts whose pin-change register names port 0.
inline constexpr PinChangeTexts kPort0PinChangeTexts = {"PCI0", "Set pin change interrupt 0", "enable PCI port",
                                                         "enable PCI interrupt 0"};
// The pin-change rows at the end of "void port_init()" when any pin is enabled.
void EmitPinChange(CDev_Parent& dev, int mask, IrqEnable irq, const PinChangeTexts& texts = {});

}  // namespace common
