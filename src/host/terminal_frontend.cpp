// The terminal front end: ncurses for the terminal's modes and capabilities, our own difference
// painter for the cells (ncurses resets colours after every update, which costs more bytes per
// typed character than the whole character), a raw non-blocking read of the keys.
#include "host/terminal_frontend.hpp"

#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/signals.hpp"
#include "host/terminal_probe.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

constexpr int kProbeTimeoutMs = 250;

// KORAX_GRAPHICS when it names a way, otherwise what the terminal answers to the graphics
// query; keys typed while it answers go to `input`.
Pictures ChoosePictures(const FrontendOptions& options, const std::string& term,
                        TerminalInput& input) {
  if (options.graphics == "sixel") return Pictures::kSixel;
  if (options.graphics == "kitty") return Pictures::kKitty;
  if (options.graphics == "symbols") return Pictures::kSymbols;
  // The Linux console shows neither, and would print the query.
  if (term.starts_with("linux")) return Pictures::kSymbols;
  std::string typed;
  const TerminalAbilities abilities =
      ProbeTerminal(options.input_fd, options.output_fd, kProbeTimeoutMs, typed);
  input.Feed(typed);
  if (abilities.kitty) return Pictures::kKitty;
  if (abilities.sixel) return Pictures::kSixel;
  return Pictures::kSymbols;
}

// Why the program cannot draw on its standard streams, as a line for standard error; empty when
// it can.
std::string NoTerminalReason(int input_fd, int output_fd, const std::string& term) {
  if (isatty(output_fd) != 1) {
    return "korax: the standard output is not a terminal; korax shows its screen on one\n";
  }
  if (isatty(input_fd) != 1) {
    return "korax: the standard input is not a terminal; korax reads its keys from one\n";
  }
  if (term.empty()) return "korax: TERM is not set, so the terminal's type is unknown\n";
  if (term == "dumb") return "korax: TERM=dumb is a terminal that cannot show a screen\n";
  return {};
}

// Which known description stood in for the terminal's missing one, or that none could.
std::string EntryNote(const std::string& term, const std::string& fallback) {
  std::string note =
      "korax: this system has no terminal description for TERM=" + TerminalSafe(term);
  if (fallback.empty()) {
    const std::vector<std::string> tried = TerminfoStandIns(term);
    for (std::size_t i = 0; i < tried.size(); ++i) {
      note += i == 0 ? ", nor for " : i + 1 == tried.size() ? " or " : ", ";
      note += tried[i];
    }
  } else {
    note += "; " + fallback + "'s was used instead";
  }
  return note + " (the package ncurses-term has many more)\n";
}

}  // namespace

TerminalFrontend::TerminalFrontend(const FrontendOptions& options)
    : options_(options),
      modes_(options.input_fd, options.output_fd),
      input_(options.input_fd, options.clock_ns),
      output_(options.output_fd) {
  // Only the character type: numbers must keep their decimal point whatever the user's locale.
  std::setlocale(LC_CTYPE, "");
  std::string term = options_.term;
  if (term.empty()) {
    if (const char* env = std::getenv("TERM")) term = env;
  }
  note_ = NoTerminalReason(options_.input_fd, options_.output_fd, term);
  if (!note_.empty()) return;
  const bool started = modes_.Start(term);
  if (!started || !modes_.fallback().empty()) note_ = EntryNote(term, modes_.fallback());
  if (!started) return;
  terminal_ = true;
  if (term.starts_with("linux")) input_.set_dialect(KeyDialect::kLinuxConsole);
  // A terminal that does not take window operations ignores the request, as it ignores every
  // sequence it does not know.
  const TerminalCapabilities capabilities{modes_.colour_depth(), modes_.utf8(),
                                          ChoosePictures(options_, term, input_), modes_.erase(),
                                          XtermLike(term)};
  presenter_.emplace(output_, capabilities);
  TitleSequences titles = TitleSequencesFor(term);
  if (titles.usable()) modes_.AddCrashBytes(titles.restore);
  title_.emplace(output_, std::move(titles), options_.port_names);
  title_->Enter(options_.clock_ns());
  SetTerminalHandover(this);
  CheckSize(true);
}

TerminalFrontend::~TerminalFrontend() { Restore(); }

void TerminalFrontend::Restore() {
  if (!modes_.active()) return;
  SetTerminalHandover(nullptr);
  HandBack();  // done already when the program ends while handed back
  modes_.Restore();
}

void TerminalFrontend::HandBack() {
  if (!modes_.active() || modes_.handed_back()) return;
  presenter_->Leave();
  title_->Leave();
  modes_.HandBack();
}

void TerminalFrontend::TakeBack() {
  if (!modes_.active()) return;
  modes_.TakeBack();
  presenter_->Forget();
  title_->Enter(options_.clock_ns());
  CheckSize(true);
}

std::optional<std::int64_t> TerminalFrontend::next_deadline_ns() const {
  std::optional<std::int64_t> deadline = input_.deadline_ns();
  if (presenter_) {
    for (const std::optional<std::int64_t> due :
         {presenter_->next_deadline_ns(), title_->next_deadline_ns()}) {
      if (due && (!deadline || *due < *deadline)) deadline = due;
    }
  }
  return deadline;
}

void TerminalFrontend::HangUpIfGone() {
  if (!terminal_ || hung_up_ || !input_.ended()) return;
  hung_up_ = true;
  // Taken in through the signals' descriptor like the real one, at the next wait: the same
  // status, the same order of giving back the terminal, the line and the drive.
  raise(SIGHUP);
}

void TerminalFrontend::CheckSize(bool always) {
  if (!TakeWindowChange() && !always) return;
  const TerminalSize size = modes_.Size();
  if (presenter_->Resize(size)) modes_.Resized(size);
}

void TerminalFrontend::Present(const TextScreen& text, const GraphicsScreen& graphics,
                               PresentReason reason) {
  if (!modes_.active()) return;
  CheckSize();
  const std::int64_t now = options_.clock_ns();
  presenter_->Present(text, graphics, reason, now);
  title_->Flush(now);
}

void TerminalFrontend::Bell() {
  if (modes_.active()) presenter_->Bell();
}

void TerminalFrontend::ShowLine(int port, int bps) {
  if (modes_.active()) title_->ShowLine(port, bps, options_.clock_ns());
}

void TerminalFrontend::ShowProgress(const Progress& progress) {
  if (modes_.active()) title_->ShowProgress(progress, options_.clock_ns());
}

}  // namespace korax
