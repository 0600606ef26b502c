// The device base class: names, package, pins, interrupt vectors and the common records,
// plus the operations through which the shell talks to every device.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

// One pin. Index in CDev_Parent::pins = pin number - 1.
struct pinStruct {
  uint32_t side = 0;            // 0 top, 1 left, 2 bottom, 3 right (as drawn)
  int32_t position = 0;         // place on the side, from the top of sides 1/3, the left of 0/2
  int32_t selectedFunction = -1;  // index into the names, -1 for none
  char functionNames[80] = {};  // names separated by '/', name 0 of a port pin is "Pxy"
  char comment[128] = {};
  uint8_t direction = 0;        // 0 input, 1 output
  uint8_t pullUp = 0;
  uint8_t openDrain = 0;
  uint8_t debounce = 0;
};

// The most bytes of UTF-8 a pin's comment keeps.
inline constexpr size_t kPinCommentMax = sizeof(pinStruct::comment) - 1;
// A comment as a pin keeps it, whichever way it comes (the pin dialog, the grid, the working
// data file): on one line, each line break, tab and other control character a blank
// (BreaksAsBlanks), without the blanks before it.
std::string PinCommentOnOneLine(std::string_view text);
// PinCommentOnOneLine, cut where a character ends when it is longer than kPinCommentMax bytes.
// Whoever takes a comment from the engineer refuses a longer one and says so (the bytes counted
// on PinCommentOnOneLine), and the file's reader counts a longer one as a record it could not
// read whole, so a cut here is never silent.
std::string PinCommentAsKept(std::string_view text);

// One interrupt vector; its position in the table is its vector number.
struct vectorTbl {
  char routineName[32] = {};    // such as "INT_ADC()"; empty for a free number
  char description[64] = {};
};

// The generic settings record: 2 flags, 10 integers, 6 reals.
struct settingStruct {
  bool flags[2] = {};
  int32_t values[10] = {};
  double reals[6] = {};
};

// Index of a name within a pin's '/'-separated list. A type of its own because the pin
// number is an int too, and the two are easily swapped.
struct NameIndex {
  explicit constexpr NameIndex(int k) : value(k) {}
  int value;
};

enum PinFeature : int { PIN_PULLUP = 0, PIN_OPEN_DRAIN = 1, PIN_DEBOUNCE = 2 };

class CDev_Parent {
 public:
  CDev_Parent();
  CDev_Parent(const CDev_Parent&) = delete;
  CDev_Parent& operator=(const CDev_Parent&) = delete;

  // ---- The 22 operations the shell uses, in their fixed order ----------------------
  virtual ~CDev_Parent();
  virtual void MarkPortPinOutput(int pin);
  virtual bool LoadProject();
  virtual bool SaveProject();
  // `prop` is the edited item; the device identifies it by its own and its parent's name.
  virtual bool OnPropertyChanged(CGridProperty* prop);
  // `grid` may be nullptr: then the device only computes (normalises settings and runs every
  // search) and shows nothing.
  virtual bool UpdatePropertyValues(CPropertyGrid* grid);
  virtual double GetSystemClock();
  virtual bool PinHasFeature(int pin, int feature);
  virtual void InitVectorTable();
  virtual bool EmitInterruptRoutine(int vector);
  virtual bool GenerateCode();
  virtual std::string PinDescription(int pin);
  virtual void InitDefaults();
  virtual bool ReadGeneral(const CDataReader* in);
  virtual bool WriteGeneral(CDataWriter* out);
  virtual bool ReadClock(const CDataReader* in);
  virtual bool WriteClock(CDataWriter* out);
  virtual bool ReadPorts(const CDataReader* in);
  virtual bool WritePorts(CDataWriter* out);
  virtual bool BuildClockProperties(CPropertyGrid* grid);
  virtual bool BuildIoPortProperties(CPropertyGrid* grid);
  virtual bool BuildPeripheralProperties(CPropertyGrid* grid);

  // ---- Pins and package --------------------------------------------------------------
  // False, with pin count 0 and the message "Undefiened package type found.", when the package
  // cannot be laid out with that many pins; the message is kept in `problem` instead of shown
  // when one is given.
  bool SetDeviceInfo(std::string_view name, std::string_view package, int count, std::string* problem = nullptr);
  bool LayoutPins();
  bool SetPinNames(int pin, std::string_view names);
  // Stores PinCommentAsKept(text).
  bool SetPinComment(int pin, std::string_view text);
  pinStruct* GetPin(int pin);
  const pinStruct* GetPin(int pin) const;
  int GetMaxNameLength(int side) const;
  // Name k (from 0) of the pin; empty when out of range or missing.
  std::string GetPinFunctionName(NameIndex k, int pin) const;
  int GetPortBit(int pin) const;
  int FindPinByName(std::string_view name) const;
  int FindPinBySelectedFunction(std::string_view name) const;
  // While code is generated the pin selections stand still, and the port registers ask for the pin
  // of each function bit, hundreds of times: between Hold and Release those questions go through an
  // index of the selected names made once (a selection stored in between drops it).
  void HoldPinSelections() const;
  void ReleasePinSelections() const;
  int GetPinSelection(int pin) const;
  bool HasAlternativeFunctions(int pin) const;
  std::string GetSelectedFunctionName(int pin) const;
  bool IsSupplyPin(int pin) const;
  bool IsGroundPin(int pin) const;
  bool IsPortPin(int pin) const { return GetPortBit(pin) != -1; }
  // OR of the values of the listed functions selected on some pin. The names end at the
  // first empty one; the values at the first negative one.
  int PinFunctionMask(std::span<const char* const> names, std::span<const int> values) const;
  int PinFunctionMask(std::span<const char* const> names) const;  // weights 0x80, 0x40, ...
  bool RequirePinFunction(std::string_view function, std::string_view owner);
  bool ForbidPinFunction(std::string_view function);

  // ---- Working data file records ----------------------------------------------------
  bool ReadSettingRecord(settingStruct& record, const CDataReader* in, std::string_view tag);
  bool WriteSettingRecord(const settingStruct& record, CDataWriter* out, std::string_view tag);
  bool ReadPWM(const CDataReader* in);
  bool WritePWM(CDataWriter* out);

  // ---- Property-grid building blocks -------------------------------------------------
  // Options end at `highest` or at the first empty text. An index outside the list shows
  // option 0. Returns the added item (nullptr when no group was given).
  CGridProperty* AddComboProperty(CGridProperty* group, int index, std::span<const char* const> options,
                                  std::string_view name, std::string_view help, int highest = 1000);
  CGridProperty* AddComboProperty(CGridProperty* group, int index, const std::vector<std::string>& options,
                                  std::string_view name, std::string_view help, int highest = 1000);
  CGridProperty* AddEnableProperty(std::string_view name, CGridProperty* group, bool flag);
  CGridProperty* AddYesNoProperty(std::string_view name, CGridProperty* group, bool flag);
  CGridProperty* AddOnOffProperty(std::string_view name, CGridProperty* group, bool flag);
  CGridProperty* AddUseProperty(CGridProperty* group, bool flag);
  // The option the item's value names (exactly first, as OptionIndex reads it); 0 when none.
  static int GetComboIndex(const CGridProperty* item);
  CGridProperty* AddOneShotProperty(CGridProperty* group, int channel);
  void StoreOneShotProperty(std::string_view name, int channel, const CGridProperty* item);
  CGridProperty* AddClockEdgeProperty(CGridProperty* group, int channel);
  void StoreClockEdgeProperty(std::string_view name, int channel, const CGridProperty* item);

  // The "I/O ports" rules every device's OnPropertyChanged and UpdatePropertyValues use.
  // Store: true when the item belonged to a pin group of "I/O ports" (handled).
  bool StoreIoPortProperty(const CGridProperty* prop);
  void RefreshIoPortProperties(CPropertyGrid* grid);

  // ---- Interrupt vectors and routines ------------------------------------------------
  void AddVector(std::string_view routine, std::string_view description);
  std::string GetInterruptRoutineHeader(int vector) const;
  void EmitPortInitComments();

  // ---- Grid loading and Keil location -------------------------------------------------
  // Reads the open project's working data file into the settings and the grid.
  bool LoadDeviceIntoGrid(CPropertyGrid* grid);
  // The start of a project (currentProject.start) whose settings this object holds: the one it
  // last read, -1 before it read any. A project switch makes the new project the open one a
  // moment before the device reads it; in between, these settings are another project's, or the
  // defaults of a part not read at all.
  int HeldStart() const { return heldStart_; }
  // A text longer than any path the system allows is no place of a Keil project: the one held
  // stays (the working data file would refuse the longer one, so it would not read back).
  void SetKeilProjectPath(std::string_view text) { SetKeilText(KEIL_prjPath, text); }
  std::string GetKeilProjectPath() const { return KEIL_prjPath; }
  void SetKeilProjectFile(std::string_view text) { SetKeilText(KEIL_prjFile, text); }
  std::string GetKeilProjectFile() const { return KEIL_prjFile; }

  // Which of the two part numbers a two-part class stands for; set by the device factory.
  void SetPartVariant(uint8_t v) { partVariant = v; }
  uint8_t GetPartVariant() const { return partVariant; }

  // ---- Fields ----------------------------------------------------------------------
  std::string deviceName;
  std::string libraryFolder;
  std::string headerName;
  std::string packageName;
  int32_t pinCount = 0;
  int32_t shortSidePins = 0;
  int32_t longSidePins = 0;
  std::string KEIL_prjPath;
  std::string KEIL_prjFile;
  std::vector<pinStruct> pins;
  std::vector<vectorTbl> vectors;
  bool clkFlag = false;
  int32_t clkMode = 0;
  double clkFreq = 8000000.0;
  settingStruct sp_SFR0;
  int32_t pwmMode[16] = {};
  uint8_t partVariant = 0;
  // What the last load and save of the working data file met (LoadWith, SaveWith): the shell
  // tells the engineer about a file it could not read or write.
  LoadOutcome lastLoad;
  std::string lastSaveFailure;  // the system's reason; empty when the last save wrote the file
  // What SaveProject writes, without writing it (working data that can't be saved at its place
  // is kept elsewhere). "" for a device that saves nothing.
  std::string WorkingDataText();

 private:
  struct SelectionIndex {
    int held = 0;  // holds may nest
    bool built = false;
    std::vector<std::pair<std::string, int>> byName;  // (lowered name, pin), sorted
  };
  mutable SelectionIndex selections_;
  int heldStart_ = -1;

 protected:
  // Called for every pin group of "I/O ports" after "Debounce" (or where it would stand) and
  // before "Comment", so a device can add items of its own there (a pin-change interrupt
  // choice, say); the refresh reaches pin items by name, so the position is free. Base: nothing.
  virtual void AddPinExtraItems(CGridProperty* pinGroup, int pin) {}
  // Called for every pin group right after "Pullup" (or where it would stand) and before "Open
  // drain", for an item that belongs beside the pull-up (a pull-down choice, say). Base: nothing,
  // so every other device's pin groups keep their order.
  virtual void AddPinItemsAfterPullup(CGridProperty* pinGroup, int pin) {}

  // The load and save pattern of every device: the common records, then the device's own.
  // `read` reads (or `write` writes) the device's records and returns the result of the last
  // one. The load also writes what the settings just read would save, without saving it, to
  // count the records a cut or damaged file lacks.
  template <class R, class W>
  bool LoadWith(R&& read, W&& write) {
    lastLoad = LoadOutcome{};
    ReadProblem problem;
    auto in = CDataReader::Open(workDataPath(), &problem);
    if (!in) {
      lastLoad.state = problem.tooLarge  ? LoadOutcome::kTooLarge
                       : problem.missing ? LoadOutcome::kMissing
                                         : LoadOutcome::kUnreadable;
      lastLoad.reason = problem.reason;
      lastLoad.size = problem.size;
      return false;
    }
    bool last;
    {
      // A record whose numbers do not read counts as one that could not be read.
      CDataReader::Listening listening(*in);
      ReadGeneral(&*in);
      ReadClock(&*in);
      ReadPorts(&*in);
      last = read(&*in);
    }
    if (in->HoldsNoRecord()) {
      lastLoad.state = LoadOutcome::kEmpty;
      return last;
    }
    CDataWriter expected;
    WriteAllRecords(&expected, write);
    lastLoad.state = LoadOutcome::kRead;
    lastLoad.unread = in->Unread(expected.Text());
    for (size_t i : in->UnreadLines(expected.Text(), LoadOutcome::kNamed))
      lastLoad.unreadLines.push_back({std::string(in->TagOf(i)), static_cast<int>(i) + 1, in->UsedValues(i)});
    lastLoad.missing = in->Missing(expected.Text(), RecordsWrittenWhenSet());
    return last;
  }
  template <class W>
  bool SaveWith(W&& write) {
    CDataWriter out;
    bool last = WriteAllRecords(&out, write);
    if (textOnly_) {
      *textOnly_ = out.Text();
      return last;
    }
    lastSaveFailure.clear();
    if (!out.Commit(workDataPath(), &lastSaveFailure)) return false;
    return last;
  }
  // The load/save pattern with only the common records.
  bool LoadCommonRecords();
  bool SaveCommonRecords();

 private:
  static void SetKeilText(std::string& field, std::string_view text) {
    std::string line = OneLine(text);
    if (line.size() <= CDataReader::kMaxText) field = std::move(line);
  }
  // The records written only when they hold something (the Keil texts, the pins' comments):
  // one joined to the line before is looked for too, though the settings read do not write it.
  std::vector<CDataReader::WrittenWhenSet> RecordsWrittenWhenSet() const;
  template <class W>
  bool WriteAllRecords(CDataWriter* out, W& write) {
    WriteGeneral(out);
    WriteClock(out);
    WritePorts(out);
    return write(out);
  }
  static const std::string& workDataPath();
  std::string* textOnly_ = nullptr;  // WorkingDataText: where SaveWith puts the text instead of saving it
};

// The functions selected on a device's pins, gathered in one pass. A port-function register's
// mask asks for one name per bit, and a whole port_init() asks for over a hundred: each name is
// then a lookup here instead of a walk over every pin (CDev_Parent::PinFunctionMask, which gives
// the same masks, stays the reference). Valid until a pin selection changes.
class SelectedFunctions {
 public:
  explicit SelectedFunctions(const CDev_Parent& device);
  // The same answer as FindPinBySelectedFunction(name) != -1.
  bool Has(std::string_view name) const;
  // The same masks as CDev_Parent::PinFunctionMask with the same arguments.
  int Mask(std::span<const char* const> names, std::span<const int> values) const;
  int Mask(std::span<const char* const> names) const;

 private:
  std::vector<std::string> lowered_;  // sorted
};
