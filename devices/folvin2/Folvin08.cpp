#include "devices/folvin2/Folvin08.h"

#include <span>

#include "devices/common/FadpcmPartVectors.h"
#include "devices/common/PortFunctionSelects.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kDebounce[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P15",
                                  "P14", "P13", "P12", "P11", "P10", "P45", "P44", "P43", "P62",
                                  "P61", "P90"};
const FadpcmPartDescription kPart{20, common::CandidateOrder::ProductFirst, kDebounce};

}  // namespace

CDev_Folvin08::CDev_Folvin08() : CDev_FadpcmPart(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Folvin08::~CDev_Folvin08() = default;

// ---- Vectors and ports ------------------------------------------------------------------

void CDev_Folvin08::InitVectorTable() {
  vectors.clear();
  common::AddFadpcmPartVectors(*this, "INT_ExtA()", "External interrupt A");
}

bool CDev_Folvin08::EmitInterruptRoutine(int vector) {
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  if (vector == 21) {
    // A single source: the flag is cleared without testing it.
    AddSectionFunctionLine("\tEIFLAG3 &= ~0x01;\t// clear Ext. INTA", SECTION_INTERRUPTS,
                           FuncHeader(GetInterruptRoutineHeader(vector)));
    return true;
  }
  common::EmitFlagClears(*this, vector, common::FadpcmPartVectorFlags(vector));
  return true;
}

void CDev_Folvin08::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  static const common::PortDebounceLine kDebounce[] = {
      {0, "P0 debounce", "P0DB = 0x%02X;"},
      {1, "bit7~6(debounce clock), bit5~0=P1[5..0]", "P1DB = 0x%02X;"},
      {4, "P4, P6 debounce", "P46DB = 0x%02X;", common::P46Debounce},
      {9, "P90 debounce", "P9DB = 0x%02X;"}};
  PortMasks m[10];
  for (int i = 0; i < 10; ++i) m[i] = PortMasksOf(*this, i);
  common::EmitPortMaskLines(h, m, kDebounce);
  EmitPortFunctionSelect();
}

void CDev_Folvin08::EmitPortFunctionSelect() {
  // Second pins of a function carry its name in parentheses; the three upper LCD segments
  // of port 2 are listed under both of their spellings.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSR = 0x%02X;", "P0 selection", {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"}, {}},
      {"P1FSRH = 0x%02X;", "P1 selection High", {"Xout", "Xin", "SEG50", "SEG49"}, {0x04, 0x04, 0x02, 0x01}},
      {"P1FSRL = 0x%02X;",
       "P1 selection Low",
       {"T6o", "PWM6o", "SEG48", "T5o", "PWM5o", "SEG47", "T4o", "PWM4o", "SEG46", "T3o", "PWM3o", "EXTSP2",
        "SEG45"},
       {0x40, 0x40, 0x80, 0x10, 0x10, 0x20, 0x04, 0x04, 0x08, 0x01, 0x01, 0x02, 0x03}},
      {"P2FSRH = 0x%02X;",
       "P2 selection High",
       {"COM7", "SE44", "SEG44", "COM6", "SE43", "SEG43", "COM5", "SE42", "SEG42", "COM4", "SEG41", "PWMOUT"},
       {0x10, 0x10, 0x10, 0x08, 0x08, 0x08, 0x04, 0x04, 0x04, 0x01, 0x01, 0x02}},
      {"P2FSRL = 0x%02X;",
       "P2 selection Low",
       {"SEG40", "(T3o)", "(PWM3o)", "(EXTSP2)", "SEG39", "SEG38", "SCK3", "SEG37", "MoSi3"},
       {0x20, 0x40, 0x40, 0x60, 0x10, 0x04, 0x08, 0x01, 0x02}},
      {"//P2FSRL |= 0x80;", "3V I/F input for SPI3", {}, {}},
      {"P3FSRH = 0x%02X;",
       "P3 selection High",
       {"SEG36", "MiSo3", "SEG35", "SEG34", "SCK2", "SEG33", "MoSi2"},
       {0x20, 0x40, 0x10, 0x04, 0x08, 0x01, 0x02}},
      {"//P3FSRH |= 0x80;", "3V I/F input for SPI2", {}, {}},
      {"P3FSRL = 0x%02X;",
       "P3 selection Low",
       {"SEG32", "MiSo2", "SEG31", "RxD0", "SCL0", "MiSo0", "SEG30", "TxD0", "SDA0", "MoSi0", "SEG29", "SCK0"},
       {0x40, 0x80, 0x10, 0x20, 0x20, 0x20, 0x04, 0x08, 0x08, 0x08, 0x01, 0x02}},
      {"P4FSRH = 0x%02X;",
       "P4 selection High",
       {"SEG28", "SEG27", "BUZo", "SEG26", "T2o", "PWM2o", "SEG25", "T1o", "PWM1o"},
       {0x40, 0x10, 0x20, 0x04, 0x08, 0x08, 0x01, 0x02, 0x02}},
      {"P4FSRL = 0x%02X;",
       "P4 selection Low",
       {"SEG24", "T0o", "PWM0o", "SEG23", "SEG22", "SEG21"},
       {0x08, 0x10, 0x10, 0x04, 0x02, 0x01}},
      {"P5FSRH = 0x%02X;",
       "P5 selection High",
       {"SEG20", "RxD1", "SCL1", "MiSo1", "SEG19", "TxD1", "SDA1", "MoSi1", "SEG18", "SCK1", "SEG17"},
       {0x20, 0x40, 0x40, 0x40, 0x08, 0x10, 0x10, 0x10, 0x02, 0x04, 0x01}},
      {"P5FSRL = 0x%02X;",
       "P5 selection Low",
       {"SEG16", "TxD3", "SEG15", "SEG14", "TxD4", "SEG13"},
       {0x10, 0x20, 0x08, 0x02, 0x04, 0x01}},
      {"P6FSRH = 0x%02X;", "P6 selection High", {"AN11", "AN10", "TxD2"}, {0x04, 0x01, 0x02}},
      {"P6FSRL = 0x%02X;",
       "P6 selection Low",
       {"AN9", "DAC", "AN8", "T7o", "T8o", "PWM8AA", "SEG0", "PWM8AB"},
       {0x40, 0x80, 0x10, 0x20, 0x08, 0x08, 0x01, 0x02}},
      {"P7FSRH = 0x%02X;", "P7 selection High", {"COM0", "COM1", "COM2", "COM3"}, {0x08, 0x04, 0x02, 0x01}},
      {"P7FSRL = 0x%02X;",
       "P7 selection Low",
       {"VLC0", "PWM8CB", "SEG4", "VLC1", "PWM8CA", "SEG3", "VLC2", "PWM8BB", "SEG2", "VLC3", "PWM8BA", "SEG1"},
       {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30, 0x04, 0x08, 0x0C, 0x01, 0x02, 0x03}},
      {"P8FSR = 0x%02X;", "P8 selection", {"SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6", "SEG5"}, {}},
      {"P9FSR = 0x%02X;", "P9 selection", {"VREG", "SXOUT", "SXIN", "AN12"}, {0x02, 0x02, 0x02, 0x01}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}
