#include "frontend/json_reader.hpp"

#include "frontend/json_number.hpp"
#include "frontend/json_scan.hpp"
#include "frontend/json_text.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::frontend {
namespace {

using json_scan::isDigit;
using json_scan::isHexDigit;
using json_scan::isSpace;

constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";

// The offending byte as messages show it. Bytes 0x80 to 0xFF stand for the
// code points of the same number, so a stray UTF-8 lead byte shows as Latin-1.
std::string quoteByte(unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr std::string_view kControlEscapes[] = {"\\a", "\\b", "\\t", "\\n",
                                                         "\\v", "\\f", "\\r"};
  std::string text = "'";
  if (byte == '\'') {
    text += "\\'";
  } else if (byte == '\\') {
    text += "\\\\";
  } else if (byte >= 0x20 && byte < 0x7F) {
    text += static_cast<char>(byte);
  } else if (byte >= 0xA1 && byte != 0xAD) {
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
  } else if (byte >= 0x07 && byte <= 0x0D) {
    text += kControlEscapes[byte - 0x07];
  } else if (byte < 0x80) {
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  } else {
    text += "\\u00";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  text += '\'';
  return text;
}

}  // namespace

// The end of the input reads as one space: where a space is invalid (inside a
// number, a literal or an escape) that position's error names ' ', elsewhere
// the document is merely unfinished.
unsigned char JsonReader::byteAt(std::size_t at) const {
  return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : ' ';
}

// Skips white space; false at the end of the input.
bool JsonReader::skipSpace() {
  // Most tokens follow nothing or one space: every white space byte is at most ' '.
  if (pos_ < bytes_.size() && static_cast<unsigned char>(bytes_[pos_]) > ' ') return true;
  while (pos_ < bytes_.size() && isSpace(static_cast<unsigned char>(bytes_[pos_])))
    ++pos_;
  return pos_ < bytes_.size();
}

JsonToken JsonReader::next() {
  switch (expect_) {
    case Expect::Value:
      return skipSpace() ? beginValue() : unexpectedEnd();
    case Expect::ValueOrArrayEnd:
      if (!skipSpace()) return unexpectedEnd();
      return current() == ']' ? close() : beginValue();
    case Expect::KeyOrObjectEnd:
      if (!skipSpace()) return unexpectedEnd();
      return current() == '}' ? close() : memberName();
    case Expect::Colon:
      if (!skipSpace()) return unexpectedEnd();
      if (current() != ':') return fail(current(), "after object key");
      ++pos_;
      return skipSpace() ? beginValue() : unexpectedEnd();
    case Expect::AfterValue:
      return afterValue();
    case Expect::Done:
      return JsonToken::End;
    case Expect::Failed:
      break;
  }
  return JsonToken::Error;
}

JsonToken JsonReader::beginValue() {
  const unsigned char c = current();
  switch (c) {
    case '{':
      return open(Container::Object);
    case '[':
      return open(Container::Array);
    case '"':
      return scanString(Expect::AfterValue);
    case 't':
      return literal("true", JsonToken::True);
    case 'f':
      return literal("false", JsonToken::False);
    case 'n':
      return literal("null", JsonToken::Null);
    default:
      if (c == '-' || isDigit(c)) return scanNumber();
      return fail(c, "looking for beginning of value");
  }
}

JsonToken JsonReader::memberName() {
  if (current() != '"') return fail(current(), "looking for beginning of object key string");
  return scanString(Expect::Colon);
}

JsonToken JsonReader::afterValue() {
  const bool more = skipSpace();
  if (open_.empty()) {
    if (more) return fail(current(), "after top-level value");
    expect_ = Expect::Done;
    return JsonToken::End;
  }
  if (!more) return unexpectedEnd();
  const unsigned char c = current();
  if (open_.back() == Container::Object) {
    if (c == '}') return close();
    if (c != ',') return fail(c, "after object key:value pair");
    ++pos_;
    return skipSpace() ? memberName() : unexpectedEnd();
  }
  if (c == ']') return close();
  if (c != ',') return fail(c, "after array element");
  ++pos_;
  return skipSpace() ? beginValue() : unexpectedEnd();
}

JsonToken JsonReader::open(Container container) {
  if (open_.size() == kMaxJsonDepth) return fail(current(), "exceeded max depth");
  open_.push_back(container);
  ++pos_;
  if (container == Container::Object) {
    expect_ = Expect::KeyOrObjectEnd;
    return JsonToken::BeginObject;
  }
  expect_ = Expect::ValueOrArrayEnd;
  return JsonToken::BeginArray;
}

JsonToken JsonReader::close() {
  const Container closed = open_.back();
  open_.pop_back();
  ++pos_;
  expect_ = Expect::AfterValue;
  return closed == Container::Object ? JsonToken::EndObject : JsonToken::EndArray;
}

// A string from its opening quote. Bytes from 0x20 up pass whether or not
// they form valid UTF-8; string() replaces the invalid ones.
JsonToken JsonReader::scanString(Expect then) {
  const std::size_t start = ++pos_;
  bool escaped = false;
  bool nonAscii = false;
  for (;;) {
    // Once the text is known to need a look at its UTF-8, high bytes need no stop.
    pos_ = nonAscii ? json_scan::skipPlainStringBytes<false>(bytes_, pos_)
                    : json_scan::skipPlainStringBytes<true>(bytes_, pos_);
    if (pos_ >= bytes_.size()) return unexpectedEnd();
    const unsigned char c = current();
    if (c == '"') break;
    if (c == '\\') {
      if (!scanEscape()) return JsonToken::Error;
      escaped = true;
    } else if (c >= 0x80) {
      nonAscii = true;
      ++pos_;
    } else {
      return fail(c, "in string literal");
    }
  }
  token_ = bytes_.substr(start, pos_ - start);
  ++pos_;
  stringNeedsDecoding_ = escaped || (nonAscii && !unicode::isValidUtf8(token_));
  expect_ = then;
  return JsonToken::String;
}

// One escape from its backslash.
bool JsonReader::scanEscape() {
  const unsigned char c = byteAt(pos_ + 1);
  if (c == 'u') {
    for (std::size_t i = 2; i < 6; ++i) {
      const unsigned char digit = byteAt(pos_ + i);
      if (!isHexDigit(digit)) {
        fail(digit, "in \\u hexadecimal character escape");
        return false;
      }
    }
    pos_ += 6;
    return true;
  }
  if (std::string_view("\"\\/bfnrt").find(static_cast<char>(c)) == std::string_view::npos) {
    fail(c, "in string escape code");
    return false;
  }
  pos_ += 2;
  return true;
}

// "-"? ("0" | [1-9][0-9]*) ("." [0-9]+)? ([eE] [+-]? [0-9]+)?
// The digits are gathered on the way, for the exact value of a short number.
JsonToken JsonReader::scanNumber() {
  const std::size_t start = pos_;
  const bool negative = current() == '-';
  if (negative) {
    ++pos_;
    if (!isDigit(current())) return fail(current(), "in numeric literal");
  }
  std::uint64_t mantissa = 0;
  const std::size_t integerStart = pos_;
  if (current() == '0') {
    ++pos_;
  } else {
    readDigits(mantissa);
  }
  std::size_t fractionDigits = 0;
  if (current() == '.') {
    ++pos_;
    if (!isDigit(current())) return fail(current(), "after decimal point in numeric literal");
    const std::size_t fractionStart = pos_;
    readDigits(mantissa);
    fractionDigits = pos_ - fractionStart;
  }
  const std::size_t digits = pos_ - integerStart - (fractionDigits > 0 ? 1 : 0);
  bool hasExponent = false;
  if (current() == 'e' || current() == 'E') {
    hasExponent = true;
    ++pos_;
    if (current() == '+' || current() == '-') ++pos_;
    if (!isDigit(current())) return fail(current(), "in exponent of numeric literal");
    skipDigits();
  }
  token_ = bytes_.substr(start, pos_ - start);
  smallNumber_ = hasExponent ? std::nullopt
                             : json_number::exactSmall(mantissa, digits, fractionDigits, negative);
  expect_ = Expect::AfterValue;
  return JsonToken::Number;
}

// Past the digits at pos_, adding them to `mantissa` (which wraps beyond 19).
void JsonReader::readDigits(std::uint64_t& mantissa) {
  for (; pos_ < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[pos_])); ++pos_)
    mantissa = mantissa * 10 + static_cast<unsigned>(bytes_[pos_] - '0');
}

void JsonReader::skipDigits() {
  while (pos_ < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[pos_])))
    ++pos_;
}

JsonToken JsonReader::literal(std::string_view word, JsonToken token) {
  for (std::size_t i = 1; i < word.size(); ++i) {
    const unsigned char c = byteAt(pos_ + i);
    if (c != static_cast<unsigned char>(word[i])) {
      std::string context = "in literal ";
      context += word;
      context += " (expecting '";
      context += word[i];
      context += "')";
      return fail(c, context);
    }
  }
  pos_ += word.size();
  expect_ = Expect::AfterValue;
  return token;
}

JsonToken JsonReader::fail(unsigned char byte, std::string_view context) {
  error_ = "invalid character " + quoteByte(byte) + " ";
  error_ += context;
  expect_ = Expect::Failed;
  return JsonToken::Error;
}

JsonToken JsonReader::unexpectedEnd() {
  error_ = kUnexpectedEnd;
  expect_ = Expect::Failed;
  return JsonToken::Error;
}

std::string_view JsonReader::string(std::string& scratch) const {
  if (!stringNeedsDecoding_) return token_;
  scratch.clear();
  appendJsonStringText(token_, scratch);
  return scratch;
}

void JsonReader::skipValue(JsonToken first) {
  if (first != JsonToken::BeginObject && first != JsonToken::BeginArray) return;
  for (std::size_t depth = 1; depth > 0;) {
    switch (next()) {
      case JsonToken::BeginObject:
      case JsonToken::BeginArray:
        ++depth;
        break;
      case JsonToken::EndObject:
      case JsonToken::EndArray:
        --depth;
        break;
      case JsonToken::Error:
        return;
      default:
        break;
    }
  }
}

std::string jsonSyntaxError(std::string_view bytes) {
  JsonReader reader(bytes);
  for (;;) {
    const JsonToken token = reader.next();
    if (token == JsonToken::End) return {};
    if (token == JsonToken::Error) return reader.error();
  }
}

}  // namespace yamlgen::frontend
