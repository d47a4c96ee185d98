// Pipelines, commands and operands: everything between "{{" and "}}" once
// the action's keyword (if any) has been read.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "format/quote.hpp"
#include "support/fast_paths.hpp"
#include "template/builtins.hpp"
#include "template/literal.hpp"
#include "template/parser_state.hpp"

namespace yamlgen::tmpl::parsing {
namespace {

// The kinds match the cases of term(). pipeline() asks this before it calls command(), so a
// command has at least one operand, and checkPipeline() relies on that when it reads front(). A
// kind added here needs a case in term() too.
bool startsOperand(TokenKind kind) {
  switch (kind) {
    case TokenKind::Bool:
    case TokenKind::CharConstant:
    case TokenKind::Number:
    case TokenKind::Dot:
    case TokenKind::Field:
    case TokenKind::Identifier:
    case TokenKind::Nil:
    case TokenKind::String:
    case TokenKind::RawString:
    case TokenKind::Variable:
    case TokenKind::LeftParen:
      return true;
    default:
      return false;
  }
}

// Constants cannot receive the value of an earlier pipeline stage.
bool isConstant(OperandKind kind) {
  switch (kind) {
    case OperandKind::Bool:
    case OperandKind::Dot:
    case OperandKind::Nil:
    case OperandKind::Number:
    case OperandKind::String:
      return true;
    default:
      return false;
  }
}

bool isComma(const Token& token) {
  return token.kind == TokenKind::Punctuation && token.text == ",";
}

// Moves the elements from `base` on out of a stack of pending parts into a
// vector of their own.
template <typename T>
std::vector<T> takeFrom(std::vector<T>& stack, std::size_t base) {
  // `base` is an index because nested parentheses push onto the same stack and may move its
  // storage. They take their own parts off before they return, so what lies above `base` belongs
  // to the caller.
  const auto first = stack.begin() + static_cast<std::ptrdiff_t>(base);
  std::vector<T> taken(std::make_move_iterator(first), std::make_move_iterator(stack.end()));
  stack.erase(first, stack.end());
  return taken;
}

Operand makeOperand(OperandKind kind, std::size_t pos) {
  Operand operand{};
  operand.kind = kind;
  operand.pos = pos;
  return operand;
}

// printf "format" ...: the format is read here, once, instead of on every call.
void planPrintf(Command& command, TemplateSet& set) {
  const std::vector<Operand>& operands = command.operands;
  // The size is tested first because the later conditions index operands 0 and 1. A format that
  // comes from a variable, a field or parentheses gets no plan.
  if (!support::fast_paths::kPrintfPlans || operands.size() < 2 ||
      operands[0].kind != OperandKind::Function || operands[0].builtin != Builtin::Printf ||
      operands[1].kind != OperandKind::String) {
    return;
  }
  command.printfPlan = &set.printfPlan(operands[1].constant.asString());
}

// A field token's name, without its leading ".".
std::string_view fieldName(const Token& token) {
  // The result is still a view of the token's text; soleFieldPath() steps back one character from
  // it to reach the ".".
  return token.text.substr(1);
}

}  // namespace

std::string_view siteName(PipelineSite site) {
  switch (site) {
    case PipelineSite::Action:
      return "command";
    case PipelineSite::If:
      return "if";
    case PipelineSite::With:
      return "with";
    case PipelineSite::Range:
      return "range";
    case PipelineSite::Template:
      return "template clause";
    case PipelineSite::Block:
      return "block clause";
    case PipelineSite::Parenthesized:
      return "parenthesized pipeline";
  }
  return {};
}

// P: [declarations] command { "|" command }, ending at ")" or "}}"
std::unique_ptr<Pipeline> DefinitionParser::pipeline(PipelineSite site) {
  if (!checkStack()) return nullptr;
  // In {{(1}} the "}}" is not the ")" awaited here, so the loop reports it as unexpected.
  const TokenKind end =
      site == PipelineSite::Parenthesized ? TokenKind::RightParen : TokenKind::RightDelim;
  auto pipe = std::make_unique<Pipeline>();
  pipe->pos = peekNonSpace().pos;
  if (!declarations(*pipe, site)) return nullptr;
  std::vector<Command>& pending = context_.pendingCommands;
  const std::size_t base = pending.size();
  for (;;) {
    const Token token = nextNonSpace();
    if (token.kind == end) break;
    if (!startsOperand(token.kind)) {
      unexpected(token, siteName(site));
      return nullptr;
    }
    backup();
    if (!command(pending)) return nullptr;
  }
  pipe->commands = takeFrom(pending, base);
  if (!checkPipeline(*pipe, site)) return nullptr;
  return pipe;
}

// declarations: $x := | $x = | $i, $e := (range only). A variable followed by
// anything else is put back, with the space after it, as the first operand.
bool DefinitionParser::declarations(Pipeline& pipe, PipelineSite site) {
  for (;;) {
    const Token variable = peekNonSpace();
    if (variable.kind != TokenKind::Variable) return true;
    next();
    // Taken before peekNonSpace() drops the space, which is the last chance to see whether one
    // follows the variable.
    const Token adjacent = peek();
    const Token following = peekNonSpace();
    if (following.kind == TokenKind::Declare || following.kind == TokenKind::Assign) {
      pipe.isAssign = following.kind == TokenKind::Assign;
      nextNonSpace();
      declare(pipe, variable.text);
      return true;
    }
    if (!isComma(following)) {
      // The space separates operands. Without it {{$x .a}} would read like {{$x.a}}, as field a of
      // $x.
      if (adjacent.kind == TokenKind::Space) {
        backup3(variable, adjacent);
      } else {
        backup2(variable);
      }
      return true;
    }
    nextNonSpace();
    declare(pipe, variable.text);
    // In range $i, $e := . one name is declared at the comma, which passes; in $i, $e, $f two are
    // declared at the second comma, which fails. At other sites the first comma already fails.
    if (site != PipelineSite::Range || pipe.declared.size() >= 2) {
      return fail("too many declarations in " + std::string(siteName(site)));
    }
    // Closing tokens pass here so that pipeline() can report them: {{range $i,}} ends as "missing
    // value for range".
    const TokenKind second = peekNonSpace().kind;
    if (second != TokenKind::Variable && second != TokenKind::RightDelim &&
        second != TokenKind::RightParen) {
      return fail("range can only initialize variables");
    }
  }
}

// A name becomes known as soon as it is declared, so {{$x := $x}} parses.
void DefinitionParser::declare(Pipeline& pipe, std::string_view name) {
  const VariableId id = context_.variableId(name);
  // Written before the push_back, so the size is the new name's index. It is 0 or 1, since
  // declarations() stops at a second comma.
  pipe.declaredIds[pipe.declared.size()] = id;
  pipe.declared.push_back(name);
  variables_.push_back(id);
  // Ids come from the context, which the parsers of other definitions share, so a new id may lie
  // well past the end of this parser's counts.
  if (id >= inScope_.size()) inScope_.resize(id + 1);
  // A count, not a flag: $x declared outside an if and again inside it stands at 2, drops to 1 at
  // the {{end}} and is still known.
  ++inScope_[id];
}

bool DefinitionParser::isKnown(std::string_view name) const {
  const auto found = context_.variableIds.find(name);
  // A name may have its id from another definition or from a structure that has ended, so having
  // an id is not enough: this parser's count must be above zero.
  return found != context_.variableIds.end() && found->second < inScope_.size() &&
         inScope_[found->second] > 0;
}

void DefinitionParser::forgetVariablesFrom(std::size_t height) {
  // control() passes the height from before its own pipeline, so variables declared in the
  // condition go too. A name declared twice above `height` is lowered twice.
  for (std::size_t i = height; i < variables_.size(); ++i)
    --inScope_[variables_[i]];
  variables_.resize(height);
}

VariableId ParseContext::variableId(std::string_view name) {
  // The size is read before the insertion, so names get 0, 1, 2 in the order they are first met,
  // and a name met again keeps its id.
  const auto [entry, added] =
      variableIds.try_emplace(name, static_cast<VariableId>(variableIds.size()));
  if (added) set.variableNames = variableIds.size();
  return entry->second;
}

bool DefinitionParser::checkPipeline(const Pipeline& pipe, PipelineSite site) {
  if (pipe.commands.empty()) return fail("missing value for " + std::string(siteName(site)));
  // Starts at 1 because the first command has no earlier value to receive. {{1 | 2}} fails at
  // stage 2.
  for (std::size_t i = 1; i < pipe.commands.size(); ++i) {
    if (isConstant(pipe.commands[i].operands.front().kind)) {
      // Stages count from 1: in A | B | C, B is stage 2.
      return fail("non executable command in pipeline stage " + std::to_string(i + 1));
    }
  }
  return true;
}

// command: operand { space operand } ending before "}}" or ")", or at "|";
// appended to `out`
bool DefinitionParser::command(std::vector<Command>& out) {
  const std::size_t pos = peekNonSpace().pos;
  std::vector<Operand>& pending = context_.pendingOperands;
  const std::size_t base = pending.size();
  for (bool more = true; more;) {
    // May add nothing: in {{.a }} the space leads to another round, where operand() meets "}}" and
    // puts it back for the next() below.
    if (!operand(pending)) return false;
    const Token token = next();
    switch (token.kind) {
      case TokenKind::Space:
        break;
      case TokenKind::RightDelim:
      case TokenKind::RightParen:
        // Put back because pipeline() decides whether this is the closing token it awaits. A "|"
        // is consumed instead, so the next token read starts the next command.
        backup();
        more = false;
        break;
      case TokenKind::Pipe:
        more = false;
        break;
      default:
        return unexpected(token, "operand");
    }
  }
  // Added only once the operands are read: a parenthesized operand grows and shrinks this same
  // vector, which could invalidate a reference taken earlier.
  Command& command = out.emplace_back();
  command.pos = pos;
  command.operands = takeFrom(pending, base);
  planPrintf(command, context_.set);
  return true;
}

// operand: term { field }, appended to `out` when a term starts here
bool DefinitionParser::operand(std::vector<Operand>& out) {
  if (!checkStack()) return false;
  std::optional<Operand> term;
  if (!this->term(term)) return false;
  if (!term) return true;
  // peek() does not skip spaces, so .a.b is one operand and .a .b is two.
  if (peek().kind == TokenKind::Field && !joinFields(*term)) return false;
  out.push_back(std::move(*term));
  return true;
}

// Fields written right after a term: .a.b, $x.a, (P).a, len.a. The joined
// operand takes the position of its first joined field.
bool DefinitionParser::joinFields(Operand& term) {
  const std::size_t pos = peek().pos;
  std::vector<std::string_view> fields;
  while (peek().kind == TokenKind::Field)
    fields.push_back(fieldName(next()));
  switch (term.kind) {
    case OperandKind::Field:
    case OperandKind::Variable:
      term.fields.insert(term.fields.end(), fields.begin(), fields.end());
      term.pos = pos;
      return true;
    case OperandKind::Function:
    case OperandKind::Pipeline: {
      Operand chain = makeOperand(OperandKind::Chain, pos);
      chain.fields = std::move(fields);
      // The term moves into the chain before the chain is assigned over it; the other order would
      // lose the term.
      chain.term = std::make_unique<Operand>(std::move(term));
      term = std::move(chain);
      return true;
    }
    default: {
      std::string shown;
      appendCanonical(shown, term);
      return fail("unexpected . after term " + format::quoted(shown));
    }
  }
}

// term: function | . | nil | $var | .field | literal | ( P ); `out` stays
// empty, and the token is put back, when no term starts here.
bool DefinitionParser::term(std::optional<Operand>& out) {
  const Token token = nextNonSpace();
  switch (token.kind) {
    case TokenKind::Identifier: {
      const std::optional<Builtin> builtin = lookupBuiltin(token.text);
      if (!builtin) return fail("function " + format::quoted(token.text) + " not defined");
      out = makeOperand(OperandKind::Function, token.pos);
      out->text = token.text;
      out->builtin = *builtin;
      return true;
    }
    case TokenKind::Dot:
      out = makeOperand(OperandKind::Dot, token.pos);
      return true;
    case TokenKind::Nil:
      out = makeOperand(OperandKind::Nil, token.pos);
      return true;
    case TokenKind::Variable:
      return variableTerm(token, out);
    case TokenKind::Field:
      out = makeOperand(OperandKind::Field, token.pos);
      out->fields.push_back(fieldName(token));
      return true;
    case TokenKind::Bool:
      out = makeOperand(OperandKind::Bool, token.pos);
      out->constant = value::Value::boolean(token.text == "true");
      return true;
    case TokenKind::Number:
    case TokenKind::CharConstant:
      return numberTerm(token, out);
    case TokenKind::String:
    case TokenKind::RawString:
      return stringTerm(token, out);
    case TokenKind::LeftParen:
      return parenthesizedTerm(out);
    default:
      // Not an error here: command() reads the token next and decides. Skipped spaces are not
      // restored.
      backup();
      return true;
  }
}

bool DefinitionParser::variableTerm(const Token& token, std::optional<Operand>& out) {
  // Must come before the lookup below, which uses the result of find() without testing it.
  if (!isKnown(token.text)) return fail("undefined variable " + format::quoted(token.text));
  out = makeOperand(OperandKind::Variable, token.pos);
  out->text = token.text;
  out->variable = context_.variableIds.find(token.text)->second;
  return true;
}

bool DefinitionParser::numberTerm(const Token& token, std::optional<Operand>& out) {
  const NumberResult result = readNumberToken(token);
  if (result.error) return fail(*result.error);
  out = makeOperand(OperandKind::Number, token.pos);
  out->text = token.text;
  // Can be missing for an integer too large for Int. Parsing still succeeds, and soleNumber() then
  // turns the operand down, so the action keeps its full pipeline.
  out->constant = result.literal.value();
  return true;
}

bool DefinitionParser::stringTerm(const Token& token, std::optional<Operand>& out) {
  const StringResult result = readStringToken(token);
  if (result.error) return fail(*result.error);
  out = makeOperand(OperandKind::String, token.pos);
  out->text = token.text;
  out->constant = value::Value::string(result.value);
  return true;
}

// ( P ), read after the "("
bool DefinitionParser::parenthesizedTerm(std::optional<Operand>& out) {
  // Counts parentheses open at once: ((1)) reaches 2, (1) (2) only 1. This fixed limit is separate
  // from checkStack(), which depends on the room left on the stack.
  if (parenDepth_ >= kMaxParenDepth) return fail("max expression depth exceeded");
  ++parenDepth_;
  // The same parser reads the inside, so a variable declared there stays known after the ")".
  std::unique_ptr<Pipeline> pipe = pipeline(PipelineSite::Parenthesized);
  --parenDepth_;
  if (!pipe) return false;
  // The position is that of the first token after the "(", and it is read before `pipe` is moved
  // away.
  out = makeOperand(OperandKind::Pipeline, pipe->pos);
  out->pipeline = std::move(pipe);
  return true;
}

}  // namespace yamlgen::tmpl::parsing
