// A device that loads, saves, takes edits and refreshes in the one usual way: its own records
// after the general, clock and port ones; an edited item stored, then everything refreshed; at
// a refresh its searches run and then each top-level group of the grid shows its values. The
// part only says what it reads, writes, stores, computes and shows.
#pragma once

#include <string>

#include "framework/Device.h"

class CDev_GroupedPart : public CDev_Parent {
 public:
  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;

  // Makes the settings consistent and runs every search, on the settings alone.
  virtual void Compute() = 0;

 protected:
  // The part's records; what the last one read or wrote says is the result.
  virtual bool ReadRecords(const CDataReader* in) = 0;
  virtual bool WriteRecords(CDataWriter* out) = 0;
  // An edited item (it always has a group); the grid is refreshed afterwards.
  virtual void StoreEdit(CGridProperty* prop) = 0;
  // One top-level group after the searches; `grid` for what reaches beyond the group.
  virtual void ShowGroup(CPropertyGrid* grid, CGridProperty* group, const std::string& name) = 0;
};
