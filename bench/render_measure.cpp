// Bytes the terminal front end writes for typical screen changes, and the time a full repaint
// takes, measured on a pseudo-terminal.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/terminal_frontend.hpp"
#include "screen/graphics_screen.hpp"
#include "screen/text_screen.hpp"

namespace {

// Reads until nothing is waiting and returns the byte count. The descriptor must be non-blocking:
// the empty read then fails and ends the loop, where a blocking one would hang.
std::size_t Drain(int fd) {
  std::size_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

// Leaves the cursor at column 40, row 8, just past the ten characters of the prompt begun at
// column 30, with foreground 1 set for the character main types next.
void TerminalLayout(korax::TextScreen& text) {
  text.SetAttribute(0x71);
  text.ClearWindow();
  text.SetForeground(4);
  text.WriteText("Current Working Directory");
  text.MoveCursor(70, 1);
  text.WriteText("Axis");
  text.MoveCursor(30, 8);
  text.WriteText("Command : ");
  text.MoveCursor(30, 10);
  text.WriteText("Answer  : ");
  text.MoveCursor(2, 24);
  text.WriteText("F1");
  text.SetForeground(0);
  text.WriteText(" Exit      F2 Clear     F3 Graphic     F4 Help  F5 History");
  text.SetForeground(1);
  text.MoveCursor(40, 8);
}

}  // namespace

int main() {
  setenv("LC_ALL", "C.UTF-8", 1);
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 1;
  fcntl(master, F_SETFL, O_NONBLOCK);
  korax::FrontendOptions options;
  options.graphics = "symbols";
  options.input_fd = slave;
  options.output_fd = slave;
  options.term = "xterm-256color";
  korax::TerminalFrontend frontend(options);
  korax::TextScreen text;
  korax::GraphicsScreen graphics;
  // Draining after each Present makes the result the bytes of that one update.
  const auto present = [&] {
    frontend.Present(text, graphics, korax::PresentReason::kIdle);
    return Drain(master);
  };
  // Discards whatever setting up the front end wrote, so it is not counted in the first screen.
  Drain(master);

  TerminalLayout(text);
  const std::size_t full = present();
  text.WriteChar('x');
  const std::size_t typed = present();
  text.MoveCursor(20, 6);
  text.SetForeground(4);
  text.WriteChar('!');
  // Back to the column after the x typed at 40, so the count covers the distant cell and not a
  // cursor left elsewhere.
  text.MoveCursor(41, 8);
  const std::size_t elsewhere = present();
  text.SetAttribute(0x1F);
  text.ClearWindow();
  for (int row = 2; row <= 22; ++row) {
    text.MoveCursor(3, row);
    text.WriteText("# 5= 1200        Speed limit          #37=   -15    Offset");
  }
  const std::size_t page = present();

  graphics.set_active(true);
  graphics.background = 1;
  graphics.Fill(1);
  // A sawtooth repeating every 60 columns: y is 145 at x = 0, 204 at x = 59 and 145 again at x =
  // 60.
  for (int x = 0; x < 640; ++x) graphics.SetPixel(x, 175 + (x % 60) - 30, 14);
  const std::size_t chart = present();
  graphics.set_active(false);
  // Return to text is drawn here, uncounted, to keep it out of the timed loop.
  present();

  // A full repaint each time: the painter's work plus the writes to the pty.
  constexpr int kFrames = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    // Alternating attributes change the whole screen each frame, the first included, since the
    // page before it used 0x1F. The time also covers draining the pty.
    text.SetAttribute(i % 2 == 0 ? 0x71 : 0x1F);
    text.ClearWindow();
    present();
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      kFrames;

  // The limits are only printed; exceeding one does not change the exit status.
  std::printf("terminal screen from blank: %zu bytes (limit 6144)\n", full);
  std::printf("typed character:            %zu bytes (limit 32)\n", typed);
  std::printf("one cell elsewhere, red:    %zu bytes (limit 32)\n", elsewhere);
  std::printf("tool page drawn:            %zu bytes\n", page);
  std::printf("strip chart as symbols:     %zu bytes\n", chart);
  std::printf("full repaint:               %.1f us per frame\n", us);
  frontend.Restore();
  close(master);
  close(slave);
  return 0;
}
