#pragma once
// The off switch of every fast path. Each one stands beside a general path
// that gives the same result; the reference build (YAMLGEN_REFERENCE=ON)
// turns them all off, so the general paths run alone and the tests check
// them. A new fast path gets its switch here, read with `if constexpr` at
// the place that chooses it.

namespace yamlgen::support::fast_paths {

#ifdef YAMLGEN_REFERENCE
inline constexpr bool kOn = false;
#else
inline constexpr bool kOn = true;
#endif

// Scanning JSON strings: sixteen bytes at a time with SSE2 where the
// processor has it, eight at a time in a 64-bit word, else byte by byte.
inline constexpr bool kSse2StringScan = kOn;
inline constexpr bool kWordStringScan = kOn;
// Short texts compared a word at a time rather than byte by byte.
inline constexpr bool kWordCompare = kOn;
// Runs of ASCII (counting characters) and line feeds (placing template
// errors) counted eight bytes at a time.
inline constexpr bool kWordCounts = kOn;

// JSON numbers short enough to be read exactly from their digits, instead
// of being converted from their text.
inline constexpr bool kJsonShortNumbers = kOn;
// One key per distinct member name, shared by every object that has it,
// instead of a key of its own for each member.
inline constexpr bool kJsonSharedNames = kOn;
// The shape of the last object with the same first member, which saves
// sorting an object that has the same names.
inline constexpr bool kJsonRecordShapes = kOn;
// The names a shape expects next taken with their comma and colon in one
// step, instead of read as a token each.
inline constexpr bool kJsonExpectedNames = kOn;
// ... and the bytes that led to such a name last time compared whole.
inline constexpr bool kJsonRepeatedMemberBytes = kOn;
// Objects of a confirmed shape built straight into their map.
inline constexpr bool kJsonObjectsInPlace = kOn;
// Arrays of numbers alone kept as lists of doubles rather than of values.
inline constexpr bool kJsonRealLists = kOn;

// A field's map entry found at the position where the same field found it
// last time, instead of by a search of the keys.
inline constexpr bool kEntryHints = kOn;
// ... and there recognised by the key's identity, with no text compared.
// Sound because no map key dies while a template runs.
inline constexpr bool kEntryHintIdentity = kOn;

// printf with a constant format reads it once, when parsed.
inline constexpr bool kPrintfPlans = kOn;
// A planned printf's operands read where they stand, not copied.
inline constexpr bool kPrintfInPlace = kOn;
// "%d", "%5d", "%.2f" and the like written without the general dispatch.
inline constexpr bool kPlainNumberDirectives = kOn;
// A directive that is a letter right after "%" skips the reading of flags,
// width and precision.
inline constexpr bool kPlainVerbs = kOn;
// An action that is one call of print, printf and the like writes its text
// straight out instead of making a String value first.
inline constexpr bool kTextWriters = kOn;
// An action that is one field path, {{.a.b}}, is an element of its own,
// written from the entry it finds.
inline constexpr bool kFieldActions = kOn;
// ... whose path, when it is one name, is not searched for dots.
inline constexpr bool kOneNamePaths = kOn;
// An if that tests one field reads the field's truth in place.
inline constexpr bool kOneFieldIf = kOn;
// Ints and Floats written by an action without the default form's dispatch.
inline constexpr bool kDirectNumberOutput = kOn;
// An action that is one number, {{1}}, kept as its text and read again when
// it runs, instead of as a whole pipeline (which costs far more memory).
inline constexpr bool kNumberActions = kOn;

}  // namespace yamlgen::support::fast_paths
