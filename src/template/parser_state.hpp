#pragma once
// The parser's private machinery: the state shared by one parse and the
// parser of one definition (the main text, a define body or a block body).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "template/ast.hpp"
#include "template/scanner.hpp"
#include "template/stack_guard.hpp"
#include "template/token.hpp"

namespace yamlgen::tmpl::parsing {

// Deeper parenthesized pipelines are refused so that a template cannot make
// the engine recurse without bound inside one action.
inline constexpr int kMaxParenDepth = 10000;

// What the parsers of one template text share.
struct ParseContext {
  ParseContext(std::string_view name, std::string_view source, TemplateSet& target)
      : scanner(source), set(target), parseName(name) {}

  Scanner scanner;
  TemplateSet& set;
  std::string_view parseName;
  StackGuard guard;
  std::optional<std::string> error;  // the first error ends the parse
  // Commands and operands collect here while they are parsed, so each ends
  // up in a vector of its exact size without growing one element at a time.
  // Nested pipelines stack their parts on top and take them off again.
  std::vector<Command> pendingCommands;
  std::vector<Operand> pendingOperands;
  // The number of every variable name met so far; "$" is 0.
  std::unordered_map<std::string_view, VariableId> variableIds{{"$", 0}};

  // The number of `name`, given a new one if it is new.
  VariableId variableId(std::string_view name);
};

// The {{end}} and {{else}} actions close lists; they never become elements.
enum class Marker : std::uint8_t { None, End, Else };

// Where a pipeline stands. This decides how it ends and what it may declare,
// and names it in messages.
enum class PipelineSite : std::uint8_t {
  Action,         // {{P}}
  If,             // {{if P}}
  With,           // {{with P}}
  Range,          // {{range P}}, the one place for two declarations
  Template,       // {{template "name" P}}
  Block,          // {{block "name" P}}
  Parenthesized,  // (P), ending at ")"
};

// "command", "if", "template clause" and so on.
std::string_view siteName(PipelineSite site);

// One parsed element, or the marker that closed the list.
struct Element {
  Item item;
  Marker marker = Marker::None;
};

// Parses one definition. Each definition has its own known variables, range
// depth, parenthesis depth, action line and look-ahead, while the scanner is
// shared. Error lines come from this parser's most recently scanned token, so
// a definition nested in another reports the lines of its own tokens.
//
// Every parsing function returns false (or null) once it has recorded an
// error; callers return at once.
class DefinitionParser {
 public:
  explicit DefinitionParser(ParseContext& context) : context_(context) {}

  // The whole text: elements and top-level definitions, then the main
  // definition itself under `name`.
  bool parseTopLevel(std::string_view name);

 private:
  // Look-ahead (at most three tokens are ever pending).
  Token next();
  Token peek();
  Token nextNonSpace();
  Token peekNonSpace();
  void backup() { ++pending_; }
  void backup2(const Token& first);
  void backup3(const Token& first, const Token& second);

  // Errors.
  bool fail(std::string_view message);
  bool unexpected(const Token& token, std::string_view context);
  bool checkStack();

  // Structure (parser.cpp).
  bool parseDefine();
  bool addDefinition(std::string name, List list);
  bool itemList(List& list, Marker& end);
  bool element(Element& out);
  bool action(Element& out);
  bool elseMarker(Element& out);
  bool endMarker(Element& out);
  bool control(NodeKind kind, Element& out);
  bool elseBranch(NodeKind kind, BranchNode& branch);
  bool loopControl(const Token& keyword, Element& out);
  bool templateCall(Element& out);
  bool block(Element& out);
  bool templateName(const Token& token, std::string_view context, std::string& name);

  // Pipelines and operands (parse_pipeline.cpp).
  std::unique_ptr<Pipeline> pipeline(PipelineSite site);
  bool declarations(Pipeline& pipe, PipelineSite site);
  bool checkPipeline(const Pipeline& pipe, PipelineSite site);
  bool command(std::vector<Command>& out);
  bool operand(std::vector<Operand>& out);
  bool joinFields(Operand& term);
  bool term(std::optional<Operand>& out);
  bool variableTerm(const Token& token, std::optional<Operand>& out);
  bool numberTerm(const Token& token, std::optional<Operand>& out);
  bool stringTerm(const Token& token, std::optional<Operand>& out);
  bool parenthesizedTerm(std::optional<Operand>& out);
  void declare(Pipeline& pipe, std::string_view name);
  bool isKnown(std::string_view name) const;
  void forgetVariablesFrom(std::size_t height);

  ParseContext& context_;
  std::array<Token, 3> tokens_{};  // tokens_[0] is the most recently scanned
  int pending_ = 0;                // tokens backed up, read before scanning
  // The variables in scope, innermost last, and how many times each number
  // appears there, so that checking a use costs the same however many there are.
  std::vector<VariableId> variables_{0};
  std::vector<std::uint32_t> inScope_{1};
  int rangeDepth_ = 0;
  int parenDepth_ = 0;
  int actionLine_ = 0;  // line of the "{{" of the element being parsed; 0 when unset
};

}  // namespace yamlgen::tmpl::parsing
