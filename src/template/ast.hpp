#pragma once
// The parsed form of a template text: a set of named definitions, each a list
// of elements. Every element and operand keeps the byte offset of one of its
// tokens; lines and columns are derived only when a message needs them.
// Texts point into the template source, which must outlive the tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

struct Operand {
  OperandKind kind;
  std::size_t pos = 0;
  std::string_view text;                 // Variable: its name ("$x"); Function: its name;
                                         // Number and String: the source text as written
  std::vector<std::string_view> fields;  // Field, Variable, Chain: names without the dot
  Builtin builtin{};                     // Function
  VariableId variable = 0;               // Variable: the number of its name
  value::Value constant;                 // Bool, Number and String: the literal's value, decided
                                         // when parsed; Missing for a number that overflows int
  std::unique_ptr<Pipeline> pipeline;    // Pipeline (a Chain keeps its pipeline in `term`)
  std::unique_ptr<Operand> term;         // Chain: the term (a Function or Pipeline operand)
};

struct Command {
  std::size_t pos = 0;
  std::vector<Operand> operands;
  // printf with a constant format: the format, read once when parsed.
  std::unique_ptr<const format::PrintfPlan> printfPlan;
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
  If,
  With,
  Range,
  Template,
  Break,
  Continue
};

// "if", "with" or "range" for the three control structures.
std::string_view branchKeyword(NodeKind kind);

struct Node {
  explicit Node(NodeKind k, std::size_t p) : kind(k), pos(p) {}
  virtual ~Node() = default;
  NodeKind kind;
  std::size_t pos;
};

using List = std::vector<std::unique_ptr<Node>>;

struct TextNode : Node {
  TextNode(std::size_t p, std::string_view t) : Node(NodeKind::Text, p), text(t) {}
  std::string_view text;
};

struct ActionNode : Node {
  ActionNode(std::size_t p, std::unique_ptr<Pipeline> pipe)
      : Node(NodeKind::Action, p), pipeline(std::move(pipe)) {}
  std::unique_ptr<Pipeline> pipeline;
};

// {{.a.b}}, the commonest action: only fields of dot, written as they are
// found. It keeps just the path, so that a template of many such actions
// stays small.
struct FieldActionNode : Node {
  // `pos` is that of the operand, where messages point.
  FieldActionNode(std::size_t p, std::string_view dotted)
      : Node(NodeKind::FieldAction, p), path(dotted) {}
  std::string_view path;  // ".a.b" as written
};

// if, with and range; an else if / else with is an else list holding one
// If / With node.
struct BranchNode : Node {
  BranchNode(NodeKind k, std::size_t p) : Node(k, p) {}
  // Control structures nest without limit, so the lists are taken apart
  // without recursion.
  ~BranchNode() override;
  std::unique_ptr<Pipeline> pipeline;
  List list;
  List elseList;
  bool hasElse = false;
};

struct TemplateNode : Node {
  TemplateNode(std::size_t p, std::string n, std::unique_ptr<Pipeline> pipe)
      : Node(NodeKind::Template, p), name(std::move(n)), pipeline(std::move(pipe)) {}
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

  const Definition* find(std::string_view name) const;
};

// Canonical texts, rebuilt from the tree (white space, trim markers and
// comments of the source do not appear).
void appendCanonical(std::string& out, const Node& node);
void appendCanonical(std::string& out, const Pipeline& pipeline);
void appendCanonical(std::string& out, const Command& command);
void appendCanonical(std::string& out, const Operand& operand);

// "yml:LINE:COLUMN" of a byte offset: lines from 1, columns in bytes from 0.
std::string location(const TemplateSet& set, std::size_t pos);

// True when the list holds nothing but white-space text.
bool isEmpty(const List& list);

// Destroys every element of `list` (and everything nested in them) without
// recursing once per nesting level; `list` is left empty.
void dismantle(List& list);

}  // namespace yamlgen::tmpl
