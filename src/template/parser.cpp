#include "template/parser.hpp"

#include <utility>

#include "format/quote.hpp"
#include "support/fast_paths.hpp"
#include "template/literal.hpp"
#include "template/parser_state.hpp"

namespace yamlgen::tmpl {
namespace parsing {
namespace {

// The dotted path of a pipeline that is nothing but fields of dot, as it
// stands in the source (the joined names sit there back to back).
std::optional<std::string_view> soleFieldPath(const Pipeline& pipe) {
  if (!pipe.declared.empty() || pipe.commands.size() != 1) return std::nullopt;
  const std::vector<Operand>& operands = pipe.commands.front().operands;
  if (operands.size() != 1 || operands.front().kind != OperandKind::Field) return std::nullopt;
  const std::vector<std::string_view>& fields = operands.front().fields;
  const char* const start = fields.front().data() - 1;
  const std::string_view path(
      start, static_cast<std::size_t>(fields.back().data() + fields.back().size() - start));
  std::size_t spelled = 0;
  for (std::string_view field : fields)
    spelled += 1 + field.size();
  if (spelled != path.size()) return std::nullopt;
  return path;
}

// The number of a pipeline that is one number and nothing else, when it
// starts at `pos` (so that the action and the number share a position) and
// fits its type.
const Operand* soleNumber(const Pipeline& pipe, std::size_t pos) {
  if (!pipe.declared.empty() || pipe.commands.size() != 1) return nullptr;
  const std::vector<Operand>& operands = pipe.commands.front().operands;
  if (operands.size() != 1) return nullptr;
  const Operand& number = operands.front();
  if (number.kind != OperandKind::Number || number.pos != pos || number.constant.isMissing()) {
    return nullptr;
  }
  return &number;
}

std::string_view markerText(Marker marker) {
  return marker == Marker::End ? "{{end}}" : "{{else}}";
}

// The site of the pipeline that opens an if, with or range.
PipelineSite siteOf(NodeKind branch) {
  switch (branch) {
    case NodeKind::If:
      return PipelineSite::If;
    case NodeKind::With:
      return PipelineSite::With;
    default:
      return PipelineSite::Range;
  }
}

}  // namespace

// ---- Look-ahead ----------------------------------------------------------

Token DefinitionParser::next() {
  if (pending_ > 0) {
    --pending_;
  } else {
    tokens_[0] = context_.scanner.next();
  }
  return tokens_[pending_];
}

Token DefinitionParser::peek() {
  if (pending_ > 0) return tokens_[pending_ - 1];
  pending_ = 1;
  tokens_[0] = context_.scanner.next();
  return tokens_[0];
}

Token DefinitionParser::nextNonSpace() {
  Token token = next();
  while (token.kind == TokenKind::Space)
    token = next();
  return token;
}

Token DefinitionParser::peekNonSpace() {
  Token token = nextNonSpace();
  backup();
  return token;
}

// Puts back `first`, to be read before the token scanned last.
void DefinitionParser::backup2(const Token& first) {
  tokens_[1] = first;
  pending_ = 2;
}

// Puts back `first` and `second`, to be read before the token scanned last.
void DefinitionParser::backup3(const Token& first, const Token& second) {
  tokens_[1] = second;
  tokens_[2] = first;
  pending_ = 3;
}

// ---- Errors --------------------------------------------------------------

bool DefinitionParser::fail(std::string_view message) {
  if (!context_.error) {
    std::string text = "template: ";
    text += context_.parseName;
    text += ':';
    text += std::to_string(tokens_[0].line);
    text += ": ";
    text += message;
    context_.error = std::move(text);
  }
  return false;
}

bool DefinitionParser::unexpected(const Token& token, std::string_view context) {
  if (token.kind != TokenKind::Error) {
    return fail("unexpected " + displayForm(token) + " in " + std::string(context));
  }
  std::string message(token.text);
  if (actionLine_ != 0 && actionLine_ != token.line) {
    // "unclosed action in action started at" would say "action" twice.
    constexpr std::string_view kAction = " action";
    const bool endsInAction = message.ends_with(kAction);
    message += endsInAction ? " started at " : " in action started at ";
    message += context_.parseName;
    message += ':';
    message += std::to_string(actionLine_);
  }
  return fail(message);
}

// Control structures may nest as deeply as the text likes; the only bound
// is the stack of the thread that parses.
bool DefinitionParser::checkStack() {
  return context_.guard.hasRoom() || fail("nesting too deep");
}

// ---- Definitions ---------------------------------------------------------

// top level: { element | {{define "name"}} L {{end}} } EOF
bool DefinitionParser::parseTopLevel(std::string_view name) {
  List list;
  while (peek().kind != TokenKind::EndOfText) {
    if (peek().kind == TokenKind::LeftDelim) {
      const Token delim = next();
      if (nextNonSpace().kind == TokenKind::Define) {
        DefinitionParser definition(context_);
        if (!definition.parseDefine()) return false;
        continue;
      }
      backup2(delim);
    }
    Element element;
    if (!this->element(element)) return false;
    if (element.marker != Marker::None) {
      return fail("unexpected " + std::string(markerText(element.marker)));
    }
    list.push_back(element.item);
  }
  return addDefinition(std::string(name), std::move(list));
}

// define: {{define "name"}} L {{end}}, read after the keyword
bool DefinitionParser::parseDefine() {
  constexpr std::string_view kContext = "define clause";
  const Token nameToken = nextNonSpace();
  std::string name;
  if (!templateName(nameToken, kContext, name)) return false;
  const Token close = nextNonSpace();
  if (close.kind != TokenKind::RightDelim) return unexpected(close, kContext);
  List body;
  Marker end = Marker::None;
  if (!itemList(body, end)) return false;
  if (end != Marker::End) return fail("unexpected {{else}} in define clause");
  return addDefinition(std::move(name), std::move(body));
}

// A name already taken by a non-empty definition may only be given again to
// an empty one, which is then dropped.
bool DefinitionParser::addDefinition(std::string name, List list) {
  auto& definitions = context_.set.definitions;
  const auto existing = definitions.find(name);
  if (existing == definitions.end()) {
    definitions.emplace(name, Definition{name, std::move(list)});
    return true;
  }
  const std::string_view source = context_.set.source;
  if (isEmpty(existing->second.list, source)) {
    existing->second.list = std::move(list);
    return true;
  }
  if (isEmpty(list, source)) return true;
  return fail("template: multiple definition of template " + format::quoted(name));
}

// ---- Lists and elements --------------------------------------------------

// L: { element } ending at an {{end}} or {{else}}, which goes to `end`
bool DefinitionParser::itemList(List& list, Marker& end) {
  for (;;) {
    if (peekNonSpace().kind == TokenKind::EndOfText) return fail("unexpected EOF");
    Element element;
    if (!this->element(element)) return false;
    if (element.marker != Marker::None) {
      end = element.marker;
      return true;
    }
    list.push_back(element.item);
  }
}

// element: text | {{ action }}
bool DefinitionParser::element(Element& out) {
  if (!checkStack()) return false;
  const Token token = nextNonSpace();
  if (token.kind == TokenKind::Text) {
    out.item = Item::text(token.pos, token.text.size());
    return true;
  }
  if (token.kind != TokenKind::LeftDelim) return unexpected(token, "input");
  // Lexical errors inside this element name the line where it started.
  actionLine_ = token.line;
  const bool ok = action(out);
  actionLine_ = 0;
  return ok;
}

// action: control | {{else}} | {{end}} | {{break}} | {{continue}}
//       | {{template ...}} | {{block ...}} | {{P}}
bool DefinitionParser::action(Element& out) {
  const Token token = nextNonSpace();
  switch (token.kind) {
    case TokenKind::Block:
      return block(out);
    case TokenKind::Break:
    case TokenKind::Continue:
      return loopControl(token, out);
    case TokenKind::Else:
      return elseMarker(out);
    case TokenKind::End:
      return endMarker(out);
    case TokenKind::If:
      return control(NodeKind::If, out);
    case TokenKind::Range:
      return control(NodeKind::Range, out);
    case TokenKind::With:
      return control(NodeKind::With, out);
    case TokenKind::Template:
      return templateCall(out);
    default:
      break;
  }
  backup();
  const std::size_t pos = peek().pos;
  // Variables declared here stay known until the enclosing structure ends.
  std::unique_ptr<Pipeline> pipe = pipeline(PipelineSite::Action);
  if (!pipe) return false;
  std::optional<std::string_view> path;
  if constexpr (support::fast_paths::kFieldActions) path = soleFieldPath(*pipe);
  if (path) {
    const auto offset = static_cast<std::size_t>(path->data() - context_.set.source.data());
    const bool oneName =
        support::fast_paths::kOneNamePaths && path->find('.', 1) == std::string_view::npos;
    out.item = Item::fieldAction(offset, path->size(), oneName);
  } else if (const Operand* number =
                 support::fast_paths::kNumberActions ? soleNumber(*pipe, pos) : nullptr) {
    out.item = Item::numberAction(number->pos, number->text.size());
  } else {
    out.item = Item::of(context_.set.makeNode<ActionNode>(pos, std::move(*pipe)));
  }
  return true;
}

// {{else}}, or the "else" of {{else if ...}} / {{else with ...}}, whose
// keyword is left for the structure being closed.
bool DefinitionParser::elseMarker(Element& out) {
  out.marker = Marker::Else;
  const TokenKind following = peekNonSpace().kind;
  if (following == TokenKind::If || following == TokenKind::With) return true;
  const Token close = nextNonSpace();
  return close.kind == TokenKind::RightDelim || unexpected(close, "else");
}

// {{end}}
bool DefinitionParser::endMarker(Element& out) {
  out.marker = Marker::End;
  const Token close = nextNonSpace();
  return close.kind == TokenKind::RightDelim || unexpected(close, "end");
}

// ---- Control structures --------------------------------------------------

// if:    {{if P}} L [{{else}} L | {{else if P}} L ...] {{end}}
// with:  {{with P}} L [{{else}} L | {{else with P}} L ...] {{end}}
// range: {{range P}} L [{{else}} L] {{end}}
bool DefinitionParser::control(NodeKind kind, Element& out) {
  if (!checkStack()) return false;
  // Names declared anywhere inside the structure are forgotten at its end.
  const std::size_t knownBefore = variables_.size();
  std::unique_ptr<Pipeline> pipe = pipeline(siteOf(kind));
  if (!pipe) return false;
  BranchNode& branch = context_.set.makeNode<BranchNode>(kind, pipe->pos, std::move(*pipe));
  const bool isRange = kind == NodeKind::Range;
  if (isRange) ++rangeDepth_;
  Marker end = Marker::None;
  const bool listOk = itemList(branch.list, end);
  if (isRange) --rangeDepth_;
  if (!listOk) return false;
  if (end == Marker::Else && !elseBranch(kind, branch)) return false;
  forgetVariablesFrom(knownBefore);
  out.item = Item::of(branch);
  return true;
}

// The else list; {{else if P}} and {{else with P}} hold one structure that
// shares the outer {{end}}.
bool DefinitionParser::elseBranch(NodeKind kind, BranchNode& branch) {
  branch.hasElse = true;
  const TokenKind following = peek().kind;
  const bool chained = (kind == NodeKind::If && following == TokenKind::If) ||
                       (kind == NodeKind::With && following == TokenKind::With);
  if (chained) {
    next();
    Element inner;
    if (!control(kind, inner)) return false;
    branch.elseList.push_back(inner.item);
    return true;
  }
  Marker end = Marker::None;
  if (!itemList(branch.elseList, end)) return false;
  if (end != Marker::End) return fail("expected end; found " + std::string(markerText(end)));
  return true;
}

// {{break}} and {{continue}}: only inside the main list of a range
bool DefinitionParser::loopControl(const Token& keyword, Element& out) {
  const bool isBreak = keyword.kind == TokenKind::Break;
  const Token close = nextNonSpace();
  if (close.kind != TokenKind::RightDelim) {
    return unexpected(close, isBreak ? "{{break}}" : "{{continue}}");
  }
  if (rangeDepth_ == 0) {
    return fail(isBreak ? "{{break}} outside {{range}}" : "{{continue}} outside {{range}}");
  }
  out.item = Item::of(context_.set.makeNode<Node>(
      Node{isBreak ? NodeKind::Break : NodeKind::Continue, keyword.pos}));
  return true;
}

// template: {{template "name"}} | {{template "name" P}}
bool DefinitionParser::templateCall(Element& out) {
  const Token nameToken = nextNonSpace();
  std::string name;
  if (!templateName(nameToken, siteName(PipelineSite::Template), name)) return false;
  std::unique_ptr<Pipeline> pipe;
  if (nextNonSpace().kind != TokenKind::RightDelim) {
    backup();
    pipe = pipeline(PipelineSite::Template);
    if (!pipe) return false;
  }
  out.item = Item::of(
      context_.set.makeNode<TemplateNode>(nameToken.pos, std::move(name), std::move(pipe)));
  return true;
}

// block: {{block "name" P}} L {{end}}; the body becomes a definition and a
// template call takes its place.
bool DefinitionParser::block(Element& out) {
  const Token nameToken = nextNonSpace();
  std::string name;
  if (!templateName(nameToken, siteName(PipelineSite::Block), name)) return false;
  std::unique_ptr<Pipeline> pipe = pipeline(PipelineSite::Block);
  if (!pipe) return false;
  DefinitionParser body(context_);
  List list;
  Marker end = Marker::None;
  if (!body.itemList(list, end)) return false;
  // Reported by this parser, on the line of the block's own "}}".
  if (end != Marker::End) return fail("unexpected {{else}} in block clause");
  if (!body.addDefinition(name, std::move(list))) return false;
  out.item = Item::of(
      context_.set.makeNode<TemplateNode>(nameToken.pos, std::move(name), std::move(pipe)));
  return true;
}

// The name of a template call, block or define: a quoted or raw string.
bool DefinitionParser::templateName(const Token& token, std::string_view context,
                                    std::string& name) {
  if (token.kind != TokenKind::String && token.kind != TokenKind::RawString) {
    return unexpected(token, context);
  }
  StringResult result = readStringToken(token);
  if (result.error) return fail(*result.error);
  name = std::move(result.value);
  return true;
}

}  // namespace parsing

ParseResult parse(std::string_view name, std::string_view source) {
  auto set = std::make_unique<TemplateSet>();
  set->source = source;
  set->parseName = std::string(name);
  parsing::ParseContext context(name, source, *set);
  parsing::DefinitionParser main(context);
  if (!main.parseTopLevel(name)) return {nullptr, std::move(context.error)};
  return {std::move(set), std::nullopt};
}

}  // namespace yamlgen::tmpl
