// Calling built-in functions: the arity check, arguments prepared by their
// parameter classes, the short-circuit of and/or, and the wrapping of a
// function's failure.

#include <array>

#include "support/fast_paths.hpp"
#include "template/eval_value.hpp"
#include "template/exec_state.hpp"
#include "value/default_form.hpp"

namespace yamlgen::tmpl {

using value::Value;
using value::ValueKind;

namespace {

std::string wrongArgCount(const Operand& function, std::string_view want, std::size_t wanted,
                          std::size_t got) {
  std::string message = "wrong number of args for ";
  message += function.text;
  message += want;
  value::appendInt(message, static_cast<std::int64_t>(wanted));
  message += " got ";
  value::appendInt(message, static_cast<std::int64_t>(got));
  return message;
}

}  // namespace

bool Evaluator::evalFunction(const Value& dot, const Operand& function, const Command* command,
                             const Value* final, Value& result) {
  current_.set(function);
  const BuiltinFunction& builtin = builtinFunction(function.builtin);
  const auto args = command != nullptr ? std::span<const Operand>(command->operands).subspan(1)
                                       : std::span<const Operand>();
  if (!checkArity(function, builtin.signature, args.size(), final != nullptr)) return false;
  if (builtin.shortCircuit != ShortCircuit::None) {
    return evalAndOr(dot, builtin.shortCircuit == ShortCircuit::AtTrue, args, final, result);
  }
  if (command != nullptr && command->printfPlan != nullptr) {
    std::string text;
    if (!appendCallText(dot, *command, builtin.signature, final, nullptr, text)) return false;
    result = Value::string(text);
    return true;
  }
  const std::size_t base = args_.size();
  if (!pushArgs(dot, builtin.signature, args, final)) return false;
  Failure failure =
      builtin.run(std::span<const Value>(args_).subspan(base), CallSite{args, final}, result);
  args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(base), args_.end());
  if (!failure) return true;
  if (command != nullptr) {
    current_.set(*command);
  } else {
    current_.set(function);
  }
  return fail("error calling " + std::string(function.text) + ": " + *failure);
}

// An action that is one call of print, printf and the like: the text goes
// straight into the output instead of into a String value first.
bool Evaluator::writeCall(const Value& dot, const Pipeline& pipeline, TextWriter writer) {
  if (!guard_.hasRoom()) return fail(kStackExhausted);
  const Command& command = pipeline.commands.front();
  const Operand& function = command.operands.front();
  current_.set(function);
  const Signature& signature = builtinFunction(function.builtin).signature;
  const auto args = std::span<const Operand>(command.operands).subspan(1);
  if (!checkArity(function, signature, args.size(), false)) return false;
  formed_.clear();
  if (!appendCallText(dot, command, signature, nullptr, writer, formed_)) return false;
  out_.append(formed_);
  return true;
}

// The text a call of print, printf and the like writes, appended to `into`.
// A printf whose format was read when parsed only formats its operands.
bool Evaluator::appendCallText(const Value& dot, const Command& command, const Signature& signature,
                               const Value* final, TextWriter writer, std::string& into) {
  const auto args = std::span<const Operand>(command.operands).subspan(1);
  const std::size_t base = args_.size();
  if (command.printfPlan != nullptr) {
    current_.set(args.front());  // the format, a constant that needs no evaluating
    if (support::fast_paths::kPrintfInPlace &&
        applyInPlace(dot, *command.printfPlan, args.subspan(1), final, into)) {
      return true;
    }
    if (!pushArgs(dot, signature, args.subspan(1), final, 1)) return false;
    command.printfPlan->apply(into, std::span<const Value>(args_).subspan(base));
  } else {
    if (!pushArgs(dot, signature, args, final)) return false;
    writer(into, std::span<const Value>(args_).subspan(base));
  }
  args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(base), args_.end());
  return true;
}

// Each operand's address, or false when one cannot be read in place. The
// current node is then the last operand, as if each had been evaluated.
// Inlined into both callers (this file's only), so that an action's call,
// which has no piped value, pays for no call and no test of one.
[[gnu::always_inline]] inline bool Evaluator::findAllInPlace(const Value& dot,
                                                             const format::PrintfPlan& plan,
                                                             std::span<const Operand> operands,
                                                             const Value* final,
                                                             InPlaceOperands& found) {
  found.count = operands.size() + (final != nullptr ? 1 : 0);
  if (found.count > kInPlaceOperands || plan.dynamic()) return false;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    found.at[i] = findInPlace(dot, operands[i]);
    if (found.at[i] == nullptr) return false;
  }
  if (final != nullptr) found.at[operands.size()] = final->isNothing() ? &nil_ : final;
  if (!operands.empty()) current_.set(operands.back());
  return true;
}

// printf's operands when each is dot, a literal, a variable or a field path,
// and the piped value if there is one: they are read where they are instead
// of copied through args_. False, with nothing written, when one needs
// evaluating or would fail; the general path then runs and reports exactly
// what it always has.
bool Evaluator::applyInPlace(const Value& dot, const format::PrintfPlan& plan,
                             std::span<const Operand> operands, const Value* final,
                             std::string& into) {
  InPlaceOperands found;
  if (!findAllInPlace(dot, plan, operands, final, found)) return false;
  plan.apply(into, found.view());
  return true;
}

// An action that is one printf of a planned format, its operands all read in
// place, writes straight into the output. Its count needs no check: a plan
// is made only for a call that has its format.
bool Evaluator::writePlannedInPlace(const Value& dot, const Command& command) {
  if (!guard_.hasRoom()) return false;  // the general path reports it
  const format::PrintfPlan& plan = *command.printfPlan;
  const auto operands = std::span<const Operand>(command.operands).subspan(2);
  InPlaceOperands found;
  current_.set(command.operands[1]);  // the format, a constant that needs no evaluating
  if (!findAllInPlace(dot, plan, operands, nullptr, found)) return false;
  plan.apply(out_, formed_, found.view());
  return true;
}

// An operand's value as printf receives it, by address; null when finding it
// takes more than a lookup or would fail. Nothing (nil or missing) is the nil
// operand, and a slot's mark does not change how a value is formatted.
const Value* Evaluator::findInPlace(const Value& dot, const Operand& operand) {
  const Value* found = &dot;
  switch (operand.kind) {
    case OperandKind::Dot:
      break;
    case OperandKind::Nil:
      return &nil_;
    case OperandKind::Bool:
    case OperandKind::Number:
    case OperandKind::String:
      if (operand.constant.isMissing()) return nullptr;  // a number that overflows int
      return &operand.constant;
    case OperandKind::Variable:
      found = findVariable(operand.variable);
      if (found == nullptr) return nullptr;
      [[fallthrough]];
    case OperandKind::Field:
      for (const std::string_view name : operand.fields) {
        if (!stepInto(found, name)) return nullptr;
      }
      break;
    default:
      return nullptr;
  }
  return found->isNothing() ? &nil_ : found;
}

// Explicit arguments left to right, then the piped value, each prepared by
// the class of the parameter it fills.
bool Evaluator::pushArgs(const Value& dot, const Signature& signature,
                         std::span<const Operand> args, const Value* final,
                         std::size_t firstPosition) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    Value v;
    if (!evalArg(dot, args[i], signature.classOf(firstPosition + i), v)) return false;
    args_.push_back(std::move(v));
  }
  if (final == nullptr) return true;
  Value v = *final;
  if (!prepareArg(signature.classOf(firstPosition + args.size()), v)) return false;
  args_.push_back(std::move(v));
  return true;
}

// The count shown leaves out the piped value when the function is variadic.
bool Evaluator::checkArity(const Operand& function, const Signature& signature,
                           std::size_t explicitCount, bool hasFinal) {
  const std::size_t count = explicitCount + (hasFinal ? 1 : 0);
  if (signature.variadic) {
    if (count >= signature.fixedCount) return true;
    return fail(wrongArgCount(function, ": want at least ", signature.fixedCount, explicitCount));
  }
  if (count == signature.fixedCount) return true;
  return fail(wrongArgCount(function, ": want ", signature.fixedCount, count));
}

// and stops at the first false argument, or at the first true one; later
// arguments are never evaluated. The result is an argument, not a Bool.
bool Evaluator::evalAndOr(const Value& dot, bool stopAtTrue, std::span<const Operand> args,
                          const Value* final, Value& result) {
  for (const Operand& arg : args) {
    if (!evalArg(dot, arg, ParamClass::Element, result)) return false;
    if (isTrue(result) == stopAtTrue) return true;
  }
  if (final != nullptr) result = *final;
  return true;
}

bool Evaluator::evalArg(const Value& dot, const Operand& arg, ParamClass paramClass,
                        Value& result) {
  current_.set(arg);
  switch (arg.kind) {
    case OperandKind::Nil:
      if (paramClass == ParamClass::Text) return fail("cannot assign nil to string");
      result = paramClass == ParamClass::Operand ? Value::nil() : Value::missing();
      return true;
    case OperandKind::Bool:
    case OperandKind::Number:
      if (paramClass == ParamClass::Text) {
        std::string message = "expected string; found ";
        appendCanonical(message, arg);
        return fail(message);
      }
      return evalLiteral(arg, result) && prepareArg(paramClass, result);
    default:
      return evalArgValue(dot, arg, result) && prepareArg(paramClass, result);
  }
}

// The value an argument evaluates to, before its parameter class is applied.
bool Evaluator::evalArgValue(const Value& dot, const Operand& arg, Value& result) {
  switch (arg.kind) {
    case OperandKind::Dot:
      result = dot;
      return true;
    case OperandKind::Field:
      return evalFieldChain(dot, arg.fields, false, result);
    case OperandKind::Variable:
      return evalVariable(arg, false, result);
    case OperandKind::Pipeline:
      return evalPipeline(*arg.pipeline, dot, result);
    case OperandKind::Function:
      return evalFunction(dot, arg, nullptr, nullptr, result);
    case OperandKind::Chain:
      return evalChain(dot, arg, false, result);
    default:
      return evalLiteral(arg, result);
  }
}

bool Evaluator::prepareArg(ParamClass paramClass, Value& v) {
  switch (paramClass) {
    case ParamClass::Element:
      return true;
    case ParamClass::Value:
      closeSlot(v);
      return true;
    case ParamClass::Operand:
      closeSlot(v);
      if (v.isMissing()) v = Value::nil();
      return true;
    case ParamClass::Text:
      if (v.kind() == ValueKind::String) {
        closeSlot(v);
        return true;
      }
      if (v.isMissing()) return fail("invalid value; expected string");
      return fail(std::string("wrong type for value; expected string; got ") +
                  std::string(v.isNilElement() ? value::kElementTypeName : value::typeName(v)));
  }
  return true;
}

}  // namespace yamlgen::tmpl
