// The modelled transmitter in virtual time: when the holding and shift registers are empty as
// bytes are sent, leave at the line rate and sit in the device's own queue.
#include "host/transmitter_model.hpp"

#include <gtest/gtest.h>

namespace korax {
namespace {

TEST(TransmitterModel, RegistersEmptyAtTheLineRate) {
  TransmitterModel tx(k9600Bps);
  const std::int64_t byte = tx.byte_ns();
  EXPECT_EQ(byte, 1'041'666);  // 10 bit times at 9600 bps
  tx.Reset(0);
  EXPECT_EQ(tx.Status(0, 0), kTransmitterFree);
  EXPECT_FALSE(tx.NextChange(0).has_value());

  // 'A' goes straight into the shift register, 'B' waits behind it in the holding register;
  // the device takes each at once.
  ASSERT_TRUE(tx.Accept('A', 0));
  EXPECT_EQ(tx.Status(0, 0), 0) << "not yet taken by the device";
  EXPECT_EQ(tx.front(), 'A');
  tx.Pop();
  EXPECT_EQ(tx.Status(0, 0), kHoldingEmpty);
  ASSERT_TRUE(tx.Accept('B', 0));
  tx.Pop();
  struct Case {
    std::int64_t at;
    int device_queue;
    std::uint16_t status;
  };
  const Case cases[] = {
      {0, 0, 0},
      {byte - 1, 0, 0},
      {byte, 0, kHoldingEmpty},  // 'A' is out: 'B' moved into the shift register
      {2 * byte - 1, 0, kHoldingEmpty},
      {2 * byte, 0, kTransmitterFree},
      {2 * byte, 1, kHoldingEmpty},  // the device has not sent all it took
      {2 * byte, TransmitterModel::kDeviceQueueBusyBytes, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tx.Status(c.at, c.device_queue), c.status) << c.at << " / " << c.device_queue;
  }
  EXPECT_EQ(tx.NextChange(0), byte);
  EXPECT_EQ(tx.NextChange(byte), 2 * byte);
  EXPECT_FALSE(tx.NextChange(2 * byte).has_value());

  // After a quiet spell the next byte starts when it is sent, not where the last one ended.
  ASSERT_TRUE(tx.Accept('C', 10 * byte));
  tx.Pop();
  EXPECT_EQ(tx.Status(11 * byte - 1, 0), kHoldingEmpty);
  EXPECT_EQ(tx.Status(11 * byte, 0), kTransmitterFree);

  tx.SetRate(k1200Bps);
  EXPECT_EQ(tx.byte_ns(), 8'333'333);
}

TEST(TransmitterModel, ADeviceThatTakesNothingFillsTheQueueAndDropsTheRest) {
  TransmitterModel tx(k9600Bps);
  tx.Reset(0);
  for (std::size_t i = 0; i < TransmitterModel::kPendingBytes; ++i) {
    ASSERT_TRUE(tx.Accept(static_cast<std::uint8_t>('a' + i), 0)) << i;
  }
  EXPECT_FALSE(tx.Accept('!', 0));
  EXPECT_EQ(tx.pending(), TransmitterModel::kPendingBytes);
  for (std::size_t i = 0; i < TransmitterModel::kPendingBytes; ++i, tx.Pop()) {
    EXPECT_EQ(tx.front(), 'a' + i) << "oldest first";
  }
  EXPECT_EQ(tx.pending(), 0U);
}

}  // namespace
}  // namespace korax
