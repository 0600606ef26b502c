// The external interrupt inputs of the parts with a FADPCM decoder and of their sibling without
// one: EINT0.. by number and EINTA.. by letter, each with "Use or not", "Interrupt" and an edge
// ("edge RISING", "edge FALLING", "edge BOTH"). Their records ("EXTINT<n> use interrupt
// detection"), the group "Ext. interrupt", the edits and the init function of the parts whose
// polarity registers run EIPOL0..EIPOL4.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "devices/blocks/extint/DetectionInputs.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common::fadpcm_part {

// Input n's pin: EINT0..EINT18, then EINTA, EINTB ...
std::string ExtIntName(int n);

// Every line; a number outside the inputs is skipped and an edge outside the three reads as the first.
void ReadExtInts(const CDataReader* in, std::span<DetectionInput> inputs);
void WriteExtInts(CDataWriter* out, std::span<const DetectionInput> inputs);
// A sub-group for every input whose pin some pin carries, in `order` (by number when empty);
// `name` names input n.
void BuildExtInts(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                  std::string (*name)(int), std::span<const int> order = {});
// An edit of the sub-group of one of the inputs; false when the group names none.
bool StoreExtIntEdit(std::span<DetectionInput> inputs, const CGridProperty* prop, std::string (*name)(int));

// How a part's "void ExINT_init()" reads: the order its inputs' pins are checked, its polarity
// registers (two bits an input, -1 leaving a gap; <reg>H and <reg>L where `split`) and its
// interrupt enables, each for the inputs it serves, in the order they are written.
struct ExtIntPolarity {
  const char* reg;
  std::vector<int> inputs;
  bool split;
};
struct ExtIntEnable {
  std::vector<int> inputs;
  IrqEnable irq;
  const char* comment;
};
struct ExtIntInit {
  std::vector<int> checkOrder;
  std::vector<ExtIntPolarity> polarity;
  std::vector<ExtIntEnable> enables;
};
void EmitExtIntInit(CDev_Parent& dev, std::span<const DetectionInput> inputs, std::string (*name)(int),
                    const ExtIntInit& init);

// "void ExINT_init()" of EINT0..18 and the letters: with one letter (EINTA) its polarity is
// EIPOL3, with ten (A..J) EIPOL3H/L and EIPOL4H/L.
void EmitExtInts(CDev_Parent& dev, std::span<const DetectionInput> inputs);

}  // namespace common::fadpcm_part
