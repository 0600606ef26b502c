// The programmable pulse generator of the Folvin-style parts: a 16-bit duty, period and
// maximum period counted on a divided system clock, optionally captured on a comparator
// flag. Its record ("PPG"), the group "PPG (Programmable Pulse Gen.)", the edits, the count
// search and "void PPG_init()". A device derives from the settings and passes in its part's
// description: the PWM switch and ATP interrupts some parts have, its capture events and
// register names.
#pragma once

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct PpgSettings {
  bool ppgUse = false;
  bool ppgPwm = false;  // parts with the "PWM" item only
  bool ppgCaptureMode = false;
  int ppgClockSource = 0;   // fx, fx/4, fx/8, fx/16, fx/64, fx/256, fx/1024, fx/2048
  int ppgCaptureEvent = 0;  // one of the part's three comparator flags
  bool ppgPositive = false;
  bool ppgInterrupt = false;
  bool ppgAtpInterrupt = false;     // "ATP", or "ATP_MIN" on parts with two
  bool ppgAtpMaxInterrupt = false;  // parts with two ATP interrupts only
  double ppgDutyMs = 0.0;
  double ppgPeriodMs = 0.0;
  double ppgPeriodMaxMs = 0.0;
  // Found by the search at every refresh.
  int ppgDutyCount = 0;
  int ppgPeriodCount = 0;
  int ppgPeriodMaxCount = 0;
};

struct PpgPart {
  bool hasPwm;     // the "PWM" item, record field and PPGCR bit
  bool atpMinMax;  // "INT. : ATP_MIN" and "INT. : ATP_MAX" instead of "INT. : ATP"
  const char* const* captureEvents;  // three options
  const int* eventCodes;             // their PPGCR1 capture field
  // High and low register of the duty, the period and the maximum period.
  const char* registers[6];
  // PPGCR2 is left to the user as a comment line ("set output masking") instead of written
  // from the TPPGo pin.
  bool outputMaskComment;
  IrqEnable atpIrq;
  const char* atpComment;
  IrqEnable atpMaxIrq;
};

void ReadPpgRecord(PpgSettings& s, const CDataReader* in, const PpgPart& part);
void WritePpgRecord(const PpgSettings& s, CDataWriter* out, const PpgPart& part);
void BuildPpgGroup(CDev_Parent& dev, CPropertyGrid* grid, const PpgSettings& s, const PpgPart& part);
void StorePpgEdit(PpgSettings& s, const CGridProperty* prop);
// Each time becomes the nearest whole count of the divided clock (1 to 65536 ticks).
void FitPpg(PpgSettings& s, double fx);
void ShowPpgGroup(CGridProperty* group, const PpgSettings& s, const PpgPart& part);
void EmitPpgInit(CDev_Parent& dev, const PpgSettings& s, const PpgPart& part);

}  // namespace common
