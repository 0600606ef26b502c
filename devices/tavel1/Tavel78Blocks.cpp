/*
 * Turns the settings of a microcontroller's on-chip peripherals into generated C initialisation
 * code, with a property grid for editing them. Each block reads its text record, builds a grid
 * group, takes single edits back through Store and writes the same record out again. Where a rate
 * or period can be asked for, BestFit replaces it with the nearest one the dividers can produce
 * and keeps the divider codes. Show then puts the corrected value into the grid, and Emit prints
 * those codes, so BestFit has to run before Emit. The free functions at the end make the same kind
 * of divider search for timers and for a PWM split into two parts.
 */
#include "devices/tavel1/Tavel78Blocks.h"

#include <cmath>

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"

namespace {

// The Store methods recognise the item made by AddUseProperty by this name, so the two texts have
// to agree or switching a peripheral on and off would be ignored.
const char* const kOn = "Use or not";

// Choice 1 counts as set. Two-way lists read through this must therefore keep the set meaning
// second, as "LSB first", "SCK input" and "Reset" do; swapping the entries would invert the stored
// setting.
bool Flag(const CGridProperty* prop) { return CDev_Parent::GetComboIndex(prop) == 1; }
bool Named(const CGridProperty* prop, const char* name) { return EqualsNoCase(prop->GetName(), name); }

// Without a grid there is no group, and each Build then returns before adding items.
CGridProperty* NewGroup(CPropertyGrid* grid, const char* name) {
  return grid ? grid->AddProperty(CGridProperty::MakeGroup(name)) : nullptr;
}

void Collapse(CGridProperty* group) {
  if (group) group->Expand(false);
}

// The index is the item's position in the group, counted from 0 in the order Build added it.
// Inserting or moving an item in a Build method means changing the index in the matching Show as
// well.
void SetItemText(CGridProperty* group, int index, const std::string& text) {
  if (CGridProperty* item = group ? group->GetSubItem(index) : nullptr) item->SetValue(text);
}

}  // namespace

// Leaves `out` untouched unless a number was read, so a caller can keep its old value on bad
// input.
bool ReadHexItem(const CGridProperty* prop, int& out) {
  if (!prop) return false;
  int v = 0;
  if (ScanRecord(prop->GetValue(), "%x", {v}) != 1) return false;
  out = v;
  return true;
}

// ---- Basic interval timer -----------------------------------------------------------------

bool TavelBitBlock::Read(const CDataReader* in) {
  if (!in) return false;
  // A missing record is not an error: the fields keep the values they had and the result is still
  // true. Only a missing reader gives false. The other blocks follow the same rule.
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %lf", {bitUse, bitInterrupt, bitPeriodMs});
  return true;
}

bool TavelBitBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  // The fields must stay in the order in which Read scans them. The period is saved with six
  // decimals, the same precision the grid shows.
  out->Printf("BIT %d %d %lf\n", bitUse, bitInterrupt, bitPeriodMs);
  return true;
}

void TavelBitBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = NewGroup(grid, "Basic interval timer");
  if (!g) return;
  dev.AddUseProperty(g, bitUse);
  dev.AddEnableProperty("Interrupt", g, bitInterrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bitPeriodMs), "Specifies the BIT period");
  Collapse(g);
}

void TavelBitBlock::Store(const CGridProperty* prop) {
  if (Named(prop, kOn)) bitUse = Flag(prop);
  else if (Named(prop, "Interrupt")) bitInterrupt = Flag(prop);
  else if (Named(prop, "Period (ms)")) ReadItemDouble(prop, bitPeriodMs);
}

// Tries all 32 combinations of prescaler and counter bit and keeps the one nearest to the wanted
// period. At fx = 8 MHz a period of 1 ms is 8000 clocks; the nearest reachable is 8192, so the
// period becomes 1.024 ms. fx must be positive.
void TavelBitBlock::BestFit(double fx) {
  static const int kPrescaler[4] = {4096, 1024, 128, 16};
  double t = bitPeriodMs / 1000;
  // The limits are the shortest and longest reachable periods: 2 * 16 = 32 clocks and 256 * 4096 =
  // 1048576 clocks. Because the shortest one is never above t, its error is at most t, and the
  // search starting with best = t always finds a choice.
  if (t < 32 / fx) t = 32 / fx;
  if (t > 1048576 / fx) t = 1048576 / fx;
  double best = t;
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 8; ++k) {
      double period = static_cast<double>(1 << (k + 1)) * kPrescaler[p] / fx;
      double err = std::fabs(t - period);
      // On equal errors the later candidate wins. 8192 clocks can be made as 2 * 4096, 8 * 1024 or
      // 64 * 128; the last is taken, giving prescaler index 2 and count code 5. Changing this to <
      // would change the generated register values.
      if (err <= best) {
        best = err;
        bitCountCode = k;
        bitPrescalerIndex = p;
      }
    }
  }
  // The request is replaced by the period really obtained, which is what the grid, the saved
  // record and the generated comment show afterwards.
  bitPeriodMs = static_cast<double>(1 << (bitCountCode + 1)) * kPrescaler[bitPrescalerIndex] / fx * 1000;
}

void TavelBitBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("%.6lf", bitPeriodMs)); }

void TavelBitBlock::Emit(CDev_Parent& dev, int vector) const {
  if (!bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // The count code fills bits 0..2 and the prescaler index bits 5..6. Index 2 with code 5 gives
  // 0x45. Bit 3 is left clear for the separate counter clear that follows.
  AddCodeLine(Fmt("period = %lfmS", bitPeriodMs), h, Fmt("BITCR = 0x%02X;", (bitPrescalerIndex * 32) | bitCountCode));
  AddCodeLine("clear counter", h, "BITCR |= 0x08;");
  AddCodeLine("clear BIT interrupt flag", h, "BITCR &= 0x7F;");
  if (bitInterrupt) {
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x10;");
    dev.EmitInterruptRoutine(vector);
  }
}

// ---- Brown-out detector ---------------------------------------------------------------------

namespace {
const char* const kLvMode[] = {"Keep LVREN bit", "Enable LVREN bit", ""};
// The position in this list is what gets saved and what Emit turns into register bits, so entries
// cannot be reordered or inserted freely. The 15 choices match the limit given to ClampIndex in
// Read.
const char* const kLvReset[] = {"Not use", "1.60V", "2.00V", "2.10V", "2.20V", "2.32V", "2.44V", "2.59V",
                                "2.75V",   "2.93V", "3.14V", "3.38V", "3.67V", "4.00V", "4.40V", ""};
// Has no 1.60V entry, so the same voltage sits one place lower than in the reset list: 2.00V is
// index 1 here and index 2 there. Read limits it to 14 choices.
const char* const kLvIndicator[] = {"Not use", "2.00V", "2.10V", "2.20V", "2.32V", "2.44V", "2.59V", "2.75V",
                                    "2.93V",   "3.14V", "3.38V", "3.67V", "4.00V", "4.40V", ""};
}  // namespace

bool TavelBodBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("Bod")) {
    ScanRecord(*rest, "%d %d %d", {bodLvrenMode, bodResetLevel, bodIndicatorLevel});
    bodResetLevel = ClampIndex(bodResetLevel, 15, 1);
    bodIndicatorLevel = ClampIndex(bodIndicatorLevel, 14, 0);
  }
  return true;
}

bool TavelBodBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("Bod %d %d %d\n", bodLvrenMode, bodResetLevel, bodIndicatorLevel);
  return true;
}

void TavelBodBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = NewGroup(grid, "BOD control");
  if (!g) return;
  dev.AddComboProperty(g, bodLvrenMode, kLvMode, "L.V. mode", "LVREN bit value when power down mode is released");
  dev.AddComboProperty(g, bodResetLevel, kLvReset, "L.V. reset", "Select Low voltage reset level");
  dev.AddComboProperty(g, bodIndicatorLevel, kLvIndicator, "L.V. indicator", "Select Low voltage detection level");
  Collapse(g);
}

void TavelBodBlock::Store(const CGridProperty* prop) {
  if (Named(prop, "L.V. mode")) bodLvrenMode = Flag(prop);
  else if (Named(prop, "L.V. reset")) bodResetLevel = CDev_Parent::GetComboIndex(prop);
  else if (Named(prop, "L.V. indicator")) bodIndicatorLevel = CDev_Parent::GetComboIndex(prop);
}

void TavelBodBlock::Emit() const {
  // With this combination both registers would come out as 0x00, so no function is generated at
  // all.
  if (!bodLvrenMode && bodResetLevel == 1 && bodIndicatorLevel == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  int lvrcr = bodLvrenMode ? 0x80 : 0;
  // "Not use" sets bit 0; a level goes into bits 1..4 counted from 1.60V. Index 2 (2.00V) gives
  // 0x02 and index 14 (4.40V) gives 0x1A. The L.V. mode bit 0x80 is kept beside it.
  lvrcr |= bodResetLevel == 0 ? 0x01 : ((2 * (bodResetLevel - 1)) & 0x1E);
  AddCodeLine("Set LVR level", h, Fmt("LVRCR = 0x%02X;", lvrcr));
  // Bit 4 switches the indicator on and the low bits hold the level counted from 2.00V: index 1
  // gives 0x10, index 13 (4.40V) gives 0x1C.
  int lvicr = bodIndicatorLevel <= 0 ? 0 : (0x10 | ((bodIndicatorLevel - 1) & 0x0F));
  AddCodeLine("Set LVI level", h, Fmt("LVICR = 0x%02X;", lvicr));
}

// ---- Buzzer -------------------------------------------------------------------------------

bool TavelBuzzerBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %lf", {buzUse, buzFrequencyHz});
  return true;
}

bool TavelBuzzerBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("BUZ %d %lf\n", buzUse, buzFrequencyHz);
  return true;
}

void TavelBuzzerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = NewGroup(grid, "Buzzer");
  if (!g) return;
  dev.AddUseProperty(g, buzUse);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", buzFrequencyHz), "Specifies the buzzer clock frequency");
  Collapse(g);
}

void TavelBuzzerBlock::Store(const CGridProperty* prop) {
  if (Named(prop, kOn)) buzUse = Flag(prop);
  else if (Named(prop, "Frequency (Hz)")) ReadItemDouble(prop, buzFrequencyHz);
}

namespace {
// Takes the first, and so the fastest, prescaler whose range contains the frequency, then looks
// for the nearest count within it. At fx = 8 MHz and 1000 Hz, prescaler 32 gives 125000 / n, so n
// = 125 is exact and buzCount becomes 124.
void FitBuzzerOnce(TavelBuzzerBlock& b, double fx) {
  static const int kPrescaler[4] = {32, 64, 128, 256};
  double f = b.buzFrequencyHz;
  // The lowest frequency is fx / (2 * 256 * 256) and the highest fx / (2 * 32 * 1). Neighbouring
  // prescaler ranges overlap, so a value between these limits falls into at least one of them.
  if (f < fx / 131072) f = fx / 131072;
  if (f > fx / 64) f = fx / 64;
  b.buzFrequencyHz = f;
  for (int P : kPrescaler) {
    if (!(fx / (512 * P) <= f && f <= fx / (2 * P))) continue;
    // This is the error of the slowest candidate, n = 256, so at least that one passes the test
    // below and the count and prescaler are set together.
    double best = f - fx / (512 * P);
    double chosen = f;
    for (int n = 1; n <= 256; ++n) {
      double candidate = fx / (2 * P * n);
      double err = std::fabs(f - candidate);
      if (err <= best) {
        best = err;
        // The register holds the divider less one, which lets 1..256 fit in a byte as 0..255.
        b.buzCount = n - 1;
        b.buzPrescaler = P;
        chosen = candidate;
      }
    }
    b.buzFrequencyHz = chosen;
    return;
  }
}
}  // namespace

void TavelBuzzerBlock::BestFit(double fx) {
  // For example, 488 Hz at 8 MHz is just below the range of prescaler 32, so prescaler 64 with n =
  // 128 is taken and gives 488.28 Hz. That is the lower edge for prescaler 32, and the second call
  // moves to it with n = 256.
  FitBuzzerOnce(*this, fx);
  // A result on the lower edge of a faster prescaler's range is reached by that prescaler too,
  // and the next refresh would take it there: settle on it now, so that refreshing again never
  // changes BUZCR/BUZDR. The second pass keeps the frequency exactly.
  FitBuzzerOnce(*this, fx);
}

void TavelBuzzerBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", buzFrequencyHz)); }

void TavelBuzzerBlock::Emit() const {
  if (!buzUse) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", buzFrequencyHz), h, nullptr);
  int c = buzPrescaler == 32 ? 0 : buzPrescaler == 64 ? 1 : buzPrescaler == 128 ? 2 : 3;
  // The prescaler code sits in bits 1..2. Bit 0 is the sound switch and stays clear, so the buzzer
  // is silent until the generated BUZ_OnOff is called with a nonzero argument.
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", 2 * c));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", buzCount & 0xFF));
  DeclareFunction("void BUZ_OnOff(unsigned char On)", "Buzzer ON(On=1) / OFF(On=0)");
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

// ---- External and key interrupts ------------------------------------------------------------

namespace {
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH", ""};
}  // namespace

bool TavelExtIntBlock::Read(const CDataReader* in) {
  if (!in) return false;
  // Write puts the channel number directly after the tag, so the number is the first value scanned
  // here. Records for channels outside 0..entryCount-1 are skipped, which keeps the array access
  // in bounds.
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1, use = 0, irq = 0, det = 0;
    int got = ScanRecord(rest, "%d %d %d %d", {n, use, irq, det});
    if (got < 1 || n < 0 || n >= entryCount) return;
    Entry& e = extInt[n];
    // The count of scanned values guards each field: a short record changes only what it contains
    // and leaves the rest of the entry alone.
    if (got >= 2) e.use = use != 0;
    if (got >= 3) e.interrupt = irq != 0;
    // A detection outside the three options would spill into the neighbour's register bits.
    if (got >= 4) e.detection = ClampIndex(det, 3, 0);
  });
  return true;
}

bool TavelExtIntBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  for (int n = 0; n < entryCount; ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, extInt[n].use, extInt[n].interrupt, extInt[n].detection);
  return true;
}

namespace {
void BuildChannels(CDev_Parent& dev, CPropertyGrid* grid, const char* groupName, const char* prefix, int count,
                   const TavelExtIntBlock::Entry* entries) {
  CGridProperty* g = NewGroup(grid, groupName);
  if (!g) return;
  for (int n = 0; n < count; ++n) {
    std::string name = Fmt("%s%d", prefix, n);
    // Channels whose pin the part does not have get no sub-group. The remaining names keep their
    // real channel number, so gaps in the grid do not shift the entries that Store writes to.
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* sub = g->AddSubItem(CGridProperty::MakeGroup(name));
    dev.AddUseProperty(sub, entries[n].use);
    dev.AddEnableProperty("Interrupt", sub, entries[n].interrupt);
    dev.AddComboProperty(sub, entries[n].detection, kDetection, "Detection", "One of: level or edge");
    sub->Expand(false);
  }
  g->Expand(false);
}
}  // namespace

void TavelExtIntBlock::BuildExt(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildChannels(dev, grid, "Ext. interrupt", "EINT", entryCount, extInt);
}

// Key channels use the first 8 entries of the same array as the external interrupts. This count,
// the limit in Store and the loop in EmitKey do not follow entryCount, so the array must hold at
// least 8 entries.
void TavelExtIntBlock::BuildKey(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildChannels(dev, grid, "KEY interrupt", "KEY", 8, extInt);
}

// The items have the same names in every channel, so the channel comes from the parent:
// "Detection" under "EINT3" changes extInt[3].
void TavelExtIntBlock::Store(const CGridProperty* prop) {
  const CGridProperty* parent = prop->GetParent();
  if (!parent) return;
  const std::string& p = parent->GetName();
  int n = -1, limit = 0;
  if (StartsWithNoCase(p, "EINT") && p.size() > 4 && std::isdigit(static_cast<unsigned char>(p[4]))) {
    ScanRecord(std::string_view(p).substr(4), "%d", {n});
    // The digit test matters for the group "KEY interrupt", which also begins with "KEY" but names
    // no channel. Edits below such a parent are left to others.
    limit = entryCount;
  } else if (StartsWithNoCase(p, "KEY") && p.size() > 3 && std::isdigit(static_cast<unsigned char>(p[3]))) {
    ScanRecord(std::string_view(p).substr(3), "%d", {n});
    limit = 8;
  } else {
    return;
  }
  if (n < 0 || n >= limit) return;
  Entry& e = extInt[n];
  if (Named(prop, kOn)) e.use = Flag(prop);
  else if (Named(prop, "Interrupt")) e.interrupt = Flag(prop);
  else if (Named(prop, "Detection")) e.detection = CDev_Parent::GetComboIndex(prop);
}

// The range is inclusive at both ends and is cut off at entryCount.
bool TavelExtIntBlock::AnyUsed(int first, int last) const {
  for (int n = first; n <= last && n < entryCount; ++n)
    if (extInt[n].use) return true;
  return false;
}

void TavelExtIntBlock::EmitKey(CDev_Parent& dev, int vector) const {
  // Without a key in use there is no function, even if an unused entry has its interrupt enabled.
  if (!AnyUsed(0, 7)) return;
  const FuncHeader h("void KeyINT_init()");
  OpenInitFunction(h, "initialize KEY interrupt");
  bool enable = false;
  unsigned v = 0;
  for (int n = 0; n < 8; ++n) {
    const Entry& e = extInt[n];
    if (!e.use) continue;
    // The group finds key pins by "KEYn", so the check and its warning use that name too.
    std::string name = Fmt("KEY%d", n);
    if (dev.FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    if (e.interrupt) enable = true;
    // Each key owns two bits, and the detection is stored plus one because 0 stands for a key not
    // in use. KEY0 on falling edge adds 2, KEY5 on both edges adds 3 << 10, so KPOL1 becomes 0x0C
    // and KPOL0 0x02.
    v += static_cast<unsigned>(e.detection + 1) << (2 * n);
  }
  AddCodeLine("edge : KEY INT.7~4", h, Fmt("KPOL1 = 0x%02X;", (v >> 8) & 0xFF));
  AddCodeLine("edge : KEY INT.3~0", h, Fmt("KPOL0 = 0x%02X;", v & 0xFF));
  // One enable bit and one interrupt routine serve all keys, so a single key with its interrupt on
  // is enough to generate them.
  if (enable) {
    AddCodeLine("Enable KEY interrupt", h, "IE |= 0x20;");
    dev.EmitInterruptRoutine(vector);
  }
}

// ---- SIO ------------------------------------------------------------------------------------

namespace {
const char* const kSioMode[] = {"Transmit only", "Receive only", "Both", ""};
const char* const kBitOrder[] = {"MSB first", "LSB first", ""};
const char* const kSioClock[] = {"internal clock", "SCK input", ""};
const char* const kSioEdge[] = {"T:falling, R:rising", "T:rising, R:falling", ""};
const char* const kSioInput[] = {"Si pin", "So pin", ""};
}  // namespace

bool TavelSioBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("SIO", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %d %d %d %lf",
               {sioUse, sioInterrupt, sioLsbFirst, sioSckInput, sioEdge, sioInputSo, sioMode, sioBaud});
  });
  // Applied even without a record. The mode is later multiplied into register bits, so a larger
  // number would run into the bits beside it.
  sioMode = ClampIndex(sioMode, 3, 0);
  return true;
}

bool TavelSioBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("SIO %d %d %d %d %d %d %d %lf\n", sioUse, sioInterrupt, sioLsbFirst, sioSckInput, sioEdge, sioInputSo,
              sioMode, sioBaud);
  return true;
}

void TavelSioBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = NewGroup(grid, "SIO interface");
  if (!g) return;
  dev.AddUseProperty(g, sioUse);
  dev.AddEnableProperty("Interrupt", g, sioInterrupt);
  dev.AddComboProperty(g, sioMode, kSioMode, "Mode", "One of: Transmit, Receive, Both");
  dev.AddComboProperty(g, sioLsbFirst, kBitOrder, "bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(g, sioSckInput, kSioClock, "Clock source", "One of: internal, SCK input");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", sioBaud), "Specifies the communication speed");
  dev.AddComboProperty(g, sioEdge, kSioEdge, "Clock edge", "Select edge for Transmit and Receive");
  dev.AddComboProperty(g, sioInputSo, kSioInput, "Input port", "One of: Si, So");
  Collapse(g);
}

void TavelSioBlock::Store(const CGridProperty* prop) {
  if (Named(prop, kOn)) sioUse = Flag(prop);
  else if (Named(prop, "Interrupt")) sioInterrupt = Flag(prop);
  else if (Named(prop, "bit order")) sioLsbFirst = Flag(prop);
  else if (Named(prop, "Clock source")) sioSckInput = Flag(prop);
  else if (Named(prop, "Clock edge")) sioEdge = Flag(prop);
  else if (Named(prop, "Input port")) sioInputSo = Flag(prop);
  else if (Named(prop, "Mode")) sioMode = CDev_Parent::GetComboIndex(prop);
  else if (Named(prop, "Baudrate")) ReadItemDouble(prop, sioBaud);
}

// The rate is fx / (4 * (n + 1)) with n from 3 to 255, which explains the limits fx / 16 and fx /
// 1024. At 8 MHz, 100000 baud gives n = 19 with no error, written as SIOPS = 0x13. Between two
// equally near rates the slower one is kept.
void TavelSioBlock::BestFit(double fx) {
  if (sioBaud < fx / 1024) sioBaud = fx / 1024;
  if (sioBaud > fx / 16) sioBaud = fx / 16;
  double best = fx / 16;
  for (int n = 3; n <= 255; ++n) {
    double rate = fx / (4 * (n + 1));
    double err = std::fabs(sioBaud - rate);
    if (err <= best) {
      best = err;
      sioPrescaler = n;
    }
  }
  sioBaud = fx / (4 * sioPrescaler + 4);
}

void TavelSioBlock::Show(CGridProperty* group) const {
  if (CGridProperty* item = group ? group->GetSubItem(5) : nullptr) {
    item->SetValue(Fmt("%.6lf", sioBaud));
    // An external SCK sets the speed, so the baud rate is hidden in that case. It keeps its value
    // and returns when the internal clock is chosen again.
    item->Show(!sioSckInput);
  }
}

void TavelSioBlock::Emit(CDev_Parent& dev, int vector) const {
  if (!sioUse) return;
  const FuncHeader h("void SIO_init()");
  OpenInitFunction(h, "initialize SIO interface");
  const char* order = sioLsbFirst ? "LSB 1st" : "MSB 1st";
  AddCodeLine(sioSckInput ? Fmt("%s, SCK", order) : Fmt("%s, %.6lfbps", order, sioBaud), h, nullptr);
  dev.RequirePinFunction("SCK", "SIO");
  dev.RequirePinFunction("Si", "SIO");
  dev.RequirePinFunction("So", "SIO");
  // Bit 1 is left clear on purpose of order: the generated SIO_start sets it once everything else
  // is configured.
  int cr = (sioSckInput ? 0xA0 : 0x20) | (sioLsbFirst ? 0x40 : 0) | (sioInputSo ? 0x10 : 0) | (sioMode * 4) |
           (sioEdge ? 0x01 : 0);
  AddCodeLine("Set SIO", h, Fmt("SIOCR = 0x%02X;", cr));
  // The prescaler only matters when the part makes the clock itself.
  if (!sioSckInput) AddCodeLine("Set baudrate", h, Fmt("SIOPS = 0x%02X;", sioPrescaler));
  if (sioInterrupt) {
    AddCodeLine("enable SIO interrupt", h, "IE1 |= 0x20;");
    dev.EmitInterruptRoutine(vector);
  }
  DeclareFunction("void SIO_start()", "start SIO");
  AddCodeLine("start", FuncHeader("void SIO_start()"), "SIOCR |= 0x02;");
}

// ---- UART -----------------------------------------------------------------------------------

namespace {
const char* const kParity[] = {"Nothing", "Even", "Odd", ""};
}  // namespace

bool TavelUartBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %lf %d %d %d",
               {uartUse, uartRxInterrupt, uartTxInterrupt, uartBaud, uartParity, uartDataBits, uartStopBits});
  });
  uartParity = ClampIndex(uartParity, 3, 0);
  // Impossible frame lengths fall back to 8 data bits and 1 stop bit, instead of to the nearest
  // limit.
  if (uartDataBits < 5 || uartDataBits > 9) uartDataBits = 8;
  if (uartStopBits < 1 || uartStopBits > 2) uartStopBits = 1;
  return true;
}

bool TavelUartBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("UART %d %d %d %lf %d %d %d\n", uartUse, uartRxInterrupt, uartTxInterrupt, uartBaud, uartParity,
              uartDataBits, uartStopBits);
  return true;
}

// Parts without the receive pin get no UART group. The result tells the caller whether the group
// exists, for example before it relies on the group's position.
bool TavelUartBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (dev.FindPinByName("RXD") < 1) return false;
  CGridProperty* g = NewGroup(grid, "UART interface");
  if (!g) return false;
  dev.AddUseProperty(g, uartUse);
  dev.AddEnableProperty("Rx interrupt", g, uartRxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, uartTxInterrupt);
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", uartBaud), "Specifies the communication speed");
  dev.AddComboProperty(g, uartParity, kParity, "Parity", "One of: Nothing, Even, Odd");
  AddSpinProperty(g, "Data bit count", uartDataBits, 5, 9, "Specifies the data bit length")->AllowEdit(false);
  AddSpinProperty(g, "Stop bit count", uartStopBits, 1, 2, "Specifies the stop bit length")->AllowEdit(false);
  Collapse(g);
  return true;
}

void TavelUartBlock::Store(const CGridProperty* prop) {
  if (Named(prop, kOn)) uartUse = Flag(prop);
  else if (Named(prop, "Rx interrupt")) uartRxInterrupt = Flag(prop);
  else if (Named(prop, "Tx interrupt")) uartTxInterrupt = Flag(prop);
  else if (Named(prop, "Baudrate")) ReadItemDouble(prop, uartBaud);
  else if (Named(prop, "Parity")) uartParity = CDev_Parent::GetComboIndex(prop);
  else if (Named(prop, "Data bit count")) {
    int v = uartDataBits;
    // A number outside the range is dropped and the former setting stays, so Emit can count on
    // 5..9 data bits.
    if (ReadItemInt(prop, v) && v >= 5 && v <= 9) uartDataBits = v;
  } else if (Named(prop, "Stop bit count")) {
    int v = uartStopBits;
    if (ReadItemInt(prop, v) && v >= 1 && v <= 2) uartStopBits = v;
  }
}

// Searches both speed modes over all 256 baud codes, with rate = fx * (d + 1) / (16 * (n + 1)).
// The limits are double speed with n = 0, fx / 8, and normal speed with n = 255, fx / 4096.
void TavelUartBlock::BestFit(double fx) {
  if (uartBaud < fx / 4096) uartBaud = fx / 4096;
  if (uartBaud > fx / 8) uartBaud = fx / 8;
  double best = fx / 8;
  // Normal speed is tried last so that it wins ties. At 8 MHz, 9600 baud gives 9615.38 with double
  // speed and n = 103 as well as with normal speed and n = 51; the second is kept, so UARTBD is
  // 0x33. 115200 is closer with double speed, n = 8.
  for (int d = 1; d >= 0; --d) {
    for (int n = 0; n <= 255; ++n) {
      double rate = fx * (d + 1) / (16 * (n + 1));
      double err = std::fabs(uartBaud - rate);
      if (err <= best) {
        best = err;
        uartDoubleSpeed = d;
        uartBaudCode = n;
      }
    }
  }
  uartBaud = fx * (uartDoubleSpeed + 1) / (16 * (uartBaudCode + 1));
}

void TavelUartBlock::Show(CGridProperty* group) const {
  SetItemText(group, 3, Fmt("%.6lf", uartBaud));
  ShowOption(group ? group->GetSubItem(0) : nullptr, uartUse ? 1 : 0);
}

void TavelUartBlock::Emit(CDev_Parent& dev, int rxVector, int txVector) const {
  if (!uartUse) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  char parity = uartParity == 1 ? 'E' : uartParity == 2 ? 'O' : 'N';
  AddCodeLine(Fmt("UART : %dbps %c %d %d", static_cast<int>(uartBaud), parity, uartDataBits, uartStopBits), h,
              nullptr);
  dev.RequirePinFunction("RxD", "UART");
  dev.RequirePinFunction("TxD", "UART");
  // Written with = before the other settings; the later write to this register uses |= so that
  // this bit survives.
  AddCodeLine("activate UART", h, "UARTCR2 = 0x02;");
  // Parity and data length share one register. Even parity with 8 data bits gives 0x20 | 0x06 =
  // 0x26; 5 data bits is the case that adds nothing.
  int cr1 = uartParity == 1 ? 0x20 : uartParity == 2 ? 0x30 : 0;
  switch (uartDataBits) {
    case 6: cr1 |= 0x02; break;
    case 7: cr1 |= 0x04; break;
    case 8: cr1 |= 0x06; break;
    case 9: cr1 |= 0x0E; break;
    default: break;
  }
  AddCodeLine("bit count, parity", h, Fmt("UARTCR1 = 0x%02X;", cr1));
  int cr2 = (uartRxInterrupt || uartTxInterrupt) ? 0x8C : 0x0C;
  if (uartTxInterrupt) cr2 |= 0x40;
  if (uartRxInterrupt) cr2 |= 0x20;
  if (uartDoubleSpeed != 0) cr2 |= 0x01;
  AddCodeLine("interrupt, speed", h, Fmt("UARTCR2 |= 0x%02X;", cr2));
  AddCodeLine("stop bit", h, Fmt("UARTCR3 = 0x%02X;", uartStopBits == 2 ? 0x04 : 0x00));
  if (uartDataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, "//UARTCR3 |= 0x02;");
    AddCodeLine("enable line when you want to set Rx 9th bit", h, "//UARTCR3 |= 0x01;");
  }
  AddCodeLine("baud rate", h, Fmt("UARTBD = 0x%02X;", uartBaudCode));
  // The two directions are collected first so that a single line enables them: both together give
  // 0x18, and neither gives no line.
  int ie = 0;
  if (uartRxInterrupt) {
    dev.EmitInterruptRoutine(rxVector);
    ie |= 0x08;
  }
  if (uartTxInterrupt) {
    dev.EmitInterruptRoutine(txVector);
    ie |= 0x10;
  }
  if (ie) AddCodeLine("enable UART interrupt", h, Fmt("IE1 |= 0x%02X;", ie));
  DeclareFunction("void UART_write(unsigned char dat)", "write UART");
  DeclareFunction("unsigned char UART_read()", "read UART");
  const FuncHeader rd("unsigned char UART_read()");
  AddCodeLine(nullptr, rd, "unsigned char dat;");
  AddCodeLine(nullptr, rd, nullptr);
  // The generated reader and writer wait in a loop without a time limit: reading blocks until a
  // byte has arrived, writing until the data register can take the next one.
  AddCodeLine("wait", rd, "while(!(UARTST & 0x20));");
  AddCodeLine("read", rd, "dat = UARTDR;");
  AddCodeLine(nullptr, rd, "return\tdat;");
  const FuncHeader wr("void UART_write(unsigned char dat)");
  AddCodeLine("wait", wr, "while(!(UARTST & 0x80));");
  AddCodeLine("write", wr, "UARTDR = dat;");
}

// ---- Watchdog timer ---------------------------------------------------------------------------

namespace {
const char* const kWdtAction[] = {"Interrupt", "Reset", ""};
const char* const kWdtClock[] = {"BIT OV", "WDTRC", ""};
const char* const kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)", ""};
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64", ""};
}  // namespace

bool TavelWdtBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {wdtUse, wdtReset, wdtCount});
    wdtCount &= 0xFF;
  }
  return true;
}

bool TavelWdtBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("WDT %d %d %d\n", wdtUse, wdtReset, wdtCount);
  return true;
}

void TavelWdtBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = NewGroup(grid, "Watch-dog timer");
  if (!g) return;
  dev.AddUseProperty(g, wdtUse);
  dev.AddComboProperty(g, wdtReset, kWdtAction, "Action", "One of: interrupt or Reset");
  // The count must not be 0, which Read can yield because it keeps only the low 8 bits (256
  // becomes 0). Raising it here is why Build is not const.
  if (wdtCount < 1) wdtCount = 1;
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", wdtCount), "Specifies Watch-dog timer's 8bit count value");
  dev.AddComboProperty(g, (dev.sp_SFR0.values[0] & 0xFF) != 0, kWdtClock, "Clock", "Control WDT Clock selection");
  Collapse(g);
}

void TavelWdtBlock::Store(CDev_Parent& dev, const CGridProperty* prop) {
  if (Named(prop, kOn)) {
    wdtUse = Flag(prop);
  } else if (Named(prop, "Action")) {
    wdtReset = Flag(prop);
  } else if (Named(prop, "WDTR (8bit Hex)")) {
    int v = 0;
    if (ReadHexItem(prop, v)) wdtCount = (v & 0xFF) ? (v & 0xFF) : 1;
  } else if (Named(prop, "Clock")) {
    int& word = dev.sp_SFR0.values[0];
    // The clock choice lives in the device's word and not in the WDT record, and takes only the
    // low byte. The upper bits belong to other settings and are kept: 0x1200 with "WDTRC" becomes
    // 0x1201.
    word = static_cast<int>((static_cast<unsigned>(word) & ~0xFFu) | static_cast<unsigned>(CDev_Parent::GetComboIndex(prop)));
  }
}

void TavelWdtBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("0x%02X", wdtCount)); }

void TavelWdtBlock::Emit(CDev_Parent& dev, int vector) const {
  if (!wdtUse) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTDR = 0x%02X;", wdtCount));
  AddCodeLine("setting", h, Fmt("WDTCR = 0x%02X;", wdtReset ? 0xC0 : 0x80));
  // This is OR-ed in after the plain assignment to WDTCR above; placed before it, the clock choice
  // would be lost.
  if ((dev.sp_SFR0.values[0] & 0xFF) != 0) AddCodeLine("Use WDTRC", h, "WDTCR |= 0x02;");
  AddCodeLine(nullptr, h, "WDT_clear();");
  // With the reset action there is nothing to handle in software, so neither the enable line nor
  // the routine is generated.
  if (!wdtReset) {
    AddCodeLine("Enable WDT interrupt", h, "IE3 |= 0x08;");
    dev.EmitInterruptRoutine(vector);
  }
  DeclareFunction("void WDT_clear()", "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", FuncHeader("void WDT_clear()"), "WDTCR |= 0x20;");
}

// ---- Watch timer ----------------------------------------------------------------------------

bool TavelWtBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount});
    wtPeriod = ClampIndex(wtPeriod, 4, 0);
    wtClockSource = ClampIndex(wtClockSource, 4, 0);
    // Only 7 bits hold the count because bit 7 of the same register is the clear command used in
    // Emit.
    wtCount &= 0x7F;
  }
  return true;
}

bool TavelWtBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("WT %d %d %d %d %d\n", wtUse, wtInterrupt, wtPeriod, wtClockSource, wtCount);
  return true;
}

void TavelWtBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = NewGroup(grid, "Watch timer");
  if (!g) return;
  dev.AddUseProperty(g, wtUse);
  dev.AddEnableProperty("Interrupt", g, wtInterrupt);
  dev.AddComboProperty(g, wtPeriod, kWtPeriod, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, wtClockSource, kWtClock, "Clock source", "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  if (wtCount < 1) wtCount = 1;
  AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", wtCount), "Specifies Watch timer's 7bit count value");
  Collapse(g);
}

void TavelWtBlock::Store(const CGridProperty* prop) {
  if (Named(prop, kOn)) {
    wtUse = Flag(prop);
  } else if (Named(prop, "Interrupt")) {
    wtInterrupt = Flag(prop);
  } else if (Named(prop, "Period")) {
    wtPeriod = CDev_Parent::GetComboIndex(prop);
  } else if (Named(prop, "Clock source")) {
    wtClockSource = CDev_Parent::GetComboIndex(prop);
  } else if (Named(prop, "WTR (7bit Hex)")) {
    int v = 0;
    // Text that is not a hex number leaves the count alone. A value whose low 7 bits are all zero,
    // such as 0x80, is stored as 1.
    if (ReadHexItem(prop, v)) wtCount = (v & 0x7F) ? (v & 0x7F) : 1;
  }
}

void TavelWtBlock::Show(CGridProperty* group) const { SetItemText(group, 4, Fmt("0x%02X", wtCount)); }

void TavelWtBlock::Emit(CDev_Parent& dev, int vector) const {
  if (!wtUse) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  // Bit 7 switches the timer on, the period choice fills bits 2..3 and the clock source bits 0..1.
  // Period "Fwck/16384" (2) with "fSub" (0) gives 0x88.
  AddCodeLine("setting", h, Fmt("WTCR = 0x%02X;", 0x80 | ((wtPeriod & 3) * 4) | (wtClockSource & 3)));
  AddCodeLine("set duty", h, Fmt("WTDR = 0x%02X;", wtCount & 0x7F));
  // The clear bit shares the register with the count, so the count is repeated here; writing 0x80
  // alone would replace it with 0.
  AddCodeLine("clear WT", h, Fmt("WTDR = 0x%02X;", (wtCount & 0x7F) | 0x80));
  if (wtInterrupt) {
    AddCodeLine("Enable WT interrupt", h, "IE3 |= 0x04;");
    dev.EmitInterruptRoutine(vector);
  }
}

// ---- Timer period search --------------------------------------------------------------------

TavelTimerFit FitTimerPeriodBrute(double t, double fx, const int* prescalers, int prescalerCount, int limit) {
  TavelTimerFit fit;
  // Starting at t rejects candidates longer than twice the wanted period. If even the shortest is
  // longer than that, the result keeps its default values.
  double best = t;
  for (int i = 0; i < prescalerCount; ++i) {
    for (int k = 3; k <= limit; ++k) {
      double candidate = static_cast<double>(k + 1) * prescalers[i] / fx;
      double err = std::fabs(t - candidate);
      if (err <= best) {
        best = err;
        fit.index = i;
        fit.count = k;
      }
    }
  }
  return fit;
}

TavelTimerFit FitTimerPeriod(double t, double fx, const int* prescalers, int prescalerCount, int limit) {
  // The error of one prescaler's candidates falls to a single low point near t * fx / p - 1 and
  // rises on both sides, so only the counts around it can win. The brute force keeps the last
  // candidate with the smallest error; the same is found by keeping, over all prescalers in
  // order, the last (index, count) whose error equals the smallest one.
  TavelTimerFit fit;
  double best = t;
  for (int i = 0; i < prescalerCount; ++i) {
    double ideal = t * fx / prescalers[i] - 1;
    // The value is limited before the conversion, since turning a huge or non-finite double into a
    // long is undefined. A NaN or infinity starts at the smallest count, 3.
    long centre = std::isfinite(ideal) ? static_cast<long>(std::floor(std::min(std::max(ideal, 3.0), double(limit)))) : 3;
    // Two counts on each side absorb rounding: if the division comes out a hair under 3999 and is
    // floored to 3998, 3999 is still tried. The counts must go upwards and the test stay <=, or
    // ties would end differently from the brute force.
    long lo = std::max<long>(3, centre - 2), hi = std::min<long>(limit, centre + 2);
    for (long k = lo; k <= hi; ++k) {
      double candidate = static_cast<double>(k + 1) * prescalers[i] / fx;
      double err = std::fabs(t - candidate);
      if (err <= best) {
        best = err;
        fit.index = i;
        fit.count = static_cast<int>(k);
      }
    }
  }
  return fit;
}

// ---- Two-part PWM search --------------------------------------------------------------------

TavelPwmFit FitPwmTwoPart(double t, double duty, bool dutyTyped, double fx, const int* prescalers,
                          int prescalerCount) {
  TavelPwmFit fit;
  double best = t;
  // Runs from the last prescaler to the first, so on equal errors the lower index wins, the
  // reverse of the timer search.
  for (int i = prescalerCount - 1; i >= 0; --i) {
    for (int m = 6; m <= 510; ++m) {
      double candidate = static_cast<double>(m + 2) * prescalers[i] / fx;
      double err = std::fabs(t - candidate);
      if (err > best) continue;
      int low;
      // Solves the share formula for the first part. A duty that came from an earlier fit gives a
      // whole number and must return the same count: 180/200 with m = 198 gives 179, while the
      // rounding-down formula below would give 178 and the value would drift. Snapping comes first
      // because floating point may miss the whole number slightly.
      double exact = SnapToWhole(duty * (m + 2) - 1);
      if (!dutyTyped && exact == std::floor(exact) && exact >= 0 && exact <= m)
        low = static_cast<int>(exact);
      else
        low = static_cast<int>((m + 0.5) * duty);
      // The first part is held to at least 3, so a very small duty comes out larger than asked.
      if (low < 3) low = 3;
      // Each part has to fit in 8 bits. With duty 0.5, m can reach 510 as 255 + 255, but an uneven
      // duty hits the limit much sooner. The search then leaves this prescaler with the best fit
      // so far and goes on to the next.
      if (low >= 256 || m - low >= 256) break;
      best = err;
      fit.index = i;
      fit.span = m;
      fit.first = low;
    }
  }
  return fit;
}
