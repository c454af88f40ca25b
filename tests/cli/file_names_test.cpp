// Where a file name opens and saves, in the dialogs (F6's send, F3's save) and in the commands
// (send, backup): a name without a drive letter is a path from the working directory, ".." and
// absolute paths included; a name with one stays in its drive's directory; an existing file is
// found whatever the case of its name, and a command says which of two names that differ only
// in case it used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "cli/cli_rig.hpp"
#include "params/parameter_file.hpp"
#include "records/test_files.hpp"
#include "transfer/file_transfer.hpp"

namespace korax::testing {
namespace {

namespace fs = std::filesystem;

// top/x.txt and its namesake top/w/x.txt, a record file top/Line7.PRM; the working directory
// is top/w, and drive A: is unset, so it is the working directory too.
struct NameTree {
  NameTree() {
    fs::create_directories(work);
    Put("top/x.txt", "top\r\n");
    Put("top/w/x.txt", "w\r\n");
    Put("top/Line7.PRM", kLine7);
    fs::current_path(work);  // the rig gives the old one back
  }
  void Put(const std::string& name, const std::string& bytes) const { t.Write(name, bytes); }
  std::string Get(const std::string& name) const { return t.Read(name); }
  // Every file under the tree, as paths from its directory.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(t.dir.path())) {
      if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), t.dir.path()).string());
    }
    return files;
  }
  // F6 with the typed name; what went out on the line.
  std::string DialogSend(const std::string& typed) {
    t.rig.keys.Type(typed).Enter();
    EXPECT_EQ(t.rig.Run([](Korax& k) { CopyFileToDrive(k); }), kReturned) << typed;
    t.rig.time.AdvanceBy(Ms(200));
    t.rig.port.Settle();
    return t.Sent();
  }
  // F3 of the parameter editor with the typed name and serial number 9.
  void DialogSave(const std::string& typed) {
    t.rig.k.screen.SetAttribute(0x1F);
    t.rig.keys.Type(typed).Enter().Type("9").Enter();
    EXPECT_EQ(t.rig.Run([](Korax& k) { SaveParameterSet(k); }), kReturned) << typed;
  }

  static constexpr const char* kLine7 = "S1\r\n#00=1\r\n";
  CliRig t;
  fs::path top = t.dir.path() / "top";
  fs::path work = top / "w";
};

std::string Cr(const std::string& text) { return text + "\r"; }

TEST(FileNames, WhereADialogsNameOpens) {
  std::ifstream passwd("/etc/passwd", std::ios::binary);
  std::string absolute_sent;
  for (char c; passwd.get(c);) {
    if (c != '\r') absolute_sent += c == '\n' ? '\r' : c;
  }
  const struct {
    std::string typed;
    std::string sent;
  } cases[] = {
      {"x.txt", Cr("w")},
      {"..\\x.txt", Cr("top")},      // above the working directory, not its namesake
      {"../X.TXT", Cr("top")},       // either separator, whatever the case
      {".\\..\\w\\x.txt", Cr("w")},  // down again
      {"/etc/passwd", absolute_sent},
      {"a:..\\x.txt", Cr("w")},  // a drive letter: ".." stops at the drive's directory
      {"A:\\x.txt", Cr("w")},    // rooted at it
  };
  for (const auto& c : cases) {
    NameTree tree;
    EXPECT_EQ(tree.DialogSend(c.typed), c.sent) << c.typed;
  }
}

TEST(FileNames, WhereADialogsNameSaves) {
  const struct {
    std::string typed;
    std::string saved_to;  // from the test's directory
  } cases[] = {
      {"up", "top/w/up.prm"},
      {"..\\up", "top/up.prm"},
      {"..\\line7.prm", "top/Line7.PRM"},  // an existing file, whatever the case of its name
      {"..\\..\\top\\UP", "top/UP.prm"},
      {"a:..\\up", "top/w/up.prm"},
      {"A:\\up", "top/w/up.prm"},
  };
  for (const auto& c : cases) {
    NameTree tree;
    const std::set<std::string> before = tree.Files();
    tree.DialogSave(c.typed);
    std::set<std::string> after = before;
    after.insert(c.saved_to);
    EXPECT_EQ(tree.Files(), after) << c.typed;
    const std::string saved = tree.Get(c.saved_to);
    const std::string kept = c.saved_to == "top/Line7.PRM" ? NameTree::kLine7 : "";
    EXPECT_EQ(saved.substr(0, kept.size() + 4), kept + "S9\r\n") << c.typed;
    EXPECT_EQ(RowTrimmed(tree.t.rig.k.screen, 24),
              "Last file saved to " + (tree.t.dir.path() / c.saved_to).string())
        << c.typed;
  }
}

// The commands take Linux paths as the shell gives them; where the exact name does not exist,
// they find the file as the dialogs do, whatever its case, so a plant's records stay in one
// file.
TEST(FileNames, WhereACommandsNameOpensAndSaves) {
  const struct {
    std::string given;
    std::string sent;      // by send
    std::string saved_to;  // by backup with the record file's extension added
  } cases[] = {
      {"x.txt", Cr("w"), "top/w/x.txt.prm"},       {"../x.txt", Cr("top"), "top/x.txt.prm"},
      {"../X.TXT", Cr("top"), "top/X.TXT.prm"},    {"TOP_ABS/x.txt", Cr("top"), "top/x.txt.prm"},
      {"a:..\\x.txt", Cr("w"), "top/w/x.txt.prm"},
  };
  auto in = [](const NameTree& tree, std::string given) {
    if (given.starts_with("TOP_ABS")) given.replace(0, 7, tree.top.string());
    return given;
  };
  for (const auto& c : cases) {
    NameTree tree;
    std::string given = in(tree, c.given);
    EXPECT_EQ(tree.t.Run({"send", given}), 0) << given << tree.t.io.err;
    EXPECT_EQ(tree.t.Sent(), "\r" + c.sent) << given;  // the line brought to rest first

    NameTree saving;
    given = in(saving, c.given);
    const std::set<std::string> before = saving.Files();
    EXPECT_EQ(saving.t.Run({"backup", given, "9"}), 0) << given << saving.t.io.err;
    std::set<std::string> after = before;
    after.insert(c.saved_to);
    EXPECT_EQ(saving.Files(), after) << given;
    EXPECT_EQ(saving.Get(c.saved_to), DefaultParameterRecord("9")) << given;
  }
  NameTree tree;
  EXPECT_EQ(tree.t.Run({"backup", "../line7.prm", "9"}), 0) << tree.t.io.err;
  EXPECT_EQ(tree.Get("top/Line7.PRM"), NameTree::kLine7 + DefaultParameterRecord("9"));
  EXPECT_FALSE(fs::exists(tree.top / "line7.prm"));
  EXPECT_EQ(tree.t.io.err, "");
}

TEST(FileNames, ACommandSaysWhichOfTwoNamesThatDifferInCaseItUsed) {
  const struct {
    std::string given;
    std::string used;
    std::string twin;
  } cases[] = {
      {"../line7.prm", "top/line7.prm", "Line7.PRM"},  // the exact name
      {"../LINE7.PRM", "top/Line7.PRM", "line7.prm"},  // else the first in byte order
  };
  for (const auto& c : cases) {
    NameTree tree;
    tree.Put("top/line7.prm", "");
    EXPECT_EQ(tree.t.Run({"backup", c.given, "9"}), 0) << tree.t.io.err;
    EXPECT_EQ(tree.t.io.err, "korax: " + (tree.t.dir.path() / c.used).string() + " is used; " +
                                 c.twin + " beside it differs only in case\n");
    EXPECT_NE(tree.Get(c.used).find(DefaultParameterRecord("9")), std::string::npos) << c.given;
  }
}

}  // namespace
}  // namespace korax::testing
