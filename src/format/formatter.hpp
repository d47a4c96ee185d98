#pragma once
// The value formatter behind print, println and printf. It never fails: a
// directive that does not fit its operand becomes an error form such as
// "%!d(string=x)" or "%!d(MISSING)" inside the output, and formatting goes on.
//
// Operands are values as a template holds them. A slot value (an element
// read out of a list or map) may arrive as it is, still marked: nothing here
// looks at the mark, so an operand formats the same whether the evaluator
// opened it or read it in place. An operand that isNothing() (a nil element
// included) is the nil operand, shown as "<nil>". Output is appended to `out`.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/directive.hpp"
#include "format/plain_number.hpp"
#include "support/byte_buffer.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

// Default forms in order, one space between two neighbours when neither is a String.
void formatPrint(std::string& out, std::span<const value::Value> operands);

// Default forms separated by single spaces, then a newline.
void formatPrintln(std::string& out, std::span<const value::Value> operands);

// The format with each directive replaced by its formatted operand.
void formatPrintf(std::string& out, std::string_view format,
                  std::span<const value::Value> operands);

// A format that a template writes as a constant, read once: its literal
// text and directives are kept, so a call only formats the operands. A format
// whose directives pick operands by index or take a width from one ("%[2]d",
// "%*d") is kept as it is and read on every call.
struct PlannedDirective {
  std::size_t textEnd;  // where the literal text before it ends
  Directive directive;
  PlainNumber plain;  // a layout that numbers of one kind may take directly
};

class PrintfPlan {
 public:
  explicit PrintfPlan(std::string_view format);
  // Exactly what formatPrintf(out, format, operands) appends.
  void apply(std::string& out, std::span<const value::Value> operands) const;
  // The same with operands given by address, for a plan that is not dynamic.
  void apply(std::string& out, std::span<const value::Value* const> operands) const;
  // The same written straight into a page buffer. Plain numbers go there
  // directly; every other form is built in `scratch` first.
  void apply(support::ByteBuffer& out, std::string& scratch,
             std::span<const value::Value* const> operands) const;
  // True when the format is read again on every call.
  bool dynamic() const { return dynamic_; }

 private:
  std::string text_;  // the literal text, "%%" and error forms already written out
  std::vector<PlannedDirective> directives_;
  bool dynamic_ = false;
};

// `v` as the %s directive shows it, for messages: a String as it is, a List
// as "[a b]", a Float as "%!s(float64=1.5)", the nil operand as "%!s(<nil>)".
void appendPercentSForm(std::string& out, const value::Value& v);

}  // namespace yamlgen::format
