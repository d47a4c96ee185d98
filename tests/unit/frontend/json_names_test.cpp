// Member names read from a document are shared: a name read again gets the
// key it got before, unless another name has taken its place in the cache.

#include "frontend/json_names.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/arena.hpp"
#include "support/fast_paths.hpp"
#include "support/tuned_sizes.hpp"

namespace yamlgen::frontend {
namespace {

// Records with a few hundred distinct names, numbered as generated data
// names them, must not evict each other: the cache starts small and has to
// grow, keeping the names it holds, and the names must spread over it.
TEST(MemberNames, ManyDistinctNamesStayShared) {
  if (!support::fast_paths::kJsonSharedNames) GTEST_SKIP() << "no name is shared here";
  if (support::tuned::kSmall) GTEST_SKIP() << "the cache holds four names here";
  support::Arena arena;
  MemberNames names(arena);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    texts.push_back("field" + std::to_string(i));
    texts.push_back("name_" + std::to_string(1000 + i).substr(1));
  }
  for (const std::string& text : texts)
    names.key(text);

  std::vector<value::MapKey> keys;
  for (const std::string& text : texts)
    keys.push_back(names.key(text));
  int shared = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const value::MapKey again = names.key(texts[i]);
    ASSERT_EQ(again.asString(), texts[i]);
    if (again.identity() == keys[i].identity()) ++shared;
  }
  EXPECT_GE(shared, 480);
}

}  // namespace
}  // namespace yamlgen::frontend
