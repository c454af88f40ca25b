// The terminal key decoder: xterm, VT220, rxvt and Linux console key sequences to PC keys.
#include "term/key_decoder.hpp"

#include "term/cp437.hpp"

namespace korax {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kF1 = 59;

// PC scan codes of the letters, for Alt+letter.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

struct FinalKey {
  std::uint8_t final_byte;
  std::uint8_t scan;
};

// ESC [ x and ESC O x, by the final byte.
constexpr std::array<FinalKey, 10> kFinalKeys = {{
    {'A', 72},       // Up
    {'B', 80},       // Down
    {'C', 77},       // Right
    {'D', 75},       // Left
    {'H', 71},       // Home
    {'F', 79},       // End
    {'P', kF1},      // F1
    {'Q', kF1 + 1},  // F2
    {'R', kF1 + 2},  // F3
    {'S', kF1 + 3},  // F4
}};

std::uint8_t FinalKeyScan(std::uint8_t final_byte) {
  for (const FinalKey& key : kFinalKeys) {
    if (key.final_byte == final_byte) return key.scan;
  }
  return 0;
}

// ESC [ n ~, by n: 1 and 7 Home, 2 Ins, 3 Del, 4 and 8 End, 5 PgUp, 6 PgDn, 11-15 and 17-21
// the function keys (16 was never used).
constexpr std::array<std::uint8_t, 22> kTildeKeys = {
    0,   71,      82,      83,      79,      73, 81,      71,      79,      0,       0,
    kF1, kF1 + 1, kF1 + 2, kF1 + 3, kF1 + 4, 0,  kF1 + 5, kF1 + 6, kF1 + 7, kF1 + 8, kF1 + 9,
};

std::uint8_t TildeKeyScan(int number) {
  if (number < 0 || number >= static_cast<int>(kTildeKeys.size())) return 0;
  return kTildeKeys[static_cast<std::size_t>(number)];
}

}  // namespace

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::int64_t now_ns) {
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
    Push(kEsc);
  } else if (state_ == State::kSs3 && params_[0] == 0) {
    PushExtended(kLetterScan['o' - 'a']);  // ESC O and nothing more: Alt+O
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

void KeyDecoder::StartParams() {
  params_ = {};
  param_index_ = 0;
  private_marker_ = false;
  intermediate_ = false;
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
      if (byte >= 'A' && byte <= 'E') PushExtended(static_cast<std::uint8_t>(kF1 + byte - 'A'));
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
  if (byte == kEsc) {
    state_ = State::kEscape;
    return;
  }
  if (byte == kCtrlC) {
    ++breaks_;
    return;
  }
  if (byte == 127) return Push(8);  // Backspace as DEL
  if (byte == 10) return Push(13);  // Enter as LF
  if (byte == 0) return;            // Ctrl-Space would read as an extended key's first byte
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
  if (byte == '[') {
    state_ = State::kCsi;
    return;
  }
  if (byte == 'O') {
    state_ = State::kSs3;
    return;
  }
  if (byte == ']' || byte == '_') {
    state_ = State::kString;  // OSC and APC: terminal replies, dropped whole
    return;
  }
  if (byte == kEsc) {
    Push(kEsc);  // ESC ESC: the first was the Esc key; the second starts afresh
    return;
  }
  state_ = State::kGround;
  const std::uint8_t lower =
      (byte >= 'A' && byte <= 'Z') ? static_cast<std::uint8_t>(byte + ('a' - 'A')) : byte;
  if (lower >= 'a' && lower <= 'z') {
    PushExtended(kLetterScan[lower - 'a']);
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
  if (byte >= '0' && byte <= '9') {
    if (param_index_ < static_cast<int>(params_.size())) {
      int& value = params_[static_cast<std::size_t>(param_index_)];
      if (value < 10000) value = value * 10 + (byte - '0');
    }
    return;
  }
  if (byte == ';' || byte == ':') {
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
  GroundByte(byte);
}

void KeyDecoder::FinishCsi(std::uint8_t final_byte) {
  if (private_marker_ || intermediate_) return;  // device reports, mouse, not keys
  if (final_byte == '~') {
    // ESC [ 200 ~ / 201 ~ (paste markers) and unknown numbers map to nothing.
    if (const std::uint8_t scan = TildeKeyScan(params_[0])) PushExtended(scan);
    return;
  }
  // ESC [ A and ESC [ 1 ; 5 A: a first number other than 1 is a report (a cursor position
  // report ends in R, like F3), not a key.
  if (params_[0] > 1) return;
  if (const std::uint8_t scan = FinalKeyScan(final_byte)) PushExtended(scan);
}

void KeyDecoder::Ss3Byte(std::uint8_t byte) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    params_[0] = 1;  // a modifier: ESC O 2 P and the like
    return;
  }
  state_ = State::kGround;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (const std::uint8_t scan = FinalKeyScan(byte)) {
      PushExtended(scan);
    } else if (byte == 'M') {
      Push(13);  // keypad Enter in application mode
    }
    return;
  }
  GroundByte(byte);
}

}  // namespace korax
