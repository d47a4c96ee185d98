#pragma once
// The four inputs of a run.

#include <memory>
#include <string>
#include <string_view>

#include "support/arena.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

// The variables of a run, owned together with what their values depend on:
// texts read from a JSON document view its bytes, and its lists and maps
// live in an arena. Copies share all of it, and the values are released
// before the bytes and the arena.
class Variables {
 public:
  // Absent.
  Variables() : Variables(value::Value::absentMap()) {}
  // A Map, possibly absent, that depends on nothing else.
  explicit Variables(value::Value map);
  // A Map whose texts may view `bytes` and whose containers may live in `arena`.
  Variables(value::Value map, std::shared_ptr<const void> bytes,
            std::unique_ptr<support::Arena> arena);

  const value::Value& get() const { return owned_->map; }

 private:
  struct Owned {
    Owned(value::Value m, std::shared_ptr<const void> b, std::unique_ptr<support::Arena> a);
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned();

    std::shared_ptr<const void> bytes;
    std::unique_ptr<support::Arena> arena;
    value::Value map;
  };
  std::shared_ptr<const Owned> owned_;
};

struct Payload {
  std::string Template;      // template key
  std::string TemplateFile;  // explicit template path; wins over Template when not blank
  std::string Output;        // output path; written when not blank
  Variables Vars;
};

// Console mode: option values copied untrimmed; Vars always present.
Payload payloadFromOptions(std::string templateFile, std::string templateKey, std::string output,
                           std::string_view vars);

// "k=v,k2=v2": pieces without "=" are skipped, keys and values trimmed, later
// keys win, every value is a String. Never fails.
value::Value parseVars(std::string_view text);

}  // namespace yamlgen::frontend
