/*
 * Writes the C text of ADC_start and ADC_read for two register sets, ADCM with ADCRH/ADCRL and
 * ADCCRL with ADCDRH/ADCDRL. Each function is declared first and then filled line by line, so the
 * order of the calls is the order of the generated statements. The generated ADC_read polls for
 * the end of a conversion that ADC_start has to have begun.
 */
#include "devices/common/AdcBlocks.h"

#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

void Spacer(FuncHeader h, AdcReadSpacer spacer) {
  // An empty string and an absent text are different arguments here: the first passes an empty
  // statement, the second none.
  AddCodeLine(nullptr, h, spacer == AdcReadSpacer::EmptyStatement ? OptText("") : OptText());
}

}  // namespace

void EmitAdcmStart() {
  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  // The upper four bits survive and the channel replaces the lower four: ADCM 0x30 with ch 5
  // becomes 0x35.
  AddCodeLine("select channel", start, "ADCM = (ADCM & 0xf0) | (ch & 0xf);");
  AddCodeLine("start ADC", start, "ADCM |= 0x40;");
}

void EmitAdcmStartRead(bool alignRight, AdcReadSpacer spacer) {
  EmitAdcmStart();

  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  Spacer(read, spacer);
  AddCodeLine("wait ADC busy", read, "while(!(ADCM & 0x10));");
  AddCodeLine("read ADC", read, "adcVal = (ADCRH << 8) | ADCRL;");
  // Left-aligned data has its 12 bits at the top, so 0xABC0 becomes 0x0ABC; right-aligned data
  // needs no shift.
  if (!alignRight) AddCodeLine("data alignment", read, "adcVal >>= 4;");
  // Clears the bit that ADC_start set, so each read needs a new start. The ADCCRL version below
  // writes no such line.
  AddCodeLine("stop ADC", read, "ADCM &= ~0x40;");
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

void EmitAdccrlStartRead(bool alignRight, AdcReadSpacer spacer) { EmitAdccrlStartRead(alignRight, spacer, 4); }

void EmitAdccrlStartRead(bool alignRight, AdcReadSpacer spacer, int leftAlignShift) {
  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  AddCodeLine("select channel", start, "ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);");
  AddCodeLine("start ADC", start, "ADCCRL |= 0x40;");

  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  Spacer(read, spacer);
  AddCodeLine("wait ADC busy", read, "while(!(ADCCRL & 0x10));");
  AddCodeLine("read ADC", read, "adcVal = (ADCDRH << 8) | ADCDRL;");
  if (!alignRight) AddCodeLine("data alignment", read, Fmt("adcVal >>= %d;", leftAlignShift));
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

}  // namespace common
