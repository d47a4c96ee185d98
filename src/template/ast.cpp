#include "template/ast.hpp"

#include <algorithm>
#include <utility>

#include "format/quote.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::tmpl {
namespace {

void appendFields(std::string& out, const std::vector<std::string_view>& fields) {
  for (std::string_view field : fields) {
    out += '.';
    out += field;
  }
}

// An operand as it stands inside a command or chain, where a pipeline needs
// its parentheses back.
void appendNested(std::string& out, const Operand& operand) {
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
  std::string_view piece;
  const Node* node = nullptr;
};

void pushListReversed(std::vector<CanonicalPart>& pending, const List& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    pending.push_back({{}, it->get()});
}

// Writes the opening action of a structure and queues its lists and markers.
void expandBranch(std::string& out, std::vector<CanonicalPart>& pending, const BranchNode& branch) {
  out += "{{";
  out += branchKeyword(branch.kind);
  out += ' ';
  appendCanonical(out, *branch.pipeline);
  out += "}}";
  pending.push_back({"{{end}}"});
  if (branch.hasElse) {
    pushListReversed(pending, branch.elseList);
    pending.push_back({"{{else}}"});
  }
  pushListReversed(pending, branch.list);
}

void appendLeaf(std::string& out, const Node& node) {
  switch (node.kind) {
    case NodeKind::Text:
      out += static_cast<const TextNode&>(node).text;
      return;
    case NodeKind::Action:
      out += "{{";
      appendCanonical(out, *static_cast<const ActionNode&>(node).pipeline);
      out += "}}";
      return;
    case NodeKind::FieldAction:
      out += "{{";
      out += static_cast<const FieldActionNode&>(node).path;
      out += "}}";
      return;
    case NodeKind::Template: {
      const auto& call = static_cast<const TemplateNode&>(node);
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

bool isBranch(NodeKind kind) {
  return kind == NodeKind::If || kind == NodeKind::With || kind == NodeKind::Range;
}

}  // namespace

BranchNode::~BranchNode() {
  dismantle(list);
  dismantle(elseList);
}

void dismantle(List& list) {
  // Level by level, each in source order: nodes are destroyed in about the
  // order they were allocated, which the allocator handles fastest.
  List level = std::move(list);
  list.clear();
  while (!level.empty()) {
    List nested;
    for (std::unique_ptr<Node>& node : level) {
      if (isBranch(node->kind)) {
        // Emptied here, so the node's own destructor finds nothing to recurse into.
        auto& branch = static_cast<BranchNode&>(*node);
        for (auto& child : branch.list)
          nested.push_back(std::move(child));
        for (auto& child : branch.elseList)
          nested.push_back(std::move(child));
        branch.list.clear();
        branch.elseList.clear();
      }
      node.reset();
    }
    level = std::move(nested);
  }
}

const Definition* TemplateSet::find(std::string_view name) const {
  const auto found = definitions.find(name);
  return found == definitions.end() ? nullptr : &found->second;
}

void appendCanonical(std::string& out, const Node& node) {
  std::vector<CanonicalPart> pending{{{}, &node}};
  while (!pending.empty()) {
    const CanonicalPart part = pending.back();
    pending.pop_back();
    if (part.node == nullptr) {
      out += part.piece;
    } else if (isBranch(part.node->kind)) {
      expandBranch(out, pending, static_cast<const BranchNode&>(*part.node));
    } else {
      appendLeaf(out, *part.node);
    }
  }
}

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

bool isEmpty(const List& list) {
  return std::all_of(list.begin(), list.end(), [](const std::unique_ptr<Node>& node) {
    return node->kind == NodeKind::Text &&
           unicode::trimSpace(static_cast<const TextNode&>(*node).text).empty();
  });
}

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
