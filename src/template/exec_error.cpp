// Execution error messages: "template: LOCATION: executing "NAME" at <TEXT>: MESSAGE".

#include "format/quote.hpp"
#include "template/exec_state.hpp"

namespace yamlgen::tmpl {

std::size_t CurrentNode::position() const {
  switch (kind_) {
    case Kind::Node:
      return static_cast<const Node*>(node_)->pos;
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

void CurrentNode::appendCanonical(std::string& out) const {
  switch (kind_) {
    case Kind::Node: {
      const auto& node = *static_cast<const Node*>(node_);
      // A field action is named as the operand it stands for.
      if (node.kind == NodeKind::FieldAction) {
        out += static_cast<const FieldActionNode&>(node).path;
      } else {
        tmpl::appendCanonical(out, node);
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
    text += location(set_, current_.position());
    text += ": executing ";
    format::appendQuoted(text, template_->name);
    text += " at <";
    current_.appendCanonical(text);
    text += '>';
  }
  text += ": ";
  text += message;
  error_ = std::move(text);
  return false;
}

bool Evaluator::failNotAFunction(const Operand& operand) {
  std::string message = "can't give argument to non-function ";
  // A parenthesized pipeline is named without its parentheses.
  appendCanonical(message, operand);
  return fail(message);
}

}  // namespace yamlgen::tmpl
