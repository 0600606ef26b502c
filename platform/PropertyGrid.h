// The property model that devices build and read and the GUI renders. It holds no
// toolkit types: a tree of groups and value items, reached by position and by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPropertyGrid;

// The option a choice's text names: the one written exactly so, else the one it is with the
// blanks at either end of both left out (" single" for "single", and the other way round), else
// the one it is so in another letter case, each where no other option is that too; -1 for none.
// Options may differ in letter case alone ("TxD0" and "TXD0" on one pin are two functions), so a
// text is never taken for an option that merely folds to it while one matches it exactly; a text
// in another case still names an option where it can mean that one alone ("enable" for "Enable").
// Some option texts begin with a blank (" single"), and a picked or typed text arrives without
// it: blanks at either end count for nothing, so every way of choosing it reads back as it.
int OptionIndex(const std::vector<std::string>& options, std::string_view text);

class CGridProperty {
 public:
  // A group holds other items; a value item holds a value as text.
  static std::unique_ptr<CGridProperty> MakeGroup(std::string_view name);
  static std::unique_ptr<CGridProperty> MakeItem(std::string_view name, std::string_view value,
                                                 std::string_view description);

  bool IsGroup() const { return group_; }
  const std::string& GetName() const { return name_; }
  void SetName(std::string_view name);
  const std::string& GetDescription() const { return description_; }
  void SetDescription(std::string_view text);

  const std::string& GetValue() const { return value_; }
  void SetValue(std::string_view value);
  // The value the item was made with; the grid shows a value that differs from it in bold.
  const std::string& GetOriginalValue() const { return original_; }
  bool IsModified() const { return !group_ && value_ != original_; }

  // Option list. Options can be replaced at refresh; the value may stand outside them.
  void AddOption(std::string_view option);
  void RemoveAllOptions();
  void SetOptions(std::vector<std::string> options);
  const std::vector<std::string>& GetOptions() const { return options_; }
  int GetOptionCount() const { return static_cast<int>(options_.size()); }
  // Position of the text among the options (OptionIndex), -1 when it names none of them.
  int FindOption(std::string_view text) const;

  // Free typing of the value; off for items that only offer their options.
  void AllowEdit(bool allow);
  bool IsAllowEdit() const { return allowEdit_; }

  // The value is the engineer's own words (a pin's comment): any text is taken as typed, and
  // none is judged as a number, whatever it looks like. `mostBytes` (0: no limit) is what the
  // record behind it keeps, in bytes of UTF-8 on one line as a pin keeps a comment (line breaks,
  // tabs and other control characters as blanks, the blanks before it left out): a longer text
  // is refused, never cut.
  void MarkOwnText(size_t mostBytes = 0) {
    ownText_ = true;
    ownTextMost_ = mostBytes;
  }
  bool HoldsOwnText() const { return ownText_; }
  size_t OwnTextMost() const { return ownTextMost_; }

  // Integer items with a spin box.
  void EnableSpinControl(bool enable, int minValue, int maxValue);
  bool HasSpinControl() const { return spin_; }
  int GetSpinMin() const { return spinMin_; }
  int GetSpinMax() const { return spinMax_; }

  void Show(bool show);
  bool IsVisible() const { return visible_; }
  void Enable(bool enable);
  bool IsEnabled() const { return enabled_; }
  void Expand(bool expand);
  bool IsExpanded() const { return expanded_; }

  // Children keep insertion order. Returns the added item (nullptr when none was given).
  CGridProperty* AddSubItem(std::unique_ptr<CGridProperty> item);
  int GetSubItemsCount() const { return static_cast<int>(children_.size()); }
  CGridProperty* GetSubItem(int index) const;            // nullptr outside the range
  CGridProperty* FindSubItem(std::string_view name) const;  // direct child, case-insensitive
  CGridProperty* GetParent() const { return parent_; }
  CPropertyGrid* GetGrid() const;

  // Whole-item data slot, kept for parity with grids that carry one; devices leave it 0.
  uintptr_t GetData() const { return data_; }
  void SetData(uintptr_t d) { data_ = d; }

 private:
  friend class CPropertyGrid;
  CGridProperty(bool group, std::string_view name, std::string_view value, std::string_view description);
  void Touch(bool structural);

  bool group_;
  std::string name_;
  std::string value_;
  std::string original_;
  std::string description_;
  std::vector<std::string> options_;
  bool allowEdit_ = true;
  bool ownText_ = false;
  size_t ownTextMost_ = 0;
  bool spin_ = false;
  int spinMin_ = 0;
  int spinMax_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool expanded_ = true;
  uintptr_t data_ = 0;
  CGridProperty* parent_ = nullptr;
  CPropertyGrid* grid_ = nullptr;  // set on top-level items only
  std::vector<std::unique_ptr<CGridProperty>> children_;
};

class CPropertyGrid {
 public:
  CPropertyGrid() = default;
  CPropertyGrid(const CPropertyGrid&) = delete;
  CPropertyGrid& operator=(const CPropertyGrid&) = delete;

  void RemoveAll();
  CGridProperty* AddProperty(std::unique_ptr<CGridProperty> item);
  int GetPropertyCount() const { return static_cast<int>(items_.size()); }
  CGridProperty* GetProperty(int index) const;
  CGridProperty* FindProperty(std::string_view name) const;  // top level, case-insensitive
  // Finds an item by its path of names from the top, such as {"I/O ports", "P0 :", ...}.
  CGridProperty* FindPath(std::initializer_list<std::string_view> names) const;

  // Counters the view compares with what it drew: the structure (items added, removed or
  // renamed) and everything else (values, options, visibility, enabled, expanded).
  uint64_t StructureVersion() const { return structure_; }
  uint64_t ContentVersion() const { return content_; }
  // Counts RemoveAll: a new generation is a new set of items (another device's grid), not a
  // change of the items the view drew.
  uint64_t Generation() const { return generation_; }

  // Kept as a view setting only; the model's order never changes.
  bool alphabetic = false;

 private:
  friend class CGridProperty;
  std::vector<std::unique_ptr<CGridProperty>> items_;
  uint64_t structure_ = 1;
  uint64_t content_ = 1;
  uint64_t generation_ = 1;
};
