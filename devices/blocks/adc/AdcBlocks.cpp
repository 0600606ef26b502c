/*
 * Writes the generated C functions ADC_start and ADC_read from a table of register lines, so that
 * both converter forms share the same emitters. EmitStart and EmitRead take one AdcLines row and
 * name no register themselves; the public functions only pick the row and the alignment shift.
 * Lines come out in the order they are added, so the channel is selected before the conversion
 * starts, and the busy wait precedes the read.
 */
#include "devices/blocks/adc/AdcBlocks.h"

#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

// The lines of one register form.
struct AdcLines {
  const char* select;  // selects the channel in ADC_start
  const char* start;
  const char* busy;    // the busy wait of ADC_read
  const char* read;
  const char* stop;    // after the alignment shift; none where the converter stops itself
};

// The select line keeps the upper four bits of ADCM, so a setting ADC_init put there survives a
// change of channel. The channel is cut to 0..15: 0x13 selects 3.
constexpr AdcLines kAdcm = {"ADCM = (ADCM & 0xf0) | (ch & 0xf);", "ADCM |= 0x40;", "while(!(ADCM & 0x10));",
                            "adcVal = (ADCRH << 8) | ADCRL;", "ADCM &= ~0x40;"};
constexpr AdcLines kAdccrl = {"ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);", "ADCCRL |= 0x40;",
                              "while(!(ADCCRL & 0x10));", "adcVal = (ADCDRH << 8) | ADCDRL;", nullptr};

void EmitStart(const AdcLines& r) {
  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  AddCodeLine("select channel", start, r.select);
  AddCodeLine("start ADC", start, r.start);
}

void EmitRead(const AdcLines& r, bool alignRight, AdcReadSpacer spacer, int leftAlignShift) {
  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  AddCodeLine(nullptr, read, spacer == AdcReadSpacer::EmptyStatement ? OptText("") : OptText());
  AddCodeLine("wait ADC busy", read, r.busy);
  AddCodeLine("read ADC", read, r.read);
  // With a shift of 4 a 12-bit result 0xABC0 becomes 0x0ABC; with 6 a 10-bit 0xFFC0 becomes
  // 0x03FF.
  if (!alignRight) AddCodeLine("data alignment", read, Fmt("adcVal >>= %d;", leftAlignShift));
  if (r.stop) AddCodeLine("stop ADC", read, r.stop);
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

}  // namespace

void EmitAdcmStart() { EmitStart(kAdcm); }

void EmitAdcmStartRead(bool alignRight, AdcReadSpacer spacer) {
  EmitStart(kAdcm);
  EmitRead(kAdcm, alignRight, spacer, 4);
}

void EmitAdccrlStartRead(bool alignRight, AdcReadSpacer spacer) { EmitAdccrlStartRead(alignRight, spacer, 4); }

void EmitAdccrlStartRead(bool alignRight, AdcReadSpacer spacer, int leftAlignShift) {
  EmitStart(kAdccrl);
  EmitRead(kAdccrl, alignRight, spacer, leftAlignShift);
}

}  // namespace common
