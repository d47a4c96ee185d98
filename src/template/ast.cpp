/*
 * Stores a template tree's items in chunked lists, writes the tree back as canonical template
 * text, and answers lookups and positions for a template set. The canonical writers append to the
 * caller's string: control structures are unrolled on an explicit stack, while pipelines, commands
 * and operands call one another recursively. Some items, plain text among them, are read back out
 * of the source, so the source passed in must be the one their offsets refer to.
 */
#include "template/ast.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "format/quote.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::tmpl {
namespace {

// Each name brings its own leading dot, so the names a and b give ".a.b" and an empty list adds
// nothing.
void appendFields(std::string& out, const std::vector<std::string_view>& fields) {
  for (std::string_view field : fields) {
    out += '.';
    out += field;
  }
}

// An operand as it stands inside a command or chain, where a pipeline needs
// its parentheses back.
void appendNested(std::string& out, const Operand& operand) {
  // Without the parentheses, a pipeline's " | " and spaces would merge into the command around it,
  // and fields after it would attach to its last operand.
  if (operand.kind != OperandKind::Pipeline) {
    appendCanonical(out, operand);
    return;
  }
  out += '(';
  appendCanonical(out, *operand.pipeline);
  out += ')';
}

// The parts of a canonical text still to be written: either a fixed piece
// or an element. Control structures nest without limit, so the tree is walked
// with this explicit stack instead of recursion.
struct CanonicalPart {
  // A null `item` marks a fixed piece. Both members only point: pieces at string literals, items
  // into lists that must outlive the walk.
  std::string_view piece;
  const Item* item = nullptr;
};

// The stack is popped from the back, so the list goes on last item first. Only the newly added
// tail is reversed; parts queued earlier keep their order beneath it.
void pushListReversed(std::vector<CanonicalPart>& pending, const List& list) {
  const std::size_t first = pending.size();
  for (const Item& item : list)
    pending.push_back({{}, &item});
  std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
}

// Writes the opening action of a structure and queues its lists and markers.
void expandBranch(std::string& out, std::vector<CanonicalPart>& pending, const BranchNode& branch) {
  out += "{{";
  out += branchKeyword(branch.kind);
  out += ' ';
  appendCanonical(out, branch.pipeline);
  out += "}}";
  // Queued in reverse of the output: with an else, the stack from the bottom up is {{end}}, else
  // list, {{else}}, main list, and popping writes the main list first and {{end}} last.
  pending.push_back({"{{end}}"});
  if (branch.hasElse) {
    pushListReversed(pending, branch.elseList);
    pending.push_back({"{{else}}"});
  }
  pushListReversed(pending, branch.list);
}

// Text, field and number items are copied from `source`, keeping their spelling; actions and
// template calls are rebuilt from their nodes.
void appendLeaf(std::string& out, const Item& item, std::string_view source) {
  switch (item.kind()) {
    case NodeKind::Text:
      out += item.text(source);
      return;
    case NodeKind::Action:
      out += "{{";
      appendCanonical(out, static_cast<const ActionNode&>(item.node()).pipeline);
      out += "}}";
      return;
    case NodeKind::FieldAction:
    case NodeKind::NumberAction:
      out += "{{";
      out += item.text(source);
      out += "}}";
      return;
    case NodeKind::Template: {
      const auto& call = static_cast<const TemplateNode&>(item.node());
      out += "{{template ";
      format::appendQuoted(out, call.name);
      if (call.pipeline) {
        out += ' ';
        appendCanonical(out, *call.pipeline);
      }
      out += "}}";
      return;
    }
    case NodeKind::Break:
      out += "{{break}}";
      return;
    case NodeKind::Continue:
      out += "{{continue}}";
      return;
    default:
      return;  // structures are expanded by the caller
  }
}

// Guards the cast to BranchNode in appendCanonical, so a kind may be added here only if its node
// is a BranchNode.
bool isBranch(NodeKind kind) {
  return kind == NodeKind::If || kind == NodeKind::With || kind == NodeKind::Range;
}

// Chunks start small, as most lists are, and grow to a size that keeps the
// chunk headers of a long list negligible.
constexpr std::uint32_t kFirstChunkItems = 4;
// Capacities double from 4 through 8 and 16 up to 1024, then stay there.
constexpr std::uint32_t kMaxChunkItems = 1024;

}  // namespace

std::size_t Item::position(std::string_view source) const {
  switch (kind()) {
    case NodeKind::Text:
    case NodeKind::NumberAction:
      return word_ >> kOffsetShift;
    case NodeKind::FieldAction: {
      // The parser places a joined operand (.a.b) at its second name.
      const std::size_t second = text(source).find('.', 1);
      // The search starts at index 1 to pass the leading dot: ".a.b" at offset 10 finds 2 and
      // gives 12, while ".a" finds none and gives 10.
      const std::size_t start = word_ >> kOffsetShift;
      return second == std::string_view::npos ? start : start + second;
    }
    default:
      return node().pos;
  }
}

List::~List() {
  for (Chunk* chunk = first_; chunk != nullptr;) {
    // Read before the chunk is freed, since the link lives inside it. The items' destructors are
    // not run.
    Chunk* const next = chunk->next;
    ::operator delete(chunk);
    chunk = next;
  }
}

// A full chunk is followed by a new one rather than reallocated, so items never move and pointers
// to them survive later appends.
void List::push_back(Item item) {
  if (last_ == nullptr || last_->count == last_->capacity) {
    const std::uint32_t capacity =
        last_ == nullptr ? kFirstChunkItems : std::min(last_->capacity * 2, kMaxChunkItems);
    auto* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + capacity * sizeof(Item)));
    chunk->next = nullptr;
    chunk->count = 0;
    chunk->capacity = capacity;
    (last_ == nullptr ? first_ : last_->next) = chunk;
    // Changed only after linking, which needs the old last chunk to attach the new one.
    last_ = chunk;
  }
  new (last_->items() + last_->count++) Item(item);
}

// Walks the chunks on each call, as no total is kept.
std::size_t List::size() const {
  std::size_t count = 0;
  for (const Chunk* chunk = first_; chunk != nullptr; chunk = chunk->next)
    count += chunk->count;
  return count;
}

// Builds the plan on the first request for a format and returns the same one afterwards. The plan
// is held by pointer, so the reference stays good as the map grows.
const format::PrintfPlan& TemplateSet::printfPlan(std::string_view format) {
  auto found = printfPlans.find(format);
  if (found == printfPlans.end()) {
    found = printfPlans.emplace(std::string(format), std::make_unique<format::PrintfPlan>(format))
                .first;
  }
  return *found->second;
}

const Definition* TemplateSet::find(std::string_view name) const {
  const auto found = definitions.find(name);
  return found == definitions.end() ? nullptr : &found->second;
}

void appendCanonical(std::string& out, const Item& item, std::string_view source) {
  std::vector<CanonicalPart> pending{{{}, &item}};
  while (!pending.empty()) {
    // Copied, not referenced: the pop ends the element's life, and expandBranch pushes onto the
    // same vector.
    const CanonicalPart part = pending.back();
    pending.pop_back();
    if (part.item == nullptr) {
      out += part.piece;
    } else if (isBranch(part.item->kind())) {
      expandBranch(out, pending, static_cast<const BranchNode&>(part.item->node()));
    } else {
      appendLeaf(out, *part.item, source);
    }
  }
}

// Declared names x and y before two commands give "x, y := first | second", with " = " instead
// when assigning.
void appendCanonical(std::string& out, const Pipeline& pipeline) {
  if (!pipeline.declared.empty()) {
    for (std::size_t i = 0; i < pipeline.declared.size(); ++i) {
      if (i > 0) out += ", ";
      out += pipeline.declared[i];
    }
    out += pipeline.isAssign ? " = " : " := ";
  }
  for (std::size_t i = 0; i < pipeline.commands.size(); ++i) {
    if (i > 0) out += " | ";
    appendCanonical(out, pipeline.commands[i]);
  }
}

void appendCanonical(std::string& out, const Command& command) {
  for (std::size_t i = 0; i < command.operands.size(); ++i) {
    if (i > 0) out += ' ';
    appendNested(out, command.operands[i]);
  }
}

// A pipeline is written bare here; appendNested adds the parentheses where it sits inside a
// command or chain.
void appendCanonical(std::string& out, const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::Field:
      appendFields(out, operand.fields);
      return;
    case OperandKind::Variable:
      out += operand.text;
      appendFields(out, operand.fields);
      return;
    case OperandKind::Chain:
      appendNested(out, *operand.term);
      appendFields(out, operand.fields);
      return;
    case OperandKind::Dot:
      out += '.';
      return;
    case OperandKind::Nil:
      out += "nil";
      return;
    case OperandKind::Bool:
      out += operand.constant.asBool() ? "true" : "false";
      return;
    case OperandKind::Pipeline:
      appendCanonical(out, *operand.pipeline);
      return;
    case OperandKind::Function:
    case OperandKind::Number:
    case OperandKind::String:
      out += operand.text;
      return;
  }
}

// Lines count from 1 and columns from 0, in bytes. For "ab\ncd" and pos 4, one line feed precedes
// and the line starts after index 2, so the result ends in ":2:1".
std::string location(const TemplateSet& set, std::size_t pos) {
  const std::string_view before = set.source.substr(0, std::min(pos, set.source.size()));
  const auto lineFeeds = std::count(before.begin(), before.end(), '\n');
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t column = lineStart == std::string_view::npos ? pos : pos - lineStart - 1;
  std::string out = set.parseName;
  out += ':';
  out += std::to_string(lineFeeds + 1);
  out += ':';
  out += std::to_string(column);
  return out;
}

// True for a list without items too. Any item other than text makes it false, even an action that
// would print nothing.
bool isEmpty(const List& list, std::string_view source) {
  return std::all_of(list.begin(), list.end(), [source](const Item& item) {
    return item.kind() == NodeKind::Text && unicode::trimSpace(item.text(source)).empty();
  });
}

// Meant for the kinds isBranch accepts; every kind but If and With yields "range".
std::string_view branchKeyword(NodeKind kind) {
  switch (kind) {
    case NodeKind::If:
      return "if";
    case NodeKind::With:
      return "with";
    default:
      return "range";
  }
}

}  // namespace yamlgen::tmpl
