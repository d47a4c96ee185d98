// The WebAssembly module's exports. JavaScript passes the texts as bytes in
// the module's memory and reads the outcome through the accessors, then
// frees it.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <string_view>

#include "web/playground.hpp"

using yamlgen::web::Outcome;

extern "C" {

// The module is built without exception handling: running out of memory
// aborts it, and the caller sees the abort.
EMSCRIPTEN_KEEPALIVE Outcome* yamlgen_render(const char* templateText, std::size_t templateSize,
                                             const char* vars, std::size_t varsSize) {
  return new Outcome(yamlgen::web::renderTemplate({templateText, templateSize}, {vars, varsSize}));
}

EMSCRIPTEN_KEEPALIVE Outcome* yamlgen_check(const char* templateText, std::size_t templateSize) {
  return new Outcome(yamlgen::web::checkTemplate({templateText, templateSize}));
}

EMSCRIPTEN_KEEPALIVE int yamlgen_outcome_status(const Outcome* outcome) {
  return outcome->status;
}

EMSCRIPTEN_KEEPALIVE const char* yamlgen_outcome_text(const Outcome* outcome) {
  return outcome->text.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t yamlgen_outcome_size(const Outcome* outcome) {
  return outcome->text.size();
}

EMSCRIPTEN_KEEPALIVE void yamlgen_outcome_free(Outcome* outcome) {
  delete outcome;
}

}  // extern "C"
