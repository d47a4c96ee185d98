#pragma once
// The four inputs of a run.

#include <memory>
#include <string>
#include <string_view>

#include "support/arena.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

struct Payload {
  std::string Template;      // template key
  std::string TemplateFile;  // explicit template path; wins over Template when not blank
  std::string Output;        // output path; written when not blank
  // Where the values read from a JSON document live: texts view the
  // document's bytes, which this keeps, and the rest is built in the arena.
  // Declared before Vars so that both outlive them.
  std::shared_ptr<const void> document;
  std::shared_ptr<support::Arena> storage;
  value::Value Vars = value::Value::absentMap();  // a Map, possibly absent
};

// Console mode: option values copied untrimmed; Vars always present.
Payload payloadFromOptions(std::string templateFile, std::string templateKey, std::string output,
                           std::string_view vars);

// "k=v,k2=v2": pieces without "=" are skipped, keys and values trimmed, later
// keys win, every value is a String. Never fails.
value::Value parseVars(std::string_view text);

}  // namespace yamlgen::frontend
