#pragma once
// The parsed form of a template text: a set of named definitions, each a list
// of elements. Every element and operand keeps the byte offset of one of its
// tokens; lines and columns are derived only when a message needs them.
// Texts point into the template source, which must outlive the tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "format/formatter.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

// The built-in functions a template can name. Each has one row in the table
// of template/builtins.cpp, which a compile-time check keeps in step.
enum class Builtin : std::uint8_t {
  And,
  Call,
  Html,
  Index,
  Slice,
  Js,
  Len,
  Not,
  Or,
  Print,
  Printf,
  Println,
  Urlquery,
  Eq,
  Ge,
  Gt,
  Le,
  Lt,
  Ne,
  Count,  // not a function: the number of them
};

struct Pipeline;

// Each distinct variable name of a template set has a number, "$" being 0,
// so that finding a variable costs the same however many are in scope.
using VariableId = std::uint32_t;

enum class OperandKind : std::uint8_t {
  Field,     // .a.b
  Variable,  // $x, $x.a.b
  Chain,     // (pipeline).a.b or function.a
  Function,  // a built-in function name
  Dot,
  Nil,
  Bool,
  Number,    // numbers, complex numbers and character constants
  String,    // quoted and raw strings
  Pipeline,  // a parenthesized pipeline
};

// The small members come first, sharing a word: every command keeps its
// operands in a block of their own.
struct Operand {
  OperandKind kind;
  Builtin builtin{};        // Function
  VariableId variable = 0;  // Variable: the number of its name
  std::size_t pos = 0;
  std::string_view text;                 // Variable: its name ("$x"); Function: its name;
                                         // Number and String: the source text as written
  std::vector<std::string_view> fields;  // Field, Variable, Chain: names without the dot
  value::Value constant;                 // Bool, Number and String: the literal's value, decided
                                         // when parsed; Missing for a number that overflows int
  std::unique_ptr<Pipeline> pipeline;    // Pipeline (a Chain keeps its pipeline in `term`)
  std::unique_ptr<Operand> term;         // Chain: the term (a Function or Pipeline operand)
};

struct Command {
  std::size_t pos = 0;
  std::vector<Operand> operands;
  // printf with a constant format: the format, read once when parsed. The
  // template set keeps one plan for each distinct format.
  const format::PrintfPlan* printfPlan = nullptr;
};

struct Pipeline {
  std::size_t pos = 0;
  std::vector<std::string_view> declared;   // variable names as written, at most two
  std::array<VariableId, 2> declaredIds{};  // their numbers
  bool isAssign = false;                    // "=" rather than ":="
  std::vector<Command> commands;
};

enum class NodeKind : std::uint8_t {
  Text,
  Action,
  FieldAction,
  NumberAction,
  If,
  With,
  Range,
  Template,
  Break,
  Continue
};

// "if", "with" or "range" for the three control structures.
std::string_view branchKeyword(NodeKind kind);

// An element that needs more than a stretch of the template text: an action
// with a pipeline, a control structure, a template call, break or continue.
// The template set owns every node; none is destroyed through another, so
// no depth of nesting makes dropping a set recurse.
struct Node {
  NodeKind kind;
  std::size_t pos;
};

// {{P}}, except the field actions that an Item holds whole. The pipeline is
// kept in the node, not in a block of its own: a template of many actions
// would pay for a block and a pointer on each.
struct ActionNode : Node {
  ActionNode(std::size_t p, Pipeline&& pipe)
      : Node{NodeKind::Action, p}, pipeline(std::move(pipe)) {}
  Pipeline pipeline;
};

// One element of a list, in 16 bytes. Text, {{.a.b}} (an action that only
// writes fields of dot), the bulk of any large template, and {{1}} (a number
// written alone) are kept as a stretch of the template text; every other
// element points at its node.
class Item {
 public:
  Item() = default;
  static Item text(std::size_t offset, std::size_t length) {
    return Item(NodeKind::Text, offset, length);
  }
  // `offset` and `length` are those of the path as written, ".a.b".
  static Item fieldAction(std::size_t offset, std::size_t length, bool oneName) {
    Item item(NodeKind::FieldAction, offset, length);
    if (oneName) item.word_ |= kOneNameFlag;
    return item;
  }
  // `offset` and `length` are those of the number as written, which is read
  // again each time it runs: a node would cost far more than the text.
  static Item numberAction(std::size_t offset, std::size_t length) {
    return Item(NodeKind::NumberAction, offset, length);
  }
  static Item of(const Node& node) {
    return Item(node.kind, 0, reinterpret_cast<std::uintptr_t>(&node));
  }

  NodeKind kind() const { return static_cast<NodeKind>(word_ & kKindMask); }
  // FieldAction: the path is one name, ".a", and needs no splitting.
  bool oneName() const { return (word_ & kOneNameFlag) != 0; }
  // Text: the text; FieldAction: its path; NumberAction: the number.
  std::string_view text(std::string_view source) const {
    return {source.data() + (word_ >> kOffsetShift), static_cast<std::size_t>(extra_)};
  }
  // Any other kind: its node.
  const Node& node() const { return *reinterpret_cast<const Node*>(extra_); }
  // Where messages about the element point: a field action's is that of the
  // operand it stands for.
  std::size_t position(std::string_view source) const;

 private:
  // The kind keeps a byte of its own, which is cheapest to read.
  static constexpr std::uint64_t kKindMask = 0xff;
  static constexpr std::uint64_t kOneNameFlag = 0x100;
  static constexpr int kOffsetShift = 9;
  Item(NodeKind kind, std::uint64_t offset, std::uint64_t extra)
      : word_(offset << kOffsetShift | static_cast<std::uint64_t>(kind)), extra_(extra) {}

  std::uint64_t word_ = 0;   // the kind, a flag, and above them the offset of a text or path
  std::uint64_t extra_ = 0;  // the length of a text or path, or the node's address
};

// The elements of a list, in chunks that never move once written: a list
// grows one element at a time, and a large template's top level would
// otherwise be copied again and again as it grew.
class List {
  struct Chunk {
    Chunk* next;
    std::uint32_t count;
    std::uint32_t capacity;
    Item* items() { return reinterpret_cast<Item*>(this + 1); }
    const Item* items() const { return reinterpret_cast<const Item*>(this + 1); }
  };

 public:
  class Iterator {
   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(const Chunk* chunk) : chunk_(chunk) {}
    const Item& operator*() const { return chunk_->items()[index_]; }
    const Item* operator->() const { return &**this; }
    Iterator& operator++() {
      if (++index_ == chunk_->count) {
        chunk_ = chunk_->next;
        index_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const Chunk* chunk_ = nullptr;
    std::uint32_t index_ = 0;
  };

  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  List(List&& other) noexcept
      : first_(std::exchange(other.first_, nullptr)), last_(std::exchange(other.last_, nullptr)) {}
  List& operator=(List&& other) noexcept {
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    return *this;
  }
  ~List();

  void push_back(Item item);
  bool empty() const { return first_ == nullptr; }
  std::size_t size() const;
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(); }

 private:
  Chunk* first_ = nullptr;  // chunks are never empty
  Chunk* last_ = nullptr;
};

// if, with and range; an else if / else with is an else list holding one
// If / With node.
struct BranchNode : Node {
  BranchNode(NodeKind k, std::size_t p, Pipeline&& pipe) : Node{k, p}, pipeline(std::move(pipe)) {}
  Pipeline pipeline;
  List list;
  List elseList;
  bool hasElse = false;
};

struct TemplateNode : Node {
  TemplateNode(std::size_t p, std::string n, std::unique_ptr<Pipeline> pipe)
      : Node{NodeKind::Template, p}, name(std::move(n)), pipeline(std::move(pipe)) {}
  std::string name;
  std::unique_ptr<Pipeline> pipeline;  // may be null
};

struct Definition {
  std::string name;
  List list;
};

struct TemplateSet {
  std::string_view source;        // the whole template text
  std::string parseName;          // "yml": the name in every location
  std::size_t variableNames = 1;  // distinct variable names, numbered from 0
  std::map<std::string, Definition, std::less<>> definitions;
  // The nodes of every list (break and continue are bare nodes), one store
  // for each kind, so that each node takes only its own size. Each store
  // releases its nodes in the order they were made, which is about the
  // order their parts were allocated: the allocator frees fastest in that
  // order.
  std::deque<ActionNode> actionNodes;
  std::deque<BranchNode> branchNodes;
  std::deque<TemplateNode> templateNodes;
  std::deque<Node> bareNodes;
  // The plan of each distinct printf format, shared by its calls.
  std::map<std::string, std::unique_ptr<const format::PrintfPlan>, std::less<>> printfPlans;

  template <typename T, typename... Args>
  T& makeNode(Args&&... args) {
    if constexpr (std::is_same_v<T, ActionNode>) {
      return actionNodes.emplace_back(std::forward<Args>(args)...);
    } else if constexpr (std::is_same_v<T, BranchNode>) {
      return branchNodes.emplace_back(std::forward<Args>(args)...);
    } else if constexpr (std::is_same_v<T, TemplateNode>) {
      return templateNodes.emplace_back(std::forward<Args>(args)...);
    } else {
      static_assert(std::is_same_v<T, Node>);
      return bareNodes.emplace_back(std::forward<Args>(args)...);
    }
  }

  // The plan of `format`, made on its first use.
  const format::PrintfPlan& printfPlan(std::string_view format);

  const Definition* find(std::string_view name) const;
};

// Canonical texts, rebuilt from the tree (white space, trim markers and
// comments of the source do not appear). `source` is the set's template text.
void appendCanonical(std::string& out, const Item& item, std::string_view source);
void appendCanonical(std::string& out, const Pipeline& pipeline);
void appendCanonical(std::string& out, const Command& command);
void appendCanonical(std::string& out, const Operand& operand);

// "yml:LINE:COLUMN" of a byte offset: lines from 1, columns in bytes from 0.
std::string location(const TemplateSet& set, std::size_t pos);

// True when the list holds nothing but white-space text.
bool isEmpty(const List& list, std::string_view source);

}  // namespace yamlgen::tmpl
