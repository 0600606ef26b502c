// Bundle of several kinds: BIT, buzzer, ADC, WT, LCD and WDT records and edits over a part's own fields.
// The basic system blocks of the parts that keep their settings as fields of their own: the
// record lines of the basic interval timer, the buzzer, the four-clock A/D converter and the
// watch timer, the edits of their groups, the "Watch timer" group, the BIT and buzzer searches
// written back into the fields and the LCD frame frequency. A reader takes the first line with
// its tag and leaves a field whose value does not read as it was; it says whether the line was
// there, so that a part can make the values safe only then.
#pragma once

#include <span>

#include "devices/blocks/serial/UsiChannelBlocks.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

// "BIT %d %d %lf": use, interrupt, period (ms).
bool ReadBitRecord(const CDataReader* in, bool& use, bool& interrupt, double& periodMs);
void WriteBitRecord(CDataWriter* out, bool use, bool interrupt, double periodMs);

// "BUZ %d %lf": use, frequency (Hz).
bool ReadBuzzerRecord(const CDataReader* in, bool& use, double& frequencyHz);
void WriteBuzzerRecord(CDataWriter* out, bool use, double frequencyHz);

// "ADC %d %d %d %d": use, interrupt, data align, sampling clock. A part with an external trigger
// passes it (`trigger` not null): it stands before the clock, "ADC %d %d %d %d %d".
bool ReadAdcRecord(const CDataReader* in, bool& use, bool& interrupt, bool& align, int& clockIndex,
                   int* trigger = nullptr);
void WriteAdcRecord(CDataWriter* out, bool use, bool interrupt, bool align, int clockIndex,
                    const int* trigger = nullptr);

// "WT %d %d %d %d %d": use, interrupt, period, clock source, count.
bool ReadWtRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodIndex, int& clockIndex, int& count);
void WriteWtRecord(CDataWriter* out, bool use, bool interrupt, int periodIndex, int clockIndex, int count);

// What the refresh shows in the top-level group `g`: in "Basic interval timer" the achieved
// period, in "Buzzer" the achieved frequency, in "Watch timer" the count (four hex digits with
// `sixteenBitWtCount`); any other group is left as it is.
void ShowSystemField(CGridProperty* g, double bitPeriodMs, double buzFrequencyHz, int wtCount,
                     bool sixteenBitWtCount = false);

// "System clock" of the parts with an internal RC of four frequencies or an external clock of
// 1 to 12 MHz: "Clock source", "Int. Freq. (MHz)" (`intOptions` with its help text) and
// "Ext. Freq. (MHz)".
CGridProperty* BuildRcOrExternalClockGroup(CDev_Parent& dev, CPropertyGrid* grid, bool external, int intIndex,
                                           std::span<const char* const> intOptions, const char* intHelp, double extHz);

// "LCD %d %d %d %d %d %d %d" of the LCD drivers with a bias resistor choice: display, the part's
// own switch (bias 2R, external power), bias resistor, duty & bias, LCD clock, bias, contrast.
struct LcdRecord {
  bool& display;
  bool& ownSwitch;
  int& biasResistor;
  int& dutyBias;
  int& clockIndex;
  int& bias;
  int& contrast;
};
bool ReadLcdRecord(const CDataReader* in, const LcdRecord& r);
void WriteLcdRecord(CDataWriter* out, const LcdRecord& r);

// "WDT %d %d %d": use, reset (else interrupt), count.
bool ReadWdtRecord(const CDataReader* in, bool& use, bool& reset, int& count);
void WriteWdtRecord(CDataWriter* out, bool use, bool reset, int count);
// "Watch-dog timer": "Use or not", "Action" and "WDTR (8bit Hex)" (a count below 1 is kept as
// 1), then, for a part whose watch-dog can run on its own RC oscillator (`clockChoice` 0 or 1),
// "Clock" (BIT OV or WDTRC).
CGridProperty* BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool reset, int& count,
                             int clockChoice = -1);
// An edit of the three items above; false for any other item ("Clock" is the part's own). A
// typed count of 0 is kept as 1, since a count of 0 never fires.
bool StoreWdtItem(const CGridProperty* prop, bool& use, bool& reset, int& count);

// An edited item of "Basic interval timer", "Buzzer" or "A/D convertor" (with its "External
// trigger" when `trigger` is not null); `typed` says how a typed number reads.
void StoreBitItem(const CGridProperty* prop, bool& use, bool& interrupt, double& periodMs, TypedNumber typed);
void StoreBuzzerItem(const CGridProperty* prop, bool& use, double& frequencyHz, TypedNumber typed);
void StoreAdcItem(const CGridProperty* prop, bool& use, bool& interrupt, bool& align, int& clockIndex,
                  int* trigger = nullptr);

// "Watch timer": "Use or not", "Interrupt", "Period", "Clock source" and the count, "WTR (7bit
// Hex)" or, with `sixteenBitCount`, "WTR (16bit Hex)". A count below 1 is kept as 1.
CGridProperty* BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodIndex,
                            int clockIndex, int& count, bool sixteenBitCount = false);

// The BIT search over its one divider list, the prescaled BIT search (4096/1024/128/16 times
// 2..256) and the buzzer search, the achieved value and the codes written back.
void FitBitFields(double fx, double& periodMs, int& index);
void FitBitPrescaledFields(double fx, double& periodMs, int& prescalerIndex, int& multiplierIndex);
void FitBuzzerFields(double fx, double& frequencyHz, int& prescaler, int& count);

// The LCD frame frequency: the watch timer's input (fSub, fx/256, fx/128 or fx/64 by
// `wtClockIndex`) divided by 256, 128, 64 or 32 (`lcdClockIndex`) and by the duty's divisor
// (`dutyIndex` outside the list takes the first).
double LcdFrameHz(double fx, int wtClockIndex, int lcdClockIndex, std::span<const int> dutyDivisors, int dutyIndex);

}  // namespace common
