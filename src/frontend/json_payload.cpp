#include "frontend/json_payload.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "frontend/json_reader.hpp"
#include "frontend/json_value.hpp"
#include "unicode/unicode.hpp"
#include "value/default_form.hpp"

namespace yamlgen::frontend {
namespace {

using value::MapEntry;
using value::Value;
using value::ValueKind;

enum class Member { None, Template, TemplateFile, Output, Vars };

struct MemberName {
  std::string_view json;    // as written in documents and messages
  std::string_view folded;  // what foldKey makes of it
  Member member;
};

constexpr MemberName kMemberNames[] = {
    {"template", "TEMPLATE", Member::Template},
    {"template_file", "TEMPLATE_FILE", Member::TemplateFile},
    {"output", "OUTPUT", Member::Output},
    {"vars", "VARS", Member::Vars},
};
const MemberName& kVarsName = kMemberNames[3];

// Case-insensitive comparison by folding every character of `name`; `folded`
// is ASCII, so a name like "\u017Fomething" can still match on its "S".
bool foldedEquals(std::string_view name, std::string_view folded) {
  std::size_t pos = 0;
  for (const char want : folded) {
    if (pos >= name.size()) return false;
    const unicode::Decoded d = unicode::decodeUtf8(name, pos);
    if (unicode::foldKey(d.rune) != static_cast<char32_t>(want)) return false;
    pos += d.width;
  }
  return pos == name.size();
}

const MemberName* matchMember(std::string_view name) {
  for (const MemberName& m : kMemberNames) {
    if (name == m.json) return &m;
  }
  for (const MemberName& m : kMemberNames) {
    if (foldedEquals(name, m.folded)) return &m;
  }
  return nullptr;
}

std::string_view kindName(JsonToken token) {
  switch (token) {
    case JsonToken::String:
      return "string";
    case JsonToken::Number:
      return "number";
    case JsonToken::True:
    case JsonToken::False:
      return "bool";
    case JsonToken::BeginArray:
      return "array";
    case JsonToken::BeginObject:
      return "object";
    default:
      return "null";
  }
}

std::string typeMismatch(std::string_view found, std::string_view where,
                         std::string_view expected) {
  std::string message = "type mismatch: ";
  message += found;
  message += " found for ";
  message += where;
  message += ", expected ";
  message += expected;
  return message;
}

// Fills a Payload from a document, member by member, as the reader tests it.
// Only the first type mismatch is kept and decoding goes on to the end; a
// syntax error anywhere drops everything decoded and wins over any mismatch.
class PayloadDecoder {
 public:
  explicit PayloadDecoder(support::SharedBytes document)
      : document_(std::move(document)),
        arena_(std::make_unique<support::Arena>()),
        reader_(document_.view),
        values_(*arena_) {}

  PayloadResult decode() {
    const JsonToken first = reader_.next();
    if (first == JsonToken::BeginObject) {
      members();
    } else {
      if (first != JsonToken::Null && first != JsonToken::Error) {
        mismatch(kindName(first), "the document", "Payload");
      }
      reader_.skipValue(first);
    }
    return finish();
  }

  // The whole document is what a "vars" member would hold.
  PayloadResult decodeVars() {
    const JsonToken first = reader_.next();
    if (first != JsonToken::Error) vars(kVarsName, first);
    return finish();
  }

 private:
  PayloadResult finish() {
    // Only white space may follow the value.
    if (reader_.next() == JsonToken::Error) return {Payload{}, reader_.error()};
    payload_.Vars = Variables(std::move(vars_), std::move(document_.owner), std::move(arena_));
    return {std::move(payload_), std::move(mismatch_)};
  }

  void members() {
    std::string nameScratch;
    for (JsonToken token = reader_.next(); token == JsonToken::String; token = reader_.next()) {
      const MemberName* name = matchMember(reader_.string(nameScratch));
      const JsonToken first = reader_.next();
      if (first == JsonToken::Error) return;
      if (name == nullptr) {
        reader_.skipValue(first);
      } else if (name->member == Member::Vars) {
        vars(*name, first);
      } else {
        textField(*name, first);
      }
    }
  }

  std::string* field(Member member) {
    switch (member) {
      case Member::Template:
        return &payload_.Template;
      case Member::TemplateFile:
        return &payload_.TemplateFile;
      default:
        return &payload_.Output;
    }
  }

  void textField(const MemberName& name, JsonToken first) {
    if (first == JsonToken::String) {
      std::string scratch;
      *field(name.member) = std::string(reader_.string(scratch));
    } else if (first != JsonToken::Null) {
      mismatch(kindName(first), where(name), value::typeName(ValueKind::String));
      reader_.skipValue(first);
    }
  }

  void vars(const MemberName& name, JsonToken first) {
    if (first == JsonToken::Null) {
      vars_ = Value::absentMap();
      return;
    }
    if (first != JsonToken::BeginObject) {
      mismatch(kindName(first), where(name), value::typeName(ValueKind::Map));
      reader_.skipValue(first);
      return;
    }
    JsonValueBuilder::Result built = values_.build(reader_, first);
    if (built.value.isMissing()) return;  // a syntax error
    if (built.overflowingNumber) {
      mismatch("number " + *built.overflowingNumber, where(name),
               value::typeName(ValueKind::Float));
    }
    mergeVars(std::move(built.value));
  }

  // A second "vars" object adds to the first; Value::map lets later keys win.
  void mergeVars(Value object) {
    if (vars_.isAbsentMap()) {
      vars_ = std::move(object);
      return;
    }
    std::vector<MapEntry> entries(vars_.asMap().begin(), vars_.asMap().end());
    entries.insert(entries.end(), object.asMap().begin(), object.asMap().end());
    vars_ = Value::map(std::move(entries));
  }

  static std::string where(const MemberName& name) { return "Payload." + std::string(name.json); }

  void mismatch(std::string_view found, std::string_view where, std::string_view expected) {
    if (!mismatch_) mismatch_ = typeMismatch(found, where, expected);
  }

  // The document and the arena outlive every value built from them here;
  // the payload then owns all three together.
  support::SharedBytes document_;
  std::unique_ptr<support::Arena> arena_;
  JsonReader reader_;
  Payload payload_;
  Value vars_ = Value::absentMap();
  JsonValueBuilder values_;
  std::optional<std::string> mismatch_;
};

}  // namespace

PayloadResult payloadFromJson(support::SharedBytes document) {
  return PayloadDecoder(std::move(document)).decode();
}

PayloadResult payloadFromJson(std::string_view document) {
  return payloadFromJson(support::SharedBytes::copyOf(document));
}

PayloadResult payloadFromVarsJson(std::string_view document) {
  return PayloadDecoder(support::SharedBytes::copyOf(document)).decodeVars();
}

}  // namespace yamlgen::frontend
