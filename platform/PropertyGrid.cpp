/*
 * Keeps a tree of named items and counts its changes, so that a view can tell by comparing numbers
 * whether to draw again. Setters that replace a value return early when nothing differs; otherwise
 * they store it and call Touch, which climbs to the root item to find the grid and raises its
 * counters. A tree not yet added to a grid has no counters to raise; AddProperty accounts for all
 * of it at once.
 */
#include "platform/PropertyGrid.h"

#include <algorithm>

#include "platform/Text.h"

CGridProperty::CGridProperty(bool group, std::string_view name, std::string_view value,
                             std::string_view description)
    : group_(group), name_(name), value_(value), original_(value), description_(description) {}

std::unique_ptr<CGridProperty> CGridProperty::MakeGroup(std::string_view name) {
  return std::unique_ptr<CGridProperty>(new CGridProperty(true, name, "", ""));
}

std::unique_ptr<CGridProperty> CGridProperty::MakeItem(std::string_view name, std::string_view value,
                                                       std::string_view description) {
  return std::unique_ptr<CGridProperty>(new CGridProperty(false, name, value, description));
}

// Only the topmost item knows its grid, so this is nullptr for an item whose tree has not been
// added to one.
CPropertyGrid* CGridProperty::GetGrid() const {
  const CGridProperty* p = this;
  while (p->parent_) p = p->parent_;
  return p->grid_;
}

// A structural change raises both counters, so watching the content counter alone misses nothing
// reported here.
void CGridProperty::Touch(bool structural) {
  if (CPropertyGrid* g = GetGrid()) {
    ++g->content_;
    if (structural) ++g->structure_;
  }
}

void CGridProperty::SetName(std::string_view name) {
  if (name_ == name) return;
  name_ = name;
  Touch(true);
}

void CGridProperty::SetDescription(std::string_view text) {
  if (description_ == text) return;
  description_ = text;
  Touch(false);
}

void CGridProperty::SetValue(std::string_view value) {
  if (value_ == value) return;
  value_ = value;
  Touch(false);
}

void CGridProperty::AddOption(std::string_view option) {
  options_.emplace_back(option);
  Touch(false);
}

void CGridProperty::RemoveAllOptions() {
  if (options_.empty()) return;
  options_.clear();
  Touch(false);
}

void CGridProperty::SetOptions(std::vector<std::string> options) {
  if (options == options_) return;
  options_ = std::move(options);
  Touch(false);
}

// Three passes, each looser: exact, blanks trimmed, then letter case folded. With "TxD0" and
// "TXD0" as options, "TXD0" matches exactly and gives 1, while "txd0" folds to both, so the last
// pass yields -2 and the result is -1.
int OptionIndex(const std::vector<std::string>& options, std::string_view text) {
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i] == text) return static_cast<int>(i);
  // The one option the text names so alone; -1 for none, -2 for several.
  const auto one = [&](auto&& names) {
    int found = -1;
    for (size_t i = 0; i < options.size(); ++i) {
      if (!names(TrimmedBlanks(options[i]))) continue;
      if (found >= 0) return -2;
      found = static_cast<int>(i);
    }
    return found;
  };
  const std::string_view bare = TrimmedBlanks(text);
  const int same = one([&](std::string_view o) { return o == bare; });
  // Several matches here (-2) end the search: folding case could only match more options, never
  // settle which one is meant.
  if (same != -1) return same < 0 ? -1 : same;
  return std::max(one([&](std::string_view o) { return EqualsFoldedUtf8(o, bare); }), -1);
}

int CGridProperty::FindOption(std::string_view text) const { return OptionIndex(options_, text); }

void CGridProperty::AllowEdit(bool allow) {
  if (allowEdit_ == allow) return;
  allowEdit_ = allow;
  Touch(false);
}

void CGridProperty::EnableSpinControl(bool enable, int minValue, int maxValue) {
  if (spin_ == enable && spinMin_ == minValue && spinMax_ == maxValue) return;
  spin_ = enable;
  spinMin_ = minValue;
  spinMax_ = maxValue;
  Touch(false);
}

void CGridProperty::Show(bool show) {
  if (visible_ == show) return;
  visible_ = show;
  Touch(false);
}

void CGridProperty::Enable(bool enable) {
  if (enabled_ == enable) return;
  enabled_ = enable;
  Touch(false);
}

void CGridProperty::Expand(bool expand) {
  if (expanded_ == expand) return;
  expanded_ = expand;
  Touch(false);
}

// Takes ownership. The returned pointer stays good as more children are added, since the vector
// moves the owning pointers and not the items.
CGridProperty* CGridProperty::AddSubItem(std::unique_ptr<CGridProperty> item) {
  if (!item) return nullptr;
  item->parent_ = this;
  item->grid_ = nullptr;
  children_.push_back(std::move(item));
  Touch(true);
  return children_.back().get();
}

CGridProperty* CGridProperty::GetSubItem(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

CGridProperty* CGridProperty::FindSubItem(std::string_view name) const {
  for (const auto& c : children_)
    if (EqualsNoCase(c->name_, name)) return c.get();
  return nullptr;
}

// Destroys every item, so pointers handed out earlier dangle. The counters go on rather than
// restart, so a grid rebuilt with the same number of items still differs from the one drawn.
void CPropertyGrid::RemoveAll() {
  items_.clear();
  ++generation_;
  ++structure_;
  ++content_;
}

CGridProperty* CPropertyGrid::AddProperty(std::unique_ptr<CGridProperty> item) {
  if (!item) return nullptr;
  item->parent_ = nullptr;
  item->grid_ = this;
  items_.push_back(std::move(item));
  ++structure_;
  ++content_;
  return items_.back().get();
}

CGridProperty* CPropertyGrid::GetProperty(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

CGridProperty* CPropertyGrid::FindProperty(std::string_view name) const {
  for (const auto& c : items_)
    if (EqualsNoCase(c->GetName(), name)) return c.get();
  return nullptr;
}

// The first name is sought at the top level, each later one among the direct children of the item
// just found. A miss returns at once, so p is set whenever FindSubItem is called; an empty path
// gives nullptr.
CGridProperty* CPropertyGrid::FindPath(std::initializer_list<std::string_view> names) const {
  CGridProperty* p = nullptr;
  bool first = true;
  for (std::string_view n : names) {
    p = first ? FindProperty(n) : p->FindSubItem(n);
    first = false;
    if (!p) return nullptr;
  }
  return p;
}
