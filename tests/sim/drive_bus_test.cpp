// Several simulated drives on one line: who answers what, and who takes a write.
#include "sim/drive_bus.hpp"

#include <gtest/gtest.h>

#include "drive_line.hpp"

namespace korax::sim {
namespace {

TEST(DriveBus, EachDriveTakesWhatIsAddressedToItAndAllTakeWhatIsAddressedToNone) {
  DriveBus bus({"1", "2", "3"}, DriveValues::Defaults());
  DriveLine line(bus);
  struct Case {
    std::string line;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {"2:#33", "2\r"},         {"3:#33", "3\r"}, {"4:#33", ""},  // no drive of that name
      {"#02", "8\r8\r8\r"},                                       // no address: every drive answers
      {"*:#02", "8\r8\r8\r"},                                     // every drive
      {"2:nonsense", "?E01\r"},  // only the drive addressed says it does not know it
      {"2:BH", "?E01\r"},        // a rate change is the bare two letters only
  };
  for (const Case& c : cases) EXPECT_EQ(line.Ask(c.line), c.heard) << c.line;

  line.Ask("2:#07=1234");  // one drive's write
  line.Ask("*:#08=0");     // everyone's
  line.Ask("#09=5");       // no one's: everyone's
  for (std::size_t i = 0; i < bus.size(); ++i) {
    const DriveValues& v = bus.drive(i).values();
    EXPECT_EQ(v.parameters[7], i == 1 ? "1234" : "3000") << i;
    EXPECT_EQ(v.parameters[8], "0") << i;
    EXPECT_EQ(v.parameters[9], "5") << i;
  }
  // A drive given a new axis name answers to it from then on.
  line.Ask("3:#33=7");
  EXPECT_EQ(line.Ask("3:#02"), "");
  EXPECT_EQ(line.Ask("7:#02"), "8\r");
}

TEST(DriveBus, TheAnswersOfSeveralDrivesShareTheLineALineAtATime) {
  DriveBus bus({"1", "2"}, DriveValues::Defaults());
  DriveLine line(bus);
  line.Send("#00\r");
  const std::int64_t cr_done = line.now();
  line.Wait(1000 * kMs);
  // Both answered at once, as drives on a bus that nobody addressed do: one line after the
  // other, each byte a byte time after the one before, as the line carries them.
  ASSERT_EQ(line.heard(), "2500\r2500\r");
  for (std::size_t i = 0; i < line.times().size(); ++i) {
    EXPECT_EQ(line.times()[i], cr_done + static_cast<std::int64_t>(i + 1) * ByteNsAt(1200)) << i;
  }
}

}  // namespace
}  // namespace korax::sim
