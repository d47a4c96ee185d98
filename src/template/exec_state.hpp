#pragma once
// The evaluator: walks a definition's elements over a data value, writing to
// one output text, and stops at the first error with a message that names the
// template and the element or operand most recently entered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_buffer.hpp"
#include "support/tuned_sizes.hpp"
#include "template/ast.hpp"
#include "template/builtins.hpp"
#include "template/entry_finder.hpp"
#include "template/execute.hpp"
#include "template/stack_guard.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

// A template that calls itself without end must stop with a message; no real
// template nests calls anywhere near this deep.
inline constexpr int kMaxTemplateDepth = 100000;

// printf operands read in place are counted in a fixed array; calls with
// more take the general path.
inline constexpr std::size_t kInPlaceOperands = support::tuned::kInPlaceOperands;

// The addresses of a printf's operands, read where they are.
struct InPlaceOperands {
  std::array<const value::Value*, kInPlaceOperands> at;
  std::size_t count = 0;
  std::span<const value::Value* const> view() const { return {at.data(), count}; }
};

inline constexpr std::string_view kStackExhausted = "template nests too deeply: out of stack space";

// How walking an element ended: break and continue travel up to their range.
enum class Flow : std::uint8_t { Normal, Break, Continue, Failed };

// The element or operand an error message names.
class CurrentNode {
 public:
  void set(const Item& item) { assign(Kind::Item, &item); }
  void set(const Pipeline& pipeline) { assign(Kind::Pipeline, &pipeline); }
  void set(const Command& command) { assign(Kind::Command, &command); }
  void set(const Operand& operand) { assign(Kind::Operand, &operand); }

  bool present() const { return kind_ != Kind::None; }
  std::size_t position(std::string_view source) const;
  void appendCanonical(std::string& out, std::string_view source) const;

 private:
  enum class Kind : std::uint8_t { None, Item, Pipeline, Command, Operand };
  void assign(Kind kind, const void* node) {
    kind_ = kind;
    node_ = node;
  }

  Kind kind_ = Kind::None;
  const void* node_ = nullptr;
};

// A variable binding, and the binding of the same name that it hides.
struct Binding {
  value::Value value;
  VariableId id;
  std::uint32_t hidden;
};

class Evaluator {
 public:
  Evaluator(const TemplateSet& set, support::ByteBuffer& out, ExecBudget budget)
      : set_(set), out_(out), budget_(budget), innermost_(set.variableNames, kUnbound) {}

  // Runs `definition` with `data` as dot and $; the error message on failure.
  std::optional<std::string> run(const Definition& definition, const value::Value& data);

 private:
  // Elements (execute.cpp).
  Flow walkList(const List& list, const value::Value& dot);
  Flow walkItem(const Item& item, const value::Value& dot);
  Flow walkAction(const ActionNode& action, const value::Value& dot);
  Flow walkFieldAction(std::string_view path, bool oneName, const value::Value& dot);
  Flow walkNumberAction(std::string_view number);
  Flow walkBranch(const BranchNode& branch, const value::Value& dot);
  bool testBranch(const BranchNode& branch, const value::Value& dot, value::Value& tested,
                  bool& truth);
  Flow walkRange(const BranchNode& range, const value::Value& dot);
  Flow rangeLoop(const BranchNode& range, const value::Value& collection, std::size_t& iterations);
  Flow rangeIteration(const BranchNode& range, std::size_t bodyMark, const value::Value& index,
                      const value::Value& element);
  Flow walkTemplate(const TemplateNode& call, const value::Value& dot);
  void writeValue(const value::Value& v);
  void bind(VariableId id, const value::Value& v);
  void growVariables();
  // False once the budget is spent.
  bool spendStep();
  void cutVariables(std::size_t height);

  // Pipelines, commands and operands (eval_pipeline.cpp).
  bool evalPipeline(const Pipeline& pipeline, const value::Value& dot, value::Value& result);
  bool fieldTruth(const Operand& field, const value::Value& dot, bool& truth);
  bool declare(const Pipeline& pipeline, const value::Value& v);
  bool evalCommand(const Command& command, const value::Value& dot, const value::Value* final,
                   value::Value& result);
  bool resolveFields(const value::Value& receiver, std::span<const std::string_view> fields,
                     bool hasArgs, const value::Value*& found);
  bool resolvePath(const value::Value& receiver, std::string_view path, bool oneName,
                   const value::Value*& found);
  bool fieldStep(const value::Value*& at, bool& atSlot, std::string_view name, bool hasArgs);
  bool stepInto(const value::Value*& at, std::string_view name);
  bool failFieldStep(const value::Value& at, bool atSlot, std::string_view name);
  bool evalFieldChain(const value::Value& receiver, std::span<const std::string_view> fields,
                      bool hasArgs, value::Value& result);
  bool evalVariable(const Operand& variable, bool hasArgs, value::Value& result);
  bool evalChain(const value::Value& dot, const Operand& chain, bool hasArgs, value::Value& result);
  bool evalLiteral(const Operand& literal, value::Value& result);
  value::Value* findVariable(VariableId id);

  // Function calls (eval_call.cpp).
  bool evalFunction(const value::Value& dot, const Operand& function, const Command* command,
                    const value::Value* final, value::Value& result);
  bool writeCall(const value::Value& dot, const Pipeline& pipeline, TextWriter writer);
  bool checkArity(const Operand& function, const Signature& signature, std::size_t explicitCount,
                  bool hasFinal);
  bool appendCallText(const value::Value& dot, const Command& command, const Signature& signature,
                      const value::Value* final, TextWriter writer, std::string& into);
  bool applyInPlace(const value::Value& dot, const format::PrintfPlan& plan,
                    std::span<const Operand> operands, const value::Value* final,
                    std::string& into);
  bool writePlannedInPlace(const value::Value& dot, const Command& command);
  bool findAllInPlace(const value::Value& dot, const format::PrintfPlan& plan,
                      std::span<const Operand> operands, const value::Value* final,
                      InPlaceOperands& found);
  const value::Value* findInPlace(const value::Value& dot, const Operand& operand);
  bool pushArgs(const value::Value& dot, const Signature& signature, std::span<const Operand> args,
                const value::Value* final, std::size_t firstPosition = 0);
  bool evalAndOr(const value::Value& dot, bool stopAtTrue, std::span<const Operand> args,
                 const value::Value* final, value::Value& result);
  bool evalArg(const value::Value& dot, const Operand& arg, ParamClass paramClass,
               value::Value& result);
  bool evalArgValue(const value::Value& dot, const Operand& arg, value::Value& result);
  bool prepareArg(ParamClass paramClass, value::Value& v);

  // Errors (exec_error.cpp): each builds the message once and returns false.
  bool fail(std::string_view message);
  bool failNotAFunction(const Operand& operand);
  Flow failed(std::string_view message);
  Flow failUndefinedTemplate(std::string_view name);
  Flow failTemplateDepth();

  const TemplateSet& set_;
  support::ByteBuffer& out_;
  std::string formed_;  // a value's default form, or a printf form, on its way to out_
  ExecBudget budget_;
  StackGuard guard_;
  EntryFinder entries_;
  // Bindings of every template in the call chain; the running template sees
  // those from frameBase_ up, so a call starts with none.
  std::vector<Binding> vars_;
  // Deep recursion holds a binding per call. Past 128 KiB of bindings the
  // stack takes 1 MiB at once: a block that large is only mapped, and its
  // pages are touched as bindings are made, while doubling would fault in
  // every larger copy afresh.
  static constexpr std::size_t kLargeBindings =
      support::tuned::kLargeBindingBytes / sizeof(Binding);
  // For each variable number, the index in vars_ of its innermost binding.
  static constexpr std::uint32_t kUnbound = UINT32_MAX;
  std::vector<std::uint32_t> innermost_;
  // Arguments of the function calls in progress, innermost last; reused so
  // calls allocate nothing once it has grown.
  std::vector<value::Value> args_;
  const Definition* template_ = nullptr;
  std::size_t frameBase_ = 0;
  // The running template's own "$", kept in the frame that calls it rather
  // than as a binding: a call then adds nothing to vars_.
  value::Value* dollar_ = nullptr;
  int depth_ = 0;
  CurrentNode current_;
  const value::Value missing_;  // what a field lookup finds for a key no map holds
  const value::Value nil_ = value::Value::nil();  // the nil operand of print and printf
  std::string error_;
};

}  // namespace yamlgen::tmpl
