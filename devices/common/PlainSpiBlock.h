// The single plain SPI of the parts that have one ("SPI interface" without channels): its
// "SPI %d %d %d %d %d %d %d %d %d %d" record, the group, its edits and what the refresh shows.
// The init function is the part's own (its registers differ).
#pragma once

#include "framework/WorkData.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct PlainSpi {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  bool msbFirst = false;
  int edge = 0;
  int speed = 0;  // fx/2 .. fx/128
  bool twoPin = false;
  bool ssPin = false;
  bool transmit = false;
  bool receive = false;

  // An edge or speed outside its list becomes the first.
  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  // An edited item of "SPI interface", "Use or not" included.
  void Store(const CGridProperty* prop);
  // The speed shows in master mode only.
  void Show(CGridProperty* group) const;
};

}  // namespace common
