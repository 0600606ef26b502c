/*
 * Maps a tagged clock line to three caller variables and back; reader and writer must keep the
 * same value order, and neither checks ranges.
 */
#include "devices/tavel1/TavelClockA.h"

#include "platform/Text.h"

bool ReadTavelClockA(const CDataReader* in, int& source, int& selection, double& frequencyHz) {
  if (!in) return false;
  auto rest = in->FindFirst("CLK");
  if (!rest) return true;
  ScanRecord(*rest, "%d %d %lf", {source, selection, frequencyHz});
  return true;
}

bool WriteTavelClockA(CDataWriter* out, int source, int selection, double frequencyHz) {
  if (!out) return false;
  out->Printf("CLK %d %d %lf\n", source, selection, frequencyHz);
  return true;
}
