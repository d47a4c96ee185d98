#pragma once
// The escaping behind html, js and urlquery. Their operands are first joined
// into one text: a lone String is taken as it is; otherwise the operands are
// joined as print joins them, with a nil operand standing for the String
// "<no value>".

#include <span>
#include <string>
#include <string_view>

#include "value/value.hpp"

namespace yamlgen::format {

// The joined text of the operands, before escaping.
void appendEscapeInput(std::string& out, std::span<const value::Value> operands);

// NUL becomes U+FFFD; " ' & < > become character references.
void appendHtmlEscaped(std::string& out, std::string_view text);
void appendHtmlEscaped(std::string& out, std::span<const value::Value> operands);

// Backslash escapes for \ ' " and \u00XX for < > & = and controls; unprintable
// non-ASCII characters become \uXXXX, printable ones are copied.
void appendJsEscaped(std::string& out, std::string_view text);
void appendJsEscaped(std::string& out, std::span<const value::Value> operands);

// Query-string encoding: letters, digits and - . _ ~ stay, a space becomes
// "+", every other byte %XX.
void appendUrlQueryEscaped(std::string& out, std::string_view text);
void appendUrlQueryEscaped(std::string& out, std::span<const value::Value> operands);

}  // namespace yamlgen::format
