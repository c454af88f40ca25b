// The extension rule, the added extension and the backup name and copy.
#include "records/file_name_rules.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

FileName NameOf(const char* text) {
  // The array starts zeroed and the copy stops one byte short of its end, so a text that is too
  // long is cut but still terminated.
  FileName name{};
  std::strncpy(name.data(), text, name.size() - 1);
  return name;
}

// The first dot decides: "a.b.prm" fails because "b.p" stands behind that dot. Just as many
// letters as the rule names are compared, so "a.prmx" passes.
TEST(HasExtension, TableOfNames) {
  const struct {
    const char* name;
    const char* letters;
    bool has;
  } cases[] = {
      {"a.prm", "PRM", true},     {"A.PrM", "PRM", true},  {"a.prmx", "PRM", true},
      {"a.b.prm", "PRM", false},  {"aprm", "PRM", false},  {"a.pr", "PRM", false},
      {"TABLE.DTL", "DTL", true}, {"x.dtlx", "DTL", true}, {"data.txt", "DTL", false},
      {"", "PRM", false},
  };
  for (const auto& c : cases) {
    const FileName name = NameOf(c.name);
    EXPECT_EQ(HasExtension(name, static_cast<int>(std::strlen(c.name)), c.letters), c.has)
        << c.name;
  }
}

TEST(HasExtension, OnlyTheDotMustBeCountedTheLettersAreReadAsTheyStand) {
  const FileName name = NameOf("a.prm");
  // The dot has index 1: a count of 2 takes it in, a count of 1 stops before it.
  EXPECT_TRUE(HasExtension(name, 2, "PRM"));
  EXPECT_FALSE(HasExtension(name, 1, "PRM"));
  // A dot at the buffer's very end reads no letters past it.
  FileName full{};
  // With no zero anywhere in the array, its size alone can stop the compare.
  std::fill(full.begin(), full.end(), 'x');
  full.back() = '.';
  EXPECT_FALSE(HasExtension(full, static_cast<int>(full.size()), "PRM"));
}

TEST(AddExtension, AppendsLowerCaseAndRefusesWhatDoesNotFit) {
  FileName data = NameOf("data");
  EXPECT_TRUE(AddExtension(data, "PRM"));
  EXPECT_STREQ(data.data(), "data.prm");
  FileName txt = NameOf("data.txt");
  EXPECT_TRUE(AddExtension(txt, "DTL"));
  EXPECT_STREQ(txt.data(), "data.txt.dtl");
  // Fifteen characters and ".prm" make 19, the longest result that fits with its zero; sixteen
  // would make 20, so the name is refused and left unchanged.
  FileName fifteen = NameOf("123456789012345");
  EXPECT_TRUE(AddExtension(fifteen, "PRM"));
  EXPECT_STREQ(fifteen.data(), "123456789012345.prm");
  FileName sixteen = NameOf("1234567890123456");
  EXPECT_FALSE(AddExtension(sixteen, "PRM"));
  EXPECT_STREQ(sixteen.data(), "1234567890123456");
}

TEST(BackupName, DropsTheExtension) {
  FileName backup{};
  EXPECT_TRUE(BackupName("A:VELDAR.PRM", backup));
  EXPECT_STREQ(backup.data(), "A:VELDAR.bak");
  EXPECT_TRUE(BackupName("A:VELDAR.DTL", backup));
  EXPECT_STREQ(backup.data(), "A:VELDAR.bak");
  EXPECT_TRUE(BackupName("a.b.prm", backup));
  EXPECT_STREQ(backup.data(), "a.bak");
  // The stem is what counts: 16 characters and ".bak" make 20, one too many, although the 18 given
  // here fit.
  EXPECT_FALSE(BackupName("1234567890123456.x", backup));
}

}  // namespace
}  // namespace korax
