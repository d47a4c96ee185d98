// Evaluating pipelines, commands and operands: field names, variables and
// literals.

#include <algorithm>

#include "template/eval_value.hpp"
#include "template/exec_state.hpp"
#include "value/default_form.hpp"

namespace yamlgen::tmpl {

using value::Value;
using value::ValueKind;

bool Evaluator::evalPipeline(const Pipeline& pipeline, const Value& dot, Value& result) {
  if (!guard_.hasRoom()) return fail(kStackExhausted);
  current_.set(pipeline);
  Value previous;
  const Value* final = nullptr;
  for (std::size_t i = 0; i < pipeline.commands.size(); ++i) {
    if (!evalCommand(pipeline.commands[i], dot, final, result)) return false;
    closeSlot(result);
    if (i + 1 < pipeline.commands.size()) {
      previous = std::move(result);
      final = &previous;
    }
  }
  return pipeline.declared.empty() || declare(pipeline, result);
}

// A pipeline that is one field, .a.b, tested for truth as evalPipeline and
// isTrue would, without copying the value found.
bool Evaluator::fieldTruth(const Operand& field, const Value& dot, bool& truth) {
  if (!guard_.hasRoom()) return fail(kStackExhausted);
  current_.set(field);
  const Value* found = nullptr;
  if (!resolveFields(dot, field.fields, false, found)) return false;
  truth = isTrue(*found);
  return true;
}

bool Evaluator::declare(const Pipeline& pipeline, const Value& v) {
  for (std::size_t i = 0; i < pipeline.declared.size(); ++i) {
    if (!pipeline.isAssign) {
      bind(pipeline.declaredIds[i], v);
      continue;
    }
    Value* binding = findVariable(pipeline.declaredIds[i]);
    if (binding == nullptr) return fail("undefined variable: " + std::string(pipeline.declared[i]));
    *binding = v;
  }
  return true;
}

// A binding below the running template's frame belongs to a caller, which
// the template cannot see. "$" (variable 0) is the template's own unless it
// was declared again.
Value* Evaluator::findVariable(VariableId id) {
  const std::uint32_t at = innermost_[id];
  if (at == kUnbound || at < frameBase_) return id == 0 ? dollar_ : nullptr;
  return &vars_[at].value;
}

// A command's value by its first operand; `final` is the previous command's
// value, passed as one more argument.
bool Evaluator::evalCommand(const Command& command, const Value& dot, const Value* final,
                            Value& result) {
  const Operand& first = command.operands.front();
  const bool hasArgs = command.operands.size() > 1 || final != nullptr;
  switch (first.kind) {
    case OperandKind::Field:
      current_.set(first);
      return evalFieldChain(dot, first.fields, hasArgs, result);
    case OperandKind::Chain:
      return evalChain(dot, first, hasArgs, result);
    case OperandKind::Function:
      return evalFunction(dot, first, &command, final, result);
    case OperandKind::Variable:
      return evalVariable(first, hasArgs, result);
    case OperandKind::Pipeline:
      // The check comes before the pipeline is entered, so it names what came before.
      if (hasArgs) return failNotAFunction(first);
      return evalPipeline(*first.pipeline, dot, result);
    default:
      break;
  }
  current_.set(first);
  if (hasArgs) return failNotAFunction(first);
  switch (first.kind) {
    case OperandKind::Dot:
      result = dot;
      return true;
    case OperandKind::Nil:
      return fail("nil is not a command");
    default:
      return evalLiteral(first, result);
  }
}

// Field names applied in turn; `hasArgs` tells whether the command gives the
// last one arguments, which only a map entry refuses. `found` points at the
// entry reached (inside a container the receiver keeps alive), or at a
// Missing value.
bool Evaluator::resolveFields(const Value& receiver, std::span<const std::string_view> fields,
                              bool hasArgs, const Value*& found) {
  found = &receiver;
  bool atSlot = receiver.isSlot();  // every entry reached below is one
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fieldStep(found, atSlot, fields[i], hasArgs && i + 1 == fields.size())) return false;
  }
  return true;
}

// The same for a path as written, ".a.b", with no arguments. A path known
// to be one name, the usual case, is not searched for dots.
bool Evaluator::resolvePath(const Value& receiver, std::string_view path, bool oneName,
                            const Value*& found) {
  found = &receiver;
  bool atSlot = receiver.isSlot();
  if (oneName) return fieldStep(found, atSlot, path.substr(1), false);
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t stop = start;
    while (stop < path.size() && path[stop] != '.')
      ++stop;
    if (!fieldStep(found, atSlot, path.substr(start, stop - start), false)) return false;
    start = stop + 1;
  }
  return true;
}

// One field name applied to `at`, which then points at the entry found (a
// slot) or at a Missing value; a Missing `at` stays so.
bool Evaluator::fieldStep(const Value*& at, bool& atSlot, std::string_view name, bool hasArgs) {
  if (!hasArgs && stepInto(at, name)) {
    atSlot = true;  // once Missing, `at` stays so and never fails
    return true;
  }
  return at->isMissing() || failFieldStep(*at, atSlot, name);
}

// The step that cannot fail: a map's entry (or a Missing value for a key it
// lacks), or a Missing `at` left as it is. False for anything else.
bool Evaluator::stepInto(const Value*& at, std::string_view name) {
  if (at->kind() == ValueKind::Map) {
    const Value* entry = entries_.find(*at, name);
    at = entry != nullptr ? entry : &missing_;
    return true;
  }
  return at->isMissing();
}

// Why a field cannot be applied to `at`, which is no Missing value.
bool Evaluator::failFieldStep(const Value& at, bool atSlot, std::string_view name) {
  if (at.isNil()) {
    return fail("nil pointer evaluating " + std::string(value::kElementTypeName) + "." +
                std::string(name));
  }
  if (at.kind() != ValueKind::Map) {
    std::string message = "can't evaluate field " + std::string(name) + " in type ";
    message += atSlot ? value::kElementTypeName : value::typeName(at);
    return fail(message);
  }
  return fail(std::string(name) + " is not a method but has arguments");
}

bool Evaluator::evalFieldChain(const Value& receiver, std::span<const std::string_view> fields,
                               bool hasArgs, Value& result) {
  const Value* found = nullptr;
  if (!resolveFields(receiver, fields, hasArgs, found)) return false;
  result = found->isMissing() ? Value::missing() : found->asSlot();
  return true;
}

bool Evaluator::evalVariable(const Operand& variable, bool hasArgs, Value& result) {
  current_.set(variable);
  const Value* bound = findVariable(variable.variable);
  if (bound == nullptr) return fail("undefined variable: " + std::string(variable.text));
  if (!variable.fields.empty()) return evalFieldChain(*bound, variable.fields, hasArgs, result);
  if (hasArgs) return failNotAFunction(variable);
  result = *bound;
  return true;
}

// (pipeline).a.b or function.a: the term's value, then the field names.
bool Evaluator::evalChain(const Value& dot, const Operand& chain, bool hasArgs, Value& result) {
  current_.set(chain);
  const Operand& term = *chain.term;
  current_.set(term);
  Value termValue;
  const bool ok = term.kind == OperandKind::Function
                      ? evalFunction(dot, term, nullptr, nullptr, termValue)
                      : evalPipeline(*term.pipeline, dot, termValue);
  if (!ok) return false;
  return evalFieldChain(termValue, chain.fields, hasArgs, result);
}

// Literals were decided when parsed; only a number too large for int is left
// to fail, when it is used.
bool Evaluator::evalLiteral(const Operand& literal, Value& result) {
  switch (literal.kind) {
    case OperandKind::Bool:
    case OperandKind::String:
    case OperandKind::Number:
      if (literal.constant.isMissing()) {
        current_.set(literal);
        return fail(std::string(literal.text) + " overflows int");
      }
      result = literal.constant;
      return true;
    default:
      return fail("unexpected operand");
  }
}

}  // namespace yamlgen::tmpl
