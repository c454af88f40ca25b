// The terminal key decoder: xterm, VT220, rxvt and Linux console key sequences to PC keys.
#include "term/key_decoder.hpp"

#include <string_view>

#include "text/cp437.hpp"

namespace korax {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kCtrlC = 3;

// PC scan codes of the letters, for Alt+letter.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

// xterm's modifier parameter is 1 plus these bits.
constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;
constexpr unsigned kMeta = 8;

// A function or cursor key's PC scan codes: plain, with Shift, with Ctrl and with Alt. Shift
// leaves the cursor keys as they are on the PC.
struct PcKey {
  std::uint8_t plain, shift, ctrl, alt;
};

// The keys terminals name, by index: F1-F12, then the cursor block.
constexpr std::array<PcKey, 23> kPcKeys = {{
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11, as the enhanced keyboard gives it
    {134, 136, 138, 140},  // F12
    {71, 71, 119, 151},    // Home
    {72, 72, 141, 152},    // Up
    {73, 73, 132, 153},    // PgUp
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {79, 79, 117, 159},    // End
    {80, 80, 145, 160},    // Down
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {15, 15, 148, 165},    // Shift-Tab (the terminal's back-tab, Shift in it already)
}};

constexpr std::uint8_t kNoKey = 0xFF;
constexpr std::uint8_t kKeyF1 = 0;
constexpr std::uint8_t kKeyF3 = 2;
constexpr std::uint8_t kKeyHome = 12;
constexpr std::uint8_t kKeyUp = 13;
constexpr std::uint8_t kKeyPgUp = 14;
constexpr std::uint8_t kKeyLeft = 15;
constexpr std::uint8_t kKeyRight = 16;
constexpr std::uint8_t kKeyEnd = 17;
constexpr std::uint8_t kKeyDown = 18;
constexpr std::uint8_t kKeyPgDn = 19;
constexpr std::uint8_t kKeyIns = 20;
constexpr std::uint8_t kKeyDel = 21;
constexpr std::uint8_t kKeyBackTab = 22;

// Alt with a digit, '-' or '=': the PC's scan codes 120-131, in the order of the keyboard's top
// row.
constexpr std::string_view kAltDigitRow = "1234567890-=";
constexpr std::uint8_t kAltDigitScan = 120;

// The PC's choice when several modifiers are held: Alt before Ctrl before Shift.
std::uint8_t ScanOf(std::uint8_t key, unsigned modifiers) {
  const PcKey& pc = kPcKeys[key];
  if ((modifiers & (kAlt | kMeta)) != 0) return pc.alt;
  if ((modifiers & kCtrl) != 0) return pc.ctrl;
  if ((modifiers & kShift) != 0) return pc.shift;
  return pc.plain;
}

// xterm's modifier parameter as bits; 0 and 1 mean none.
unsigned ModifierBits(int parameter) {
  return parameter >= 2 ? static_cast<unsigned>(parameter - 1) : 0;
}

struct FinalKey {
  std::uint8_t final_byte;
  std::uint8_t key;
};

// ESC [ x and ESC O x, by the final byte; rxvt's lower-case arrows carry a modifier of their own
// (Shift after ESC [, Ctrl after ESC O).
constexpr std::array<FinalKey, 15> kFinalKeys = {{
    {'A', kKeyUp},
    {'B', kKeyDown},
    {'C', kKeyRight},
    {'D', kKeyLeft},
    {'H', kKeyHome},
    {'F', kKeyEnd},
    {'P', kKeyF1},
    {'Q', kKeyF1 + 1},
    {'R', kKeyF1 + 2},
    {'S', kKeyF1 + 3},
    {'a', kKeyUp},
    {'b', kKeyDown},
    {'c', kKeyRight},
    {'d', kKeyLeft},
    {'Z', kKeyBackTab},
}};

std::uint8_t FinalKeyOf(std::uint8_t final_byte) {
  for (const FinalKey& key : kFinalKeys) {
    if (key.final_byte == final_byte) return key.key;
  }
  return kNoKey;
}

struct TildeKey {
  std::uint8_t key = kNoKey;
  unsigned modifiers = 0;
};

// ESC [ n ~, by n: 1 and 7 Home, 2 Ins, 3 Del, 4 and 8 End, 5 PgUp, 6 PgDn, 11-15 and 17-21
// F1-F10, 23 and 24 F11 and F12 (16 and 22 were never used); 25-34 the shifted function keys
// of rxvt and the Linux console, counted by the dialect. rxvt sends Shift-F1 and Shift-F2 as F11
// and F12: a slip of Shift is never F1.
TildeKey TildeKeyOf(int number, KeyDialect dialect) {
  constexpr std::array<std::uint8_t, 25> kPlain = {
      kNoKey, kKeyHome, kKeyIns, kKeyDel, kKeyEnd, kKeyPgUp, kKeyPgDn, kKeyHome, kKeyEnd,
      kNoKey, kNoKey,   0,       1,       2,       3,        4,        kNoKey,   5,
      6,      7,        8,       9,       kNoKey,  10,       11,
  };
  // Shift and eight function keys from F3 (from F1 on the console).
  constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  if (number >= 0 && number < static_cast<int>(kPlain.size())) {
    return {kPlain[static_cast<std::size_t>(number)], 0};
  }
  for (std::size_t i = 0; i < kShifted.size(); ++i) {
    if (kShifted[i] != number) continue;
    const std::size_t first = dialect == KeyDialect::kLinuxConsole ? kKeyF1 : kKeyF3;
    return {static_cast<std::uint8_t>(first + i), kShift};
  }
  return {};
}

// rxvt's finals for the ESC [ n forms: $ Shift, ^ Ctrl, @ Ctrl and Shift.
unsigned TildeFinalModifiers(std::uint8_t final_byte) {
  switch (final_byte) {
    case '$':
      return kShift;
    case '^':
      return kCtrl;
    case '@':
      return kCtrl | kShift;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t now_ns) {
  // Only a LF that arrives with its CR is Enter's; one typed later is Ctrl-J.
  after_cr_ = false;
  for (const std::uint8_t byte : bytes) {
    // A sequence whose rest never came within the time is over before this byte.
    if (state_ != State::kGround) Tick(now_ns);
    Byte(byte);
    // The time runs from the latest byte, so a sequence that trickles in still counts as one.
    if (state_ != State::kGround) sequence_start_ns_ = now_ns;
  }
}

void KeyDecoder::Tick(std::int64_t now_ns) {
  if (state_ == State::kGround) return;
  if (now_ns - sequence_start_ns_ < kEscapeTimeoutNs) return;
  if (state_ == State::kEscape) {
    if (held_escape_) Push(kEsc);
    Push(kEsc);
    held_escape_ = false;
  } else if (state_ == State::kSs3 && !saw_digit_) {
    if (sequence_alt_) Push(kEsc);
    PushExtended(kLetterScan['o' - 'a']);  // ESC O and nothing more: Alt+O
    sequence_alt_ = false;
  } else {
    PushKey(kNoKey, 0);  // a sequence broken off
  }
  state_ = State::kGround;
}

std::optional<std::int64_t> KeyDecoder::deadline_ns() const {
  if (state_ == State::kGround) return std::nullopt;
  return sequence_start_ns_ + kEscapeTimeoutNs;
}

std::uint8_t KeyDecoder::TakeKey() {
  if (count_ == 0) return 0;
  const std::uint8_t key = queue_[head_];
  head_ = (head_ + 1) % queue_.size();
  --count_;
  return key;
}

bool KeyDecoder::TakeBreak() {
  if (breaks_ == 0) return false;
  --breaks_;
  return true;
}

void KeyDecoder::Push(std::uint8_t byte) {
  if (count_ >= queue_.size()) return;
  queue_[(head_ + count_) % queue_.size()] = byte;
  ++count_;
}

void KeyDecoder::PushExtended(std::uint8_t scan) {
  if (count_ + 2 > queue_.size()) return;  // never half a key
  Push(0);
  Push(scan);
}

void KeyDecoder::PushKey(std::uint8_t key, unsigned modifiers) {
  if (key >= kPcKeys.size()) {
    if (sequence_alt_) Push(kEsc);
  } else {
    PushExtended(ScanOf(key, modifiers | (sequence_alt_ ? kAlt : 0)));
  }
  sequence_alt_ = false;
}

void KeyDecoder::StartParams() {
  params_ = {};
  param_index_ = 0;
  private_marker_ = false;
  intermediate_ = false;
  saw_digit_ = false;
  in_subparameter_ = false;
}

void KeyDecoder::Byte(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      GroundByte(byte);
      return;
    case State::kEscape:
      EscapeByte(byte);
      return;
    case State::kCsi:
      CsiByte(byte);
      return;
    case State::kSs3:
      Ss3Byte(byte);
      return;
    case State::kLinuxFkey:
      state_ = State::kGround;
      PushKey(
          byte >= 'A' && byte <= 'E' ? static_cast<std::uint8_t>(kKeyF1 + (byte - 'A')) : kNoKey,
          0);
      return;
    case State::kString:
      if (byte == kEsc) state_ = State::kStringEsc;
      if (byte == 7) state_ = State::kGround;
      return;
    case State::kStringEsc:
      state_ = byte == '\\' ? State::kGround : State::kString;
      return;
    case State::kUtf8:
      Utf8Byte(byte);
      return;
  }
}

void KeyDecoder::GroundByte(std::uint8_t byte) {
  // Ctrl-J is the PC's byte 10, not Enter; a terminal in newline mode sends Enter as CR LF,
  // and that LF, hard behind its CR, is the Enter's own.
  const bool after_cr = after_cr_;
  after_cr_ = byte == 13;
  if (byte == kEsc) {
    state_ = State::kEscape;
    return;
  }
  if (byte == kCtrlC) {
    ++breaks_;
    return;
  }
  if (byte == 127) return Push(8);  // Backspace as DEL
  if (byte == 10 && after_cr) return;
  if (byte == 0) return;  // Ctrl-Space would read as an extended key's first byte
  if (byte < 128) return Push(byte);
  // UTF-8 lead bytes; a stray continuation byte or an impossible lead is dropped.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_value_ = byte & 0x1Fu;
    utf8_remaining_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_value_ = byte & 0x0Fu;
    utf8_remaining_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_value_ = byte & 0x07u;
    utf8_remaining_ = 3;
  } else {
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::Utf8Byte(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    // The character broke off: drop it and read this byte afresh.
    state_ = State::kGround;
    GroundByte(byte);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3Fu);
  if (--utf8_remaining_ > 0) return;
  state_ = State::kGround;
  if (const auto code = UnicodeToCp437(utf8_value_); code.has_value() && *code >= 128) {
    Push(*code);
  }
}

void KeyDecoder::EscapeByte(std::uint8_t byte) {
  StartParams();
  if (byte == kEsc) {
    // ESC ESC: rxvt's Alt in front of a key's sequence, or Esc pressed twice; a third ESC
    // makes the first a plain Esc.
    if (held_escape_) Push(kEsc);
    held_escape_ = true;
    return;
  }
  const bool held = held_escape_;
  held_escape_ = false;
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    sequence_alt_ = held;
    return;
  }
  if (held) Push(kEsc);
  if (byte == ']' || byte == '_') {
    state_ = State::kString;  // OSC and APC: terminal replies, dropped whole
    return;
  }
  state_ = State::kGround;
  const std::uint8_t lower =
      (byte >= 'A' && byte <= 'Z') ? static_cast<std::uint8_t>(byte + ('a' - 'A')) : byte;
  if (lower >= 'a' && lower <= 'z') {
    PushExtended(kLetterScan[lower - 'a']);
    return;
  }
  if (const std::size_t at = kAltDigitRow.find(static_cast<char>(byte));
      at != std::string_view::npos) {
    PushExtended(static_cast<std::uint8_t>(kAltDigitScan + at));
    return;
  }
  // Esc and then a key typed hard after it: both count.
  Push(kEsc);
  GroundByte(byte);
}

void KeyDecoder::CsiByte(std::uint8_t byte) {
  if (byte == '[' && param_index_ == 0 && params_[0] == 0 && !private_marker_) {
    state_ = State::kLinuxFkey;
    return;
  }
  // rxvt's Shift form ESC [ n $ ends in what is otherwise an intermediate byte; a report with
  // one ($ y) has more than one number or a private marker.
  if (byte == '$' && param_index_ == 0 && params_[0] > 0 && !private_marker_ && !intermediate_) {
    state_ = State::kGround;
    FinishTilde(byte);
    return;
  }
  if (byte >= '0' && byte <= '9') {
    if (!in_subparameter_ && param_index_ < static_cast<int>(params_.size())) {
      int& value = params_[static_cast<std::size_t>(param_index_)];
      if (value < 10000) value = value * 10 + (byte - '0');
    }
    return;
  }
  if (byte == ':') {
    in_subparameter_ = true;  // kitty's event type behind the modifier and the like
    return;
  }
  if (byte == ';') {
    in_subparameter_ = false;
    // Counted up to one past the numbers kept: a third number makes it no key.
    if (param_index_ < static_cast<int>(params_.size())) ++param_index_;
    return;
  }
  if (byte >= 0x3C && byte <= 0x3F) {
    private_marker_ = true;
    return;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    intermediate_ = true;
    return;
  }
  state_ = State::kGround;
  if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi(byte);
    return;
  }
  // A control byte inside a sequence: the sequence is broken; drop it, keep the byte.
  PushKey(kNoKey, 0);
  GroundByte(byte);
}

void KeyDecoder::FinishCsi(std::uint8_t final_byte) {
  // Reports, mouse and sequences of more than two numbers are not keys.
  if (private_marker_ || intermediate_ || param_index_ >= static_cast<int>(params_.size())) {
    return PushKey(kNoKey, 0);
  }
  if (final_byte == '~' || final_byte == '^' || final_byte == '@') return FinishTilde(final_byte);
  // ESC [ A and ESC [ 1 ; 5 A: a first number other than 1 is a report (a cursor position
  // report ends in R, like F3), not a key.
  if (params_[0] > 1) return PushKey(kNoKey, 0);
  const unsigned rxvt_shift = final_byte >= 'a' && final_byte <= 'd' ? kShift : 0;
  PushKey(FinalKeyOf(final_byte), ModifierBits(params_[1]) | rxvt_shift);
}

void KeyDecoder::FinishTilde(std::uint8_t final_byte) {
  // ESC [ 200 ~ / 201 ~ (paste markers) and unknown numbers map to nothing.
  const TildeKey key = TildeKeyOf(params_[0], dialect_);
  PushKey(key.key, key.modifiers | TildeFinalModifiers(final_byte) | ModifierBits(params_[1]));
}

void KeyDecoder::Ss3Byte(std::uint8_t byte) {
  // A modifier: ESC O 2 P, ESC O 1 ; 5 A and the like.
  if (byte >= '0' && byte <= '9') {
    saw_digit_ = true;
    int& value = params_[static_cast<std::size_t>(param_index_)];
    if (value < 10000) value = value * 10 + (byte - '0');
    return;
  }
  if (byte == ';') {
    saw_digit_ = true;
    if (param_index_ + 1 < static_cast<int>(params_.size())) ++param_index_;
    return;
  }
  state_ = State::kGround;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (byte == 'M') {
      if (sequence_alt_) Push(kEsc);
      sequence_alt_ = false;
      Push(13);  // keypad Enter in application mode
      return;
    }
    const unsigned rxvt_ctrl = byte >= 'a' && byte <= 'd' ? kCtrl : 0;
    PushKey(FinalKeyOf(byte),
            ModifierBits(params_[static_cast<std::size_t>(param_index_)]) | rxvt_ctrl);
    return;
  }
  PushKey(kNoKey, 0);
  GroundByte(byte);
}

}  // namespace korax
