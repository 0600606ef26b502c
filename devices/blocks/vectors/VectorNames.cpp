/*
 * Rebuilds a device's vector table from a list of short names, adding one entry per name, so a
 * name's place in the list decides its vector number. SetVectorsByName forms the routine and takes
 * a text given after a bar; without one, TextOf tests the special forms before the general one.
 */
#include "devices/blocks/vectors/VectorNames.h"

#include <string>
#include <string_view>

#include "framework/Device.h"

namespace common {

namespace {

bool IsNumber(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

std::string TextOf(std::string_view name) {
  // The number test keeps "ExtA" out of this form: it falls through to "ExtA interrupt".
  if (name.starts_with("Ext") && IsNumber(name.substr(3))) return "External interrupt " + std::string(name.substr(3));
  if (name.starts_with("PCI") && IsNumber(name.substr(3)))
    return "Pin change interrupt (P" + std::string(name.substr(3)) + ")";
  if (name == "WDT") return "Watch-dog timer interrupt";
  if (name == "WT") return "Watch timer interrupt";
  std::string text(name);
  for (char& c : text)
    if (c == '_') c = ' ';
  return text + " interrupt";
}

}  // namespace

void SetVectorsByName(CDev_Parent& dev, std::initializer_list<const char*> names) {
  dev.vectors.clear();
  for (std::string_view name : names) {
    if (name.empty()) {
      dev.AddVector("", "");
      continue;
    }
    const size_t bar = name.find('|');
    const std::string_view stem = name.substr(0, bar);
    const std::string routine = "INT_" + std::string(stem) + "()";
    dev.AddVector(routine, bar == std::string_view::npos ? TextOf(stem) : std::string(name.substr(bar + 1)));
  }
}

}  // namespace common
