// Turns the bytes a terminal sends for keys into PC key bytes (extended keys as 0 and the scan
// code, Shift, Ctrl and Alt with the function and cursor keys as the PC's own scan codes) and
// Ctrl-Break notices. Pure: bytes and the time they arrived go in, keys come out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korax {

// Where terminals disagree on a sequence: the Linux console numbers its shifted function keys
// from Shift-F1 on (ESC [ 25 ~), while rxvt and the VT220 tradition count Shift-F1 and Shift-F2
// as F11 and F12 and start ESC [ 25 ~ at Shift-F3.
enum class KeyDialect { kXterm, kLinuxConsole };

class KeyDecoder {
 public:
  // The terminal's dialect, from its name; xterm's unless told.
  void set_dialect(KeyDialect dialect) { dialect_ = dialect; }

  // A lone ESC becomes the Esc key once nothing follows it for this long; bytes of one key
  // sequence arrive well within it.
  static constexpr std::int64_t kEscapeTimeoutNs = 25'000'000;
  // Key bytes waiting to be taken; a flood beyond this is dropped, never buffered.
  static constexpr std::size_t kQueueCapacity = 4096;

  // Decodes bytes that arrived at now_ns.
  void Feed(std::span<const std::uint8_t> bytes, std::int64_t now_ns);
  // Settles a pending lone ESC (or an unfinished sequence) whose time is up.
  void Tick(std::int64_t now_ns);
  // When Tick must be called to settle what is pending; nothing when nothing is pending.
  std::optional<std::int64_t> deadline_ns() const;

  bool KeyWaiting() const { return count_ > 0; }
  // The next key byte; 0 when none is queued.
  std::uint8_t TakeKey();
  // True once for each Ctrl-C received, whatever keys are queued ahead of it.
  bool TakeBreak();

 private:
  enum class State {
    kGround,
    kEscape,     // after ESC
    kCsi,        // after ESC [
    kLinuxFkey,  // after ESC [ [ (the Linux console's F1-F5)
    kSs3,        // after ESC O
    kString,     // inside ESC ] or ESC _ ... until ST or BEL
    kStringEsc,  // ESC seen inside a string: the ST's backslash should follow
    kUtf8,
  };

  void Byte(std::uint8_t byte);
  void GroundByte(std::uint8_t byte);
  void EscapeByte(std::uint8_t byte);
  void CsiByte(std::uint8_t byte);
  void Ss3Byte(std::uint8_t byte);
  void FinishCsi(std::uint8_t final_byte);
  void FinishTilde(std::uint8_t final_byte);
  void Utf8Byte(std::uint8_t byte);
  void StartParams();
  void Push(std::uint8_t byte);
  void PushExtended(std::uint8_t scan);
  // A function or cursor key (an index into the key table, or none) with xterm's modifier
  // bits; a sequence that names no key is dropped, and the ESC in front of it is the Esc key.
  void PushKey(std::uint8_t key, unsigned modifiers);

  KeyDialect dialect_ = KeyDialect::kXterm;
  State state_ = State::kGround;
  std::int64_t sequence_start_ns_ = 0;
  // Numeric parameters of the sequence being read; the first two are all a key needs.
  std::array<int, 2> params_{};
  int param_index_ = 0;
  bool private_marker_ = false;  // '?', '<', '=' or '>' first: a report, never a key
  bool intermediate_ = false;
  bool in_subparameter_ = false;  // behind a ':' until the next ';'
  bool saw_digit_ = false;        // ESC O followed by a modifier, not ESC O alone
  bool held_escape_ = false;      // ESC ESC: the first may be Alt for what the second starts
  bool sequence_alt_ = false;     // the sequence being read had such an ESC in front
  bool after_cr_ = false;         // the last byte of this read was a CR in the ground state
  char32_t utf8_value_ = 0;
  int utf8_remaining_ = 0;

  std::array<std::uint8_t, kQueueCapacity> queue_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint32_t breaks_ = 0;
};

}  // namespace korax
