// Walking the elements of a template: text, actions, if, with, range,
// template calls, break and continue.

#include "template/execute.hpp"

#include <algorithm>
#include <charconv>
#include <span>

#include "format/quote.hpp"
#include "support/fast_paths.hpp"
#include "template/eval_value.hpp"
#include "template/exec_state.hpp"
#include "template/literal.hpp"
#include "value/default_form.hpp"
#include "value/float_text.hpp"

namespace yamlgen::tmpl {

using value::Value;
using value::ValueKind;

namespace {

constexpr std::string_view kBudgetExceeded = "execution budget exceeded";

}  // namespace

std::optional<std::string> execute(const TemplateSet& set, std::string_view name, const Value& data,
                                   support::ByteBuffer& out, ExecBudget budget) {
  const Definition* definition = set.find(name);
  if (definition == nullptr) {
    std::string message = "template: ";
    message += name;
    message += ": ";
    format::appendQuoted(message, name);
    message += " is an incomplete or empty template";
    return message;
  }
  Evaluator evaluator(set, out, budget);
  return evaluator.run(*definition, data);
}

std::optional<std::string> execute(const TemplateSet& set, std::string_view name, const Value& data,
                                   std::string& out, ExecBudget budget) {
  support::ByteBuffer buffer;
  std::optional<std::string> failure = execute(set, name, data, buffer, budget);
  out += buffer.view();
  return failure;
}

Flow Evaluator::failed(std::string_view message) {
  fail(message);
  return Flow::Failed;
}

bool Evaluator::spendStep() {
  if (budget_.steps == 0 || out_.view().size() > budget_.outputBytes) return false;
  --budget_.steps;
  return true;
}

void Evaluator::bind(VariableId id, const Value& v) {
  if (vars_.size() == vars_.capacity()) growVariables();
  vars_.push_back({v, id, innermost_[id]});
  innermost_[id] = static_cast<std::uint32_t>(vars_.size() - 1);
}

[[gnu::noinline]] void Evaluator::growVariables() {
  const std::size_t doubled = std::max<std::size_t>(16, 2 * vars_.capacity());
  vars_.reserve(doubled < kLargeBindings / 8 ? doubled : std::max(doubled, kLargeBindings));
}

void Evaluator::cutVariables(std::size_t height) {
  while (vars_.size() > height) {
    innermost_[vars_.back().id] = vars_.back().hidden;
    vars_.pop_back();
  }
}

std::optional<std::string> Evaluator::run(const Definition& definition, const Value& data) {
  template_ = &definition;
  Value dollar = data;
  dollar_ = &dollar;
  if (walkList(definition.list, data) == Flow::Failed) return std::move(error_);
  return std::nullopt;
}

Flow Evaluator::walkList(const List& list, const Value& dot) {
  for (const Item& item : list) {
    const Flow flow = walkItem(item, dot);
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

Flow Evaluator::walkItem(const Item& item, const Value& dot) {
  current_.set(item);
  if (!spendStep()) return failed(kBudgetExceeded);
  switch (item.kind()) {
    case NodeKind::Text:
      out_.append(item.text(set_.source));
      return Flow::Normal;
    case NodeKind::Action:
      return walkAction(static_cast<const ActionNode&>(item.node()), dot);
    case NodeKind::FieldAction:
      return walkFieldAction(item.text(set_.source), item.oneName(), dot);
    case NodeKind::NumberAction:
      return walkNumberAction(item.text(set_.source));
    case NodeKind::If:
    case NodeKind::With:
      return walkBranch(static_cast<const BranchNode&>(item.node()), dot);
    case NodeKind::Range:
      return walkRange(static_cast<const BranchNode&>(item.node()), dot);
    case NodeKind::Template:
      return walkTemplate(static_cast<const TemplateNode&>(item.node()), dot);
    case NodeKind::Break:
      return Flow::Break;
    case NodeKind::Continue:
      return Flow::Continue;
  }
  return Flow::Normal;
}

// Written straight from the map entry, with no copy of the value. Kept out
// of walkItem, whose frame every nesting level holds.
[[gnu::noinline]] Flow Evaluator::walkFieldAction(std::string_view path, bool oneName,
                                                  const Value& dot) {
  const Value* found = nullptr;
  if (!resolvePath(dot, path, oneName, found)) return Flow::Failed;
  writeValue(*found);
  return Flow::Normal;
}

// Read as the parser read it, which found it a number that fits its type.
[[gnu::noinline]] Flow Evaluator::walkNumberAction(std::string_view number) {
  const TokenKind kind = number.front() == '\'' ? TokenKind::CharConstant : TokenKind::Number;
  writeValue(readNumberToken(Token{kind, number, 0, 1}).literal.value());
  return Flow::Normal;
}

namespace {

// The command of a pipeline that is one call of a function and declares nothing.
const Command* soleCall(const Pipeline& pipeline) {
  if (!pipeline.declared.empty() || pipeline.commands.size() != 1) return nullptr;
  const Command& command = pipeline.commands.front();
  return command.operands.front().kind == OperandKind::Function ? &command : nullptr;
}

}  // namespace

Flow Evaluator::walkAction(const ActionNode& action, const Value& dot) {
  if (const Command* call = soleCall(action.pipeline)) {
    if (support::fast_paths::kPrintfInPlace && call->printfPlan != nullptr &&
        writePlannedInPlace(dot, *call)) {
      return Flow::Normal;
    }
    const TextWriter writer =
        support::fast_paths::kTextWriters ? textWriter(call->operands.front().builtin) : nullptr;
    if (writer != nullptr) {
      return writeCall(dot, action.pipeline, writer) ? Flow::Normal : Flow::Failed;
    }
  }
  Value result;
  if (!evalPipeline(action.pipeline, dot, result)) return Flow::Failed;
  if (action.pipeline.declared.empty()) writeValue(result);
  return Flow::Normal;
}

void Evaluator::writeValue(const Value& v) {
  const ValueKind kind = v.kind();
  if (!support::fast_paths::kDirectNumberOutput &&
      (kind == ValueKind::Int || kind == ValueKind::Float)) {
    formed_.clear();
    value::appendDefaultForm(formed_, v);
    out_.append(formed_);
    return;
  }
  switch (kind) {
    case ValueKind::Missing:
    case ValueKind::Nil:
      out_.append("<no value>");
      return;
    case ValueKind::String:
      out_.append(v.asString());
      return;
    case ValueKind::Int: {
      // The commonest number goes straight into the output.
      constexpr std::size_t kMaxIntChars = 20;  // "-9223372036854775808"
      const std::span<char> room = out_.spare(kMaxIntChars);
      const char* end = std::to_chars(room.data(), room.data() + room.size(), v.asInt()).ptr;
      out_.commit(static_cast<std::size_t>(end - room.data()));
      return;
    }
    default:
      break;
  }
  formed_.clear();
  if (v.kind() == ValueKind::Float) {
    value::appendFloat(formed_, v.asFloat());  // the default form, without its dispatch
  } else {
    value::appendDefaultForm(formed_, v);
  }
  out_.append(formed_);
}

// if and with: variables declared in the pipeline are seen by both branches
// and end with the element.
Flow Evaluator::walkBranch(const BranchNode& branch, const Value& dot) {
  if (!guard_.hasRoom()) return failed(kStackExhausted);
  const std::size_t mark = vars_.size();
  Value tested;
  bool truth = false;
  if (!testBranch(branch, dot, tested, truth)) return Flow::Failed;
  Flow flow = Flow::Normal;
  if (truth) {
    flow = walkList(branch.list, branch.kind == NodeKind::With ? tested : dot);
  } else if (branch.hasElse) {
    flow = walkList(branch.elseList, dot);
  }
  if (flow != Flow::Failed) cutVariables(mark);
  return flow;
}

// The pipeline of if or with, and whether it is true. An if that tests one
// field reads the field's truth where it stands, with no copy of it.
bool Evaluator::testBranch(const BranchNode& branch, const Value& dot, Value& tested, bool& truth) {
  const Pipeline& pipeline = branch.pipeline;
  if (support::fast_paths::kOneFieldIf && branch.kind == NodeKind::If &&
      pipeline.declared.empty() && pipeline.commands.size() == 1 &&
      pipeline.commands.front().operands.size() == 1 &&
      pipeline.commands.front().operands.front().kind == OperandKind::Field) {
    return fieldTruth(pipeline.commands.front().operands.front(), dot, truth);
  }
  if (!evalPipeline(pipeline, dot, tested)) return false;
  truth = isTrue(tested);
  return true;
}

Flow Evaluator::walkRange(const BranchNode& range, const Value& dot) {
  if (!guard_.hasRoom()) return failed(kStackExhausted);  // every iteration starts at this depth
  const std::size_t outerMark = vars_.size();
  Value collection;
  if (!evalPipeline(range.pipeline, dot, collection)) return Flow::Failed;
  std::size_t iterations = 0;
  if (rangeLoop(range, collection, iterations) == Flow::Failed) return Flow::Failed;
  Flow flow = Flow::Normal;
  if (iterations == 0 && range.hasElse) {
    // The else branch is outside this loop: its break or continue belongs to an outer range.
    flow = walkList(range.elseList, dot);
    if (flow == Flow::Failed) return flow;
  }
  cutVariables(outerMark);
  return flow;
}

// The iterations over a list, a map or an integer; Missing has none. A break
// ends the loop here.
Flow Evaluator::rangeLoop(const BranchNode& range, const Value& collection,
                          std::size_t& iterations) {
  const std::size_t bodyMark = vars_.size();
  Flow flow = Flow::Normal;
  switch (collection.kind()) {
    case ValueKind::List: {
      const auto items = collection.asList().items;
      for (; iterations < items.size() && flow == Flow::Normal; ++iterations) {
        const Value index = Value::integer(static_cast<std::int64_t>(iterations));
        flow = rangeIteration(range, bodyMark, index, items[iterations].asSlot());
      }
      break;
    }
    case ValueKind::Map: {
      const auto entries = collection.asMap();
      for (; iterations < entries.size() && flow == Flow::Normal; ++iterations) {
        const value::MapEntry& entry = entries[iterations];
        flow = rangeIteration(range, bodyMark, entry.key.toValue(), entry.value.asSlot());
      }
      break;
    }
    case ValueKind::Int: {
      if (range.pipeline.declared.size() > 1) {
        return failed("can't use " + value::defaultForm(collection) +
                      " to iterate over more than one variable");
      }
      const std::int64_t count = collection.asInt();
      for (std::int64_t i = 0; i < count && flow == Flow::Normal; ++i, ++iterations) {
        const Value n =
            collection.isByte() ? Value::byte(static_cast<std::uint8_t>(i)) : Value::integer(i);
        flow = rangeIteration(range, bodyMark, n, n);
      }
      break;
    }
    case ValueKind::Missing:
    case ValueKind::Nil:
      break;
    default:
      return failed("range can't iterate over " + value::defaultForm(collection));
  }
  return flow == Flow::Failed ? flow : Flow::Normal;
}

// Binds the range variables, walks the body, and cuts the stack back to the
// loop's own bindings. Continue ends just this iteration.
Flow Evaluator::rangeIteration(const BranchNode& range, std::size_t bodyMark, const Value& index,
                               const Value& element) {
  if (!spendStep()) return failed(kBudgetExceeded);
  const Pipeline& pipeline = range.pipeline;
  const std::size_t count = pipeline.declared.size();
  if (count > 0) {
    if (pipeline.isAssign) {
      // Found again each time: the pipeline proved the names exist.
      *findVariable(pipeline.declaredIds[0]) = count == 1 ? element : index;
      if (count == 2) *findVariable(pipeline.declaredIds[1]) = element;
    } else {
      vars_[bodyMark - 1].value = element;
      if (count == 2) vars_[bodyMark - 2].value = index;
    }
  }
  const Flow flow = walkList(range.list, element);
  if (flow == Flow::Failed) return flow;
  cutVariables(bodyMark);
  return flow == Flow::Continue ? Flow::Normal : flow;
}

Flow Evaluator::walkTemplate(const TemplateNode& call, const Value& dot) {
  const Definition* callee = set_.find(call.name);
  if (callee == nullptr) return failUndefinedTemplate(call.name);
  if (depth_ == kMaxTemplateDepth) return failTemplateDepth();
  Value calleeDot;  // Missing without a pipeline
  if (call.pipeline != nullptr && !evalPipeline(*call.pipeline, dot, calleeDot)) {
    return Flow::Failed;
  }
  // The called template sees none of the caller's variables, only its own "$",
  // which starts as its dot (a copy: "$" may be assigned, dot may not).
  // (Written out here rather than in a function of its own: calls recurse,
  // and every frame on the way is a page more to touch at depth.)
  if (!guard_.hasRoom()) return failed(kStackExhausted);
  const Definition* const caller = template_;
  const std::size_t callerBase = frameBase_;
  Value* const callerDollar = dollar_;
  Value dollar = calleeDot;
  template_ = callee;
  frameBase_ = vars_.size();
  dollar_ = &dollar;
  ++depth_;
  if (walkList(callee->list, calleeDot) == Flow::Failed) return Flow::Failed;
  cutVariables(frameBase_);
  --depth_;
  dollar_ = callerDollar;
  frameBase_ = callerBase;
  template_ = caller;
  return Flow::Normal;
}

}  // namespace yamlgen::tmpl
