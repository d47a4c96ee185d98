// Execution error messages: "template: LOCATION: executing "NAME" at <TEXT>: MESSAGE".

#include "format/quote.hpp"
#include "template/exec_state.hpp"

namespace yamlgen::tmpl {

std::size_t CurrentNode::position(std::string_view source) const {
  switch (kind_) {
    case Kind::Item:
      return static_cast<const Item*>(node_)->position(source);
    case Kind::Pipeline:
      return static_cast<const Pipeline*>(node_)->pos;
    case Kind::Command:
      return static_cast<const Command*>(node_)->pos;
    case Kind::Operand:
      return static_cast<const Operand*>(node_)->pos;
    case Kind::None:
      break;
  }
  return 0;
}

void CurrentNode::appendCanonical(std::string& out, std::string_view source) const {
  switch (kind_) {
    case Kind::Item: {
      const auto& item = *static_cast<const Item*>(node_);
      // A field action is named as the operand it stands for.
      if (item.kind() == NodeKind::FieldAction) {
        out += item.text(source);
      } else {
        tmpl::appendCanonical(out, item, source);
      }
      return;
    }
    case Kind::Pipeline:
      tmpl::appendCanonical(out, *static_cast<const Pipeline*>(node_));
      return;
    case Kind::Command:
      tmpl::appendCanonical(out, *static_cast<const Command*>(node_));
      return;
    case Kind::Operand:
      tmpl::appendCanonical(out, *static_cast<const Operand*>(node_));
      return;
    case Kind::None:
      return;
  }
}

bool Evaluator::fail(std::string_view message) {
  std::string text = "template: ";
  if (!current_.present()) {
    text += template_->name;
  } else {
    text += location(set_, current_.position(set_.source));
    text += ": executing ";
    format::appendQuoted(text, template_->name);
    text += " at <";
    current_.appendCanonical(text, set_.source);
    text += '>';
  }
  text += ": ";
  text += message;
  error_ = std::move(text);
  return false;
}

// The two messages of a template call are built apart from it, so that the
// call, which recurses, keeps a small stack frame.
Flow Evaluator::failUndefinedTemplate(std::string_view name) {
  return failed("template " + format::quoted(name) + " not defined");
}

Flow Evaluator::failTemplateDepth() {
  return failed("exceeded maximum template depth (" + std::to_string(kMaxTemplateDepth) + ")");
}

bool Evaluator::failNotAFunction(const Operand& operand) {
  std::string message = "can't give argument to non-function ";
  // A parenthesized pipeline is named without its parentheses.
  appendCanonical(message, operand);
  return fail(message);
}

}  // namespace yamlgen::tmpl
