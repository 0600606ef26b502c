// Blocks of the infrared remote-control parts of two families: the four timers (8-bit Timer0
// that joins Timer1 as a 16-bit pair, Timer1 with its 10-bit PWM, 16-bit Timer2 and Timer3 with
// the carrier as an input and Timer3's PWM), the REMOCON carrier and data counter, the key scan
// and the watch timer with the IR-capture time base. Each block is its settings, its records, its
// group, its search, its shown values and its code; the device passes in its interrupt vectors,
// whose enable lines follow these parts' rule (IE, IE1, IE2, IE3 by vector / 6, bit vector % 6).
// Edits and the reading of the timer record stay with each family: they parse typed text and
// make damaged records safe each in their own way.
#pragma once

#include <span>
#include <string>

#include "framework/DeviceKit.h"
#include "framework/Source.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common::remote_part {

// ---- Settings --------------------------------------------------------------------------------

struct TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool sixteenBit = false;
  int inputSource = 0;
  int function = 0;  // 0 timer, 1 capture, 2 PWM
  double period = 1.0;  // ms; requested, then achieved
  int tdr = 0;          // count for an external or carrier input (16 bits)
  bool pwmPolarity = false;
  double pwmDuty = 50.0;
  // Found by the searches at every refresh; not stored.
  int prescaler = 0;
  int count = 0;
  int dutyCount = 0;
};

struct RemSettings {
  bool use = false;
  bool interrupt = false;
  int dataCounterInput = 0;  // 0..7: fx/1, fx/2, fx/3, fx/4, fx/8, fx/16, fx/64, Carrier
  double carrierFreq = 38000.0;
  // Projects carry the single-precision 33.3 the part's tools started from.
  double carrierDuty = static_cast<double>(33.3f);
  int carrierDivider = 0;
  int carrierHighCount = 0;
  int carrierLowCount = 0;
};

struct KeySettings {
  bool interrupt = false;
  bool edgeTrigger = false;
  int highLevels = 0;  // bit n: key line KSn triggers high
};

struct WtSettings {
  bool use = false;
  bool interrupt = false;
  double period = 1.0;    // watch timer, ms
  double irPeriod = 1.0;  // IR capture period, ms
  int wtPrescaler = 0;
  int wtCount = 0;
  int irPrescaler = 0;
  int irCount = 0;
};

// The stand-in the refresh puts in for a period of 0 or below, as the single-precision constant
// that stored projects carry.
inline const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

// ---- Records ---------------------------------------------------------------------------------

void WriteTimerRecords(CDataWriter* out, const TimerSettings* timers);
void ReadKeyRecord(const CDataReader* in, KeySettings& key);
void WriteKeyRecord(CDataWriter* out, const KeySettings& key);
void ReadRemRecord(const CDataReader* in, RemSettings& rem);
void WriteRemRecord(CDataWriter* out, const RemSettings& rem);
void ReadWtRecord(const CDataReader* in, WtSettings& wt);
void WriteWtRecord(CDataWriter* out, const WtSettings& wt);

// ---- Groups ----------------------------------------------------------------------------------

void BuildTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const TimerSettings* timers);
void BuildKeyScanGroup(CDev_Parent& dev, CPropertyGrid* grid, const KeySettings& key);
void BuildRemoconGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemSettings& rem);
// The same for a part with its own eight data counter inputs (in RMR code order).
void BuildRemoconGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemSettings& rem,
                       std::span<const char* const> counterInputs);
void BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, const WtSettings& wt);
// How a family reads what is typed into the timer, REMOCON and watch-timer items.
struct EditRules {
  bool leadingNumber = true;  // "12 ms" reads as 12; false: only a number and nothing else reads
  double periodFloor = static_cast<double>(1e-8f);  // stands for a typed period of 0 or below
  int timer1TdrMask = 0xFFFF;                        // Timer1's TDR bits
};
// The edits: true when the edited item belongs to the block.
bool StoreTimerEdit(TimerSettings* timers, const CGridProperty* prop, const EditRules& rules = {});
bool StoreRemoconEdit(RemSettings& rem, const CGridProperty* prop, const EditRules& rules = {});
bool StoreWtEdit(WtSettings& wt, const CGridProperty* prop, const EditRules& rules = {});
bool StoreKeyScanEdit(KeySettings& key, const CGridProperty* prop);

// ---- Searches --------------------------------------------------------------------------------

// Carrier period c x divider / fx, dividers 4, 3, 2, 1 (index 3 down to 0), c 1..255, then the
// high part h / c of the period nearest to the requested duty.
struct CarrierFit {
  int divider = 0;
  int count = 1;
  int highCount = 1;
  int lowCount = 0;
  double frequency = 0.0;
  double dutyPercent = 0.0;
};
CarrierFit FitCarrier(double fx, double carrierHz, double dutyPercent);
void FitCarrierInto(double fx, RemSettings& rem);

// Timer prescalers by clock-select code.
inline constexpr int kTimer0Prescalers[] = {2, 4, 16, 64, 256, 1024, 4096};
inline constexpr int kTimer1Prescalers[] = {1, 2, 16};
inline constexpr int kWideTimerPrescalers[] = {1, 2, 4, 8, 16, 64, 256};
// Watch timer prescalers and IR capture multipliers.
inline constexpr int kWtPrescalers[] = {32, 64, 128, 256};
inline constexpr int kIrPrescalers[] = {1, 2, 3, 4};

// The four timer searches; each replaces the requested period (and duty) by the achieved one.
// Timer1 counting Timer0's output reads Timer0's prescaler, so Timer0 is searched first.
// Timer0 has no PWM; joined with Timer1 (16-bit) it counts up to 65536 instead of 256.
void FitJoinableTimer0(double fx, TimerSettings& t);
void FitPwmTimer1(double fx, TimerSettings& t, const TimerSettings& timer0);
void FitCarrierInputTimer2(double fx, TimerSettings& t);
void FitCarrierInputTimer3(double fx, TimerSettings& t);
// All four in order; a PWM runs from the clock, and a 16-bit Timer0 takes Timer1.
void FitTimers(double fx, TimerSettings* timers);

// Watch timer period (prescalers 32..256, counts 4..2^21) and IR capture period (multipliers
// 1..4, counts 4..16384), both every time.
void FitWatchPeriods(double fx, WtSettings& wt);

// ---- Refresh of the computed items -----------------------------------------------------------

// `lockTimer1Input`: while Timer0 takes Timer1, Timer1's input stays locked with its other items.
void ShowTimerGroup(CPropertyGrid* grid, const TimerSettings* timers, bool lockTimer1Input = false);
void ShowKeyScanGroup(const CDev_Parent& dev, CPropertyGrid* grid);
void ShowRemoconGroup(CPropertyGrid* grid, const RemSettings& rem);
void ShowWtGroup(CPropertyGrid* grid, const WtSettings& wt, bool irCaptureUsed);

// ---- Emitters --------------------------------------------------------------------------------

// "<IE register> |= 0x<bit>;" for the vector, then its routine.
void EmitEnable(CDev_Parent& dev, FuncHeader h, int vector, const char* comment);

// REMOCON carrier; `relativeSfrs` is the part's list of the registers it leaves to the user.
void EmitRemocon(CDev_Parent& dev, const RemSettings& rem, int vector, const char* relativeSfrs);
// The same for a part with its own eight data counter inputs.
void EmitRemocon(CDev_Parent& dev, const RemSettings& rem, int vector, const char* relativeSfrs,
                 std::span<const char* const> counterInputs);

// What the timer emitters need to know beyond the timers themselves.
struct TimerContext {
  int vectors[4] = {};          // interrupt vector of Timer0..Timer3
  bool captureReady[4] = {};    // INTn used with its interrupt enabled (the capture trigger)
  bool irCaptureUsed = false;   // the IR capture block drives Timer2/Timer3 captures
};
void EmitJoinableTimer0(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
void EmitPwmTimer1(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
void EmitCarrierInputTimer2(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
void EmitCarrierInputTimer3(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
// Timer0..Timer3 in that order.
void EmitTimers(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);

// Watch timer, or the IR capture period when the IR capture block is used.
void EmitWtOrIrCapture(CDev_Parent& dev, const WtSettings& wt, bool irCaptureUsed, int vector);

// ---- The I/O ports' per-pin items: BPC state and the pin-change interrupt of port 0 ----------
void ReadPinChangeRecord(const CDataReader* in, int& mask);
void WritePinChangeRecord(CDataWriter* out, int mask);
void ReadBpcRecords(const CDataReader* in, int* bpc, int ports);
void WriteBpcRecords(CDataWriter* out, const int* bpc, int ports);
// "BPC" on pins of ports below `bpcPorts`, "Pin change INT." on port 0.
void AddPortPinItems(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const int* bpc, int bpcPorts,
                     int pinChangeMask);
// Stores an edit of a pin group's own items; the caller has let the framework try first.
void StorePortPinItem(const CDev_Parent& dev, const CGridProperty* prop, int* bpc, int bpcPorts, int& pinChangeMask);

// Opens port_init and writes direction, pull-up, open drain (from port `firstOdPort` on), BPC
// (ports below `bpcPorts`) and the initial value of ports 0..ports-1. The device adds its own
// lines and the pin-change lines after it.
FuncHeader EmitBpcPortRegisters(CDev_Parent& dev, int ports, int firstOdPort, const int* bpc, int bpcPorts);

// The 22-entry vector table of the parts with six movable external interrupts, and the numbers
// their emitters enable.
void AddPinExtIntVectors(CDev_Parent& dev);
inline constexpr int kPeVectorIr = 6;
inline constexpr int kPeVectorBod = 7;
inline constexpr int kPeVectorUartRx = 8;
inline constexpr int kPeVectorI2c = 10;
inline constexpr int kPeVectorTimer0 = 11;
inline constexpr int kPeVectorRemocon = 15;
inline constexpr int kPeVectorWt = 16;
inline constexpr int kPeVectorWdt = 17;
inline constexpr int kPeVectorBit = 18;
inline constexpr int kPeVectorKeyScan = 20;
inline constexpr int kPeVectorPci = 21;

// The pin-change lines that close port_init when some pin of port 0 has its interrupt on.
void EmitPort0PinChange(CDev_Parent& dev, int mask, int vector);

// ---- Six external interrupts, each on one of the pins P00..P17 -------------------------------
// The "Detection" options of every external interrupt of these parts.
inline constexpr const char* kExtIntDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};
inline constexpr const char* kSixteenPins[] = {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07",
                                              "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17"};

struct PinExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 level HIGH, 1 level LOW, 2 edge RISING, 3 edge FALLING
  int pin = 0;        // port x 8 + bit: 0..7 P00..P07, 8..15 P10..P17
};

struct PinExtIntVariant {
  // True: an "INTn" sub-group only where the package has that pin, and the pin item lists the
  // package's port pins; false: all six sub-groups, each with the `pins` list.
  bool fromPackage = false;
  // Without `fromPackage`: the pins a stored index names, P00..P17 unless the part has fewer.
  std::span<const char* const> pins = kSixteenPins;
  const char* pinItem = "";
  const char* pinHelp = "";
  const char* pinComment = "";      // "%d" the interrupt, "%s" its pin
  const char* edgeComments[2] = {};  // of EIEDGE0 and EIEDGE1
  const char* enableComment = "";
};

// Six interrupts, each on one of the sixteen trigger ports of ports 0 and 1.
inline constexpr PinExtIntVariant kTriggerPortExtInts{
    .pinItem = "Trigger port",
    .pinHelp = "Assign external interrupt port",
    .pinComment = "INT.%d = %s",
    .edgeComments = {"INT.3~0 : level / edge", "INT.5~4 : level / edge"},
    .enableComment = "INT. 5,4,3,2,1,0"};

void ReadPinExtIntRecords(const CDataReader* in, PinExtIntSettings* ext, const PinExtIntVariant& v);
void WritePinExtIntRecords(CDataWriter* out, const PinExtIntSettings* ext);
void BuildPinExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, const PinExtIntSettings* ext,
                         const PinExtIntVariant& v);
bool StorePinExtIntEdit(PinExtIntSettings* ext, const CGridProperty* prop, const PinExtIntVariant& v);
void EmitPinExtInts(CDev_Parent& dev, const PinExtIntSettings* ext, const PinExtIntVariant& v);

// ---- Key scan code ---------------------------------------------------------------------------
// A line a part adds to an init function: `statement` (nullptr: an empty line) and its comment.
struct InitLine {
  const char* statement;
  const char* comment;
};
// KeyScan_init: nothing when no pin has a "KSn" function selected; the part's T-key lines follow
// the trigger condition.
void EmitKeyScan(CDev_Parent& dev, const KeySettings& key, int vector, std::span<const InitLine> tKeyLines = {});

// ---- Brown-out detector: "Bod %d %d", group "BOD (Brown out detector)" ------------------------
struct BodSettings {
  bool use = true;
  bool interrupt = false;
};
void ReadBodRecord(const CDataReader* in, BodSettings& bod);
void WriteBodRecord(CDataWriter* out, const BodSettings& bod);
void BuildBodGroup(CDev_Parent& dev, CPropertyGrid* grid, const BodSettings& bod);
bool StoreBodEdit(BodSettings& bod, const CGridProperty* prop);
// BOD_init; `selectionComment` names the bits that select BODout (on some parts also BODSR.6),
// `enableComment` the interrupt enable's line.
void EmitBod(CDev_Parent& dev, const BodSettings& bod, int vector,
             const char* selectionComment = "BODR bit2~1 = BODout selection",
             const char* enableComment = "Enable BOD interrupt");

// ---- System clock: the 12 MHz ring oscillator or an external 1..12 MHz clock -----------------
// Divided by 1, 1.5, 2 or 3; it lives in the base clock record (clkFlag the external clock,
// clkMode the divider, clkFreq the external frequency in Hz). Edits stay with each family.
double RingOrExternalHz(const CDev_Parent& dev);
// A stored clock made safe: a frequency of 0 would make every search divide by zero, and the
// divider's other bits would reach SCCR.
void MakeRingOrExternalSafe(CDev_Parent& dev);
void BuildRingOrExternalGroup(CDev_Parent& dev, CPropertyGrid* grid);
// An edit of the clock items kept in the base clock record (source, external frequency of
// 1 ~ 12 MHz by its leading number, divider); false for an item outside "System clock".
bool StoreBaseClockEdit(CDev_Parent& dev, const CGridProperty* prop);
// The external frequency only on the external clock, and the system clock.
void ShowRingOrExternalGroup(CDev_Parent& dev, CPropertyGrid* grid);
// clock_init; `titleLine`: the function opens with its comment as a line. On the external clock
// the BIT (`bitVector`) wakes the part from STOP once the oscillator has settled.
void EmitRingOrExternalInit(CDev_Parent& dev, bool titleLine, int bitVector);
// The lines of clock_init that switch to the external clock through STOP mode, from "cli();" on:
// the BIT, enabled by `bitEnable` in IE3 meanwhile, wakes the part; `divider` is the SCCR line.
void EmitExternalClockSwitch(FuncHeader h, const std::string& divider, int bitEnable);

// ---- Basic interval timer searches ------------------------------------------------------------
// Basic interval timer on the system clock: divider 16..2048 (index 0..7, outer) times
// 2^(k+1) counts (k 0..7, inner).
struct BitFit {
  int prescaler = 0;
  int countSelect = 0;
  double periodMs = 0.0;
};
BitFit FitBitSystem(double fx, double periodMs);
// The same timer on the 1 MHz ring oscillator: 2^(k+1) ticks of 256 us.
BitFit FitBitRing(double periodMs);

}  // namespace common::remote_part
