// Keyboard polling with Ctrl-Break and idle sleep; the standard streams as a teletype.
#include "console/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace korax {

namespace {

void Present(Korax& k, PresentReason reason) {
  const std::uint32_t bells = k.screen.bell_count() + k.graphics.overlay().bell_count();
  if (bells != k.bells_rung) {
    k.bells_rung = bells;
    k.display.Bell();
  }
  k.display.Present(k.screen, k.graphics, reason);
}

// The standard output stream: the text screen's teletype, or while graphics are on the
// graphics screen's, which draws the text into the picture.
void StdTeletype(Korax& k, std::uint8_t byte) {
  if (k.graphics.active()) {
    k.graphics.Teletype(byte);
  } else {
    k.screen.Teletype(byte);
  }
}

}  // namespace

void ConnectKeyboard(Korax& k) {
  k.line.key_poll = [&k] { return KeyWaiting(k); };
  k.disk.break_check = [&k](std::uint32_t ticks) { CheckBreak(k, ticks); };
}

void InstallBreakHandler(Korax& k, void (*handler)(Korax&)) { k.break_handler = handler; }

void HonourBreak(Korax& k) {
  if (k.break_handler != nullptr) k.break_handler(k);
  throw ProgramExit{130};
}

void CheckBreak(Korax& k, std::uint32_t ticks) {
  if (k.keyboard.TakeBreak()) HonourBreak(k);
  if (ticks > 0) Present(k, PresentReason::kIdle);
  // The waiter is where a stop signal ends the program; with its wake-up already due it only
  // looks. Keys typed meanwhile stay queued and do not end the sleep.
  k.line.waiter.WaitForLine(TickStartNs(k.line.clock.ElapsedTicks() + ticks));
  if (k.keyboard.TakeBreak()) HonourBreak(k);
}

bool KeyWaiting(Korax& k) {
  if (k.keyboard.TakeBreak()) HonourBreak(k);
  const bool key = k.keyboard.KeyWaiting();
  if (k.line.idle.BusySinceLastPoll(k.screen.version() + k.graphics.version())) {
    if (!key) Present(k, PresentReason::kBusy);
    return key;
  }
  // Nothing changed since the last poll, so nothing more is on its way to the screen: show it
  // now (an answer appears as soon as it is written, not after the loop falls asleep).
  Present(k, PresentReason::kIdle);
  if (!k.line.idle.MaySleep()) return key;
  if (key) {
    // A key is queued and the caller still polls: it waits for the drive with keys typed
    // ahead, so sleep until the line moves.
    k.line.waiter.WaitForLine(k.line.idle.wake_ns());
  } else {
    k.line.waiter.Wait(k.line.idle.wake_ns());
  }
  if (k.keyboard.TakeBreak()) HonourBreak(k);
  return k.keyboard.KeyWaiting();
}

std::uint8_t ReadKey(Korax& k) {
  // A queued key is taken at once, as the BIOS read does, without another poll.
  while (!k.keyboard.KeyWaiting()) KeyWaiting(k);
  if (k.keyboard.TakeBreak()) HonourBreak(k);
  k.line.idle.Progress();  // a key taken
  return k.keyboard.TakeKey();
}

std::uint8_t ReadKeyEcho(Korax& k) {
  const std::uint8_t key = ReadKey(k);
  k.screen.WriteChar(key);
  return key;
}

void StdPrintRaw(Korax& k, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) StdTeletype(k, static_cast<std::uint8_t>(*p));
}

void StdPrint(Korax& k, const char* format, ...) {
  if (k.keyboard.TakeBreak()) HonourBreak(k);
  std::array<char, 512> text{};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  StdPrintRaw(k, text.data());
}

namespace {

// DOS buffered input: echo, Backspace erases, Enter ends; the line is kept for later reads.
void ReadStdinLine(Korax& k) {
  StdinLine& line = k.stdin_line;
  std::size_t length = 0;
  const std::size_t capacity = line.text.size() - 2;  // room for LF and NUL
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == 0) {
      ReadKey(k);  // extended keys do not edit the line
      continue;
    }
    if (key == 13) break;
    if (key == 8) {
      if (length > 0) {
        --length;
        StdTeletype(k, 8);
        StdTeletype(k, ' ');
        StdTeletype(k, 8);
      }
      continue;
    }
    if (length >= capacity) {
      StdTeletype(k, 7);  // line full
      continue;
    }
    line.text[length++] = static_cast<char>(key);
    StdTeletype(k, key);
  }
  StdTeletype(k, 13);
  StdTeletype(k, 10);
  line.text[length++] = '\n';
  line.text[length] = '\0';
  line.length = static_cast<int>(length);
  line.pos = 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Skips white space as scanf does, reading further lines while only white space was typed.
const char* NextField(Korax& k) {
  StdinLine& line = k.stdin_line;
  for (;;) {
    while (line.pos < line.length && IsBlank(line.text[static_cast<std::size_t>(line.pos)])) {
      ++line.pos;
    }
    if (line.pos < line.length) return line.text.data() + line.pos;
    ReadStdinLine(k);
  }
}

// One field through `parse`, which reads a number from its start and sets its end behind it.
// Nothing numeric: like scanf, the value stays and the rest of the line is dropped so the next
// prompt reads fresh input.
template <typename Parse>
bool ScanField(Korax& k, Parse parse) {
  if (k.keyboard.TakeBreak()) HonourBreak(k);
  StdinLine& line = k.stdin_line;
  const char* start = NextField(k);
  char* end = nullptr;
  parse(start, &end);
  if (end == start) {
    line.pos = line.length;
    return false;
  }
  line.pos = static_cast<int>(end - line.text.data());
  return true;
}

}  // namespace

bool StdScanLong(Korax& k, std::int32_t& value) {
  return ScanField(k, [&value](const char* start, char** end) {
    const long long parsed = std::strtoll(start, end, 10);
    if (*end != start) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed));
  });
}

bool StdScanFloat(Korax& k, float& value) {
  return ScanField(k, [&value](const char* start, char** end) {
    const float parsed = std::strtof(start, end);
    if (*end != start) value = parsed;
  });
}

}  // namespace korax
