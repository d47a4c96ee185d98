/*
 * Frames a list or map with brackets and sends its contents through appendElement with the
 * directive unchanged, which leads back here for nested containers, so width, flags and verb act
 * on the innermost values and not on the brackets.
 */
#include "format/container_verbs.hpp"

#include "format/dispatch.hpp"
#include "value/default_form.hpp"

namespace yamlgen::format {

using value::Value;

void appendList(std::string& out, const Value& list, const Directive& d) {
  const std::string_view separator = d.literal ? ", " : " ";
  if (d.literal) {
    out += value::typeName(list);
    out += '{';
  } else {
    out += '[';
  }
  bool first = true;
  list.asList().items.forEach([&](const Value& item) {
    if (!first) out += separator;
    first = false;
    appendElement(out, item, d);
  });
  out += d.literal ? '}' : ']';
}

void appendMap(std::string& out, const Value& map, const Directive& d) {
  const std::string_view separator = d.literal ? ", " : " ";
  if (d.literal) {
    out += value::typeName(map);
    // Returning before the brace ends an absent map at "(nil)"; the plain form makes no such
    // check.
    if (map.isAbsentMap()) {
      out += "(nil)";
      return;
    }
    out += '{';
  } else {
    out += "map[";
  }
  bool first = true;
  for (const value::MapEntry& entry : map.asMap()) {
    if (!first) out += separator;
    first = false;
    appendElement(out, entry.key.toValue(), d);
    out += ':';
    appendElement(out, entry.value, d);
  }
  out += d.literal ? '}' : ']';
}

}  // namespace yamlgen::format
