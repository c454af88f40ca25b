// The line to the drive as one part that owns its data: the port service on the port chosen
// at start-up, the clock its answers are timed by, the waiter its waits sleep in, the idle
// watch, the buffers every command and answer pass through, how the commands speak on it, and
// what the last whole read found. Every wait on the line polls the keyboard through one
// callback; the line itself knows nothing of keys or screens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/serial_port.hpp"
#include "platform/tick_clock.hpp"
#include "platform/waiter.hpp"
#include "platform/work_status.hpp"
#include "text/ascii.hpp"
#include "wait/idle_watch.hpp"

namespace korax {

inline constexpr std::size_t kLineBytes = 40;  // CommandBuffer, AnswerBuffer, history slots
using LineBuffer = std::array<std::uint8_t, kLineBytes>;
// An axis name is a parameter's value, 11 characters at most (the drive keeps its own in #33).
inline constexpr std::size_t kAxisNameBytes = 11;
// An axis name as the drive takes it ahead of a colon: 1 to 11 printable characters, no colon
// (it would end the name) and no blank.
bool IsAxisName(std::string_view name);

// How the fleet commands speak on the line beyond the tools' own bytes. The interactive program
// leaves it as it is: its tools send exactly their bytes and go on whatever the line does.
struct LineManner {
  // An axis name and its colon ("2:"), put ahead of every line (--axis) as a user types it at
  // the terminal, so only that drive of a line of several takes it; none when empty.
  std::array<std::uint8_t, kAxisNameBytes + 1> address{};
  std::size_t address_length = 0;
  // Bringing the line to rest begins with a lone CR, which ends a half line that another
  // program left in the drive (its answer is dropped with the rest).
  bool end_half_line = false;
  // A whole read that is out of step ends at once (LineOutOfStep) instead of going on.
  bool stop_out_of_step = false;
};

// Whether the last whole read of the drive kept in step with its questions, and where it was
// noticed that it did not.
enum class StepFault : std::uint8_t {
  kNone,
  kStillSending,  // the line never came to rest before the first question
  kWaiting,       // bytes were already waiting when a question was due
  kAfterLast,     // a line came after the last answer
};
struct LineStep {
  StepFault fault = StepFault::kNone;
  int question = 0;  // the question it was noticed at (the last one for kAfterLast)
};

struct DriveLine {
  // `status` is told the line in use and long work on it.
  DriveLine(SerialPort& port_service, TickClock& tick_clock, Waiter& line_waiter,
            WorkStatus& work_status)
      : port(port_service), clock(tick_clock), waiter(line_waiter), status(work_status) {}
  DriveLine(const DriveLine&) = delete;
  DriveLine& operator=(const DriveLine&) = delete;

  SerialPort& port;
  TickClock& clock;
  Waiter& waiter;
  WorkStatus& status;
  IdleWatch idle;

  int port_index = 0;  // 0 = COM1, 1 = COM2, fixed at start-up
  LineSettings line_settings = k1200Bps;
  LineBuffer CommandBuffer{};
  LineBuffer AnswerBuffer{};
  LineManner manner;
  LineStep step;  // what the last whole read found

  // The keyboard poll every wait makes between its looks at the line: true when a key is
  // waiting, and where Ctrl-Break is honoured and a loop that only waits sleeps. Without one
  // (a command, which has no keyboard) a wait only sleeps while nothing happens.
  std::function<bool()> key_poll;
};

// The poll of every wait on the line: the keyboard's, or the sleep of a line without one.
bool PollKeys(DriveLine& line);

}  // namespace korax
