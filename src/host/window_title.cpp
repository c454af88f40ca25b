// The window title: which sequences the terminal takes, the status text, and writing it at most
// a few times a second.
#include "host/window_title.hpp"

#include <curses.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "text/count_text.hpp"

namespace korax {

namespace {

// Terminal types known to take xterm's title sequences (terminfo rarely says so).
constexpr std::array<std::string_view, 16> kXtermLike = {
    "xterm", "rxvt",    "screen", "tmux", "alacritty", "foot",    "kitty",  "wezterm",
    "st",    "konsole", "gnome",  "vte",  "putty",     "contour", "mintty", "iterm"};

// A terminfo string without parameters; false when the terminal has none.
bool PlainTerminfoString(const char* name, std::string& out) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return false;
  const std::string_view text(value);
  if (text.find('%') != std::string_view::npos) return false;  // wants a column: not a title
  out.assign(text);
  return true;
}

const char* WorkName(Work work) {
  switch (work) {
    case Work::kNone:
      break;
    case Work::kReadingParameters:
      return "reading parameter";
    case Work::kSendingParameters:
      return "sending parameter";
    case Work::kReadingTable:
      return "reading table entry";
    case Work::kSendingTable:
      return "sending table entry";
    case Work::kSendingFile:
      return "sending line";
    case Work::kSendingRecord:
      return "sending record line";
  }
  return "";
}

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

bool XtermLike(const std::string& term) {
  for (const std::string_view kind : kXtermLike) {
    if (term.starts_with(kind)) return true;
  }
  return false;
}

TitleSequences XtermTitleSequences() { return {"\x1b]2;", "\x07", "\x1b[22;0t", "\x1b[23;0t"}; }

TitleSequences TitleSequencesFor(const std::string& term) {
  TitleSequences sequences;
  const bool xterm_like = XtermLike(term);
  if (xterm_like) sequences = XtermTitleSequences();
  std::string start;
  std::string end;
  if (PlainTerminfoString("tsl", start) && PlainTerminfoString("fsl", end)) {
    sequences.set_start = start;
    sequences.set_end = end;
    // Without xterm's stack the terminal's title cannot be had back: the status is cleared.
    if (!xterm_like) PlainTerminfoString("dsl", sequences.restore);
  }
  return sequences;
}

std::string TitleText(const std::string& port_name, int bps, const Progress& progress,
                      std::int64_t elapsed_ns) {
  std::string text = "KORAX";
  if (progress.work != Work::kNone) {
    const std::uint32_t item =
        progress.total > 0 && progress.done >= progress.total ? progress.total : progress.done + 1;
    text += ": ";
    text += WorkName(progress.work);
    text += " " + GroupedNumber(item);
    if (progress.total > 0) {
      text += " of " + GroupedNumber(progress.total) + ", ";
      text += std::to_string(static_cast<std::uint64_t>(progress.done) * 100 / progress.total);
      text += " %";
      if (progress.done > 0 && progress.done < progress.total && elapsed_ns >= kNsPerSecond) {
        // At the pace so far; the lines of a file differ, the items of a tool do not.
        const double left_ns =
            static_cast<double>(elapsed_ns) * (progress.total - progress.done) / progress.done;
        text += ", time left " + ClockText(static_cast<std::int64_t>(left_ns / kNsPerSecond + 0.5));
      }
    }
  } else if (bps > 0) {
    text += ": " + port_name + ", " + std::to_string(bps) + " bps";
  }
  // Only printable ASCII: a device's name must not end the sequence or start another.
  for (char& c : text) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return text;
}

void WindowTitle::Enter(std::int64_t now_ns) {
  if (!sequences_.usable()) return;
  // Kept once: after a stop without a word (SIGSTOP) ours was never given back.
  if (!entered_) out_.Write(sequences_.save);
  entered_ = true;
  Compose(now_ns);
  Write(now_ns);  // the terminal may show another title now, whatever we wrote before
}

void WindowTitle::Leave() {
  if (!entered_) return;
  entered_ = false;
  waiting_ = false;
  out_.Write(sequences_.restore);
}

void WindowTitle::ShowLine(int port, int bps, std::int64_t now_ns) {
  port_ = port;
  bps_ = bps;
  Update(now_ns);
}

void WindowTitle::ShowProgress(const Progress& progress, std::int64_t now_ns) {
  if (progress.work != progress_.work) work_start_ns_ = now_ns;
  progress_ = progress;
  Update(now_ns);
}

void WindowTitle::Flush(std::int64_t now_ns) {
  if (waiting_ && now_ns >= *last_write_ns_ + kIntervalNs) Write(now_ns);
}

std::optional<std::int64_t> WindowTitle::next_deadline_ns() const {
  if (!waiting_) return std::nullopt;
  return *last_write_ns_ + kIntervalNs;
}

void WindowTitle::Compose(std::int64_t now_ns) {
  std::string port_name;
  if (port_ >= 0 && port_ < static_cast<int>(port_names_.size())) {
    port_name = "COM" + std::to_string(port_ + 1);
    if (!port_names_[static_cast<std::size_t>(port_)].empty()) {
      port_name += " " + port_names_[static_cast<std::size_t>(port_)];
    }
  }
  wanted_ = TitleText(port_name, port_ >= 0 ? bps_ : 0, progress_, now_ns - work_start_ns_);
}

void WindowTitle::Update(std::int64_t now_ns) {
  Compose(now_ns);
  if (!entered_) return;
  if (wanted_ == shown_) {
    waiting_ = false;
    return;
  }
  if (!last_write_ns_ || now_ns >= *last_write_ns_ + kIntervalNs) {
    Write(now_ns);
  } else {
    waiting_ = true;
  }
}

void WindowTitle::Write(std::int64_t now_ns) {
  out_.Write(sequences_.set_start + wanted_ + sequences_.set_end);
  shown_ = wanted_;
  last_write_ns_ = now_ns;
  waiting_ = false;
}

}  // namespace korax
